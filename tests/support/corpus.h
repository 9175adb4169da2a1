/* SPDX-License-Identifier: BSD-2-Clause */
// Real files: the shared corpus the build names (PELLUX_CORPUS_DIR; its
// FILES.tsv names where each file came from) and the files under
// tests/fixtures, read as the entry points see them. A test that needs a
// corpus file stands in a suite whose name ends in RealFiles (CTest runs
// those apart, labelled corpus, and not at all when the build names no
// corpus) and skips itself when the corpus lacks the file, which CTest
// counts as a failure when the build names a corpus:
//
//   const std::optional<Bytes> bytes = ReadCorpus(name, kLargestBlock);
//   if (!bytes) GTEST_SKIP() << name << " is not in the corpus";
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pellux/pellux.h"
#include "support/recognise.h"

namespace plx::test {

// What PelluxFile reads of a file, and the most of a block PelluxBlock sees.
inline constexpr std::size_t kFileHeader = 4096;
inline constexpr std::size_t kLargestBlock = PELLUX_MAX_BLOCK;
// A read limit no file reaches.
inline constexpr std::size_t kWholeFile = std::numeric_limits<std::size_t>::max();

inline std::string CorpusPath(const std::string& name) {
    return std::string(PELLUX_CORPUS_DIR "/files/") + name;
}

inline std::string FixturePath(const std::string& name) {
    return std::string(PELLUX_SOURCE_DIR "/tests/fixtures/") + name;
}

// The first limit bytes of a file; nothing when the file cannot be opened.
inline std::optional<Bytes> ReadFile(const std::string& path, std::size_t limit = kWholeFile) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes bytes;
    constexpr std::size_t kChunk = 1 << 16;
    std::vector<char> chunk(kChunk);
    while (bytes.size() < limit) {
        in.read(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), limit - bytes.size())));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        bytes.raw(bytes.size(), chunk.data(), static_cast<std::size_t>(got));
    }
    return bytes;
}

inline std::optional<Bytes> ReadCorpus(const std::string& name, std::size_t limit = kWholeFile) {
    return ReadFile(CorpusPath(name), limit);
}

// The whole library over a file by path, through PelluxFile's own file
// access.
inline Result IdentifyPath(const std::string& path, std::int32_t hint = 0) {
    std::uint32_t version = kUntouched;
    const std::int32_t code = PelluxFile(path.c_str(), hint, &version, nullptr);
    return {code, version};
}

// A corpus file and what the whole library answers for it.
struct CorpusFile {
    const char* name;
    Result expected;  // by path (the first 4096 bytes) and as a block (the whole file) alike
};

// Each file through the whole library, as a block of the whole file and by
// path. The test ends, skipped, at the first file the corpus lacks.
inline void ExpectThroughBothEntryPoints(std::span<const CorpusFile> files) {
    for (const CorpusFile& file : files) {
        const std::optional<Bytes> block = ReadCorpus(file.name, kLargestBlock);
        if (!block) GTEST_SKIP() << file.name << " is not in the corpus";
        EXPECT_EQ(Identify(*block), file.expected) << file.name << " as a block";
        EXPECT_EQ(IdentifyPath(CorpusPath(file.name)), file.expected) << file.name << " by path";
    }
}

// A file against one recogniser and against the whole library.
struct FileCase {
    std::string file;  // a path; in a table for ExpectCorpusFileCases, a corpus name
    Recogniser check;
    Result header;  // over the first 4096 bytes: the check, and the library given them as a block or the file by path
    Result whole;   // over the whole file (up to 65535 bytes): the check, and the library
    bool compound = false;  // not tried by path: there the compound walk answers first
};

// The library is asked only where a case expects a match.
inline void ExpectFileCase(const FileCase& c) {
    SCOPED_TRACE(c.file);
    const std::optional<Bytes> header = ReadFile(c.file, kFileHeader);
    const std::optional<Bytes> whole = ReadFile(c.file, kLargestBlock);
    ASSERT_TRUE(header && whole);
    EXPECT_EQ(RunCheck(c.check, *header), c.header);
    EXPECT_EQ(RunCheck(c.check, *whole), c.whole);
    if (c.header.code != 0) {
        EXPECT_EQ(Identify(*header), c.header);
    }
    if (c.whole.code != 0) {
        EXPECT_EQ(Identify(*whole), c.whole);
    }
    if (!c.compound && c.header.code != 0) {
        EXPECT_EQ(IdentifyPath(c.file), c.header);
    }
}

// The test ends, skipped, at the first file the corpus lacks.
inline void ExpectCorpusFileCases(std::span<const FileCase> cases) {
    for (const FileCase& c : cases) {
        const std::string path = CorpusPath(c.file);
        if (!std::ifstream(path)) GTEST_SKIP() << c.file << " is not in the corpus";
        ExpectFileCase({path, c.check, c.header, c.whole, c.compound});
    }
}

}  // namespace plx::test
