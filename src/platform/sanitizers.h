/* SPDX-License-Identifier: BSD-2-Clause */
// Whether this build runs under the address or the thread sanitizer.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLUX_HAVE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PELLUX_HAVE_ASAN 1
#endif

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PELLUX_HAVE_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define PELLUX_HAVE_TSAN 1
#endif
