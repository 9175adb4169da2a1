# Installs the build tree into a fresh prefix, checks what lies where, runs
# the installed tool, and builds and runs a small consumer program against
# the installed package twice: with find_package(pellux) and with pkg-config.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DGENERATOR=...
#         -DBINDIR=... -DLIBDIR=... -DINCLUDEDIR=... -DMANDIR=...
#         -DVERSION=... [-DSANITIZE_FLAGS=...] -P run.cmake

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

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

foreach(file
    ${INCLUDEDIR}/pellux/pellux.h
    ${BINDIR}/pellux
    ${MANDIR}/man1/pellux.1
    ${LIBDIR}/libpellux.so
    ${LIBDIR}/pkgconfig/pellux.pc
    ${LIBDIR}/cmake/pellux/pellux-config.cmake
    ${LIBDIR}/cmake/pellux/pellux-config-version.cmake
    ${LIBDIR}/cmake/pellux/pellux-targets.cmake)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

set(sample "${SOURCE_DIR}/samples/wordperfect-5.1.wp")
set(name "WordPerfect for Windows 5.1-5.2 (code 7, version 1)")

# The installed tool finds the installed library by itself.
run("installed pellux" "${prefix}/${BINDIR}/pellux" -b "${sample}")
expect_output("installed pellux" "${name}\n")

# find_package(pellux)
set(cmake_build "${WORK_DIR}/cmake-consumer")
run("configure the find_package consumer" ${CMAKE_COMMAND} -S "${CMAKE_CURRENT_LIST_DIR}/consumer"
  -B "${cmake_build}" -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_FLAGS=${SANITIZE_FLAGS}")
run("build the find_package consumer" ${CMAKE_COMMAND} --build "${cmake_build}")
run("run the find_package consumer" "${cmake_build}/consumer" "${sample}")
expect_output("find_package consumer" "${sample}: ${name}\n")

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
  "${pc_consumer}" "${sample}")
expect_output("pkg-config consumer" "${sample}: ${name}\n")
