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

# A module loaded at run time (dlopen) with the same warnings; built as position-independent code,
# not as an executable (the release build's PIE flags dropped), into ${CMAKE_BINARY_DIR}/lib.
function(quenlio_module target)
  quenlio_target(${target})
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(REMOVE_ITEM options -fPIE -pie)
      set_target_properties(${target} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
endfunction()
