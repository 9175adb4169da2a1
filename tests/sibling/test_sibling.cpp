// SPDX-License-Identifier: BSD-2-Clause
// A sibling identification library for the tests, built as TARVI.DLL. It is
// driven by the bytes it is lent: an input that starts with "SIB" carries a
// line of operations for it to run on the stream, and it writes what each
// returned to the file named by PELLUX_TEST_SIBLING_LOG.
//
//   SIB read:100 seek:0:5000 read:10 tell query:4 null answer:1000
//
// read:N       read N bytes; logs result, delivered count and byte sum
// seek:O:K     seek to offset K from origin O
// tell         log the position
// query:R      log the query result
// null         call read, seek and tell with a null stream
// answer:X     answer identifier X (status 0)
// status:S     return S as the status (default 0xFFFF without an answer)
// An input that cannot start with a command (a compound document) takes its
// line from PELLUX_TEST_SIBLING_COMMAND when that is set. Any other input: no
// answer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "pellux/pellux.h"

namespace {

constexpr std::uint32_t kCommandBytes = 64;

void Log(std::FILE* log, const std::string& line) {
    if (log != nullptr) std::fprintf(log, "%s\n", line.c_str());
}

// The value of an environment variable, when it is set and fits.
bool Environment(const char* variable, char* value, std::size_t size) {
#if defined(_WIN32)
    const DWORD n = GetEnvironmentVariableA(variable, value, static_cast<DWORD>(size));
    return n > 0 && n < size;
#else
    const char* found = std::getenv(variable);
    if (found == nullptr || std::strlen(found) >= size) return false;
    std::strcpy(value, found);
    return true;
#endif
}

std::FILE* OpenLog() {
    char name[1024];
    return Environment("PELLUX_TEST_SIBLING_LOG", name, sizeof name) ? std::fopen(name, "a") : nullptr;
}

// Load and unload are logged with the current directory at that moment;
// a load also with the file the sibling was loaded from.
void LogEvent(const char* what) {
    std::FILE* log = OpenLog();
    if (log == nullptr) return;
    char cwd[1024] = "?";
    char self[1024] = "?";
#if defined(_WIN32)
    if (GetCurrentDirectoryA(sizeof cwd, cwd) == 0) std::strcpy(cwd, "?");
    HMODULE module = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&LogEvent), &module) == 0 ||
        GetModuleFileNameA(module, self, sizeof self) == 0) {
        std::strcpy(self, "?");
    }
#else
    if (getcwd(cwd, sizeof cwd) == nullptr) std::strcpy(cwd, "?");
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LogEvent), &info) != 0 && info.dli_fname != nullptr &&
        std::strlen(info.dli_fname) < sizeof self) {
        std::strcpy(self, info.dli_fname);
    }
#endif
    if (std::strcmp(what, "load") == 0) {
        std::fprintf(log, "%s cwd=%s from=%s\n", what, cwd, self);
    } else {
        std::fprintf(log, "%s cwd=%s\n", what, cwd);
    }
    std::fclose(log);
}

#if !defined(_WIN32)
__attribute__((constructor)) void OnLoad() { LogEvent("load"); }
__attribute__((destructor)) void OnUnload() { LogEvent("unload"); }
#endif

}  // namespace

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) LogEvent("load");
    if (reason == DLL_PROCESS_DETACH) LogEvent("unload");
    return TRUE;
}
#define SIBLING_EXPORT extern "C" __declspec(dllexport)
#else
#define SIBLING_EXPORT extern "C" __attribute__((visibility("default")))
#endif

SIBLING_EXPORT std::int32_t PELLUX_CDECL TarviProbe(std::int32_t question, LentStream* stream, std::int32_t zero,
                                                    std::uint16_t* identifier) {
    std::FILE* log = OpenLog();
    Log(log, "called " + std::to_string(question) + " " + std::to_string(zero) + " " + std::to_string(*identifier));

    char command[kCommandBytes + 1] = {};
    std::int32_t got = 0;
    stream->read(stream, command, kCommandBytes, &got);
    stream->seek(stream, 0, 0);
    std::int32_t status = 0xFFFF;
    std::string line;
    char fromEnvironment[256];
    if (got >= 3 && std::memcmp(command, "SIB", 3) == 0) {
        command[got] = '\0';
        const char* end = std::strpbrk(command, "\r\n");
        line.assign(command, end != nullptr ? static_cast<std::size_t>(end - command) : std::strlen(command));
    } else if (Environment("PELLUX_TEST_SIBLING_COMMAND", fromEnvironment, sizeof fromEnvironment) &&
               std::strncmp(fromEnvironment, "SIB", 3) == 0) {
        line = fromEnvironment;
    }
    if (!line.empty()) {
        std::size_t at = 4;
        while (at < line.size()) {
            std::size_t next = line.find(' ', at);
            if (next == std::string::npos) next = line.size();
            const std::string op = line.substr(at, next - at);
            at = next + 1;
            if (op.rfind("read:", 0) == 0) {
                const std::uint32_t n = static_cast<std::uint32_t>(std::strtoul(op.c_str() + 5, nullptr, 10));
                std::vector<unsigned char> buffer(n);
                std::int32_t delivered = -1;
                const std::int32_t r = stream->read(stream, buffer.data(), n, &delivered);
                std::uint32_t sum = 0;
                for (std::int32_t i = 0; i < delivered; ++i) sum += buffer[static_cast<std::size_t>(i)];
                Log(log, "read " + std::to_string(n) + " r=" + std::to_string(r) + " d=" + std::to_string(delivered) +
                             " sum=" + std::to_string(sum));
            } else if (op.rfind("seek:", 0) == 0) {
                char* rest = nullptr;
                const long origin = std::strtol(op.c_str() + 5, &rest, 10);
                const long offset = std::strtol(rest + 1, nullptr, 10);
                const std::int32_t r = stream->seek(stream, static_cast<std::int32_t>(origin), static_cast<std::int32_t>(offset));
                Log(log, "seek " + std::to_string(origin) + " " + std::to_string(offset) + " r=" + std::to_string(r));
            } else if (op == "tell") {
                std::int32_t position = -1;
                const std::int32_t r = stream->tell(stream, &position);
                Log(log, "tell r=" + std::to_string(r) + " p=" + std::to_string(position));
            } else if (op.rfind("query:", 0) == 0) {
                const std::int32_t r = stream->query(stream, std::atoi(op.c_str() + 6));
                Log(log, "query r=" + std::to_string(r));
            } else if (op == "null") {
                char byte = 0;
                std::int32_t delivered = -1, position = -1;
                const std::int32_t r = stream->read(nullptr, &byte, 1, &delivered);
                const std::int32_t s = stream->seek(nullptr, 0, 0);
                const std::int32_t t = stream->tell(nullptr, &position);
                Log(log, "null read=" + std::to_string(r) + " d=" + std::to_string(delivered) + " seek=" +
                             std::to_string(s) + " tell=" + std::to_string(t));
            } else if (op.rfind("answer:", 0) == 0) {
                *identifier = static_cast<std::uint16_t>(std::strtoul(op.c_str() + 7, nullptr, 10));
                status = 0;
            } else if (op.rfind("status:", 0) == 0) {
                status = static_cast<std::int32_t>(std::strtoul(op.c_str() + 7, nullptr, 0));
            }
        }
    }
    if (log != nullptr) std::fclose(log);
    return status;
}
