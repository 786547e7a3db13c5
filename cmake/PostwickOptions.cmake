# Compiler settings every target of the project shares.
add_library(postwick_options INTERFACE)
target_compile_options(postwick_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                                                  -Wnon-virtual-dtor -Wno-missing-field-initializers)
# g++ 12 at -O3 reports a false overlap (-Wrestrict) inside libstdc++ wherever a string
# literal is put before a string rvalue ("text: " + name + ...), as in many of our texts;
# fixed in g++ 13. Only the optimised builds see it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(postwick_options INTERFACE $<$<CONFIG:Release,MinSizeRel>:-Wno-restrict>)
endif()
if(POSTWICK_WARNINGS_AS_ERRORS)
  target_compile_options(postwick_options INTERFACE -Werror)
endif()
if(POSTWICK_SANITIZE)
  target_compile_options(postwick_options INTERFACE -fsanitize=address,undefined
                                                    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(postwick_options INTERFACE -fsanitize=address,undefined)
endif()
if(POSTWICK_BUILD_FUZZ)
  # Coverage feedback for libFuzzer in every project target; only the fuzz targets link its driver.
  target_compile_options(postwick_options INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(postwick_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
target_include_directories(postwick_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# With Ninja, AUTOMOC does not notice a header that a glob adds to an existing build
# (its dependency file predates the header): make the target's moc step depend on the
# list of its sources, a file rewritten only when the list changes.
function(postwick_autogen_follows_sources target sources)
  string(REPLACE ";" "\n" list "${sources}")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  file(CONFIGURE OUTPUT ${file} CONTENT "${list}\n")
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${file})
endfunction()
