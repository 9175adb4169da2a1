// Windows services of the tool. Paths are 8-bit strings in the ANSI code
// page, as the library takes them.
#include "system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace plx::cli {

namespace fs = std::filesystem;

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

namespace {

// The filesystem library reports Windows error numbers, while callers and ErrorText work with
// errno values. Comparing with std::errc translates between them; a cause not listed here becomes
// EIO.
int ErrnoOf(const std::error_code& code) {
    if (code == std::errc::no_such_file_or_directory) return ENOENT;
    if (code == std::errc::permission_denied) return EACCES;
    if (code == std::errc::not_a_directory) return ENOTDIR;
    return EIO;
}

}  // namespace

bool StatusOf(const std::string& path, bool follow, EntryStatus* status, int* error) {
    std::error_code code;
    const fs::file_status info = follow ? fs::status(path, code) : fs::symlink_status(path, code);
    // A missing path may come back as the type not_found without an error code, so both are tested
    // and ENOENT is filled in.
    if (code || info.type() == fs::file_type::not_found) {
        *error = code ? ErrnoOf(code) : ENOENT;
        return false;
    }
    switch (info.type()) {
        case fs::file_type::regular: status->kind = EntryKind::File; break;
        case fs::file_type::directory: status->kind = EntryKind::Directory; break;
        case fs::file_type::symlink: status->kind = EntryKind::SymbolicLink; break;
        default: status->kind = EntryKind::Other; break;
    }
    std::error_code ignored;
    // Resolving links and dot parts gives two spellings of one existing directory the same key.
    const fs::path canonical = fs::weakly_canonical(path, ignored);
    try {
        // string() can throw when the resolved path does not fit the code page; the path as given
        // then serves as the key, and StatusOf still succeeds.
        status->identity = ignored ? path : canonical.string();
    } catch (...) {
        status->identity = path;
    }
    return true;
}

bool ListDirectory(const std::string& directory, std::vector<std::string>* names, int* error) {
    std::error_code code;
    fs::directory_iterator it(directory, code);
    if (code) {
        *error = ErrnoOf(code);
        return false;
    }
    names->clear();
    // A failed increment sets code and turns the iterator into the end, so the loop stops and the
    // test after it reports the error.
    for (const fs::directory_iterator end; it != end; it.increment(code)) {
        if (code) break;
        try {
            names->push_back(it->path().filename().string());
        } catch (...) {
            // A name that the ANSI code page cannot hold cannot be opened
            // through the library's 8-bit interface either.
        }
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

std::int32_t OpenInput(const std::string& path) {
    // Binary mode keeps the bytes and the seek positions those of the file itself.
    return _open(path.c_str(), _O_RDONLY | _O_BINARY);
}

std::int32_t ReadInput(std::int32_t handle, void* buffer, std::int32_t count) {
    // A negative count would become a huge unsigned value in the cast below.
    if (count < 0) count = 0;
    return _read(handle, buffer, static_cast<unsigned>(count));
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

// GetModuleHandleA takes no reference on the DLL, so there is no handle to release afterwards.
std::int32_t LoadCatalogueString(std::uint32_t id, char* buffer, std::int32_t size) {
    // The catalogue is the string table of the DLL this program is linked to.
    return LoadStringA(GetModuleHandleA("PELLUX.DLL"), id, buffer, size);
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

}  // namespace plx::cli
