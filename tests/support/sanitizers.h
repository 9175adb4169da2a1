/* SPDX-License-Identifier: BSD-2-Clause */
// Which sanitizer a test program is built with, where a test must know:
// PELLUX_HAVE_TSAN under ThreadSanitizer (g++ says so in a macro, clang in
// __has_feature).
#pragma once

#if defined(__SANITIZE_THREAD__)
#define PELLUX_HAVE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PELLUX_HAVE_TSAN 1
#endif
#endif
