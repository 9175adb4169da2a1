# SPDX-License-Identifier: BSD-2-Clause
# The Windows tool on names outside the ANSI code page (Greek, Japanese):
# found in a directory, named on the command line and listed in a CR LF
# list, each identified and reported under its own name.
#   cmake -DWINE=... -DTOOL=pellux.exe -DSAMPLES=... -DWORK_DIR=... -P tool_names.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/names)
file(COPY_FILE ${SAMPLES}/gif.gif "${WORK_DIR}/names/Ελληνικά.gif")
file(WRITE "${WORK_DIR}/names/日本語.txt" "Plain text.\r\n")
file(WRITE "${WORK_DIR}/names/café.txt" "Plain text.\r\n")
file(WRITE ${WORK_DIR}/list.txt "names/Ελληνικά.gif\r\nnames/日本語.txt\r\n")

function(run_tool expected)
  execute_process(COMMAND ${WINE} ${TOOL} ${ARGN}
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # Wine's own notes (its prefix being made or updated) are not the tool's.
  string(REGEX REPLACE "(^|\n)wine:[^\n]*" "" err "${err}")
  string(STRIP "${err}" err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "pellux ${ARGN}: status ${status}, standard error:\n${err}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "pellux ${ARGN} wrote\n${out}\ninstead of\n${expected}")
  endif()
endfunction()

set(gif "GIF image (code 512, version 0)")
set(text "Plain text (ASCII) (code 1, version 0)")
# In the lines for people the backslash that separates names stands as it is.
run_tool("names\\café.txt: ${text}\nnames\\Ελληνικά.gif: ${gif}\nnames\\日本語.txt: ${text}\n" names)
run_tool("names/Ελληνικά.gif: ${gif}\nnames/日本語.txt: ${text}\n" names/Ελληνικά.gif names/日本語.txt)
run_tool("names/Ελληνικά.gif: ${gif}\nnames/日本語.txt: ${text}\n" --files-from list.txt)
# The Windows module tells no basis: the tool describes the pair from the
# library's table with none.
run_tool("{\"path\":\"names/日本語.txt\",\"code\":1,\"version\":0,\"name\":\"Plain text (ASCII)\",\"family\":\"ASCII\",\
\"catalogue_name\":\"ASCII (PC) / ASCII (MAC) / ASCII (Windows) / ASCII (UNIX)\",\"kind\":\"text\",\"mime\":\"text/plain\",\
\"extensions\":[\"txt\",\"text\",\"asc\",\"log\",\"md\",\"ini\",\"cfg\",\"conf\",\"nfo\",\"diz\",\"1st\",\"me\"],\
\"puid\":[\"x-fmt/111\"],\"basis\":{\"step\":\"none\"},\"evidence\":\"none\",\"warnings\":[],\"status\":\"identified\"}\n"
  --json names/日本語.txt)
