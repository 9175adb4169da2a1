// SPDX-License-Identifier: BSD-2-Clause
// A library the dependent test sibling links against, placed beside it:
// the sibling loads only when the loader finds this one in the sibling's
// own directory.
#if defined(_WIN32)
#define HELPER_EXPORT extern "C" __declspec(dllexport)
#else
#define HELPER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The identifier the dependent sibling answers: 1002, format code 4
// version 3 in the library's numbering.
HELPER_EXPORT int SiblingHelperAnswer() { return 1002; }
