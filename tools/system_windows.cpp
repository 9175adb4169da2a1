// SPDX-License-Identifier: BSD-2-Clause
// Windows services of the tool. The tool's path text is UTF-8 (lone
// surrogates of a file name kept as their three-byte forms, so that every
// name the system lists can be opened again); it meets the system through
// the wide-character API only, so that no name outside the ANSI code page
// is lost or mangled.
#include "system.h"

#include "frame/answer_table.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <system_error>

#include "text_escape.h"

namespace plx::cli {

namespace fs = std::filesystem;

namespace {

// UTF-16 to UTF-8; a surrogate without its partner becomes its own
// three-byte form (as the surrogate-escape JSON output then shows).
std::string FromWide(const std::wstring& wide) {
    std::string out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        unsigned long c = static_cast<unsigned short>(wide[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            const unsigned long low = static_cast<unsigned short>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The reverse of FromWide. A byte that starts no sequence stands for the
// character of the same number (U+0080..U+00FF), so no text is refused.
std::wstring ToWide(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::wstring out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = Utf8SequenceLength(p + i, text.size() - i);
        // A lone surrogate's three-byte form, which well-formed UTF-8 refuses.
        if (length == 0 && p[i] == 0xED && i + 2 < text.size() && (p[i + 1] & 0xE0) == 0xA0 &&
            (p[i + 2] & 0xC0) == 0x80) {
            length = 3;
        }
        if (length == 0) {
            out += static_cast<wchar_t>(p[i]);
            i += 1;
            continue;
        }
        unsigned long c = length == 1 ? p[i] : p[i] & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (p[i + k] & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (c >> 10));
            out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
        i += length;
    }
    return out;
}

// The filesystem library reports Windows error numbers, while callers and ErrorText work with
// errno values. Comparing with std::errc translates between them; a cause not listed here becomes
// EIO.
int ErrnoOf(const std::error_code& code) {
    if (code == std::errc::no_such_file_or_directory) return ENOENT;
    if (code == std::errc::permission_denied) return EACCES;
    if (code == std::errc::not_a_directory) return ENOTDIR;
    return EIO;
}

// The errno value for a system error code (GetLastError).
int ErrnoOfSystemError(DWORD error) {
    struct Pair {
        DWORD system;
        int errnoValue;
    };
    static constexpr Pair kPairs[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},   {ERROR_PATH_NOT_FOUND, ENOENT},  {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_SHARING_VIOLATION, EACCES}, {ERROR_WRITE_PROTECT, EROFS},   {ERROR_DISK_FULL, ENOSPC},
        {ERROR_HANDLE_DISK_FULL, ENOSPC},  {ERROR_FILE_EXISTS, EEXIST},    {ERROR_ALREADY_EXISTS, EEXIST},
        {ERROR_INVALID_NAME, EINVAL},      {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM}, {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    };
    for (const Pair& pair : kPairs) {
        if (pair.system == error) return pair.errnoValue;
    }
    return EIO;
}

// Set by the handler, which the C runtime runs on a thread of its own, and
// read by every thread of the scan.
std::atomic<int> stopSignal{0};

extern "C" void NoteStopSignal(int signal) {
    stopSignal.store(signal);
    // The C runtime resets the handler before calling it.
    std::signal(signal, NoteStopSignal);
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

bool IsTerminal(std::FILE* stream) {
    // _isatty promises only a nonzero value for a terminal, so the test is not against 1.
    return _isatty(_fileno(stream)) != 0;
}

int TerminalColumns(std::FILE* stream) {
    constexpr int kDefaultColumns = 80;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    // A stream redirected to a file or pipe has a handle but no screen buffer; the query then
    // fails and the default applies.
    if (console != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console, &info)) {
        // Both window edges are inclusive, hence the 1: Left 0 and Right 119 make 120 columns. The
        // visible window is measured, as the buffer behind it can be wider.
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 0) return columns;
    }
    return kDefaultColumns;
}

void UseBinaryStandardInput() {
    // In text mode the runtime would turn CR LF into LF and take Ctrl-Z as the end of input, which
    // changes binary data.
    _setmode(_fileno(stdin), _O_BINARY);
}

void CatchStopSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGBREAK}) std::signal(signal, NoteStopSignal);
}

int StopSignal() {
    return stopSignal.load();
}

namespace {

// Set on the threads StartWorkerThread starts: they write no output.
thread_local bool writesNoOutput = false;

}  // namespace

unsigned ProcessorCount() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

// Console control events reach the handler on a thread of the system's:
// there is no signal mask to set.
bool StartWorkerThread(std::thread* thread, std::function<void()> work) {
    try {
        *thread = std::thread([work = std::move(work)] {
            writesNoOutput = true;
            work();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool StatusOf(const std::string& path, bool follow, EntryStatus* status, int* error) {
    std::error_code code;
    const fs::path wide(ToWide(path));
    const fs::file_status info = follow ? fs::status(wide, code) : fs::symlink_status(wide, code);
    if (code || info.type() == fs::file_type::not_found) {
        *error = code ? ErrnoOf(code) : ENOENT;
        return false;
    }
    switch (info.type()) {
        case fs::file_type::regular: status->kind = EntryKind::File; break;
        case fs::file_type::directory: status->kind = EntryKind::Directory; break;
        case fs::file_type::symlink: status->kind = EntryKind::SymbolicLink; break;
        case fs::file_type::fifo: status->kind = EntryKind::Fifo; break;
        case fs::file_type::character: status->kind = EntryKind::CharacterDevice; break;
        case fs::file_type::block: status->kind = EntryKind::BlockDevice; break;
        case fs::file_type::socket: status->kind = EntryKind::Socket; break;
        default: status->kind = EntryKind::Other; break;
    }
    std::error_code canonicalError;
    const fs::path canonical = fs::weakly_canonical(wide, canonicalError);
    status->identity = canonicalError ? path : FromWide(canonical.wstring());
    return true;
}

bool ListDirectory(const std::string& directory, std::vector<std::string>* names, int* error) {
    std::error_code code;
    fs::directory_iterator it(fs::path(ToWide(directory)), code);
    if (code) {
        *error = ErrnoOf(code);
        return false;
    }
    names->clear();
    for (const fs::directory_iterator end; it != end; it.increment(code)) {
        if (code) break;
        names->push_back(FromWide(it->path().filename().wstring()));
    }
    if (code) {
        *error = ErrnoOf(code);
        return false;
    }
    return true;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    // Windows accepts either slash, so neither is followed by another separator: "C:\" and "a"
    // give "C:\a".
    if (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) return directory + name;
    return directory + "\\" + name;
}

std::string PathFromList(const std::string& entry) {
    const auto* p = reinterpret_cast<const unsigned char*>(entry.data());
    for (std::size_t i = 0; i < entry.size();) {
        const std::size_t length = Utf8SequenceLength(p + i, entry.size() - i);
        if (length == 0) {
            // Not UTF-8: a list written in the ANSI code page, as older
            // programs write them.
            const int size = MultiByteToWideChar(CP_ACP, 0, entry.data(), static_cast<int>(entry.size()), nullptr, 0);
            std::wstring wide(static_cast<std::size_t>(size), L'\0');
            MultiByteToWideChar(CP_ACP, 0, entry.data(), static_cast<int>(entry.size()), wide.data(), size);
            return FromWide(wide);
        }
        i += length;
    }
    return entry;
}

// Links are followed alike: the directory walk does not meet them unless
// asked to follow them.
std::int32_t OpenInput(const std::string& path, bool /*followLink*/) {
    return _wopen(ToWide(path).c_str(), _O_RDONLY | _O_BINARY);
}

bool StatusOfOpen(std::int32_t handle, EntryStatus* status) {
    struct _stat64 info {};
    if (_fstat64(handle, &info) != 0) return false;
    const int type = info.st_mode & _S_IFMT;
    status->kind = type == _S_IFREG   ? EntryKind::File
                   : type == _S_IFDIR ? EntryKind::Directory
                   : type == _S_IFCHR ? EntryKind::CharacterDevice
                   : type == _S_IFIFO ? EntryKind::Fifo
                                      : EntryKind::Other;
    status->identity.clear();
    return true;
}

std::int32_t ReadInput(std::int32_t handle, void* buffer, std::int32_t count) {
    // A negative count would become a huge unsigned value in the cast below.
    if (count < 0) count = 0;
    return _read(handle, buffer, static_cast<unsigned>(count));
}

std::int32_t StandardInputHandle() {
    return _fileno(stdin);
}

bool WaitForInput(std::int32_t) {
    // Reads wait on their own here; what is written goes out first.
    if (!writesNoOutput) std::fflush(stdout);
    if (StopSignal() != 0) {
        errno = EINTR;
        return false;
    }
    return true;
}

std::int32_t SeekInput(std::int32_t handle, std::int32_t offset, std::int32_t origin) {
    if (origin < 0 || origin > 2) return -1;
    // origin is passed straight on, as 0, 1 and 2 are the values of SEEK_SET, SEEK_CUR and
    // SEEK_END. The 64-bit call yields a true position beyond 2 GB, which the next test can then
    // refuse.
    const long long at = _lseeki64(handle, offset, origin);
    if (at < 0 || at > INT32_MAX) return -1;
    return static_cast<std::int32_t>(at);
}

void CloseInput(std::int32_t handle) {
    _close(handle);
}

bool IsFileAtItsStart(std::int32_t handle) {
    struct _stat64 info {};
    return _fstat64(handle, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG && _lseeki64(handle, 0, SEEK_CUR) == 0;
}

std::int32_t TemporaryFile(std::string* directory) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        *directory = "the temporary directory";
        errno = length == 0 ? ErrnoOfSystemError(GetLastError()) : ENAMETOOLONG;
        return -1;
    }
    *directory = FromWide(folder);
    // A new name of the process's own: CREATE_NEW never opens another's file.
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[MAX_PATH + 32];
        std::swprintf(name, sizeof name / sizeof name[0], L"%lsplx%lx-%x.tmp", folder, GetCurrentProcessId(), serial++);
        const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD failure = GetLastError();
            if (failure == ERROR_FILE_EXISTS) continue;
            errno = ErrnoOfSystemError(failure);
            return -1;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
        if (fd < 0) CloseHandle(file);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

std::int32_t WriteAll(std::int32_t handle, const void* data, std::int32_t count) {
    const auto* bytes = static_cast<const char*>(data);
    for (std::int32_t done = 0; done < count;) {
        const int wrote = _write(handle, bytes + done, static_cast<unsigned>(count - done));
        if (wrote <= 0) {
            if (wrote == 0) errno = ENOSPC;
            return -1;
        }
        done += wrote;
    }
    return count;
}

// GetModuleHandleA takes no reference on the DLL, so there is no handle to release afterwards.
std::int32_t LoadCatalogueString(std::uint32_t id, char* buffer, std::int32_t size) {
    // The catalogue is the string table of the DLL this program is linked to.
    return LoadStringA(GetModuleHandleA("PELLUX.DLL"), id, buffer, size);
}

std::string LibraryVersion() {
    return {};  // PELLUX.DLL exports its four entry points only
}

std::int32_t IdentifyWithBasis(const char* path, const FileIoProcs* procs, const void* bytes, std::int32_t length,
                               std::int32_t hint, PelluxResult* result) {
    std::uint32_t version = 0;
    const std::int32_t code = path != nullptr ? PelluxFile(path, hint, &version, procs)
                                              : PelluxBlock(bytes, length, hint, &version);
    const std::uint32_t size = result->size;
    *result = PelluxResult{};
    result->size = size;
    result->code = code;
    result->version = code > 0 ? version : 0;
    return code;
}

// The module's four exports have no description call: the tool links the
// library's own description code (from its static archive) and, having no
// basis, gets the name that favours none of a pair's sources.
bool DescribeAnswer(std::int32_t code, std::uint32_t version, const PelluxResult* basis, PelluxDescription* out) {
    const PelluxResult* known = basis != nullptr && basis->basis != PELLUX_BASIS_NONE ? basis : nullptr;
    return plx::Describe(code, version, known, out) == 1;
}

bool AnswerRowAt(std::uint32_t index, PelluxDescription* out) { return plx::DescribeRow(index, out) == 1; }

std::string ErrorText(int error) {
    return std::strerror(error);
}

bool BackslashSeparatesNames() {
    return true;
}

void HoldSiblingLibrary() {
    const HMODULE library = GetModuleHandleA("PELLUX.DLL");
    if (library == nullptr) return;
    char name[MAX_PATH];
    const DWORD length = GetModuleFileNameA(library, name, sizeof name);
    if (length == 0 || length >= sizeof name) return;
    std::string path(name, length);
    const std::size_t separator = path.find_last_of("\\/");
    path.erase(separator == std::string::npos ? 0 : separator + 1);
    path += "TARVI.DLL";
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    // Its own dependencies are looked for beside it, as when the library
    // loads it; the reference lasts as long as the process.
    LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace plx::cli
