/* SPDX-License-Identifier: BSD-2-Clause */
// The answers over real files, one line per file, for comparing two builds
// of the library that cannot run side by side (the Windows DLL under Wine
// and the native build): every regular file of a set, by path (PelluxFile)
// and its first 4096 bytes as a block (PelluxBlock), as
//
//   set/name <TAB> code <TAB> version <TAB> block code <TAB> block version
//
// The shared corpus's lines are in tests/windows/answers_expected.tsv:
// answer_listing_test checks the native build against it, and writes it
// anew from the native build of the same tree with PELLUX_WRITE_ANSWERS=1.
// samples/ has its own list, tests/samples_expected.tsv, which the tool's
// tests hold the native build to; its lines are read into the same form
// here, "-" for a block no recogniser decides (any answer passes). The
// Windows host checks the DLL against both. A set whose directory is
// missing (no corpus beside the repository) is left out on both sides.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace plx::test {

inline constexpr std::size_t kListingBlockBytes = 4096;

struct AnswerSet {
    const char* name;
    std::string directory;
};

inline AnswerSet SamplesSet(const std::string& sourceDir) { return {"samples", sourceDir + "/samples"}; }
// corpusDir: the build's PELLUX_CORPUS_DIR; empty when it names none.
inline AnswerSet CorpusSet(const std::string& corpusDir) {
    return {"corpus", corpusDir.empty() ? std::string() : corpusDir + "/files"};
}

// The listing's lines, keyed by set/name; only sets whose directory exists.
// file(path, &version) and block(bytes, length, &version) call the library.
template <typename FileCall, typename BlockCall>
std::map<std::string, std::string> ListAnswers(const std::vector<AnswerSet>& sets, FileCall file, BlockCall block,
                                               std::vector<std::string>* setsPresent) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> lines;
    for (const AnswerSet& set : sets) {
        std::error_code error;
        if (!fs::is_directory(set.directory, error)) continue;
        setsPresent->push_back(set.name);
        std::vector<fs::path> paths;
        for (const fs::directory_entry& e : fs::directory_iterator(set.directory, error)) {
            if (e.is_regular_file(error)) paths.push_back(e.path());
        }
        std::sort(paths.begin(), paths.end());
        for (const fs::path& path : paths) {
            std::uint32_t fileVersion = 0;
            const std::int32_t fileCode = file(path.string().c_str(), &fileVersion);
            std::vector<std::uint8_t> bytes(kListingBlockBytes);
            std::ifstream in(path, std::ios::binary);
            in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<std::size_t>(in.gcount()));
            std::uint32_t blockVersion = 0;
            const std::int32_t blockCode =
                block(bytes.data(), static_cast<std::int32_t>(bytes.size()), &blockVersion);
            const std::string key = std::string(set.name) + "/" + path.filename().string();
            lines[key] = key + "\t" + std::to_string(fileCode) + "\t" + std::to_string(fileVersion) + "\t" +
                         std::to_string(blockCode) + "\t" + std::to_string(blockVersion);
        }
    }
    return lines;
}

inline std::string ExpectedAnswersPath(const std::string& sourceDir) {
    return sourceDir + "/tests/windows/answers_expected.tsv";
}

// The data lines of a listing: without comments, blank lines or a CR.
inline std::vector<std::string> DataLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// The expected lines of the sets present, keyed by set/name.
inline std::map<std::string, std::string> ReadExpectedAnswers(const std::string& path,
                                                              const std::vector<std::string>& setsPresent) {
    std::map<std::string, std::string> lines;
    for (const std::string& line : DataLines(path)) {
        const std::string key = line.substr(0, line.find('\t'));
        const std::string set = key.substr(0, key.find('/'));
        if (std::find(setsPresent.begin(), setsPresent.end(), set) != setsPresent.end()) lines[key] = line;
    }
    return lines;
}

inline std::string SamplesExpectedPath(const std::string& sourceDir) {
    return sourceDir + "/tests/samples_expected.tsv";
}

// samples_expected.tsv's rows (file, code, version, block code, block
// version, what) as listing lines keyed by samples/name.
inline std::map<std::string, std::string> ReadSamplesExpected(const std::string& path) {
    std::map<std::string, std::string> lines;
    for (const std::string& line : DataLines(path)) {
        std::istringstream row(line);
        std::string fields[5];
        for (std::string& field : fields) std::getline(row, field, '\t');
        const std::string key = "samples/" + fields[0];
        lines[key] = key + "\t" + fields[1] + "\t" + fields[2] + "\t" + fields[3] + "\t" + fields[4];
    }
    return lines;
}

// Whether an answer line is what the expected line says, field by field;
// an expected "-" takes any answer.
inline bool AnswerMatches(const std::string& expected, const std::string& actual) {
    std::size_t e = 0, a = 0;
    while (e <= expected.size() && a <= actual.size()) {
        const std::size_t eEnd = std::min(expected.find('\t', e), expected.size());
        const std::size_t aEnd = std::min(actual.find('\t', a), actual.size());
        const std::string want = expected.substr(e, eEnd - e);
        if (want != "-" && want != actual.substr(a, aEnd - a)) return false;
        if ((eEnd == expected.size()) != (aEnd == actual.size())) return false;
        e = eEnd + 1;
        a = aEnd + 1;
    }
    return true;
}

// Every difference between the two listings, one line each.
inline std::vector<std::string> CompareAnswers(const std::map<std::string, std::string>& expected,
                                               const std::map<std::string, std::string>& actual) {
    std::vector<std::string> differences;
    for (const auto& [key, line] : expected) {
        const auto found = actual.find(key);
        if (found == actual.end()) {
            differences.push_back("missing: " + line);
        } else if (!AnswerMatches(line, found->second)) {
            differences.push_back("expected " + line + ", got " + found->second);
        }
    }
    for (const auto& [key, line] : actual) {
        if (expected.find(key) == expected.end()) differences.push_back("not expected: " + line);
    }
    return differences;
}

}  // namespace plx::test
