# Installs the build into a staging prefix, then configures, builds and runs
# examples/ against it with find_package and with pkg-config, with the
# build's own compiler.
set(stage ${BUILD_DIR}/install-stage)
file(REMOVE_RECURSE ${stage} ${BUILD_DIR}/examples-build)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage} RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed")
endif()
# What a user looks for after installing; the examples are built from their
# installed copy.
foreach(installed share/man/man1/ryxtext.1 share/doc/ryxtext/README.md share/doc/ryxtext/LICENSE
                  share/doc/ryxtext/examples/CMakeLists.txt)
  if(NOT EXISTS ${stage}/${installed})
    message(FATAL_ERROR "${installed} is not installed")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${stage}/share/doc/ryxtext/examples -B ${BUILD_DIR}/examples-build -G Ninja
                        -DCMAKE_PREFIX_PATH=${stage} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring examples against the installed package failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR}/examples-build RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building examples against the installed package failed")
endif()
# Every example the examples' CMakeLists.txt listed, with its arguments,
# run from the build folder.
file(STRINGS ${BUILD_DIR}/examples-build/examples-to-run.txt runs)
if(NOT runs)
  message(FATAL_ERROR "no examples listed")
endif()
foreach(run IN LISTS runs)
  separate_arguments(command UNIX_COMMAND "${run}")
  list(POP_FRONT command program)
  execute_process(COMMAND ${BUILD_DIR}/examples-build/${program} ${command}
                  WORKING_DIRECTORY ${BUILD_DIR}/examples-build RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "${program} failed (${rc}): ${out}${err}")
  endif()
  message(STATUS "${program}: ${out}")
endforeach()
