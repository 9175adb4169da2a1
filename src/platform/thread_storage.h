/* SPDX-License-Identifier: BSD-2-Clause */
// How the library's few thread-local records are reached.
#pragma once

// PELLUX_QUICK_TLS marks a thread-local record that calls read on their hot
// path. Empty for now: filled in once the access model is chosen.
#define PELLUX_QUICK_TLS
