# Makes the reference tables of the Generated menu with vistrel-stat --table.
# Called by the build with STAT, RANDOM_BYTES, MACHINE_CODE, OUT, WORK and
# DOCS (a ;-list of text documents).
file(MAKE_DIRECTORY "${OUT}" "${WORK}")

function(make_table name input)
  execute_process(COMMAND "${STAT}" --table "${OUT}/${name}.vtb" "${input}"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not make the table ${name} from ${input}")
  endif()
endfunction()

# English text: the project's own documents.
set(text "")
foreach(doc IN LISTS DOCS)
  file(READ "${doc}" part)
  string(APPEND text "${part}")
endforeach()
file(WRITE "${WORK}/english.txt" "${text}")
make_table("English Text" "${WORK}/english.txt")

# Compressed data: the same documents as a gzip stream.
file(ARCHIVE_CREATE OUTPUT "${WORK}/english.txt.gz" PATHS "${WORK}/english.txt"
     FORMAT raw COMPRESSION GZip)
make_table("Compressed Data" "${WORK}/english.txt.gz")

# Machine code: a program of this build.
make_table("Machine Code" "${MACHINE_CODE}")

# Uniform random data from a fixed seed.
execute_process(COMMAND "${RANDOM_BYTES}" "${WORK}/random.bin" 1048576 20120114 RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not make random data")
endif()
make_table("Random Data" "${WORK}/random.bin")
