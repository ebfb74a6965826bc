# Warnings as errors on our own targets only; third-party headers come in as SYSTEM through find_package.
function(quenlio_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wpedantic
    # Designated initializers leave the other members defaulted on purpose.
    -Wno-missing-field-initializers)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${target} PRIVATE -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fPIE)
    target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now -pie)
  endif()
endfunction()
