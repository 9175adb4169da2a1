// SPDX-License-Identifier: BSD-2-Clause
// The library's run-time version, for hosts that load whichever build of
// the shared library the system has (the Windows DLL keeps its four
// exports and has no such call).
#include "pellux/pellux.h"

extern "C" PELLUX_EXPORT const char* PELLUX_CALL PelluxVersionString(void) {
    return PELLUX_VERSION_STRING;
}
