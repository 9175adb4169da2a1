/* SPDX-License-Identifier: BSD-2-Clause */
// Writing paths (arbitrary bytes) and texts into the output formats so that
// every path comes out unambiguously, valid UTF-8 or not.
#pragma once

#include <cstddef>
#include <string>

namespace plx::cli {

// Length of the well-formed UTF-8 sequence at text[0..size), or 0 when the
// byte there does not start one (stray continuation byte, overlong form,
// encoded surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8SequenceLength(const unsigned char* text, std::size_t size);

// A JSON string literal, quotes included. Bytes that are not part of
// well-formed UTF-8 become \udc80..\udcff (the surrogate-escape
// convention): no well-formed text decodes to those code points, so the
// original bytes can always be told and restored.
std::string JsonString(const std::string& bytes);

// The path column of CSV: backslash escapes, \\ for a backslash, \n \r \t
// for those controls, \xHH for other control bytes and for bytes that are
// not part of well-formed UTF-8. Every record thus stays on one line.
std::string CsvEscapedPath(const std::string& bytes);

// A CSV field: quoted, with doubled quotes, when it holds a comma, a quote
// or a line end; as it stands otherwise.
std::string CsvField(const std::string& text);

// A path for a line meant for people (the default output, messages on
// standard error): the escapes of the CSV path column, and as the escapes
// of their bytes the C1 controls U+0080..U+009F (\xC2\xHH) and the
// invisible and direction-changing characters (zero width, bidirectional
// marks and isolates, separators, U+FEFF), so that one file stays one
// line, no name can send the terminal a control sequence or reorder the
// line, and every line gives back one name. Where the backslash separates
// names (Windows), it stands as it is, and an escape there may also read
// as a name that begins with x.
std::string DisplayPath(const std::string& bytes);

}  // namespace plx::cli
