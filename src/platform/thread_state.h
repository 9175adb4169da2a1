/* SPDX-License-Identifier: BSD-2-Clause */
// The storage class of the per-thread state every recogniser reads (the
// recognition context and what goes with it). On ELF systems it takes the
// initial-exec model: one load from the thread pointer instead of a call
// into the loader per recogniser, which cost some 8% of a call. The few
// dozen bytes it marks come from the static TLS space the C library keeps
// for libraries loaded later (dlopen), which is meant for this. Windows
// builds take the compiler's default.
#pragma once

#if defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define PELLUX_THREAD_STATE thread_local __attribute__((tls_model("initial-exec")))
#else
#define PELLUX_THREAD_STATE thread_local
#endif
