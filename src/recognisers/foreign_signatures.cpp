// SPDX-License-Identifier: BSD-2-Clause
#include "recognisers/foreign_signatures.h"

#include <array>
#include <bit>
#include <cstdint>
#include <iterator>

namespace plx {
namespace {

using namespace std::string_view_literals;

// gzip: the flag byte leaves its reserved bits (0xE0) clear.
bool GzipFlagsValid(const HeaderView& h) { return h.has(3) && h.at(3) < 0x20; }

// bzip2: a block-size digit, then the first block's magic (the digits of pi).
bool Bzip2BlockFollows(const HeaderView& h) {
    return h.at(3) >= '1' && h.at(3) <= '9' && h.equals(4, "\x31\x41\x59\x26\x53\x59");
}

// PE: the DOS stub's 32-bit pointer at 60 leads to "PE" 00 00 inside the
// header. A bare "MZ" is also the start of other DOS-era files.
bool PeHeaderAtStubPointer(const HeaderView& h) {
    const std::int64_t peOffset = h.le32(60);
    return peOffset >= 0 && h.equals(peOffset, "PE\0\0");
}

// ID3v2: a major version of 2, 3 or 4 and a revision of 0.
bool Id3v2Version(const HeaderView& h) { return h.at(3) >= 2 && h.at(3) <= 4 && h.byteIs(4, 0); }

// RIFF: only the audio, video and WebP forms; RIFF drawings ("CDR" forms)
// are a recogniser's.
bool RiffMediaForm(const HeaderView& h) { return h.equals(8, "WAVE") || h.equals(8, "AVI ") || h.equals(8, "WEBP"); }

// One row per format. Rows are tried in this order and the first match
// names the format; every match answers the same ("not recognised").
constexpr ForeignSignature ForeignSignatureTable[] = {
    // format, offset, fixed bytes (any of), further condition
    {"ELF object, executable or library", 0, {"\x7F" "ELF"sv}, nullptr},
    {"gzip", 0, {"\x1F\x8B\x08"sv}, GzipFlagsValid},
    {"Unix ar archive (static libraries, Debian packages)", 0, {"!<arch>\n"sv}, nullptr},
    {"bzip2", 0, {"BZh"sv}, Bzip2BlockFollows},
    {"xz", 0, {"\xFD" "7zXZ\0"sv}, nullptr},
    {"Zstandard", 0, {"\x28\xB5\x2F\xFD"sv}, nullptr},
    {"LZ4 frame", 0, {"\x04\x22\x4D\x18"sv}, nullptr},
    {"7-Zip", 0, {"7z\xBC\xAF\x27\x1C"sv}, nullptr},
    {"RAR", 0, {"Rar!\x1A\x07"sv}, nullptr},
    {"Microsoft Cabinet", 0, {"MSCF\0\0\0\0"sv}, nullptr},
    {"SQLite 3 database", 0, {"SQLite format 3\0"sv}, nullptr},
    {"Mach-O", 0, {"\xFE\xED\xFA\xCE"sv, "\xFE\xED\xFA\xCF"sv, "\xCE\xFA\xED\xFE"sv, "\xCF\xFA\xED\xFE"sv}, nullptr},
    {"Java class file or universal Mach-O", 0, {"\xCA\xFE\xBA\xBE"sv}, nullptr},
    {"PE executable", 0, {"MZ"sv}, PeHeaderAtStubPointer},
    {"WebAssembly", 0, {"\0asm"sv}, nullptr},
    {"timezone data", 0, {"TZif"sv}, nullptr},
    {"GNU message catalogue", 0, {"\xDE\x12\x04\x95"sv, "\x95\x04\x12\xDE"sv}, nullptr},
    {"LLVM bitcode", 0, {"BC\xC0\xDE"sv}, nullptr},
    {"X11 cursor", 0, {"Xcur"sv}, nullptr},
    {"OpenType font, font collection", 0, {"OTTO"sv, "ttcf"sv}, nullptr},
    {"WOFF / WOFF2 font", 0, {"wOFF"sv, "wOF2"sv}, nullptr},
    {"Ogg", 0, {"OggS\0"sv}, nullptr},
    {"FLAC", 0, {"fLaC"sv}, nullptr},
    {"Matroska / WebM", 0, {"\x1A\x45\xDF\xA3"sv}, nullptr},
    {"ISO base media (MP4, QuickTime, HEIF, AVIF)", 4, {"ftyp"sv}, nullptr},
    {"RIFF audio, video and WebP", 0, {"RIFF"sv}, RiffMediaForm},
    {"MP3 with an ID3v2 tag", 0, {"ID3"sv}, Id3v2Version},
};

bool FixedBytesMatch(const ForeignSignature& row, const HeaderView& header) {
    // The first byte settles most rows before a comparison of the rest.
    if (!header.has(row.offset)) return false;
    const char first = static_cast<char>(header.at(row.offset));
    for (std::string_view bytes : row.anyOf) {
        if (!bytes.empty() && bytes[0] == first &&
            header.equals(row.offset, bytes.data(), static_cast<std::uint32_t>(bytes.size()))) {
            return true;
        }
    }
    return false;
}

// The rows a header can match, by its first byte: those whose bytes start
// at offset 0 with that byte, and every row at another offset; bit r for
// row r. The loop below tries only these, in the table's order.
using RowMask = std::uint32_t;
static_assert(std::size(ForeignSignatureTable) <= 32, "a row mask holds every row");

struct RowsByFirstByte {
    std::array<RowMask, 256> byByte{};
    RowMask notAtStart = 0;  // the rows at another offset: all an empty header can meet
};

constexpr RowsByFirstByte MakeRowsByFirstByte() {
    RowsByFirstByte rows;
    for (std::size_t r = 0; r < std::size(ForeignSignatureTable); ++r) {
        const RowMask bit = RowMask{1} << r;
        if (ForeignSignatureTable[r].offset != 0) {
            rows.notAtStart |= bit;
            continue;
        }
        for (const std::string_view& bytes : ForeignSignatureTable[r].anyOf) {
            if (!bytes.empty()) rows.byByte[static_cast<unsigned char>(bytes[0])] |= bit;
        }
    }
    for (RowMask& mask : rows.byByte) mask |= rows.notAtStart;
    return rows;
}
constexpr RowsByFirstByte CandidateRows = MakeRowsByFirstByte();

}  // namespace

const ForeignSignature* MatchForeignSignature(const HeaderView& header) {
    RowMask rows = header.has(0) ? CandidateRows.byByte[static_cast<std::uint8_t>(header.at(0))]
                                 : CandidateRows.notAtStart;
    for (; rows != 0; rows &= rows - 1) {
        const ForeignSignature& row = ForeignSignatureTable[std::countr_zero(rows)];
        if (FixedBytesMatch(row, header) && (row.alsoNeeds == nullptr || row.alsoNeeds(header))) return &row;
    }
    return nullptr;
}

ForeignSignatureRows AllForeignSignatures() {
    return {ForeignSignatureTable, static_cast<std::int32_t>(std::size(ForeignSignatureTable))};
}

}  // namespace plx
