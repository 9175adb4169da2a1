// SPDX-License-Identifier: BSD-2-Clause
#include "text_escape.h"

#include <cstdio>

#include "system.h"

namespace plx::cli {
namespace {

constexpr unsigned kFirstSurrogateEscape = 0xDC00;  // + the byte, 0x80..0xFF

bool InRange(unsigned char c, unsigned low, unsigned high) {
    return c >= low && c <= high;
}

std::string Hex2(const char* prefix, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%02X", prefix, value);
    return text;
}

}  // namespace

std::size_t Utf8SequenceLength(const unsigned char* text, std::size_t size) {
    if (size == 0) return 0;
    const unsigned char lead = text[0];
    if (lead < 0x80) return 1;
    // The second byte's range depends on the lead byte: it rules out
    // overlong forms (E0, F0), surrogates (ED) and values past U+10FFFF (F4).
    std::size_t length;
    unsigned low = 0x80, high = 0xBF;
    if (InRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (InRange(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (size < length || !InRange(text[1], low, high)) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!InRange(text[i], 0x80, 0xBF)) return 0;
    }
    return length;
}

namespace {

struct CodePointRange {
    unsigned first, last;
};

// Format, separator and bidirectional controls: zero width, marks that
// turn the direction of what follows, line and paragraph separators, the
// byte order mark.
constexpr CodePointRange kInvisible[] = {
    {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x2064}, {0x2066, 0x2069}, {0xFEFF, 0xFEFF},
};

bool InvisibleCharacter(const unsigned char* text, std::size_t length) {
    if (length < 2) return false;
    unsigned c = text[0] & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (text[k] & 0x3Fu);
    for (const CodePointRange& range : kInvisible) {
        if (c >= range.first && c <= range.last) return true;
    }
    return false;
}

// How a text's bytes are written out: valid UTF-8 sequences are copied as
// they stand, the backslash, LF, CR and tab get their backslash names, and
// the rest is up to the form.
struct EscapeForm {
    bool quote;                             // '"' becomes \"
    // U+0080..U+009F as their two bytes' escapes: a UTF-8 terminal takes
    // them for C1 controls (U+009B starts an escape sequence, as ESC [ does).
    bool c1;
    bool backslash;  // '\\' becomes \\ (where a name may hold one)
    // Invisible and direction-changing characters (InvisibleCharacter) as
    // their bytes' escapes: shown as they are, one name could pass for
    // another or reorder the rest of the line.
    bool invisible;
    std::string (*invalid)(unsigned char);  // a byte that starts no sequence
    std::string (*control)(unsigned char);  // other controls and DEL
};

std::string Escape(const std::string& bytes, const EscapeForm& form) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::string out;
    for (std::size_t i = 0; i < size;) {
        const unsigned char c = p[i];
        const std::size_t length = Utf8SequenceLength(p + i, size - i);
        if (length == 0) {
            out += form.invalid(c);
            i += 1;
            continue;
        }
        if ((length == 2 && form.c1 && c == 0xC2 && p[i + 1] < 0xA0) ||
            (form.invisible && InvisibleCharacter(p + i, length))) {
            for (std::size_t k = 0; k < length; ++k) out += form.control(p[i + k]);
        } else if (length > 1) {
            out.append(bytes, i, length);
        } else if (c == '"' && form.quote) {
            out += "\\\"";
        } else if (c == '\\' && form.backslash) {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += form.control(c);
        } else {
            out += static_cast<char>(c);
        }
        i += length;
    }
    return out;
}

// JSON strings carry a byte that is no UTF-8 as the lone surrogate
// U+DC80..U+DCFF, so that it can be told from a real character.
std::string SurrogateEscape(unsigned char c) {
    return "\\u" + Hex2("", (kFirstSurrogateEscape + c) >> 8) + Hex2("", c);
}
std::string JsonControl(unsigned char c) { return Hex2("\\u00", c); }
std::string HexEscape(unsigned char c) { return Hex2("\\x", c); }

}  // namespace

std::string JsonString(const std::string& bytes) {
    std::string out = "\"";
    out += Escape(bytes, {true, false, true, false, SurrogateEscape, JsonControl});
    out += '"';
    return out;
}

std::string CsvEscapedPath(const std::string& bytes) {
    return Escape(bytes, {false, false, true, false, HexEscape, HexEscape});
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string DisplayPath(const std::string& bytes) {
    return Escape(bytes, {false, true, !BackslashSeparatesNames(), true, HexEscape, HexEscape});
}

}  // namespace plx::cli
