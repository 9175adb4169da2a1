// POSIX services of the tool.
#include "system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "pellux/pellux.h"

namespace plx::cli {

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

int TerminalColumns(std::FILE* stream) {
    constexpr int kDefaultColumns = 80;
    winsize size{};
    // The call can succeed and still report zero columns, so that case takes the default too.
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultColumns;
}

// POSIX has no text mode, so there is nothing to switch.
void UseBinaryStandardInput() {}

bool StatusOf(const std::string& path, bool follow, EntryStatus* status, int* error) {
    struct stat info {};
    // lstat describes the link itself, so SymbolicLink can come out only when follow is off; stat
    // describes the target and fails for a dangling link.
    const int result = follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (result != 0) {
        *error = errno;
        return false;
    }
    if (S_ISREG(info.st_mode)) {
        status->kind = EntryKind::File;
    } else if (S_ISDIR(info.st_mode)) {
        status->kind = EntryKind::Directory;
    } else if (S_ISLNK(info.st_mode)) {
        status->kind = EntryKind::SymbolicLink;
    } else {
        status->kind = EntryKind::Other;
    }
    // An inode number is unique only within its device, so the key needs both, as in "5:120".
    status->identity = std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
                       std::to_string(static_cast<unsigned long long>(info.st_ino));
    return true;
}

bool ListDirectory(const std::string& directory, std::vector<std::string>* names, int* error) {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        *error = errno;
        return false;
    }
    names->clear();
    for (;;) {
        // readdir returns null both at the end and on failure. Only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names->emplace_back(entry->d_name);
    }
    // Saved at once, because closedir may change errno.
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        *error = readError;
        return false;
    }
    return true;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
    // Avoids a doubled slash: "/" and "etc" give "/etc", "a" and "b" give "a/b".
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

std::int32_t OpenInput(const std::string& path) {
    int fd;
    // A signal can interrupt the call before it opens anything, so EINTR means try again, not
    // failure.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::int32_t ReadInput(std::int32_t handle, void* buffer, std::int32_t count) {
    // A negative count would turn into a huge size_t in the cast below.
    if (count < 0) count = 0;
    ssize_t got;
    do {
        got = ::read(handle, buffer, static_cast<std::size_t>(count));
    } while (got < 0 && errno == EINTR);
    // Fewer bytes than asked for are returned as they are, and 0 means the end of the file.
    return got < 0 ? -1 : static_cast<std::int32_t>(got);
}

std::int32_t SeekInput(std::int32_t handle, std::int32_t offset, std::int32_t origin) {
    int whence;
    switch (origin) {
        case 0: whence = SEEK_SET; break;
        case 1: whence = SEEK_CUR; break;
        case 2: whence = SEEK_END; break;
        default: return -1;
    }
    const off_t at = ::lseek(handle, offset, whence);
    // The interface carries positions in 31 bits: 2147483647 is the last one that can be returned,
    // and 2147483648 gives -1.
    if (at < 0 || at > INT32_MAX) return -1;
    return static_cast<std::int32_t>(at);
}

void CloseInput(std::int32_t handle) {
    ::close(handle);
}

std::int32_t LoadCatalogueString(std::uint32_t id, char* buffer, std::int32_t size) {
    return PelluxLoadString(id, buffer, size);
}

std::string ErrorText(int error) {
    // Takes errno values, the kind that StatusOf and ListDirectory hand back.
    return std::strerror(error);
}

}  // namespace plx::cli
