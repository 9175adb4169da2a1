# SPDX-License-Identifier: BSD-2-Clause
# Cross-build for 32-bit Windows with Debian's mingw-w64 toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PELLUX_MINGW_PREFIX i686-w64-mingw32)
# The posix thread model's compilers carry std::mutex and friends.
find_program(CMAKE_C_COMPILER NAMES ${PELLUX_MINGW_PREFIX}-gcc-posix ${PELLUX_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${PELLUX_MINGW_PREFIX}-g++-posix ${PELLUX_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${PELLUX_MINGW_PREFIX}-windres REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${PELLUX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(PELLUX_DLLTOOL NAMES ${PELLUX_MINGW_PREFIX}-dlltool REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# SSE2 is the DLL's baseline: every processor that runs a 32-bit Windows
# still supported has it, and the header searches look at 16 bytes a step
# with it instead of one. Windows keeps the stack aligned to 4 bytes only,
# so functions that keep 16-byte values on it realign it themselves.
set(PELLUX_MINGW_CPU_FLAGS "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_C_FLAGS_INIT "${PELLUX_MINGW_CPU_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${PELLUX_MINGW_CPU_FLAGS}")
