/* SPDX-License-Identifier: BSD-2-Clause */
// Inputs for the benchmark and the answer checker: the shapes that cost
// most (4 KiB of plain text, of HTML, of binary noise, compound files) and
// the files of a directory. Everything is generated from a seed, so two runs
// see the same bytes.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/compound_builder.h"

namespace plx::bench {

using Buffer = std::vector<std::uint8_t>;

constexpr std::size_t kShapeLength = 4096;

// splitmix64: small, fast and the same on every platform (the standard
// library's distributions are not).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. bound - 1 (bound > 0).
    std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }
    std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }
    bool chance(std::uint32_t percent) { return below(100) < percent; }
    template <typename T>
    const T& pick(const std::vector<T>& from) { return from[below(static_cast<std::uint32_t>(from.size()))]; }

private:
    std::uint64_t state_;
};

inline const std::vector<std::string>& Words() {
    static const std::vector<std::string> words = {
        "the",     "of",      "and",    "to",      "in",      "a",        "is",      "that",    "for",
        "it",      "as",      "was",    "with",    "be",      "by",       "on",      "not",     "he",
        "this",    "are",     "or",     "his",     "from",    "at",       "which",   "but",     "have",
        "an",      "had",     "they",   "you",     "were",    "their",    "one",     "all",     "we",
        "report",  "meeting", "budget", "letter",  "quarter", "figures",  "office",  "draft",   "memo",
        "section", "table",   "review", "minutes", "project", "schedule", "account", "invoice", "summary",
        "March",   "Tuesday", "Dear",   "Sir",     "regards", "(see",     "page",    "12),",    "1989;",
        "etc.",    "i.e.",    "$450",   "3.5%",    "A-4",     "\"final\"", "it's",   "--",      "#7",
    };
    return words;
}

// Prose in lines of up to width columns, each ended by eol, cut to length.
inline Buffer MakeText(Random& random, std::size_t length, const std::string& eol = "\r\n",
                       std::size_t width = 72) {
    std::string out;
    std::size_t column = 0;
    bool sentenceStart = true;
    while (out.size() < length) {
        std::string word = random.pick(Words());
        if (sentenceStart && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
        sentenceStart = false;
        if (random.chance(8)) {
            word += '.';
            sentenceStart = true;
        } else if (random.chance(6)) {
            word += ',';
        }
        if (column + word.size() + 1 > width) {
            out += eol;
            column = 0;
            if (random.chance(15)) out += eol;  // paragraph break
        } else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    out.resize(length);
    return Buffer(out.begin(), out.end());
}

inline Buffer MakeHtml(Random& random, std::size_t length) {
    static const std::vector<std::string> inlineTags = {"b", "i", "em", "strong", "code", "span"};
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Quarterly report</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
        "<h1>Quarterly report</h1>\n";
    while (out.size() < length) {
        const bool list = random.chance(20);
        out += list ? "<ul>\n<li>" : "<p>";
        for (std::uint32_t w = 0, n = 20 + random.below(40); w < n; ++w) {
            const std::string& word = random.pick(Words());
            if (random.chance(5)) {
                const std::string& tag = random.pick(inlineTags);
                out += "<" + tag + ">" + word + "</" + tag + "> ";
            } else if (random.chance(3)) {
                out += "<a href=\"/docs/" + word + ".html\">" + word + "</a> ";
            } else {
                out += word + " ";
            }
            if (random.chance(10)) out += "\n";
        }
        out += list ? "</li>\n</ul>\n" : "</p>\n";
    }
    out.resize(length);
    return Buffer(out.begin(), out.end());
}

inline Buffer MakeNoise(Random& random, std::size_t length) {
    Buffer out(length);
    for (std::uint8_t& b : out) b = random.byte();
    return out;
}

// A small compound file with one of the well-known streams (or none of
// them), its first bytes those of the stream's own format.
inline Buffer MakeCompound(Random& random) {
    struct Stream {
        const char* name;
        const char* first;
        std::size_t firstLength;
    };
    static const Stream streams[] = {
        {"WordDocument", "\xEC\xA5\xC1\x00", 4},
        {"WordDocument", "\xDC\xA5\x65\x00", 4},
        {"Book", "\x09\x08\x08\x00", 4},
        {"MN0", "\x00\x00\x00\x00", 4},
        {"MM", "\x00\x00", 2},
        {"PP40", "\x00\x00", 2},
        {"PowerPoint Document", "\x00\x00\x00\x00", 4},
        {"PerfectOffice_MAIN", "\xFFWPC", 4},
        {"NOVELL_MAIN", "\x00\x00", 2},
        {"PageMaker", "\x00\x00", 2},
        {"Contents", "\x00\x00", 2},
        {"Workbook", "\x09\x08\x10\x00", 4},
    };
    const Stream& s = streams[random.below(sizeof streams / sizeof streams[0])];
    test::Bytes content;
    content.raw(0, s.first, s.firstLength);
    const std::size_t size = random.chance(50) ? 200 + random.below(3000) : 4096 + random.below(8192);
    content.padded(size, static_cast<std::uint8_t>(random.below(2) ? 0 : 0x20));
    test::CompoundBuilder builder;
    builder.child(0, 1).stream(1, "\x05SummaryInformation", test::Bytes("\xFE\xFF").padded(300));
    builder.siblings(1, -1, 2).stream(2, s.name, content);
    if (random.chance(40)) builder.siblings(2, -1, 3).stream(3, "CompObj", test::Bytes("\x01\x00\xFE\xFF").padded(100));
    if (random.chance(20)) builder.filler(static_cast<std::int32_t>(random.below(6)));
    return builder.build().bytes.vector();
}

struct NamedInput {
    std::string name;
    Buffer bytes;
};

// Writes bytes to a new file at path; false when that fails.
inline bool WriteFile(const std::string& path, const Buffer& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The regular files directly in dir, each cut to at most limit bytes,
// sorted by name. An absent directory gives none.
inline std::vector<NamedInput> ReadDirectory(const std::string& dir, std::size_t limit) {
    std::vector<NamedInput> out;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return out;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string path = dir + "/" + e->d_name;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) continue;
        Buffer bytes(limit);
        const std::size_t got = std::fread(bytes.data(), 1, limit, f);
        const bool isFile = std::ferror(f) == 0;
        std::fclose(f);
        if (!isFile) continue;  // a directory reads as an error
        bytes.resize(got);
        out.push_back({e->d_name, std::move(bytes)});
    }
    closedir(d);
    std::sort(out.begin(), out.end(), [](const NamedInput& a, const NamedInput& b) { return a.name < b.name; });
    return out;
}

}  // namespace plx::bench
