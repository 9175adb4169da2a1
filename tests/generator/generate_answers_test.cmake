# SPDX-License-Identifier: BSD-2-Clause
# The answer-table generator's checks, over small tables: each bad table is
# refused with its reason, each good one accepted.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P generate_answers_test.cmake
cmake_policy(VERSION 3.20)  # empty list elements are kept
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# Two format entries (code 1 with a system letter, code 2) and a family of
# codes 2 and 3.
file(WRITE "${WORK_DIR}/formats.tsv" "20\tText (PC)\t01\t0\n24\tText (Mac)\t01\t0M\n36\tDraw 1\t02\t1\n")
file(WRITE "${WORK_DIR}/families.tsv" "5000\tDraw\t002,003\n")

set(head "#\n")
set(text "1\t0\t\tPlain text\t20,24\ttext\ttext/plain\ttxt\t\n")
set(draw "2\t1\t\tDraw 1 drawing\t36\tvector-drawing\tapplication/octet-stream\t\t\n")
set(cases
  "good|${text}${draw}|"
  "a larger version before a smaller one|1\t1000\t\tText 1000\t\ttext\ttext/plain\t\t\n${text}${draw}|ascend"
  "a version of 1001 before the next code|${text}1\t1001\t\tText 1001\t\ttext\ttext/plain\t\t\n${draw}|"
  "format entry of another pair|${text}2\t0\t\tDraw 0\t36\tvector-drawing\tapplication/octet-stream\t\t\n${draw}|entry 36 is for 2/1, not 2/0"
  "family without the code|${text}${draw}4\t0\t\tOther\t5000\tother\tapplication/octet-stream\t\t\n|family 5000 does not list code 4"
  "family with the code|${text}${draw}3\t0\t\tDraw 3\t5000\tvector-drawing\tapplication/octet-stream\t\t\n|"
  "format entry cited by no row|1\t0\t\tPlain text\t20\ttext\ttext/plain\ttxt\t\n${draw}|names catalogue entry 24"
  "any-version row with a catalogue entry|${text}${draw}2\t*\t\tDraw\t5000\tvector-drawing\tapplication/octet-stream\t\t\n|version \\* row"
  "any-version row|${text}${draw}2\t*\t\tDraw\t\tvector-drawing\tapplication/octet-stream\t\t\n|"
  "unknown-basis row|${text}${draw}2\t1\tbasis unknown\tDraw drawing\t36\tvector-drawing\tapplication/octet-stream\t\t\n|")
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 what)
  list(GET parts 1 rows)
  list(GET parts 2 expected)
  file(WRITE "${WORK_DIR}/answers.tsv" "${head}${rows}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DANSWERS=${WORK_DIR}/answers.tsv -DFORMATS=${WORK_DIR}/formats.tsv
      -DFAMILIES=${WORK_DIR}/families.tsv -DOUTPUT=${WORK_DIR}/rows.inc -DLEFTOVERS=${WORK_DIR}/leftovers.inc
      -P ${SOURCE_DIR}/cmake/generate_answers.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      list(APPEND failures "${what}: refused: ${err}")
    endif()
  elseif(status EQUAL 0 OR NOT err MATCHES "${expected}")
    list(APPEND failures "${what}: expected a refusal matching '${expected}', got status ${status}: ${err}")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
