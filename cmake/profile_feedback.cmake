# SPDX-License-Identifier: BSD-2-Clause
# Profile feedback for release builds (scripts/release_build.sh), included
# by the top-level CMakeLists.txt once the library's targets exist.
# A release build compiles the library twice with GCC: first instrumented,
# writing profiles to PELLUX_PROFILE_GENERATE while bench/pellux_train.cpp
# takes it through typical inputs, then with those profiles
# (PELLUX_PROFILE_USE), so the compiler lays out, inlines and orders the code
# for the paths the inputs take. The answers are the same either way.
set(PELLUX_PROFILE_GENERATE "" CACHE PATH "Instrument the library; its profiles go to this directory (GCC)")
set(PELLUX_PROFILE_USE "" CACHE PATH "Compile the library with the profiles in this directory (GCC)")
if(PELLUX_PROFILE_GENERATE OR PELLUX_PROFILE_USE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "Profile feedback is set up for GCC only")
  endif()
  # Profiles are named after the objects' paths below the build tree, so the
  # two builds may live in different trees.
  set(PELLUX_PROFILE_PREFIX -fprofile-prefix-path=${PROJECT_BINARY_DIR})
  if(PELLUX_PROFILE_GENERATE)
    target_compile_options(pellux_objects PRIVATE
      -fprofile-generate=${PELLUX_PROFILE_GENERATE} -fprofile-update=single ${PELLUX_PROFILE_PREFIX})
    target_link_options(pellux PRIVATE -fprofile-generate)
    target_link_libraries(pellux_static PUBLIC gcov)
    # The training program links the library's objects itself.
    add_executable(pellux_train ${PROJECT_SOURCE_DIR}/bench/pellux_train.cpp)
    target_include_directories(pellux_train PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(pellux_train PRIVATE ${PELLUX_WARNINGS})
    target_link_libraries(pellux_train PRIVATE pellux_static)
  else()
    # Functions the training did not reach are optimised as usual, and so
    # are functions changed since (a warning says which) until the script
    # trains again. The library's objects are optimised across files at
    # link time as well, whatever PELLUX_LTO says.
    target_compile_options(pellux_objects PRIVATE
      -fprofile-use=${PELLUX_PROFILE_USE} -fprofile-partial-training -Wno-error=coverage-mismatch
      ${PELLUX_PROFILE_PREFIX})
    set_target_properties(pellux_objects pellux pellux_static PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
  endif()
endif()
