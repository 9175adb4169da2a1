// SPDX-License-Identifier: BSD-2-Clause
// POSIX services of the tool.
#include "system.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "pellux/pellux.h"

namespace plx::cli {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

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

namespace {

// Set by the handler, read by every thread of the scan.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may store only a lock-free atomic");

extern "C" void NoteStopSignal(int signal) {
    stopSignal.store(signal, std::memory_order_relaxed);
}

// Set on the threads StartWorkerThread starts: they write no output.
thread_local bool writesNoOutput = false;

// How long one wait for input lasts before the stop flag is looked at
// again: a signal that lands between the look and the wait is seen then.
constexpr int kWaitSliceMilliseconds = 100;

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write that waits on a reader that stalls ends with
    // EINTR, so the run can stop (the tool's own reads and opens try again
    // after EINTR). SA_RESETHAND: should the tool still not end, the next
    // signal ends it the default way.
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

int StopSignal() {
    return stopSignal.load(std::memory_order_relaxed);
}

unsigned ProcessorCount() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

bool StartWorkerThread(std::thread* thread, std::function<void()> work) {
    // A new thread inherits the signal mask of the thread that makes it:
    // masked for the moment of its start, the stop signals never reach it.
    sigset_t stopSignals, before;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &before);
    bool started = true;
    try {
        *thread = std::thread([work = std::move(work)] {
            writesNoOutput = true;
            work();
        });
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

namespace {

void FromStat(const struct stat& info, EntryStatus* status) {
    if (S_ISREG(info.st_mode)) {
        status->kind = EntryKind::File;
    } else if (S_ISDIR(info.st_mode)) {
        status->kind = EntryKind::Directory;
    } else if (S_ISLNK(info.st_mode)) {
        status->kind = EntryKind::SymbolicLink;
    } else if (S_ISFIFO(info.st_mode)) {
        status->kind = EntryKind::Fifo;
    } else if (S_ISCHR(info.st_mode)) {
        status->kind = EntryKind::CharacterDevice;
    } else if (S_ISBLK(info.st_mode)) {
        status->kind = EntryKind::BlockDevice;
    } else if (S_ISSOCK(info.st_mode)) {
        status->kind = EntryKind::Socket;
    } else {
        status->kind = EntryKind::Other;
    }
    status->identity = std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
                       std::to_string(static_cast<unsigned long long>(info.st_ino));
}

}  // namespace

bool StatusOf(const std::string& path, bool follow, EntryStatus* status, int* error) {
    struct stat info {};
    const int result = follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (result != 0) {
        *error = errno;
        return false;
    }
    FromStat(info, status);
    return true;
}

bool StatusOfOpen(std::int32_t handle, EntryStatus* status) {
    struct stat info {};
    if (::fstat(handle, &info) != 0) return false;
    FromStat(info, status);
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

bool BackslashSeparatesNames() {
    return false;
}

std::string PathFromList(const std::string& entry) {
    return entry;
}

std::int32_t OpenInput(const std::string& path, bool followLink) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
    int fd;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::int32_t ReadInput(std::int32_t handle, void* buffer, std::int32_t count) {
    if (count < 0) count = 0;
    ssize_t got;
    do {
        got = ::read(handle, buffer, static_cast<std::size_t>(count));
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno == EWOULDBLOCK) errno = EAGAIN;
    return got < 0 ? -1 : static_cast<std::int32_t>(got);
}

std::int32_t StandardInputHandle() {
    return STDIN_FILENO;
}

bool WaitForInput(std::int32_t handle) {
    // Asked first: an input that is always ready (/dev/zero) must not keep
    // a stopped run reading.
    if (StopSignal() != 0) {
        errno = EINTR;
        return false;
    }
    pollfd wanted{handle, POLLIN, 0};
    if (::poll(&wanted, 1, 0) > 0) return true;
    if (!writesNoOutput) std::fflush(stdout);
    for (;;) {
        if (StopSignal() != 0) {
            errno = EINTR;
            return false;
        }
        wanted.revents = 0;
        const int ready = ::poll(&wanted, 1, kWaitSliceMilliseconds);
        // Readable, at its end (POLLHUP) or unusable (POLLERR, POLLNVAL):
        // the read says which.
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;
    }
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

bool IsFileAtItsStart(std::int32_t handle) {
    struct stat info {};
    return ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && ::lseek(handle, 0, SEEK_CUR) == 0;
}

std::int32_t TemporaryFile(std::string* directory) {
    const char* base = std::getenv("TMPDIR");
    *directory = base != nullptr && *base != '\0' ? base : "/tmp";
    int fd = -1;
#ifdef O_TMPFILE
    // A file that never has a name: nothing is left behind, whatever ends the run.
    fd = ::open(directory->c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        std::string name = JoinPath(*directory, "pellux-stdin-XXXXXX");
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        ::unlink(name.c_str());
    }
    return fd;
}

std::int32_t WriteAll(std::int32_t handle, const void* data, std::int32_t count) {
    const auto* bytes = static_cast<const char*>(data);
    for (std::int32_t done = 0; done < count;) {
        const ssize_t wrote = ::write(handle, bytes + done, static_cast<std::size_t>(count - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (wrote == 0) errno = EIO;
            return -1;
        }
        done += static_cast<std::int32_t>(wrote);
    }
    return count;
}

std::int32_t LoadCatalogueString(std::uint32_t id, char* buffer, std::int32_t size) {
    return PelluxLoadString(id, buffer, size);
}

std::string LibraryVersion() {
    return PelluxVersionString();
}

std::int32_t IdentifyWithBasis(const char* path, const FileIoProcs* procs, const void* bytes, std::int32_t length,
                               std::int32_t hint, PelluxResult* result) {
    return PelluxIdentify(path, procs, bytes, length, hint, result);
}

bool DescribeAnswer(std::int32_t code, std::uint32_t version, const PelluxResult* basis, PelluxDescription* out) {
    return PelluxDescribe(code, version, basis, out) == 1;
}

bool AnswerRowAt(std::uint32_t index, PelluxDescription* out) { return PelluxAnswerRow(index, out) == 1; }

namespace {

// strerror_r comes in two kinds: the GNU one returns the text (which may
// or may not be in the buffer), the POSIX one fills the buffer.
[[maybe_unused]] const char* ErrorTextOf(const char* text, const char*) { return text; }
[[maybe_unused]] const char* ErrorTextOf(int failed, const char* buffer) {
    return failed == 0 ? buffer : "Unknown error";
}

}  // namespace

// strerror_r, not strerror: threads that identify describe failures at once.
std::string ErrorText(int error) {
    char buffer[256];
    return ErrorTextOf(strerror_r(error, buffer, sizeof buffer), buffer);
}

void HoldSiblingLibrary() {
    // The library's directory, found as the library finds it: the real
    // path of the file that holds it. The address comes from the loader's
    // own lookup, since a tool built without position independence takes
    // &PelluxFile to be its own PLT entry; a tool linked with the archive
    // exports no PelluxFile and holds the library itself.
    // Linked in, the library is the program's own file, named by the
    // kernel: the loader's name for the program is how it was started
    // (a bare name found on the PATH reads as one in the current directory).
    void* entry = dlsym(RTLD_DEFAULT, "PelluxFile");
    Dl_info library{};
    const char* file = "/proc/self/exe";
    if (entry != nullptr) {
        if (dladdr(entry, &library) == 0 || library.dli_fname == nullptr) return;
        file = library.dli_fname;
    }
    // Only a full path: a bare name would send dlopen along the loader's
    // search path, which may hold the current directory. Without one the
    // library still loads the sibling itself on each call.
    char resolved[PATH_MAX];
    if (realpath(file, resolved) == nullptr || resolved[0] != '/') return;
    std::string path = resolved;
    path.erase(path.rfind('/') + 1);
    path += "TARVI.DLL";
    if (::access(path.c_str(), R_OK) != 0) return;
    // Never released: the reference lasts as long as the process.
    static void* const held = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    (void)held;
}

}  // namespace plx::cli
