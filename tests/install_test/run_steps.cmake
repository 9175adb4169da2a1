# SPDX-License-Identifier: BSD-2-Clause
# The steps the install scripts are made of: run a command and keep its
# output in `out`, or fail with what it printed; compare `out` with what a
# step should print.

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect_output what expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${what}: expected\n${expected}\ngot\n${out}")
  endif()
endfunction()
