// SPDX-License-Identifier: BSD-2-Clause
// The answer checker: records what the library answers for a large set of
// inputs, and later checks that it still answers exactly that. Run it
// before and after a change that must not change a single result (a
// faster scan, an early exit).
//
//   pellux_answers [options] record ANSWERS      writes the answers
//   pellux_answers [options] check ANSWERS       recomputes and compares
//
// Options:
//   --captured DIR   the test suite's inputs, as written by a capture build
//   --files DIR      the files directly in DIR (repeatable): real files, a fuzz corpus
//   --generated N    generated inputs (default 200000)
//   --seed S         seed of the generated inputs
//   --jobs N         worker processes (default 6)
//   --dump KEY FILE  writes the input whose key is KEY (as a check prints it, without
//                    the leading B or P) to FILE and stops
//
// Inputs: the captured headers and files, the files of every --files
// directory, and N generated ones: random bytes, mutations of every captured
// header (flipped and boundary bytes, cuts, extensions, splices, shifted
// fields), text variants, text carrying the marks of line- and
// command-oriented formats, and compound files built and then damaged.
//
// For every input, one line keyed by its bytes: PelluxBlock under several
// hints; PelluxFile through in-memory procedures; every recogniser of the
// probe order called alone on exactly the input's bytes, not hinted and
// hinted, from an untouched version slot (only answers that return a code or
// write the slot are listed). For files and a share of the generated
// inputs, also PelluxFile on a real file under several hints.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/inputs.h"
#include "frame/context.h"
#include "frame/answer_table.h"
#include "frame/dispatch_tables.h"
#include "pellux/pellux.h"

namespace {

using plx::bench::Buffer;
using plx::bench::Random;

constexpr std::size_t kDefaultGenerated = 200000;
constexpr std::size_t kDefaultJobs = 6;
constexpr std::uint64_t kDefaultSeed = 0x414E5357'45525321ull;
constexpr std::size_t kLargestFile = 4u << 20;
constexpr std::uint32_t kUntouched = 0xA5A5A5A5u;
// Every this many generated inputs, one is also identified as a real file.
constexpr std::size_t kPathEvery = 50;

constexpr std::int32_t BlockHints[] = {0, 1, 4, 6, 7, 17, 27, 36, 104, 999999, -5};
constexpr std::int32_t PathHints[] = {0, 7, 21, 49};

struct Input {
    Buffer bytes;
    bool asPath = false;      // also identify it as a real file
    std::string path;         // an existing file holding exactly bytes (else written on demand)
};

std::uint64_t Fnv64(const Buffer& b) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::uint8_t c : b) h = (h ^ c) * 0x100000001B3ull;
    return h;
}

std::string Key(const Buffer& b) {
    char key[48];
    std::snprintf(key, sizeof key, "%016" PRIx64 "-%zu", Fnv64(b), b.size());
    return key;
}

// ---- the inputs -------------------------------------------------------------

bool ReadWhole(const std::string& path, Buffer* out, std::size_t limit = kLargestFile) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    // The buffer is sized by the file, so many small files stay small.
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) < limit) {
        limit = static_cast<std::size_t>(st.st_size) + 1;  // one more, to see the end
    }
    out->resize(limit);
    const std::size_t got = std::fread(out->data(), 1, out->size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    out->resize(got);
    out->shrink_to_fit();
    return !failed;
}

// Captured records: kind byte, length (4 bytes little-endian), bytes.
void ReadCaptured(const std::string& dir, std::vector<Buffer>* headers, std::vector<Buffer>* files) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        std::fprintf(stderr, "pellux_answers: no capture directory %s\n", dir.c_str());
        return;
    }
    std::unordered_set<std::string> seen;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cap") == 0) names.push_back(name);
    }
    closedir(d);
    std::vector<std::pair<std::string, Buffer>> all;  // (kind + key, bytes), sorted for a stable order
    for (const std::string& name : names) {
        Buffer raw;
        if (!ReadWhole(dir + "/" + name, &raw)) continue;
        std::size_t p = 0;
        while (p + 5 <= raw.size()) {
            const char kind = static_cast<char>(raw[p]);
            const std::size_t n = raw[p + 1] | (raw[p + 2] << 8) | (raw[p + 3] << 16) | (std::size_t{raw[p + 4]} << 24);
            p += 5;
            if (p + n > raw.size()) break;
            Buffer bytes(raw.begin() + static_cast<std::ptrdiff_t>(p), raw.begin() + static_cast<std::ptrdiff_t>(p + n));
            p += n;
            std::string k = std::string(1, kind) + Key(bytes);
            if (seen.insert(k).second) all.emplace_back(std::move(k), std::move(bytes));
        }
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [k, bytes] : all) (k[0] == 'F' ? files : headers)->push_back(std::move(bytes));
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return out;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string path = dir + "/" + e->d_name;
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(path);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// Byte values that gates and scans test for.
constexpr std::uint8_t kBoundaryBytes[] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x12,
                                           0x1A, 0x1B, 0x20, 0x22, 0x24, 0x28, 0x29, 0x2E, 0x3C, 0x3E,
                                           0x40, 0x7F, 0x80, 0xAE, 0xAF, 0xC0, 0xFE, 0xFF};

std::uint8_t BoundaryByte(Random& r) { return kBoundaryBytes[r.below(sizeof kBoundaryBytes)]; }

std::size_t RandomLength(Random& r) {
    switch (r.below(10)) {
        case 0: return r.below(17);
        case 1:
        case 2:
        case 3: return 17 + r.below(600);
        case 9: return 4200 + r.below(66000);
        default: return 600 + r.below(3600);
    }
}

Buffer RandomBytes(Random& r) {
    Buffer b(RandomLength(r));
    const bool biased = r.chance(40);
    for (std::uint8_t& c : b) c = biased && r.chance(70) ? BoundaryByte(r) : r.byte();
    return b;
}

// A simple EBCDIC rendering of letters, digits, space and a few marks.
std::uint8_t ToEbcdic(std::uint8_t c) {
    if (c >= 'a' && c <= 'i') return static_cast<std::uint8_t>(0x81 + c - 'a');
    if (c >= 'j' && c <= 'r') return static_cast<std::uint8_t>(0x91 + c - 'j');
    if (c >= 's' && c <= 'z') return static_cast<std::uint8_t>(0xA2 + c - 's');
    if (c >= 'A' && c <= 'I') return static_cast<std::uint8_t>(0xC1 + c - 'A');
    if (c >= 'J' && c <= 'R') return static_cast<std::uint8_t>(0xD1 + c - 'J');
    if (c >= 'S' && c <= 'Z') return static_cast<std::uint8_t>(0xE2 + c - 'S');
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(0xF0 + c - '0');
    if (c == ' ') return 0x40;
    if (c == '.') return 0x4B;
    if (c == ',') return 0x6B;
    if (c == '\n') return 0x25;
    if (c == '\r') return 0x0D;
    return 0x4B;
}

const std::vector<std::string>& TextPrefixes() {
    static const std::vector<std::string> prefixes = {
        "%!PS-Adobe-3.0\n", "\x04%!", "%!", "{\\rtf1\\ansi\\deff0 ", "{\\rtf", "<html>", "<HTML><HEAD>",
        "<!DOCTYPE HTML PUBLIC>", "<head>", "<title>", ".mt 3\r\n", ".pl 66\r\n", ".. comment\r\n",
        "$(WY)", "$(SB)", "$(PGS", "\xAE" "DF\xAF", "\xAE" "LM1\xAF", "<MIFFile 3.00>", "%PDF-1.4\n",
        "IN;SP1;PA0,0;", "BEGMF 'x';", " 0\r\nSECTION\r\n  2\r\nHEADER\r\n", "S      1\r\n",
        "\x1B\x1D" "DID", "TABLE\r\n0,1\r\n", "#define x_width 8\n", "/* XPM */\n", "P3\n", "@", "\x1A",
    };
    return prefixes;
}

Buffer TextVariant(Random& r) {
    static const char* const eols[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
    std::size_t length;
    switch (r.below(6)) {
        case 0: length = 4096; break;
        case 1: length = 4095 + r.below(3); break;
        case 2: length = 1 + r.below(64); break;
        default: length = 1 + r.below(5000);
    }
    Buffer b = plx::bench::MakeText(r, length, eols[r.below(5)], 20 + r.below(300));
    if (r.chance(10)) b = plx::bench::MakeHtml(r, length);
    if (r.chance(15)) {  // a stray line end of another kind, or a few
        for (std::uint32_t k = 0, n = 1 + r.below(12); k < n && !b.empty(); ++k) {
            b[r.below(static_cast<std::uint32_t>(b.size()))] = r.chance(50) ? 0x0D : 0x0A;
        }
    }
    if (r.chance(20)) {  // controls and 8-bit bytes
        for (std::uint32_t k = 0, n = 1 + r.below(r.chance(50) ? 4 : 400); k < n && !b.empty(); ++k) {
            b[r.below(static_cast<std::uint32_t>(b.size()))] = r.chance(50) ? BoundaryByte(r) : static_cast<std::uint8_t>(0x80 | r.byte());
        }
    }
    if (r.chance(8)) {  // '@' for space, as in EBCDIC text
        for (std::uint8_t& c : b) {
            if (c == ' ' && r.chance(80)) c = '@';
        }
    }
    if (r.chance(6)) {
        for (std::uint8_t& c : b) c = ToEbcdic(c);
    }
    if (r.chance(12)) {  // tags and dot commands inside
        static const char* const inserts[] = {"$(WY)", "$(SB)", "$(PGS", "$(PGM", "$(AB", "\r\n.pa\r\n",
                                              "\n.lm 5\n", "\xAE" "TS\xAF", "<p>", "<a href=x>", "\\par "};
        for (std::uint32_t k = 0, n = 1 + r.below(60); k < n && b.size() > 8; ++k) {
            const std::string s = inserts[r.below(sizeof inserts / sizeof inserts[0])];
            const std::size_t at = r.below(static_cast<std::uint32_t>(b.size() - 1));
            for (std::size_t j = 0; j < s.size() && at + j < b.size(); ++j) b[at + j] = static_cast<std::uint8_t>(s[j]);
        }
    }
    if (r.chance(25)) {
        const std::string& p = r.pick(TextPrefixes());
        b.insert(b.begin(), p.begin(), p.end());
    }
    return b;
}

// Text carrying the marks that line- and command-oriented formats are
// recognised by, in counts around the recognisers' thresholds: dot
// commands and dot runs, 1D records and soft spaces, Volkswriter commands,
// ruler lines, bracketed commands, escape keywords, ESC "[" sequences, tags,
// and WordPerfect function codes with their closing bytes.
Buffer MarkedText(Random& r) {
    using namespace std::string_literals;  // the marks hold NULs
    static const std::vector<std::vector<std::string>> families = {
        {"\n.pa\n"s, "\r\n.he Title\r\n"s, "\n.h1 x\n"s, "\n.mt 3\n"s, "\x8A.lm 5"s, "\n.rr\n"s, "\n.cw 10"s, ".."s, "..."s,
         ".\x1D"s, "\n.."s, "\x1D\x05\x00\x00\x00\x05\x00\x1D"s, "\x1D\x03\x00\x03\x00\x1D"s, "e\xE5 "s, "d\xF3 "s,
         "\n."s, ".\n"s, ".\x8A."s},
        {"..PAGE"s, "..HEAD"s, "..FOOT"s, "..LAYOUT"s, "\x14\r\n"s, "...PAGE"s, ".\x14\r\n"s},
        {"\nL....T....T....T....T....T....R\n"s, "\n#....L........................\r\n"s, "\n.........."s, "\nL."s, "\x07"s,
         "\n|....L....|....|....|....|"s, "\nM....L....T....T....T....a\n"s},
        {"\xAE" "DF\xAF"s, "\xAE" "MD+"s, "\xAE" "12DI\xAF"s, "\xAE" "LM5\xAF"s, "\xAE"s, "\xAF"s, "\r\n"s, "\x00"s, "\xAE\xE0"s},
        {"\\SETUP"s, "\\TEXT"s, "\\COPY"s, "\\LM"s, "\\RIGHT"s, "\\CMD|"s, "|LM"s, "|TAB"s, "\\"s, "\\CPI"s},
        {"\x1B[0$K"s, "\x1B[1$\\"s, "\x1B[$H"s, "\x1B[\xFF$@"s, "\x1B[6 F"s, "\x1B\x1B["s, "\x1B["s},
        {"<html>"s, "<TITLE>"s, "<head>"s, "<!--"s, ">"s, "<"s, "<HEADER>"s, "< html>"s},
        {"$(WY)"s, "$(SB)"s, "$(PGS"s, "$(PGM"s, "$(AB"s, "$("s, "$"s, "\r"s},
        {"\xC0\x01\x02\x03\x04\xC0"s, "\xC3\x01\x02\x03\xC3"s, "\xCC\x01\x02\xCC"s, "\xD1\x01\x02\x03\xFF"s,
         "\xF2\x01\x02\x03\x00"s, "\xC1\x00\xC1"s, "\xD0\x01\x02\x03\x04\xD0"s, "\xCE\x01\x02\xCE"s, "\xD3\x01\x02\xD3"s,
         "\xCD\x01\xCD"s, "\xC0\xC0"s, "\xC1\x00\x00\xC1"s, "\xD2\x05\xD2"s, "\xE7\x00\xE7"s},
    };
    static const char* const eols[] = {"\r\n", "\n", "\r"};
    Buffer b = plx::bench::MakeText(r, 200 + r.below(4200), eols[r.below(3)], 30 + r.below(60));
    const std::uint32_t familyCount = static_cast<std::uint32_t>(families.size());
    const auto& first = families[r.below(familyCount)];
    const auto& second = families[r.below(familyCount)];
    const std::uint32_t marks = r.chance(30) ? 100 + r.below(60) : r.below(24);
    for (std::uint32_t k = 0; k < marks && b.size() > 16; ++k) {
        const std::string& mark = r.pick(r.chance(80) ? first : second);
        std::size_t at = r.below(static_cast<std::uint32_t>(b.size()));
        if (r.chance(50)) {  // at a line start
            while (at > 0 && b[at - 1] != '\n' && b[at - 1] != '\r') --at;
        }
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), mark.begin(), mark.end());
    }
    if (r.chance(20)) b.resize(r.below(static_cast<std::uint32_t>(b.size() + 1)));
    return b;
}

void Mutate(Random& r, Buffer& b, const std::vector<Buffer>& seeds) {
    switch (r.below(10)) {
        case 0:  // random bytes
            for (std::uint32_t k = 0, n = 1 + r.below(8); k < n && !b.empty(); ++k) {
                b[r.below(static_cast<std::uint32_t>(b.size()))] = r.byte();
            }
            break;
        case 1:  // a boundary value, or one off its old value, near the front
            if (!b.empty()) {
                const std::uint32_t span = static_cast<std::uint32_t>(b.size() < 700 ? b.size() : 700);
                std::uint8_t& c = b[r.below(span)];
                const std::uint32_t how = r.below(3);
                c = how == 0 ? BoundaryByte(r) : how == 1 ? static_cast<std::uint8_t>(c + 1) : static_cast<std::uint8_t>(c - 1);
            }
            break;
        case 2:  // cut anywhere
            b.resize(b.empty() ? 0 : r.below(static_cast<std::uint32_t>(b.size() + 1)));
            break;
        case 3:  // cut by a few bytes, or to a few bytes
            if (r.chance(50)) {
                const std::size_t drop = 1 + r.below(4);
                b.resize(b.size() > drop ? b.size() - drop : 0);
            } else if (b.size() > 1) {
                b.resize(1 + r.below(static_cast<std::uint32_t>(b.size() < 40 ? b.size() : 40)));
            }
            break;
        case 4: {  // extend with zeros, noise or text
            const std::size_t to = b.size() + 1 + r.below(r.chance(80) ? 4200 : 70000);
            const std::uint32_t how = r.below(3);
            if (how == 2) {
                const Buffer t = plx::bench::MakeText(r, to - b.size());
                b.insert(b.end(), t.begin(), t.end());
            } else {
                while (b.size() < to) b.push_back(how == 0 ? 0 : r.byte());
            }
            break;
        }
        case 5: {  // the front of this one, the back of another
            const Buffer& other = r.pick(seeds);
            const std::size_t cut = b.empty() ? 0 : r.below(static_cast<std::uint32_t>(b.size()));
            const std::size_t from = other.empty() ? 0 : r.below(static_cast<std::uint32_t>(other.size()));
            b.resize(cut);
            b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            break;
        }
        case 6: {  // this one's signature over a body of noise or text
            const std::size_t keep = b.size() < 2 ? b.size() : 2 + r.below(static_cast<std::uint32_t>(b.size() < 96 ? b.size() - 1 : 95));
            b.resize(keep);
            const Buffer body = r.chance(50) ? plx::bench::MakeNoise(r, RandomLength(r)) : plx::bench::MakeText(r, RandomLength(r));
            b.insert(b.end(), body.begin(), body.end());
            break;
        }
        case 7:  // a byte in or out, shifting what follows
            if (!b.empty()) {
                const std::size_t at = r.below(static_cast<std::uint32_t>(b.size()));
                if (r.chance(50)) {
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), r.byte());
                } else {
                    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
            break;
        case 8:  // a 16- or 32-bit field near the front: 0, all ones, small, large
            if (b.size() >= 4) {
                const std::uint32_t span = static_cast<std::uint32_t>(b.size() < 600 ? b.size() - 3 : 597);
                const std::size_t at = r.below(span);
                static const std::uint32_t values[] = {0, 1, 2, 0xFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000,
                                                       0xFFFE, 0x100, 0x200, 0x1000, 0xFFFFFFFE};
                std::uint32_t v = r.chance(50) ? values[r.below(sizeof values / sizeof values[0])] : r.below(1 << (r.below(24) + 1));
                const std::size_t width = r.chance(50) ? 2 : 4;
                const bool big = r.chance(30);
                for (std::size_t j = 0; j < width; ++j) {
                    const std::size_t shift = 8 * (big ? width - 1 - j : j);
                    b[at + j] = static_cast<std::uint8_t>(v >> shift);
                }
            }
            break;
        default:  // the same byte repeated over a stretch
            if (!b.empty()) {
                const std::size_t at = r.below(static_cast<std::uint32_t>(b.size()));
                const std::size_t n = 1 + r.below(600);
                const std::uint8_t c = r.chance(50) ? BoundaryByte(r) : r.byte();
                for (std::size_t j = at; j < at + n && j < b.size(); ++j) b[j] = c;
            }
    }
}

// A compound file, often damaged where the probe reads: the header's
// sector numbers and counts, FAT links, directory entries.
Buffer CompoundVariant(Random& r) {
    Buffer b = plx::bench::MakeCompound(r);
    const std::uint32_t damage = r.below(4);
    for (std::uint32_t k = 0; k < damage; ++k) {
        static const std::size_t headerFields[] = {44, 48, 60, 64, 68, 72, 76, 80, 84};
        std::size_t at;
        switch (r.below(3)) {
            case 0: at = headerFields[r.below(sizeof headerFields / sizeof headerFields[0])]; break;
            case 1: at = 512 + 4 * r.below(128); break;  // the first FAT sector
            default: at = 1024 + 4 * r.below(128);        // the directory
        }
        if (at + 4 > b.size()) continue;
        static const std::int32_t values[] = {-1, -2, -3, -4, 0, 1, 2, 3, 5, 7, 109, 110, 200, 0x7FFFFFFF};
        const std::int32_t v = r.chance(70) ? values[r.below(sizeof values / sizeof values[0])] : static_cast<std::int32_t>(r.next());
        for (std::size_t j = 0; j < 4; ++j) b[at + j] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * j));
    }
    if (r.chance(15)) b.resize(r.below(static_cast<std::uint32_t>(b.size() + 1)));
    return b;
}

std::vector<Input> Generate(std::size_t count, std::uint64_t seed, const std::vector<Buffer>& seeds) {
    Random r(seed);
    std::vector<Buffer> pool = seeds;
    // The shapes themselves are seeds too, so mutation has something to work
    // on without a capture.
    pool.push_back(plx::bench::MakeText(r, 4096));
    pool.push_back(plx::bench::MakeHtml(r, 4096));
    pool.push_back(plx::bench::MakeCompound(r));
    for (const std::string& p : TextPrefixes()) pool.emplace_back(p.begin(), p.end());
    std::vector<Input> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Input in;
        const std::uint32_t kind = r.below(100);
        if (kind < 20) {
            in.bytes = RandomBytes(r);
        } else if (kind < 70) {
            in.bytes = r.pick(pool);
            for (std::uint32_t k = 0, n = 1 + r.below(3); k < n; ++k) Mutate(r, in.bytes, pool);
        } else if (kind < 80) {
            in.bytes = TextVariant(r);
        } else if (kind < 90) {
            in.bytes = MarkedText(r);
        } else if (kind < 95) {
            in.bytes = CompoundVariant(r);
            in.asPath = true;
        } else {
            in.bytes = r.pick(pool);  // a seed as it is, or cut to a length gate's neighbourhood
            if (r.chance(50) && !in.bytes.empty()) in.bytes.resize(r.below(static_cast<std::uint32_t>(in.bytes.size() + 1)));
        }
        if (i % kPathEvery == 0) in.asPath = true;
        out.push_back(std::move(in));
    }
    return out;
}

// ---- the answers ------------------------------------------------------------

struct MemoryInput {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::int64_t position = 0;
} memoryInput;

std::int32_t PELLUX_CALL MemoryOpen(char*, std::int32_t, std::int32_t) {
    memoryInput.position = 0;
    return 3;
}
std::int32_t PELLUX_CALL MemoryRead(std::int32_t, void* buffer, std::int32_t count) {
    std::int32_t n = 0;
    if (memoryInput.position >= 0 && static_cast<std::size_t>(memoryInput.position) < memoryInput.size && count > 0) {
        const std::size_t left = memoryInput.size - static_cast<std::size_t>(memoryInput.position);
        n = static_cast<std::int32_t>(left < static_cast<std::size_t>(count) ? left : static_cast<std::size_t>(count));
        std::memcpy(buffer, memoryInput.data + memoryInput.position, static_cast<std::size_t>(n));
        memoryInput.position += n;
    }
    return n;
}
std::int32_t PELLUX_CALL MemoryClose(std::int32_t) { return 0; }
std::int32_t PELLUX_CALL MemorySeek(std::int32_t, std::int32_t offset, std::int32_t origin) {
    std::int64_t target = offset;
    if (origin == 1) target += memoryInput.position;
    if (origin == 2) target += static_cast<std::int64_t>(memoryInput.size);
    if (origin < 0 || origin > 2 || target < 0 || target > INT32_MAX) return -1;
    memoryInput.position = target;
    return static_cast<std::int32_t>(target);
}
const FileIoProcs kMemoryProcs{MemoryOpen, MemoryRead, nullptr, MemoryClose, MemorySeek};

void Append(std::string& out, const char* tag, std::int32_t code, std::uint32_t version) {
    char item[64];
    std::snprintf(item, sizeof item, " %s=%" PRId32 "/%" PRIu32, tag, code, version);
    out += item;
}

// The call that reports its basis, on the same input as a legacy call: it
// must answer the same, and every answer above 0 needs a row of the answer
// table (the pair's, or, for a code recorded as one whose recogniser leaves
// the version slot alone, the code's row for a leftover index), a basis and
// its evidence. Nothing is written while all holds, so
// the lines read as before; a fault shows as a difference.
void CheckIdentify(std::string& out, const char* tag, const char* path, const FileIoProcs* procs, const Buffer* bytes,
                   std::int32_t hint, std::int32_t code, std::uint32_t version) {
    PelluxResult result{};
    result.size = sizeof result;
    const std::int32_t again =
        bytes != nullptr
            ? PelluxIdentify(nullptr, nullptr, bytes->data(), static_cast<std::int32_t>(bytes->size()), hint, &result)
            : PelluxIdentify(path, procs, nullptr, 0, hint, &result);
    char item[96];
    if (again != code || result.code != code || (code > 0 && result.version != version)) {
        std::snprintf(item, sizeof item, " %s:identify=%" PRId32 "/%" PRIu32, tag, again, result.version);
        out += item;
    }
    const bool named =
        plx::FindAnswer(code, version, 0, nullptr) != nullptr || plx::FindLeftoverVersion(code) != nullptr;
    if (code > 0 && (!named || result.basis == PELLUX_BASIS_NONE ||
                     result.evidence == PELLUX_EVIDENCE_NONE)) {
        std::snprintf(item, sizeof item, " %s:unnamed=%" PRId32 "/%" PRIu32 "/%" PRId32, tag, code, version,
                      result.basis);
        out += item;
    }
}

// One recogniser alone over exactly the input's bytes (a fresh allocation of
// that size, so a sanitizer build sees any read past them).
std::string RecogniserAnswers(const Buffer& bytes) {
    std::string out;
    const std::size_t n = bytes.size() > PELLUX_MAX_BLOCK ? PELLUX_MAX_BLOCK : bytes.size();
    std::unique_ptr<std::uint8_t[]> header(new std::uint8_t[n]);
    if (n > 0) std::memcpy(header.get(), bytes.data(), n);
    const plx::RecognitionContext saved = plx::recognitionContext;
    for (const plx::ProbeRow& row : plx::ProbeOrder) {
        for (std::int32_t hinted = 0; hinted <= 1; ++hinted) {
            plx::recognitionContext.header = header.get();
            plx::recognitionContext.headerLen = static_cast<std::int32_t>(n);
            plx::recognitionContext.version = kUntouched;
            plx::recognitionContext.hinted = hinted;
            plx::ResetHeaderSummary();
            const std::int32_t code = row.check();
            const std::uint32_t version = plx::recognitionContext.version;
            if (code != 0 || version != kUntouched) {
                const std::string tag = std::string(row.name + 5) + (hinted ? ":h" : ":n");
                Append(out, tag.c_str(), code, version);
            }
        }
    }
    plx::recognitionContext = saved;
    return out;
}

std::string BlockAnswers(const Buffer& bytes) {
    std::string out;
    for (std::int32_t hint : BlockHints) {
        std::uint32_t version = kUntouched;
        const std::int32_t code = PelluxBlock(bytes.data(), static_cast<std::int32_t>(bytes.size()), hint, &version);
        char tag[16];
        std::snprintf(tag, sizeof tag, "b%" PRId32, hint);
        Append(out, tag, code, version);
        CheckIdentify(out, tag, nullptr, nullptr, &bytes, hint, code, version);
    }
    memoryInput = {bytes.data(), bytes.size(), 0};
    std::uint32_t version = kUntouched;
    const std::int32_t code = PelluxFile("memory", 0, &version, &kMemoryProcs);
    Append(out, "m0", code, version);
    memoryInput = {bytes.data(), bytes.size(), 0};
    CheckIdentify(out, "m0", "memory", &kMemoryProcs, nullptr, 0, code, version);
    out += " |";
    out += RecogniserAnswers(bytes);
    return out;
}

std::string PathAnswers(const std::string& path) {
    std::string out;
    for (std::int32_t hint : PathHints) {
        std::uint32_t version = kUntouched;
        const std::int32_t code = PelluxFile(path.c_str(), hint, &version, nullptr);
        char tag[16];
        std::snprintf(tag, sizeof tag, "p%" PRId32, hint);
        Append(out, tag, code, version);
        CheckIdentify(out, tag, path.c_str(), nullptr, nullptr, hint, code, version);
    }
    return out;
}

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/pellux-answers-XXXXXX";
        if (mkdtemp(pattern) != nullptr) dir_ = pattern;
    }
    ~TempDir() {
        for (const std::string& f : files_) unlink(f.c_str());
        if (!dir_.empty()) rmdir(dir_.c_str());
    }
    // A file holding bytes; empty on failure.
    std::string write(const Buffer& bytes) {
        if (dir_.empty()) return {};
        const std::string path = dir_ + "/i" + std::to_string(files_.size());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return {};
        const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (std::fclose(f) != 0 || !ok) return {};
        files_.push_back(path);
        return path;
    }
    void remove(const std::string& path) {
        unlink(path.c_str());
        files_.pop_back();
    }

private:
    std::string dir_;
    std::vector<std::string> files_;
};

// key -> answers, in the order the inputs came.
struct AnswerSet {
    std::vector<std::string> order;
    std::unordered_map<std::string, std::string> answers;
    void add(const std::string& key, std::string value) {
        if (answers.emplace(key, std::move(value)).second) order.push_back(key);
    }
};

std::string AnswerLines(const std::vector<Input>& inputs, std::size_t first, std::size_t step) {
    std::string out;
    std::unordered_set<std::string> done;
    TempDir temp;
    for (std::size_t k = first; k < inputs.size(); k += step) {
        const Input& in = inputs[k];
        const std::string key = Key(in.bytes);
        if (done.insert("B" + key).second) out += "B" + key + "\t" + BlockAnswers(in.bytes) + "\n";
        if (in.asPath && done.insert("P" + key).second) {
            std::string path = in.path;
            const bool written = path.empty();
            if (written) path = temp.write(in.bytes);
            if (!path.empty()) out += "P" + key + "\t" + PathAnswers(path) + "\n";
            if (written && !path.empty()) temp.remove(path);
        }
    }
    return out;
}

void AddLines(AnswerSet& set, const std::string& lines) {
    std::size_t p = 0;
    while (p < lines.size()) {
        std::size_t nl = lines.find('\n', p);
        if (nl == std::string::npos) nl = lines.size();
        const std::size_t tab = lines.find('\t', p);
        if (tab != std::string::npos && tab < nl) set.add(lines.substr(p, tab - p), lines.substr(tab + 1, nl - tab - 1));
        p = nl + 1;
    }
}

// The library keeps process-wide state, so the work is shared among forked
// processes, each taking every jobs-th input and handing its lines back
// through a file.
AnswerSet Compute(const std::vector<Input>& inputs, std::size_t jobs) {
    AnswerSet set;
    if (jobs <= 1) {
        AddLines(set, AnswerLines(inputs, 0, 1));
        return set;
    }
    char pattern[] = "/tmp/pellux-answers-jobs-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        AddLines(set, AnswerLines(inputs, 0, 1));
        return set;
    }
    const std::string dir = pattern;
    std::vector<pid_t> children;
    for (std::size_t j = 0; j < jobs; ++j) {
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string lines = AnswerLines(inputs, j, jobs);
            std::ofstream out(dir + "/" + std::to_string(j), std::ios::binary);
            out << lines;
            out.close();
            _exit(out ? 0 : 1);
        }
        children.push_back(pid);
    }
    bool failed = false;
    for (pid_t pid : children) {
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
    }
    // Merged back in input order, so the file reads the same whatever the
    // number of jobs.
    std::vector<AnswerSet> parts(jobs);
    for (std::size_t j = 0; j < jobs; ++j) {
        Buffer bytes;
        const std::string path = dir + "/" + std::to_string(j);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !ReadWhole(path, &bytes, static_cast<std::size_t>(st.st_size))) failed = true;
        AddLines(parts[j], std::string(bytes.begin(), bytes.end()));
        unlink(path.c_str());
    }
    rmdir(dir.c_str());
    if (failed) {
        std::fprintf(stderr, "pellux_answers: a worker failed\n");
        std::exit(2);
    }
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const std::string key = Key(inputs[k].bytes);
        for (const char* kind : {"B", "P"}) {
            const AnswerSet& part = parts[k % jobs];
            const auto it = part.answers.find(kind + key);
            if (it != part.answers.end() && set.answers.find(kind + key) == set.answers.end()) set.add(kind + key, it->second);
        }
    }
    return set;
}

bool Write(const AnswerSet& set, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& key : set.order) out << key << '\t' << set.answers.at(key) << '\n';
    return static_cast<bool>(out);
}

bool Load(const std::string& path, AnswerSet* set) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        set->add(line.substr(0, tab), line.substr(tab + 1));
    }
    return true;
}

// The fields of two answer lines that differ.
std::string Difference(const std::string& before, const std::string& after) {
    auto fields = [](const std::string& s) {
        std::map<std::string, std::string> m;
        std::istringstream in(s);
        std::string f;
        while (in >> f) {
            const std::size_t eq = f.find('=');
            if (eq != std::string::npos) m[f.substr(0, eq)] = f.substr(eq + 1);
        }
        return m;
    };
    const auto a = fields(before), b = fields(after);
    std::string out;
    for (const auto& [k, v] : a) {
        const auto it = b.find(k);
        if (it == b.end()) {
            out += " " + k + ": " + v + " -> (none)";
        } else if (it->second != v) {
            out += " " + k + ": " + v + " -> " + it->second;
        }
    }
    for (const auto& [k, v] : b) {
        if (a.find(k) == a.end()) out += " " + k + ": (none) -> " + v;
    }
    return out;
}

int Check(const AnswerSet& now, const std::string& baselinePath) {
    AnswerSet before;
    if (!Load(baselinePath, &before)) {
        std::fprintf(stderr, "pellux_answers: cannot read %s\n", baselinePath.c_str());
        return 2;
    }
    std::size_t same = 0, differ = 0, onlyBefore = 0, onlyNow = 0;
    for (const std::string& key : before.order) {
        const auto it = now.answers.find(key);
        if (it == now.answers.end()) {
            ++onlyBefore;
            continue;
        }
        if (it->second == before.answers.at(key)) {
            ++same;
            continue;
        }
        if (++differ <= 40) {
            std::printf("DIFFERS %s:%s\n", key.c_str(), Difference(before.answers.at(key), it->second).c_str());
        }
    }
    for (const std::string& key : now.order) {
        if (before.answers.find(key) == before.answers.end()) ++onlyNow;
    }
    std::printf("answers: %zu inputs compared, %zu identical, %zu differ; %zu only in the baseline, %zu only now\n",
                same + differ, same, differ, onlyBefore, onlyNow);
    return differ == 0 && same > 0 ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: pellux_answers [--captured DIR] [--files DIR]... [--generated N] [--seed S] "
                 "[--jobs N] (record|check) ANSWERS\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string captured;
    std::vector<std::string> fileDirs;
    std::size_t generated = kDefaultGenerated;
    std::uint64_t seed = kDefaultSeed;
    std::size_t jobs = kDefaultJobs;
    std::string dumpKey, dumpFile;
    std::string mode, answersPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--captured" && i + 1 < argc) {
            captured = argv[++i];
        } else if (a == "--files" && i + 1 < argc) {
            fileDirs.push_back(argv[++i]);
        } else if (a == "--generated" && i + 1 < argc) {
            generated = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--dump" && i + 2 < argc) {
            dumpKey = argv[++i];
            dumpFile = argv[++i];
            mode = "dump";
        } else if (a == "--jobs" && i + 1 < argc) {
            jobs = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 0);
        } else if ((a == "record" || a == "check") && i + 1 < argc && mode.empty()) {
            mode = a;
            answersPath = argv[++i];
        } else {
            return Usage();
        }
    }
    if (mode.empty()) return Usage();

    std::vector<Buffer> headers, files;
    if (!captured.empty()) ReadCaptured(captured, &headers, &files);
    std::vector<Input> inputs;
    std::vector<Buffer> seeds = headers;
    for (const Buffer& h : headers) inputs.push_back({h, false, {}});
    for (const Buffer& f : files) {
        inputs.push_back({f, true, {}});
        seeds.emplace_back(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(f.size() < 4096 ? f.size() : 4096));
    }
    std::size_t fromDirectories = 0;
    for (const std::string& dir : fileDirs) {
        for (const std::string& path : FilesIn(dir)) {
            Input in;
            if (!ReadWhole(path, &in.bytes)) continue;
            in.asPath = true;
            if (in.bytes.size() < kLargestFile) in.path = path;  // else the copy holds what was read
            // Not a seed: what the directories hold may change between a
            // record and a check, the generated inputs must not.
            inputs.push_back(std::move(in));
            ++fromDirectories;
        }
    }
    std::vector<Input> made = Generate(generated, seed, seeds);
    std::fprintf(stderr, "pellux_answers: %zu captured headers, %zu captured files, %zu files from directories, %zu generated\n",
                 headers.size(), files.size(), fromDirectories, made.size());
    for (Input& in : made) inputs.push_back(std::move(in));

    if (mode == "dump") {
        for (const Input& in : inputs) {
            if (Key(in.bytes) != dumpKey) continue;
            TempDir unused;
            std::FILE* f = std::fopen(dumpFile.c_str(), "wb");
            if (f == nullptr) return 2;
            if (!in.bytes.empty()) std::fwrite(in.bytes.data(), 1, in.bytes.size(), f);
            std::fclose(f);
            std::printf("%s\n", BlockAnswers(in.bytes).c_str());
            return 0;
        }
        std::fprintf(stderr, "pellux_answers: no input %s\n", dumpKey.c_str());
        return 1;
    }
    const AnswerSet now = Compute(inputs, jobs);
    if (mode == "record") {
        if (!Write(now, answersPath)) {
            std::fprintf(stderr, "pellux_answers: cannot write %s\n", answersPath.c_str());
            return 2;
        }
        std::printf("answers: %zu recorded in %s\n", now.order.size(), answersPath.c_str());
        return 0;
    }
    return Check(now, answersPath);
}
