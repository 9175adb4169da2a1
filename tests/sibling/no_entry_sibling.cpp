// SPDX-License-Identifier: BSD-2-Clause
// A TARVI.DLL without the TarviProbe entry point: it logs its load and
// unload so a test sees that the library releases it.
#include <cstdio>
#include <cstdlib>

namespace {
void LogEvent(const char* what) {
    const char* logName = std::getenv("PELLUX_TEST_SIBLING_LOG");
    if (logName == nullptr) return;
    if (std::FILE* log = std::fopen(logName, "a")) {
        std::fprintf(log, "%s\n", what);
        std::fclose(log);
    }
}
__attribute__((constructor)) void OnLoad() { LogEvent("load"); }
__attribute__((destructor)) void OnUnload() { LogEvent("unload"); }
}  // namespace

extern "C" __attribute__((visibility("default"))) int NotTheProbe() { return 0; }
