/* SPDX-License-Identifier: BSD-2-Clause */
// How the library's few thread-local records are reached.
//
// PELLUX_QUICK_TLS marks every thread-local record of the library. With
// glibc the records take the initial-exec model: an access is one load
// at a fixed offset from the thread pointer, where the model a shared
// object gets by default calls __tls_get_addr on every function's first
// access (each recogniser's one lookup of the recognition context; about a
// twelfth of a block's time). Initial-exec asks the C library to place the
// records in its static TLS block, also when the library is loaded by
// dlopen (Python's ctypes, plug-in hosts): glibc reserves a surplus there
// for such libraries, about 1.7 KB in every thread of a process, and a
// dlopen fails only when the libraries loaded before have used up all but
// the library's share. That is why the records are kept to what must
// outlive a call or is read on the hot path, about a hundred bytes (the
// shared library's TLS segment, which tests/loading_test.cpp bounds); a
// call's large state lives in its frame (CallInput in frame/input.h) or
// in the compound probe's claimed buffers.
//
// Other C libraries keep no such surplus (musl refuses to dlopen a library
// with initial-exec records at all), and Windows (mingw) emulates
// thread_local and has no such models: the macro is empty there.
#pragma once

#include <cstddef>  // defines __GLIBC__ where the C library is glibc, whatever was included before

#if defined(__ELF__) && defined(__GLIBC__)
#define PELLUX_QUICK_TLS __attribute__((tls_model("initial-exec")))
#else
#define PELLUX_QUICK_TLS
#endif
