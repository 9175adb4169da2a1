# SPDX-License-Identifier: BSD-2-Clause
# Builds PELLUX the ways another project takes it in, and a consumer program
# with it, then runs the consumer:
#   subdirectory  add_subdirectory() of the source tree
#   fetchcontent  FetchContent of the source tree
#   static        BUILD_SHARED_LIBS=OFF: libpellux.a installed, used through
#                 find_package(pellux) and pkg-config --static
#
#   cmake -DWAY=... -DWORK_DIR=... -DSOURCE_DIR=... -DGENERATOR=... -P consumer_builds.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/run_steps.cmake)

set(sample "${SOURCE_DIR}/samples/wordperfect-5.1.wp")
# The consumer's second line per file is the answer described from the
# table, with the step that decided.
set(sample_line "${sample}: WordPerfect for Windows 5.1-5.2 (code 7, version 1)\n${sample}: WordPerfect 5.1-5.2 \
document, application/vnd.wordperfect, x-fmt/394, CheckWordPerfectWpc\n")
# Answered by the sibling, which the library finds beside the file that
# holds it.
set(icon "${SOURCE_DIR}/tests/fixtures/icon_48x48.ico")
set(icon_line "${icon}: unnamed format 517 (code 517, version 0)\n${icon}: Windows icon, image/vnd.microsoft.icon, \
x-fmt/418, sibling\n")
set(jobs 4)

file(REMOVE_RECURSE "${WORK_DIR}")
if(WAY STREQUAL "subdirectory" OR WAY STREQUAL "fetchcontent")
  set(build "${WORK_DIR}/build")
  run("configure the ${WAY} consumer" ${CMAKE_COMMAND} -S "${CMAKE_CURRENT_LIST_DIR}/${WAY}" -B "${build}"
    -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release "-DPELLUX_SOURCE_DIR=${SOURCE_DIR}")
  run("build the ${WAY} consumer" ${CMAKE_COMMAND} --build "${build}" -j ${jobs})
  run("run the ${WAY} consumer" "${build}/consumer" "${sample}" "${icon}")
  expect_output("${WAY} consumer" "${sample_line}${icon_line}")
elseif(WAY STREQUAL "static")
  set(build "${WORK_DIR}/build")
  set(prefix "${WORK_DIR}/prefix")
  run("configure the static library" ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}"
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DPELLUX_BUILD_BENCH=OFF)
  run("build the static library" ${CMAKE_COMMAND} --build "${build}" -j ${jobs})
  run("install the static library" ${CMAKE_COMMAND} --install "${build}" --prefix "${prefix}")
  file(GLOB_RECURSE archives RELATIVE "${prefix}" "${prefix}/*.a")
  file(GLOB_RECURSE shared RELATIVE "${prefix}" "${prefix}/*.so*")
  if(NOT archives MATCHES "(^|;)lib[^;]*/libpellux\\.a(;|$)" OR shared)
    message(FATAL_ERROR "static install: archives [${archives}], shared objects [${shared}]")
  endif()
  # The installed tool, linked statically, answers as the shared one does,
  # the sibling beside it answering for the icon.
  set(tool "${prefix}/bin/pellux")
  if(NOT EXISTS "${prefix}/bin/TARVI.DLL")
    file(GLOB_RECURSE siblings RELATIVE "${prefix}" "${prefix}/*TARVI.DLL")
    message(FATAL_ERROR "static install: TARVI.DLL is not beside the tool in bin/ but at [${siblings}]")
  endif()
  run("installed static pellux" "${tool}" -b "${sample}" "${icon}")
  expect_output("installed static pellux"
    "WordPerfect 5.1-5.2 document (code 7, version 1)\nWindows icon (code 517, version 0)\n")
  find_program(READELF readelf REQUIRED)
  run("readelf -d the static pellux" ${READELF} -d "${tool}")
  if(out MATCHES "RPATH|RUNPATH")
    message(FATAL_ERROR "the static pellux has a run path:\n${out}")
  endif()

  # A program linked with the archive finds the sibling once a copy lies
  # beside it.
  set(cmake_consumer "${WORK_DIR}/cmake-consumer")
  run("configure the find_package consumer" ${CMAKE_COMMAND} -S "${CMAKE_CURRENT_LIST_DIR}/consumer"
    -B "${cmake_consumer}" -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${prefix}")
  run("build the find_package consumer" ${CMAKE_COMMAND} --build "${cmake_consumer}")
  file(COPY_FILE "${prefix}/bin/TARVI.DLL" "${cmake_consumer}/TARVI.DLL")
  run("run the find_package consumer" "${cmake_consumer}/consumer" "${sample}" "${icon}")
  expect_output("static find_package consumer" "${sample_line}${icon_line}")

  find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
  find_program(C_COMPILER NAMES cc gcc clang REQUIRED)
  file(GLOB_RECURSE pc "${prefix}/*/pellux.pc")
  get_filename_component(pc_dir "${pc}" DIRECTORY)
  run("pkg-config --static" ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir} ${PKG_CONFIG}
    --static --cflags --libs pellux)
  separate_arguments(flags UNIX_COMMAND "${out}")
  # The archive holds C++ code: the C++ runtime comes with the C++ driver.
  find_program(CXX_COMPILER NAMES c++ g++ clang++ REQUIRED)
  run("compile the pkg-config consumer" ${C_COMPILER} -c "${CMAKE_CURRENT_LIST_DIR}/consumer/consumer.c"
    ${flags} -o "${WORK_DIR}/consumer.o")
  run("link the pkg-config consumer" ${CXX_COMPILER} "${WORK_DIR}/consumer.o" ${flags}
    -o "${WORK_DIR}/pkg-config-consumer")
  run("run the pkg-config consumer" "${WORK_DIR}/pkg-config-consumer" "${sample}")
  expect_output("static pkg-config consumer" "${sample_line}")
else()
  message(FATAL_ERROR "WAY must be subdirectory, fetchcontent or static")
endif()
