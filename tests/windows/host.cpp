// SPDX-License-Identifier: BSD-2-Clause
// A Windows host for PELLUX.DLL, run under Wine by the tests: it loads the
// library as a host would, resolves the exports by name and by ordinal,
// calls them through stdcall pointers, reads the catalogue with the
// system's string loader, and asks about files, blocks and a table of its
// own I/O procedures. With the test sibling TARVI.DLL beside the library it
// checks the external identification and that the current directory is
// never changed, also while other threads watch it; a copy of the library
// in dependent/ finds a sibling whose own import lies beside it; over
// samples/ and the corpus it gives the native build's answers.
//
// Prints "N passed, N failed" last; exits 1 when anything failed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "pellux/pellux.h"
#include "support/answer_listing.h"
#include "support/bytes.h"
#include "support/compound_builder.h"

namespace {

// Plain ints are enough here: the thread procedures below count into interlocked LONGs of their
// own, and the checks on those run on the main thread after the threads have ended.
int passed = 0;
int failed = 0;

// A failure is counted and printed but stops nothing, so a caller that cannot go on without the
// condition has to test it again itself.
void Check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// The comparison uses the operands' own types, which is why callers write 0u or 77u against an
// unsigned version. The casts to long long serve the printed line alone.
template <typename A, typename B>
void CheckEqual(const A& actual, const B& expected, const std::string& what) {
    const bool ok = actual == expected;
    if (!ok) std::printf("  %s: got %lld, expected %lld\n", what.c_str(), static_cast<long long>(actual),
                         static_cast<long long>(expected));
    Check(ok, what);
}

struct CatalogueString {
    std::uint32_t id;
    const char* text;
};
// Entries must stand in ascending order of id, because CheckCatalogue walks them with a single
// index that moves on only when the current entry's id comes up.
const CatalogueString kCatalogue[] = {
#include "catalogue_strings.inc"
};

using PelluxFn = std::int32_t(__stdcall*)(const char*, std::int32_t, std::uint32_t*);
using WepFn = std::int32_t(__stdcall*)(std::int32_t);
using FileFn = std::int32_t(__stdcall*)(const char*, std::int32_t, std::uint32_t*, const FileIoProcs*);
using BlockFn = std::int32_t(__stdcall*)(const void*, std::int32_t, std::int32_t, std::uint32_t*);

// CheckExports fills these four pointers, so it has to run before any check that calls through
// them. They become invalid when main frees the library.
PelluxFn pelluxFn;
WepFn wepFn;
FileFn fileFn;
BlockFn blockFn;

// Held without a trailing backslash; users append "\\" and a name. main sets it before the first
// check.
std::string directory;  // of this program, PELLUX.DLL and TARVI.DLL

// The path comes back even when the file could not be opened, so such a failure shows later as a
// wrong answer for that path. Empty contents still create a file, of length zero.
std::string WriteFile(const std::string& name, const plx::test::Bytes& bytes) {
    const std::string path = directory + "\\" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        if (bytes.size() > 0) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// A FileIoProcs table over an in-memory file, with stdcall procedures.
std::vector<std::uint8_t> memoryFile;
// There is one position for the one memory file, so the table suits one open stream at a time.
// Being 64 bits wide, it lets MemSeek add a 32-bit offset without overflow.
std::int64_t memoryPosition = 0;
// Nothing resets these counts. CheckCalls expects exactly one close, so it has to be the first to
// use the table, ahead of CheckSiblingAfterTheProbe.
int memoryReads = 0, memoryCloses = 0, memorySeeks = 0;

// The name is ignored: whatever the host asks for, the stream is memoryFile, rewound to its start.
std::int32_t __stdcall MemOpen(char*, std::int32_t, std::int32_t) {
    memoryPosition = 0;
    return 0;  // a valid handle
}
// Copies byte by byte until count is reached or the file ends, so a read across the end returns
// fewer bytes and one at or beyond it returns 0.
std::int32_t __stdcall MemRead(std::int32_t, void* buffer, std::int32_t count) {
    ++memoryReads;
    std::int32_t n = 0;
    while (n < count && memoryPosition >= 0 && static_cast<std::size_t>(memoryPosition) < memoryFile.size()) {
        static_cast<std::uint8_t*>(buffer)[n++] = memoryFile[static_cast<std::size_t>(memoryPosition++)];
    }
    return n;
}
std::int32_t __stdcall MemClose(std::int32_t) {
    ++memoryCloses;
    return 0;
}
// Origin 0 counts from the start, 1 from the current position, 2 from the end. A target before the
// start returns -1 and leaves the position alone; one past the end is accepted, and reads there
// return 0.
std::int32_t __stdcall MemSeek(std::int32_t, std::int32_t offset, std::int32_t origin) {
    ++memorySeeks;
    std::int64_t target = offset;
    if (origin == 1) target += memoryPosition;
    if (origin == 2) target += static_cast<std::int64_t>(memoryFile.size());
    if (target < 0) return -1;
    memoryPosition = target;
    return static_cast<std::int32_t>(target);
}

plx::test::CompoundFile WorkbookCompoundFile() {
    // A compound document whose root holds one "Book" stream.
    return plx::test::CompoundBuilder()
        .child(0, 1)
        .stream(1, "Book", plx::test::Bytes("\x09\x08").padded(600, 0x41))
        .build();
}

// The names stand in ordinal order, names[0] being ordinal 1. Looking each up both ways pins the
// numbering for hosts that import by ordinal as well as for those that import by name.
void CheckExports(HMODULE library) {
    const char* names[] = {"pellux", "WEP", "PelluxFile", "PelluxBlock"};
    for (int ordinal = 1; ordinal <= 4; ++ordinal) {
        const FARPROC byName = GetProcAddress(library, names[ordinal - 1]);
        const FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
        Check(byName != nullptr, std::string("export ") + names[ordinal - 1]);
        Check(byName == byOrdinal, std::string("ordinal ") + std::to_string(ordinal) + " is " + names[ordinal - 1]);
    }
    Check(GetProcAddress(library, MAKEINTRESOURCEA(5)) == nullptr, "no fifth ordinal");
    // In 32-bit code four arguments of four bytes make 16, the number a stdcall decoration would
    // carry. The exports have to be the bare names.
    Check(GetProcAddress(library, "PelluxFile@16") == nullptr, "no decorated names");
    pelluxFn = reinterpret_cast<PelluxFn>(GetProcAddress(library, "pellux"));
    wepFn = reinterpret_cast<WepFn>(GetProcAddress(library, "WEP"));
    fileFn = reinterpret_cast<FileFn>(GetProcAddress(library, "PelluxFile"));
    blockFn = reinterpret_cast<BlockFn>(GetProcAddress(library, "PelluxBlock"));
}

// Goes through ids 0 to 6000 in step with kCatalogue, so it notices both a listed string that is
// absent or different and an unlisted one that is present.
void CheckCatalogue(HMODULE library) {
    std::size_t next = 0;
    int present = 0;
    for (std::uint32_t id = 0; id <= 6000; ++id) {
        char buffer[256];
        // LoadStringA returns the length without the terminating zero, and 0 when the library has
        // no such string.
        const int n = LoadStringA(library, id, buffer, sizeof buffer);
        const bool listed = next < sizeof kCatalogue / sizeof kCatalogue[0] && kCatalogue[next].id == id;
        if (listed) {
            // The length is compared first, so for a non-empty text a lookup that found nothing
            // fails here before strcmp looks at the buffer.
            const bool same = n == static_cast<int>(std::strlen(kCatalogue[next].text)) &&
                              std::strcmp(buffer, kCatalogue[next].text) == 0;
            // Only mismatches go through Check; matches are added up in present, so thousands of
            // ids do not swell the passed count.
            if (!same) Check(false, "string " + std::to_string(id) + " is \"" + kCatalogue[next].text + "\"");
            present += same;
            ++next;
        } else if (n != 0) {
            Check(false, "string " + std::to_string(id) + " is absent");
        }
    }
    // The sum is 556 + 246 = 802. It also catches what the loop cannot report by itself, such as
    // an entry with an id above 6000 or a table that came out short.
    CheckEqual(present, 139 * 4 + 82 * 3, "catalogue strings read back");
    char buffer[256];
    LoadStringA(library, 20, buffer, sizeof buffer);
    // This text and the next are spelled out here, so the catalogue is also held against something
    // other than the included table.
    Check(std::strcmp(buffer, "ASCII (PC)") == 0, "string 20");
    LoadStringA(library, 5217, buffer, sizeof buffer);
    Check(std::strcmp(buffer, "006,007,048,707") == 0, "string 5217");
}

void CheckCalls() {
    CheckEqual(wepFn(99), 1, "WEP");
    // The value is none of the versions expected below, so the check for version 0 passes only if
    // the library really wrote it.
    std::uint32_t version = 77;

    const char text[] = "Plain text.\r\nSecond line.\r\n";
    // The terminating zero is left out of the length: the array is 28 bytes, the block 27.
    CheckEqual(blockFn(text, sizeof text - 1, 0, &version), 1, "text block");
    CheckEqual(version, 0u, "text block version");
    const char postscript[] = "%!PS-Adobe-3.0\r\n";
    CheckEqual(blockFn(postscript, sizeof postscript - 1, 0, &version), 503, "PostScript block");
    CheckEqual(version, 1u, "PostScript block version");

    const std::string textPath = WriteFile("text.txt", plx::test::Bytes("Plain text.\r\n"));
    CheckEqual(fileFn(textPath.c_str(), 0, &version, nullptr), 1, "text file");
    CheckEqual(pelluxFn(textPath.c_str(), 0, &version), 1, "text file through pellux");
    const std::string emptyPath = WriteFile("empty.txt", plx::test::Bytes{});
    // Set again because the calls above wrote to it. The empty and the missing file must both
    // leave it at 77, and must be told apart by -2 and -1.
    version = 77;
    CheckEqual(fileFn(emptyPath.c_str(), 0, &version, nullptr), -2, "empty file");
    CheckEqual(fileFn((directory + "\\missing.txt").c_str(), 0, &version, nullptr), -1, "missing file");
    CheckEqual(version, 77u, "failures leave the version alone");
    // 300 characters exceed MAX_PATH, which is 260.
    const std::string longPath(300, 'p');
    CheckEqual(fileFn(longPath.c_str(), 0, &version, nullptr), -1, "over-long path");

    // The compound probe, through the file handle and through the table.
    const plx::test::CompoundFile workbook = WorkbookCompoundFile();
    const std::string bookPath = WriteFile("book.xls", workbook.bytes);
    CheckEqual(fileFn(bookPath.c_str(), 0, &version, nullptr), 21, "compound file by path");
    CheckEqual(version, 4u, "compound file version");
    // MemRead serves whatever memoryFile holds, so it must be filled before the call. The name
    // passed below plays no part in finding the data.
    memoryFile = workbook.bytes.vector();
    // The third entry is null, so identification has to succeed with the open, read, close and
    // seek procedures alone.
    const FileIoProcs procs{MemOpen, MemRead, nullptr, MemClose, MemSeek};
    // Cleared so that the 4 expected next cannot be left over from the call by path.
    version = 0;
    CheckEqual(fileFn("book.xls", 0, &version, &procs), 21, "compound file through FileIoProcs");
    CheckEqual(version, 4u, "compound file through FileIoProcs, version");
    // A single read of the header would not do: at least one seek and a second read show that the
    // probe went on through the table and not through a file.
    Check(memorySeeks > 0 && memoryReads > 1, "the probe read through the caller's procedures");
    CheckEqual(memoryCloses, 1, "closed once");
}

// The DLL's answers over samples/ and the corpus are the native build's.
// The test sibling beside the DLL changes none of them: it answers only an
// input that begins with "SIB", or any input while
// PELLUX_TEST_SIBLING_COMMAND is set, which is cleared here.
void CheckAnswers() {
    SetEnvironmentVariableA("PELLUX_TEST_SIBLING_COMMAND", nullptr);
    // A corpus the build names must be there; none named, its files are
    // left out, and the host says so.
    const plx::test::AnswerSet corpus = plx::test::CorpusSet(PELLUX_CORPUS_DIR);
    if (corpus.directory.empty()) {
        std::printf("skipped: the answers over the corpus, which PELLUX_CORPUS_DIR does not name\n");
    } else {
        // With the error_code overload a missing directory yields false, and so a failed check,
        // where the other overload could throw.
        std::error_code error;
        Check(std::filesystem::is_directory(corpus.directory, error), "the corpus's files in " + corpus.directory);
    }
    std::vector<std::string> sets;
    // This has to come before the expected answers are read, since it is given the address of
    // sets, which ReadExpectedAnswers then takes.
    const auto actual = plx::test::ListAnswers(
        {plx::test::SamplesSet(PELLUX_SOURCE_DIR), corpus},
        [](const char* path, std::uint32_t* v) { return fileFn(path, 0, v, nullptr); },
        [](const std::uint8_t* p, std::int32_t n, std::uint32_t* v) { return blockFn(p, n, 0, v); }, &sets);
    auto expected = plx::test::ReadExpectedAnswers(plx::test::ExpectedAnswersPath(PELLUX_SOURCE_DIR), sets);
    const auto samples = plx::test::ReadSamplesExpected(plx::test::SamplesExpectedPath(PELLUX_SOURCE_DIR));
    Check(!samples.empty(), "expected answers of samples/ listed");
    expected.insert(samples.begin(), samples.end());
    const std::vector<std::string> differences = plx::test::CompareAnswers(expected, actual);
    // Every difference is printed, but together they count as one failure.
    for (const std::string& d : differences) std::printf("  %s\n", d.c_str());
    Check(differences.empty(), "answers over " + std::to_string(actual.size()) + " real files");
}

// On success the call returns the length without the terminating zero, which is the count the
// string is built from.
std::string CurrentDirectory() {
    char buffer[MAX_PATH];
    const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    return std::string(buffer, n);
}

// A file that cannot be opened gives an empty list, as an empty file does, so callers test for
// that before they look at a line. Line ends are stripped, whether LF or CR LF.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            lines.push_back(s);
        }
        std::fclose(f);
    }
    return lines;
}

// The stream lent to the sibling after the compound probe read a directory
// sector behind the header: by path (a positioned read, which moves the
// file pointer here) it must read and seek as through the caller's table.
void CheckSiblingAfterTheProbe() {
    const std::string log = directory + "\\sibling-probe.log";
    // Entry 40, where WorkbookCompoundFile uses 1, lies well behind the first directory sector: at
    // 128 bytes an entry, a 512-byte sector holds four, and 40 / 4 = 10.
    plx::test::Bytes contents = plx::test::CompoundBuilder()
                                    .child(0, 40)
                                    .stream(40, "Other", plx::test::Bytes("x").padded(6000))
                                    .build()
                                    .bytes;
    // Taken before the loop because byte() past the end grows contents; a bound computed from the
    // current size would move ahead of i without end.
    const std::size_t built = contents.size();
    for (std::size_t i = built; i < built + 3000; ++i) contents.byte(i, static_cast<std::uint8_t>(i * 13));
    const std::string path = WriteFile("probed.bin", contents);
    // Nine operations follow the SIB. With S the file's size, the first read runs to S; the seek
    // from the end gives S - 100, the read of 50 leads to S - 50, the seek back by 1000 to S -
    // 1050, and the last tell stands at S - 1040.
    SetEnvironmentVariableA("PELLUX_TEST_SIBLING_COMMAND",
                            "SIB read:100000 tell seek:2:-100 tell read:50 tell seek:1:-1000 read:10 tell");
    // Runs the same command by path (null) or through a table and returns the stream operations
    // the sibling logged. The log is deleted first and named only during the call, so each run
    // sees its own lines.
    auto run = [&](const FileIoProcs* procs) {
        DeleteFileA(log.c_str());
        SetEnvironmentVariableA("PELLUX_TEST_SIBLING_LOG", log.c_str());
        std::uint32_t version = 0;
        // The command holds no answer, and the compound file has no stream the probe decides on,
        // so the result must be 0.
        CheckEqual(fileFn(procs != nullptr ? "probed.bin" : path.c_str(), 0, &version, procs), 0,
                   "an undecided compound file with the sibling");
        SetEnvironmentVariableA("PELLUX_TEST_SIBLING_LOG", nullptr);
        std::vector<std::string> operations;
        for (const std::string& line : ReadLines(log)) {
            // rfind with position 0 tests for a prefix. The lines dropped are not stream
            // operations and would upset both the count of nine and the comparison of the two
            // runs.
            if (line.rfind("load", 0) != 0 && line.rfind("unload", 0) != 0 && line.rfind("called", 0) != 0) {
                operations.push_back(line);
            }
        }
        return operations;
    };
    const std::vector<std::string> byPath = run(nullptr);
    memoryFile = contents.vector();
    const FileIoProcs procs{MemOpen, MemRead, nullptr, MemClose, MemSeek};
    const std::vector<std::string> byProcs = run(&procs);
    SetEnvironmentVariableA("PELLUX_TEST_SIBLING_COMMAND", nullptr);
    DeleteFileA(log.c_str());
    CheckEqual(byPath.size(), 9u, "the sibling's operations after the probe");
    // Names the pairs that differ. It stops at the shorter list; a difference in length is still
    // caught by the comparison below.
    for (std::size_t i = 0; i < byPath.size() && i < byProcs.size(); ++i) {
        if (byPath[i] != byProcs[i]) std::printf("  by path: %s, through the table: %s\n", byPath[i].c_str(),
                                                 byProcs[i].c_str());
    }
    Check(byPath == byProcs, "after the probe the stream reads and seeks by path as through the table");
    // The size includes the 3000 bytes appended behind the compound document, so the first read
    // must have gone past the document's own end.
    const std::string size = std::to_string(contents.size());
    Check(!byPath.empty() && byPath[1] == "tell r=0 p=" + size, "the stream read on to the file's end");
}

void CheckSibling() {
    const std::string log = directory + "\\sibling.log";
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("PELLUX_TEST_SIBLING_LOG", log.c_str());
    char root[MAX_PATH];
    GetWindowsDirectoryA(root, sizeof root);
    // This is not undone: the checks that follow run from here, and CheckCurrentDirectoryUnderLoad
    // returns to it after its own change.
    SetCurrentDirectoryA(root);  // somewhere else than the library's directory
    // Read back from the system, so that later comparisons use the system's spelling of the path
    // and not the one in root.
    const std::string before = CurrentDirectory();

    plx::test::Bytes command = plx::test::Bytes("SIB read:100 seek:1:-10 tell answer:1000\n");
    // Fills the block to 256 bytes with values from 0x80 to 0xEF, outside ASCII, so that it does
    // not pass for text: the command is 41 bytes long, the filling starts at 0xA9, and at i = 112
    // it wraps to 0x80.
    for (std::size_t i = command.size(); i < 256; ++i) command.byte(i, static_cast<std::uint8_t>(0x80 + i % 0x70));
    std::uint32_t version = 0;
    // The sibling is told to answer 1000, and the host must receive code 5 with version 1: the
    // library translates the sibling's numbers into its own.
    CheckEqual(blockFn(command.data(), static_cast<std::int32_t>(command.size()), 0, &version), 5,
               "sibling answer 1000");
    CheckEqual(version, 1u, "sibling answer 1000, version");
    Check(CurrentDirectory() == before, "the current directory is unchanged");

    const std::vector<std::string> lines = ReadLines(log);
    // The log was deleted beforehand and one call made, so loading must be its first line and
    // unloading its last: the sibling is held for no longer than the call.
    Check(!lines.empty() && lines.front() == "load cwd=" + before + " from=" + directory + "\\TARVI.DLL",
          "loaded from the library's directory, the host's current directory unchanged");
    Check(!lines.empty() && lines.back() == "unload cwd=" + before, "released after the call");
    bool sawTell = false;
    // Reading 100 of the 256 bytes and seeking back 10 from there leaves position 90.
    for (const std::string& l : lines) sawTell |= l == "tell r=0 p=90";
    Check(sawTell, "stream seek and tell inside the window");
    SetEnvironmentVariableA("PELLUX_TEST_SIBLING_LOG", nullptr);
    DeleteFileA(log.c_str());
}

// A host thread that watches its current directory and opens a file by a
// relative name while other threads ask about inputs only the sibling
// answers: it never sees another directory, and every open succeeds.
void CheckCurrentDirectoryUnderLoad() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The process id keeps two runs of this program at the same time out of each other's
    // directory.
    const std::string host = std::string(temp) + "pellux-host-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(host.c_str(), nullptr);
    const std::string mine = host + "\\mine.txt";
    if (std::FILE* f = std::fopen(mine.c_str(), "w")) {
        std::fputs("the host's own file\n", f);
        std::fclose(f);
    }
    const std::string saved = CurrentDirectory();
    SetCurrentDirectoryA(host.c_str());
    const std::string here = CurrentDirectory();

    // Static because the member functions of a local class cannot reach the enclosing function's
    // automatic variables. As statics outlive the call, they are set to zero explicitly.
    static volatile LONG done, moved, failedOpens, looks, wrong;
    InterlockedExchange(&done, 0);
    InterlockedExchange(&moved, 0);
    InterlockedExchange(&failedOpens, 0);
    InterlockedExchange(&looks, 0);
    InterlockedExchange(&wrong, 0);
    struct Watch {
        // The context points to here, a local of the enclosing function, which stays alive because
        // that function waits for this thread before it returns.
        static DWORD WINAPI Run(LPVOID context) {
            const std::string& expected = *static_cast<const std::string*>(context);
            // Exchanging 0 for 0 changes nothing and serves as an atomic read of done.
            while (InterlockedCompareExchange(&done, 0, 0) == 0) {
                if (CurrentDirectory() != expected) InterlockedIncrement(&moved);
                // A relative name is resolved against the current directory, which belongs to the
                // whole process, so a change made on another thread could make this open fail.
                std::FILE* f = std::fopen("mine.txt", "r");
                if (f == nullptr) {
                    InterlockedIncrement(&failedOpens);
                } else {
                    std::fclose(f);
                }
                InterlockedIncrement(&looks);
            }
            return 0;
        }
        // Three threads of 100 calls make 300 sibling answers while the watcher looks on. Wrong
        // ones are counted with an interlocked increment because Check is not made for several
        // threads.
        static DWORD WINAPI Ask(LPVOID) {
            plx::test::Bytes command = plx::test::Bytes("SIB answer:1000\n");
            for (std::size_t i = command.size(); i < 256; ++i) command.byte(i, static_cast<std::uint8_t>(0x80 + i % 0x70));
            for (int k = 0; k < 100; ++k) {
                std::uint32_t version = 0;
                if (blockFn(command.data(), static_cast<std::int32_t>(command.size()), 0, &version) != 5 || version != 1) {
                    InterlockedIncrement(&wrong);
                }
            }
            return 0;
        }
    };
    HANDLE watcher = CreateThread(nullptr, 0, Watch::Run, const_cast<std::string*>(&here), 0, nullptr);
    HANDLE askers[3];
    for (HANDLE& asker : askers) asker = CreateThread(nullptr, 0, Watch::Ask, nullptr, 0, nullptr);
    // The order matters: the watcher has to run until the last asker is finished, and it ends only
    // once done is set, so waiting for it any earlier would hang.
    WaitForMultipleObjects(3, askers, TRUE, INFINITE);
    InterlockedExchange(&done, 1);
    WaitForSingleObject(watcher, INFINITE);
    for (HANDLE asker : askers) CloseHandle(asker);
    CloseHandle(watcher);
    // Must precede the removal below: Windows does not remove a directory that is a process's
    // current one, nor one that still holds a file.
    SetCurrentDirectoryA(saved.c_str());
    DeleteFileA(mine.c_str());
    RemoveDirectoryA(host.c_str());

    CheckEqual(wrong, 0, "the sibling's answers on three threads");
    // Without at least one look the two zero counts below would prove nothing.
    Check(looks > 0, "the watching thread looked");
    CheckEqual(moved, 0, "the watching thread's current directory never changed");
    CheckEqual(failedOpens, 0, "the watching thread's relative opens");
}

// Threads of the host calling at once, by path and by block, on inputs the
// recognisers, the compound probe and the sibling answer: each call gives
// the answer it gives alone (each thread's own state in the DLL loaded by
// LoadLibrary).
struct ParallelCase {
    plx::test::Bytes bytes;
    std::string path;
    // Kept apart for path and block, since the two calls need not agree on the same bytes.
    std::int32_t fileCode, blockCode;
    std::uint32_t fileVersion, blockVersion;
};
// Filled before the threads start and left unchanged until they have ended, so they read it
// without a lock.
std::vector<ParallelCase> parallelCases;
volatile LONG parallelWrong;

DWORD WINAPI AskInParallel(LPVOID start) {
    const std::size_t n = parallelCases.size();
    for (std::size_t k = 0; k < 200; ++k) {
        // With six cases a step of 7 moves on by one. Thread 0 takes case 0 by path, 1 by block, 2
        // by path; thread 1 takes case 1 by path, 2 by block. Even and odd starts together thus
        // cover every case both ways.
        const ParallelCase& c = parallelCases[(reinterpret_cast<std::uintptr_t>(start) + k * 7) % n];
        std::uint32_t version = 0;
        if (k % 2 == 0) {
            const std::int32_t code = fileFn(c.path.c_str(), 0, &version, nullptr);
            if (code != c.fileCode || version != c.fileVersion) InterlockedIncrement(&parallelWrong);
        } else {
            const std::int32_t code = blockFn(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()), 0, &version);
            if (code != c.blockCode || version != c.blockVersion) InterlockedIncrement(&parallelWrong);
        }
    }
    return 0;
}

void CheckCallsInParallel() {
    plx::test::Bytes command = plx::test::Bytes("SIB answer:1000\n");
    for (std::size_t i = command.size(); i < 256; ++i) command.byte(i, static_cast<std::uint8_t>(0x80 + i % 0x70));
    // The order counts: the checks below address the compound file as case 3 and the sibling's
    // command as case 4.
    const plx::test::Bytes inputs[] = {
        plx::test::Bytes("plain text\r\n"),
        plx::test::Bytes("%!PS-Adobe-3.0\r\n%%Title: x\r\n"),
        plx::test::Bytes("\x89PNG\r\n\x1A\n").padded(64),
        WorkbookCompoundFile().bytes,
        command,
        plx::test::Bytes("\x9A\x9B\x9C\x9D"),
    };
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    parallelCases.clear();
    for (const plx::test::Bytes& b : inputs) {
        ParallelCase c{b, std::string(temp) + "pellux-parallel-" + std::to_string(GetCurrentProcessId()) + "-" +
                              std::to_string(parallelCases.size()), 0, 0, 0, 0};
        if (std::FILE* f = std::fopen(c.path.c_str(), "wb")) {
            std::fwrite(b.data(), 1, b.size(), f);
            std::fclose(f);
        }
        // These answers, taken while no other thread is calling, are the measure for the parallel
        // calls.
        c.fileCode = fileFn(c.path.c_str(), 0, &c.fileVersion, nullptr);
        c.blockCode = blockFn(b.data(), static_cast<std::int32_t>(b.size()), 0, &c.blockVersion);
        parallelCases.push_back(c);
    }
    // Fixed numbers for these two make sure that the probe and the sibling really take part; a
    // baseline that was wrong from the start would otherwise agree with itself.
    CheckEqual(parallelCases[3].fileCode, 21, "the compound file alone");
    CheckEqual(parallelCases[4].blockCode, 5, "the sibling's block alone");
    InterlockedExchange(&parallelWrong, 0);
    HANDLE threads[6];
    for (std::size_t t = 0; t < 6; ++t) {
        // The index itself travels in the pointer. The address of t would not do, since t changes
        // while the threads start.
        threads[t] = CreateThread(nullptr, 0, AskInParallel, reinterpret_cast<LPVOID>(t), 0, nullptr);
    }
    WaitForMultipleObjects(6, threads, TRUE, INFINITE);
    for (HANDLE thread : threads) CloseHandle(thread);
    // Only after the wait, as the threads open these files until their last call.
    for (const ParallelCase& c : parallelCases) DeleteFileA(c.path.c_str());
    CheckEqual(parallelWrong, 0, "answers of calls on six threads at once");
}

// The copy of the library in dependent/ asks a sibling that imports
// SIBHELP.DLL from its own directory, which is neither the program's nor
// the current one.
void CheckDependentSibling() {
    const HMODULE copy = LoadLibraryA((directory + "\\dependent\\PELLUX.DLL").c_str());
    Check(copy != nullptr, "LoadLibraryA(dependent\\PELLUX.DLL)");
    if (copy == nullptr) return;
    // A pointer of its own, because the global blockFn belongs to the library that main has
    // already released.
    const auto block = reinterpret_cast<BlockFn>(reinterpret_cast<void*>(GetProcAddress(copy, "PelluxBlock")));
    Check(block != nullptr, "dependent copy: PelluxBlock");
    if (block != nullptr) {
        const std::string before = CurrentDirectory();
        plx::test::Bytes unrecognised;
        // The filling starts at byte 0, so there is no SIB command here; the answer comes from the
        // other sibling, the one beside this copy.
        for (std::size_t i = 0; i < 256; ++i) unrecognised.byte(i, static_cast<std::uint8_t>(0x80 + i % 0x70));
        std::uint32_t version = 0;
        CheckEqual(block(unrecognised.data(), static_cast<std::int32_t>(unrecognised.size()), 0, &version), 4,
                   "a sibling with a library of its own beside it answers");
        CheckEqual(version, 3u, "a sibling with a library of its own beside it, version");
        Check(CurrentDirectory() == before, "the current directory is unchanged");
    }
    FreeLibrary(copy);
}

}  // namespace

int main() {
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    directory.assign(self, n);
    // Cuts from the last backslash on, so C:\t\host.exe becomes C:\t.
    directory.erase(directory.find_last_of('\\'));

    // The full path settles which library is loaded, whatever the search order or the current
    // directory.
    const HMODULE library = LoadLibraryA((directory + "\\PELLUX.DLL").c_str());
    Check(library != nullptr, "LoadLibraryA(PELLUX.DLL)");
    if (library == nullptr) {
        std::printf("%d passed, %d failed\n", passed, failed);
        return 1;
    }
    // First, because it resolves the pointers the other checks call through. CheckAnswers comes
    // before CheckSibling, which moves the current directory.
    CheckExports(library);
    CheckCatalogue(library);
    CheckCalls();
    CheckAnswers();
    CheckSibling();
    CheckSiblingAfterTheProbe();
    CheckCurrentDirectoryUnderLoad();
    CheckCallsInParallel();
    FreeLibrary(library);
    // Another PELLUX.DLL, now that the first is released.
    CheckDependentSibling();

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
