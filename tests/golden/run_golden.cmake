# Runs tavrune-cli once and compares one of its outputs byte for byte with an
# expected file.
#
#   -DCLI=path          the tavrune-cli executable
#   -DARGS=a|b|c        its arguments, separated by "|"
#   -DOUTPUT=save       compare the file written by --save (appended here)
#   -DOUTPUT=stdout     compare what it prints on standard output
#   -DEXIT=n            the exit status expected
#   -DEXPECTED=file     the expected bytes
#   -DACTUAL=file       where this run leaves its output, for inspection
cmake_minimum_required(VERSION 3.16)

foreach(variable CLI ARGS OUTPUT EXIT EXPECTED ACTUAL)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "run_golden.cmake: -D${variable}=... is missing")
  endif()
endforeach()

string(REPLACE "|" ";" arguments "${ARGS}")
file(REMOVE "${ACTUAL}")
get_filename_component(actual_folder "${ACTUAL}" DIRECTORY)
file(MAKE_DIRECTORY "${actual_folder}")

if(OUTPUT STREQUAL "save")
  execute_process(COMMAND "${CLI}" ${arguments} --save "${ACTUAL}"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
elseif(OUTPUT STREQUAL "stdout")
  execute_process(COMMAND "${CLI}" ${arguments}
                  RESULT_VARIABLE status OUTPUT_FILE "${ACTUAL}" ERROR_VARIABLE errors)
else()
  message(FATAL_ERROR "run_golden.cmake: OUTPUT must be save or stdout, not '${OUTPUT}'")
endif()

if(NOT status STREQUAL "${EXIT}")
  message(FATAL_ERROR "tavrune-cli ${ARGS}: exit status ${status}, expected ${EXIT}\n${errors}")
endif()
if(NOT EXISTS "${ACTUAL}")
  message(FATAL_ERROR "tavrune-cli ${ARGS}: wrote no ${OUTPUT} output")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${ACTUAL}" "${EXPECTED}"
                RESULT_VARIABLE differs)
if(differs)
  # Name the first line that differs (lines end with LF; a CR stays in the line).
  file(READ "${ACTUAL}" actual_text HEX)
  file(READ "${EXPECTED}" expected_text HEX)
  string(REGEX REPLACE "0a" "0a;" actual_lines "${actual_text}")
  string(REGEX REPLACE "0a" "0a;" expected_lines "${expected_text}")
  list(LENGTH actual_lines actual_count)
  list(LENGTH expected_lines expected_count)
  set(line 0)
  while(line LESS actual_count AND line LESS expected_count)
    list(GET actual_lines ${line} a)
    list(GET expected_lines ${line} e)
    if(NOT a STREQUAL e)
      break()
    endif()
    math(EXPR line "${line} + 1")
  endwhile()
  math(EXPR shown "${line} + 1")
  set(a "(none)")
  set(e "(none)")
  if(line LESS actual_count)
    list(GET actual_lines ${line} a)
  endif()
  if(line LESS expected_count)
    list(GET expected_lines ${line} e)
  endif()
  message(FATAL_ERROR "tavrune-cli ${ARGS}: ${OUTPUT} output differs from ${EXPECTED}\n"
                      "first difference on line ${shown} (bytes in hex):\n"
                      "  got      ${a}\n  expected ${e}\n"
                      "whole output: ${ACTUAL}")
endif()
