# SPDX-License-Identifier: BSD-2-Clause
# A relative PELLUX_CORPUS_DIR given with -D is taken from the source tree,
# not from the directory cmake runs in: the project is configured (tests
# and install rules off, nothing built) from WORK_DIR, away from the source
# tree, and the cache must name SOURCE_DIR/tests/fixtures.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B tree -G ${GENERATOR}
    -DPELLUX_BUILD_TESTS=OFF -DPELLUX_INSTALL=OFF -DPELLUX_CORPUS_DIR=tests/fixtures
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring from ${WORK_DIR} failed: ${result}")
endif()
file(STRINGS ${WORK_DIR}/tree/CMakeCache.txt entry REGEX "^PELLUX_CORPUS_DIR:")
string(REGEX REPLACE "^[^=]*=" "" value "${entry}")
get_filename_component(expected ${SOURCE_DIR}/tests/fixtures ABSOLUTE)
if(NOT value STREQUAL expected)
  message(FATAL_ERROR "PELLUX_CORPUS_DIR=tests/fixtures from ${WORK_DIR} became '${value}', not '${expected}'")
endif()
