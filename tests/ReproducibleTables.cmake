# Makes the reference tables twice from the same inputs, more than a second
# apart, and fails unless every table and every file of data made on the way
# has the same bytes both times.
# Usage: cmake -DINPUTS=TableInputs.cmake -DMAKE_TABLES=MakeTables.cmake -DWORK=FOLDER -P ReproducibleTables.cmake
file(REMOVE_RECURSE "${WORK}")
foreach(run first second)
  if(run STREQUAL "second")
    # Past the second the first run ended in, so that a clock read
    # anywhere shows in the bytes.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1.1)
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DINPUTS=${INPUTS}" "-DOUT=${WORK}/${run}/Generated"
                          "-DWORK=${WORK}/${run}/data" -P "${MAKE_TABLES}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the ${run} run could not make the tables")
  endif()
endforeach()

file(GLOB_RECURSE made RELATIVE "${WORK}/first" "${WORK}/first/*")
file(GLOB_RECURSE again RELATIVE "${WORK}/second" "${WORK}/second/*")
if(NOT made STREQUAL again)
  message(FATAL_ERROR "the two runs made different files:\n${made}\n${again}")
endif()
set(tables ${made})
list(FILTER tables INCLUDE REGEX "\\.vtb$")
list(LENGTH tables count)
if(count LESS 8)
  message(FATAL_ERROR "only ${count} tables made: ${tables}")
endif()
set(differ "")
foreach(file IN LISTS made)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/first/${file}" "${WORK}/second/${file}"
                  RESULT_VARIABLE different)
  if(different)
    list(APPEND differ "${file}")
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "made differently the second time: ${differ}")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "${count} tables and their data made twice, the same bytes")
