// SPDX-License-Identifier: BSD-2-Clause
// The sibling identification library on Windows, run under Wine: a host
// loads PELLUX.DLL from beside itself, where the real TARVI.DLL lies too,
// and asks about the files the sibling answers for and a few it must not.
// Files of the corpus of real files (PELLUX_CORPUS_DIR) are skipped, with
// a line saying so, when the build names no corpus; named, each of them
// must be there.
//
// Prints "N passed, N failed" last; exits 1 when anything failed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using FileFn = std::int32_t(__stdcall*)(const char*, std::int32_t, std::uint32_t*, const void*);

struct Case {
    bool inCorpus;     // below the corpus directory, else below the source directory
    const char* path;
    std::int32_t code;
    std::uint32_t version;
};

constexpr Case kCases[] = {
    {false, "tests/fixtures/icon_48x48.ico", 517, 0},
    {false, "tests/fixtures/sibling_icon_sizes.ico", 517, 0},
    {false, "tests/fixtures/sibling_icon_palette.ico", 517, 0},
    {false, "tests/fixtures/sibling_exif.jpg", 521, 0},
    {true, "files/c013_SAMPLE.WS", 4, 2},
    {true, "files/c023_simple.doc", 49, 1},
    {true, "files/c029_fixture-2.doc.cfb", 49, 1},
    {true, "files/c089_CRLFR9.123", 20, 0},
    {true, "files/c186_exif-200dpcm.jpg", 521, 0},
    {true, "files/c198_clipboard.dib", 513, 0},
    {true, "files/c207_python.ico", 517, 0},
    {true, "files/c107_CRLFR9.XLS", 0, 0},
    {true, "files/c165_acc97.mdb", 0, 0},
    {true, "files/c154_date5.db", 0, 0},
    {true, "files/c211_fixture.cur", 0, 0},
};

}  // namespace

int main() {
    int passed = 0, failed = 0;
    const HMODULE library = LoadLibraryA("PELLUX.DLL");
    const auto file = library != nullptr ? reinterpret_cast<FileFn>(GetProcAddress(library, "PelluxFile")) : nullptr;
    if (file == nullptr) {
        std::printf("FAILED: PELLUX.DLL and its PelluxFile\n0 passed, 1 failed\n");
        return 1;
    }
    const std::string corpus = PELLUX_CORPUS_DIR;
    int skipped = 0;
    for (const Case& c : kCases) {
        if (c.inCorpus && corpus.empty()) {
            ++skipped;
            continue;
        }
        const std::string path = (c.inCorpus ? corpus : std::string(PELLUX_SOURCE_DIR)) + "/" + c.path;
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            ++failed;
            std::printf("FAILED: %s is missing\n", path.c_str());
            continue;
        }
        std::uint32_t version = 99;
        const std::int32_t code = file(path.c_str(), 0, &version, nullptr);
        if (code == c.code && version == c.version) {
            ++passed;
        } else {
            ++failed;
            std::printf("FAILED: %s: code %d, version %u; expected %d, %u\n", c.path, code, version, c.code, c.version);
        }
    }
    FreeLibrary(library);
    if (skipped > 0) std::printf("skipped: %d files of the corpus, which PELLUX_CORPUS_DIR does not name\n", skipped);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
