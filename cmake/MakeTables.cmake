# Makes the reference tables of the Generated menu with vistrel-stat --table.
# Called by the build with OUT (the tables' folder), WORK (a folder for the
# data) and INPUTS, a file that sets STAT, RANDOM_BYTES, MAKE_SAMPLE,
# MACHINE_CODE (a ;-list of built programs and libraries), DOCS and SOURCES
# (;-lists of the project's documents and source files) and LICENCES (the
# folder of the system's licence texts). Every table comes from at least
# 1 MiB of data, made the same way on every build: the same inputs give the
# same bytes, whenever and wherever they are made.
include("${INPUTS}")
file(MAKE_DIRECTORY "${OUT}" "${WORK}")
set(kMiB 1048576)

function(make_table name input)
  file(SIZE "${input}" size)
  if(size LESS kMiB)
    message(FATAL_ERROR "the data for ${name} is only ${size} bytes")
  endif()
  execute_process(COMMAND "${STAT}" --table "${OUT}/${name}.vtb" "${input}"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not make the table ${name} from ${input}")
  endif()
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
endfunction()

# The files' bytes one after another into output.
function(concatenate output)
  execute_process(COMMAND cat ${ARGN} OUTPUT_FILE "${output}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not gather ${output}")
  endif()
endfunction()

# English text: the project's documents and the licence texts (each once,
# links resolved), in a fixed order, repeated to 1 MiB.
file(GLOB licences LIST_DIRECTORIES false "${LICENCES}/*")
set(licence_files "")
foreach(licence IN LISTS licences)
  file(REAL_PATH "${licence}" real)
  list(APPEND licence_files "${real}")
endforeach()
list(REMOVE_DUPLICATES licence_files)
list(SORT licence_files)
set(text "")
foreach(doc IN LISTS DOCS licence_files)
  file(READ "${doc}" part)
  string(APPEND text "${part}")
endforeach()
string(LENGTH "${text}" length)
if(length EQUAL 0)
  message(FATAL_ERROR "no English text found")
endif()
set(english "${text}")
while(length LESS kMiB)
  string(APPEND english "${text}")
  string(LENGTH "${english}" length)
endwhile()
file(WRITE "${WORK}/english.txt" "${english}")
make_table("English Text" "${WORK}/english.txt")

# The same text as UTF-16, as Windows and Java programs write it.
run("${MAKE_SAMPLE}" utf16 "${WORK}/english.txt" "${WORK}/utf16.txt")
make_table("UTF-16 Text" "${WORK}/utf16.txt")

# Machine code: the programs and libraries of this build.
concatenate("${WORK}/machine.bin" ${MACHINE_CODE})
make_table("Machine Code" "${WORK}/machine.bin")

# A binary padded with zero bytes, as firmware and disk images are.
run("${MAKE_SAMPLE}" padded "${WORK}/machine.bin" "${WORK}/padded.bin")
make_table("Zero-Padded Binary" "${WORK}/padded.bin")

# Compressed data: the project's documents, sources and the licence texts
# (about 0.8 MB of text, the kind most compressed files hold) compressed
# with gzip at each level from 1 to 9 and once with xz. Each level chooses
# other matches and codes, so together they show what compressed text has in
# common rather than one stream's chance pattern. gzip -n leaves the name and
# the time out of the header, where the time would make every build differ.
concatenate("${WORK}/plain.txt" ${DOCS} ${licence_files} ${SOURCES})
set(streams "")
foreach(level RANGE 1 9)
  execute_process(COMMAND gzip -n -${level} -c "${WORK}/plain.txt" OUTPUT_FILE "${WORK}/plain.${level}.gz"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not compress ${WORK}/plain.txt")
  endif()
  list(APPEND streams "${WORK}/plain.${level}.gz")
endforeach()
file(ARCHIVE_CREATE OUTPUT "${WORK}/plain.xz" PATHS "${WORK}/plain.txt" FORMAT raw COMPRESSION XZ MTIME 0)
list(APPEND streams "${WORK}/plain.xz")
concatenate("${WORK}/compressed.bin" ${streams})
make_table("Compressed Data" "${WORK}/compressed.bin")

# Base64 text, as mail attachments and embedded data carry binary data.
run("${MAKE_SAMPLE}" base64 "${WORK}/compressed.bin" "${WORK}/base64.txt")
make_table("Base64 Text" "${WORK}/base64.txt")

# Uncompressed bitmap pixels: a painted landscape with sensor noise.
run("${MAKE_SAMPLE}" bitmap "${WORK}/pixels.bin")
make_table("Bitmap Pixels" "${WORK}/pixels.bin")

# Uniform random data from a fixed seed.
run("${RANDOM_BYTES}" "${WORK}/random.bin" 1048576 20120114)
make_table("Random Data" "${WORK}/random.bin")
