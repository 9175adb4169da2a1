// pellux: identify files by their leading bytes.
//
//   pellux [--hint N] [--block] FILE...
//
// One line per file: path, format code, version index. --block reads the
// file into memory and identifies it as a block (no compound-document walk).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pellux/pellux.h"

namespace {

constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* out) {
    std::fputs("usage: pellux [--hint N] [--block] FILE...\n"
               "Identifies each FILE and prints: path: code C, version V\n"
               "  --hint N  the format code you expect (tried first)\n"
               "  --block   read the file and identify its bytes as a memory block\n",
               out);
}

bool ParseHint(const char* text, std::int32_t* hint) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    *hint = static_cast<std::int32_t>(value);
    return true;
}

// Reads up to PELLUX_MAX_BLOCK bytes of path; false with errno set on failure.
bool ReadBlock(const char* path, std::vector<unsigned char>* bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    bytes->resize(PELLUX_MAX_BLOCK);
    const std::size_t got = std::fread(bytes->data(), 1, bytes->size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        errno = EIO;
        return false;
    }
    bytes->resize(got);
    return true;
}

const char* DescribeFailure(std::int32_t code) {
    switch (code) {
        case PELLUX_ERR_OPEN: return "cannot open";
        case PELLUX_ERR_READ: return "cannot read (empty or unreadable)";
        case PELLUX_ERR_MEMORY: return "out of memory";
        default: return "failed";
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::int32_t hint = 0;
    bool asBlock = false;
    std::vector<const char*> paths;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsDone && std::strcmp(arg, "--") == 0) {
            optionsDone = true;
        } else if (!optionsDone && std::strcmp(arg, "--help") == 0) {
            PrintUsage(stdout);
            return 0;
        } else if (!optionsDone && std::strcmp(arg, "--block") == 0) {
            asBlock = true;
        } else if (!optionsDone && std::strcmp(arg, "--hint") == 0) {
            if (i + 1 >= argc || !ParseHint(argv[i + 1], &hint)) {
                std::fprintf(stderr, "pellux: --hint needs a whole number\n");
                return kExitUsage;
            }
            ++i;
        } else if (!optionsDone && arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "pellux: unknown option %s\n", arg);
            PrintUsage(stderr);
            return kExitUsage;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.empty()) {
        PrintUsage(stderr);
        return kExitUsage;
    }

    int status = 0;
    for (const char* path : paths) {
        std::uint32_t version = 0;
        std::int32_t code;
        if (asBlock) {
            std::vector<unsigned char> bytes;
            if (!ReadBlock(path, &bytes)) {
                std::fprintf(stderr, "pellux: %s: %s\n", path, std::strerror(errno));
                status = 1;
                continue;
            }
            code = PelluxBlock(bytes.data(), static_cast<std::int32_t>(bytes.size()), hint, &version);
        } else {
            code = PelluxFile(path, hint, &version, nullptr);
        }
        if (code < 0) {
            std::fprintf(stderr, "pellux: %s: %s\n", path, DescribeFailure(code));
            status = 1;
            continue;
        }
        std::printf("%s: code %d, version %u\n", path, code, version);
    }
    return status;
}
