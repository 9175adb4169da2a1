# SPDX-License-Identifier: BSD-2-Clause
# Shared by the consumers that build PELLUX inside their own tree: only the
# library, its sibling and the tool are theirs, no test, benchmark or fuzz
# target; the consumer links the same pellux::pellux an installed package
# gives.
foreach(target pellux_static wordperfect_test cli_test pellux_bench pellux_answers pellux_train)
  if(TARGET ${target})
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(NOT excluded)
      message(FATAL_ERROR "the developer-only target ${target} is built inside another project")
    endif()
  endif()
endforeach()
foreach(target pellux::pellux tarvi pellux_cli)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "no target ${target}")
  endif()
endforeach()
add_executable(consumer ${CMAKE_CURRENT_LIST_DIR}/consumer/consumer.c)
target_link_libraries(consumer PRIVATE pellux::pellux)
