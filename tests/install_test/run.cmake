# SPDX-License-Identifier: BSD-2-Clause
# Installs the build tree into a fresh prefix, checks what lies where (the
# public library directory holds versioned libraries only; the library's
# real file and its sibling share a private directory) and that every
# installed program and library has $ORIGIN-relative run paths only, runs
# the installed tool (the sibling answering from its installed place), and
# builds and runs a small consumer program against the installed package
# twice: with find_package(pellux), also through a link to the library
# directory, and with pkg-config. A host that copies
# the library and the sibling into one directory of its own is served too.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DGENERATOR=...
#         -DBINDIR=... -DLIBDIR=... -DINCLUDEDIR=... -DMANDIR=...
#         -DVERSION=... [-DSANITIZE_FLAGS=...] -P run.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/run_steps.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

string(REGEX MATCH "^[0-9]+" major "${VERSION}")
set(private "${LIBDIR}/pellux")
foreach(file
    ${INCLUDEDIR}/pellux/pellux.h
    ${BINDIR}/pellux
    ${MANDIR}/man1/pellux.1
    ${LIBDIR}/libpellux.so
    ${LIBDIR}/libpellux.so.${major}
    ${private}/libpellux.so.${VERSION}
    ${private}/TARVI.DLL
    ${LIBDIR}/pkgconfig/pellux.pc
    ${LIBDIR}/cmake/pellux/pellux-config.cmake
    ${LIBDIR}/cmake/pellux/pellux-config-version.cmake
    ${LIBDIR}/cmake/pellux/pellux-targets.cmake)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The public directory: the two links and the packaging directories, nothing
# else (no unversioned shared object there).
file(GLOB public RELATIVE "${prefix}/${LIBDIR}" "${prefix}/${LIBDIR}/*")
list(SORT public)
set(expected cmake libpellux.so libpellux.so.${major} pellux pkgconfig)
if(NOT public STREQUAL expected)
  message(FATAL_ERROR "${LIBDIR} holds [${public}], expected [${expected}]")
endif()
foreach(link libpellux.so=libpellux.so.${major} libpellux.so.${major}=pellux/libpellux.so.${VERSION})
  string(REPLACE "=" ";" link "${link}")
  list(GET link 0 name)
  list(GET link 1 target)
  file(READ_SYMLINK "${prefix}/${LIBDIR}/${name}" points)
  if(NOT points STREQUAL target)
    message(FATAL_ERROR "${LIBDIR}/${name} points to ${points}, expected ${target}")
  endif()
endforeach()

# Installed run paths name places relative to the file ($ORIGIN) only.
find_program(READELF readelf REQUIRED)
file(GLOB_RECURSE installed "${prefix}/*")
foreach(file ${installed})
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  run("readelf -d ${file}" ${READELF} -d "${file}")
  string(REGEX MATCHALL "(RPATH|RUNPATH)[^[]*\\[[^]]*\\]" entries "${out}")
  foreach(entry ${entries})
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" paths "${entry}")
    string(REPLACE ":" ";" paths "${paths}:")
    list(POP_BACK paths)
    foreach(path IN LISTS paths)
      if(NOT path MATCHES "^\\$(ORIGIN|{ORIGIN})(/|$)")
        message(FATAL_ERROR "${file}: run path entry '${path}' is not relative to $ORIGIN (${entry})")
      endif()
    endforeach()
  endforeach()
endforeach()

set(sample "${SOURCE_DIR}/samples/wordperfect-5.1.wp")
set(name "WordPerfect for Windows 5.1-5.2 (code 7, version 1)")
set(table_name "WordPerfect 5.1-5.2 document (code 7, version 1)")
set(described "WordPerfect 5.1-5.2 document, application/vnd.wordperfect, x-fmt/394, CheckWordPerfectWpc")

# An input only the sibling answers.
set(icon "${SOURCE_DIR}/tests/fixtures/icon_48x48.ico")
set(icon_name "Windows icon (code 517, version 0)")
# The consumer names the pair by its format entry, which it has none of.
set(icon_described "Windows icon, image/vnd.microsoft.icon, x-fmt/418, sibling")
set(icon_consumer "${icon}: unnamed format 517 (code 517, version 0)\n${icon}: ${icon_described}\n")

# The installed tool finds the installed library by itself, and the library
# its sibling in the directory of its real file.
run("installed pellux" "${prefix}/${BINDIR}/pellux" -b "${sample}" "${icon}")
expect_output("installed pellux" "${table_name}\n${icon_name}\n")
run("installed pellux --version" "${prefix}/${BINDIR}/pellux" --version)
expect_output("installed pellux --version" "pellux ${VERSION}\nlibrary ${VERSION}\n")

# find_package(pellux)
set(cmake_build "${WORK_DIR}/cmake-consumer")
run("configure the find_package consumer" ${CMAKE_COMMAND} -S "${CMAKE_CURRENT_LIST_DIR}/consumer"
  -B "${cmake_build}" -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_FLAGS=${SANITIZE_FLAGS}")
run("build the find_package consumer" ${CMAKE_COMMAND} --build "${cmake_build}")
run("run the find_package consumer" "${cmake_build}/consumer" "${sample}" "${icon}")
expect_output("find_package consumer" "${sample}: ${name}\n${sample}: ${described}\n${icon_consumer}")
# The package found through a link to the library directory (as /lib links
# to /usr/lib on Debian) still finds the prefix it was installed in.
get_filename_component(linked_parent "${WORK_DIR}/linked/${LIBDIR}" DIRECTORY)
file(MAKE_DIRECTORY "${linked_parent}")
file(CREATE_LINK "${prefix}/${LIBDIR}" "${WORK_DIR}/linked/${LIBDIR}" SYMBOLIC)
set(linked_build "${WORK_DIR}/linked-consumer")
run("configure the consumer of the linked package" ${CMAKE_COMMAND} -S "${CMAKE_CURRENT_LIST_DIR}/consumer"
  -B "${linked_build}" -G "${GENERATOR}" "-Dpellux_DIR=${WORK_DIR}/linked/${LIBDIR}/cmake/pellux"
  "-DCMAKE_C_FLAGS=${SANITIZE_FLAGS}")
run("build the consumer of the linked package" ${CMAKE_COMMAND} --build "${linked_build}")
run("run the consumer of the linked package" "${linked_build}/consumer" "${sample}")
expect_output("consumer of the linked package" "${sample}: ${name}\n${sample}: ${described}\n")

# pkg-config
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
find_program(C_COMPILER NAMES cc gcc clang REQUIRED)
set(pc_env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig)
run("pkg-config --modversion" ${CMAKE_COMMAND} -E env ${pc_env} ${PKG_CONFIG} --modversion pellux)
expect_output("pkg-config --modversion" "${VERSION}\n")
run("pkg-config --cflags --libs" ${CMAKE_COMMAND} -E env ${pc_env} ${PKG_CONFIG} --cflags --libs pellux)
separate_arguments(flags UNIX_COMMAND "${out}")
separate_arguments(sanitize UNIX_COMMAND "${SANITIZE_FLAGS}")
set(pc_consumer "${WORK_DIR}/pkg-config-consumer")
run("build the pkg-config consumer" ${C_COMPILER} ${sanitize} "${CMAKE_CURRENT_LIST_DIR}/consumer/consumer.c"
  ${flags} -o "${pc_consumer}")
run("run the pkg-config consumer" ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/${LIBDIR}"
  "${pc_consumer}" "${sample}" "${icon}")
expect_output("pkg-config consumer" "${sample}: ${name}\n${sample}: ${described}\n${icon_consumer}")

# A host that keeps the library and the sibling in one directory of its own.
set(host_dir "${WORK_DIR}/host")
file(MAKE_DIRECTORY "${host_dir}")
file(COPY_FILE "${prefix}/${private}/libpellux.so.${VERSION}" "${host_dir}/libpellux.so.${major}")
file(COPY_FILE "${prefix}/${private}/TARVI.DLL" "${host_dir}/TARVI.DLL")
run("run the pkg-config consumer beside its own copies" ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${host_dir}"
  "${pc_consumer}" "${icon}")
expect_output("consumer beside its own copies" "${icon_consumer}")
