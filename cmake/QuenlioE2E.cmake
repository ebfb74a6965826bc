# End-to-end tests: Python unittest scripts that drive the app (automation driver, real TLS)
# against the sandbox exchange, which the `sandbox` CTest fixture starts on free ports.
#
# quenlio_add_e2e(<name> <script.py>)
#   Registers the script as a CTest with the label e2e that requires the sandbox fixture. It sees
#   QUENLIO_SANDBOX (the sandbox's ready file: addresses, CA file, seeded keys), QUENLIO_APP (the
#   quenlio binary, when this build has one) and tests/e2e on its PYTHONPATH (driver.py,
#   sandbox_client.py).
# Every e2e area includes this file itself (areas are added in name order); the fixture lives in
# tests/e2e/sandbox.
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# include_guard keeps this file from running twice, so the interpreter is kept where every folder sees it.
set(QUENLIO_PYTHON ${Python3_EXECUTABLE} CACHE INTERNAL "Python interpreter of the e2e tests")

set(QUENLIO_SANDBOX_READY_FILE ${CMAKE_BINARY_DIR}/sandbox/ready.json
    CACHE INTERNAL "Ready file that the e2e sandbox fixture writes")
get_filename_component(QUENLIO_E2E_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/e2e ABSOLUTE)
set(QUENLIO_E2E_DIR ${QUENLIO_E2E_DIR} CACHE INTERNAL "Python helpers of the e2e tests")

# The sanitizer build's app starts and runs several times slower than the debug build's: the time
# limits below are the debug build's, stretched by this factor there.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=address")
  set(QUENLIO_E2E_SLOWDOWN 4 CACHE INTERNAL "How much longer e2e tests may take in this build")
else()
  set(QUENLIO_E2E_SLOWDOWN 1 CACHE INTERNAL "How much longer e2e tests may take in this build")
endif()

# quenlio_e2e_timeout(<seconds> <tests...>): the tests' time limit in the debug build.
function(quenlio_e2e_timeout seconds)
  math(EXPR limit "${seconds} * ${QUENLIO_E2E_SLOWDOWN}")
  set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${limit})
endfunction()

function(quenlio_add_e2e name script)
  get_filename_component(path ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(folder ${path} DIRECTORY)
  get_filename_component(module ${path} NAME_WE)
  add_test(NAME ${name} COMMAND ${QUENLIO_PYTHON} -m unittest -v ${module} WORKING_DIRECTORY ${folder})
  set(environment "QUENLIO_SANDBOX=${QUENLIO_SANDBOX_READY_FILE}" "PYTHONPATH=${QUENLIO_E2E_DIR}"
                  "PYTHONDONTWRITEBYTECODE=1")
  if(TARGET quenlio)
    list(APPEND environment "QUENLIO_APP=$<TARGET_FILE:quenlio>")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS e2e FIXTURES_REQUIRED sandbox ENVIRONMENT "${environment}")
endfunction()
