# SPDX-License-Identifier: BSD-2-Clause
"""Writing paths (arbitrary bytes) and texts into JSON, CSV and lines for
people, exactly as the command-line tool writes them.

Bytes that are not part of well-formed UTF-8 decode, with Python's
``surrogateescape``, to U+DC80..U+DCFF; no well-formed text decodes to those
code points, so each one stands for one byte that JSON writes as ``\\udcXX``
and CSV as ``\\xXX``.
"""

from __future__ import annotations

import os

_SURROGATE_FIRST, _SURROGATE_LAST = 0xDC80, 0xDCFF
_C1_LAST = 0x9F
# Format, separator and bidirectional controls, which lines for people
# write as the escapes of their bytes.
_INVISIBLE = ((0x061C, 0x061C), (0x180E, 0x180E), (0x200B, 0x200F), (0x2028, 0x202E),
              (0x2060, 0x2064), (0x2066, 0x2069), (0xFEFF, 0xFEFF))
_NAMED = {"\n": "\\n", "\r": "\\r", "\t": "\\t"}


def _bytes_escape(ch: str) -> str:
    return "".join(f"\\x{b:02X}" for b in ch.encode("utf-8"))


def _invisible(point: int) -> bool:
    return any(first <= point <= last for first, last in _INVISIBLE)


def _escape(text: str, *, json: bool, c1: bool = False, invisible: bool = False) -> str:
    out = []
    for ch in text:
        point = ord(ch)
        if _SURROGATE_FIRST <= point <= _SURROGATE_LAST:
            out.append(f"\\u{point:04X}" if json else f"\\x{point - 0xDC00:02X}")
        elif (c1 and 0x80 <= point <= _C1_LAST) or (invisible and _invisible(point)):
            out.append(_bytes_escape(ch))
        elif point >= 0x80:
            out.append(ch)
        elif ch == '"' and json:
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch in _NAMED:
            out.append(_NAMED[ch])
        elif point < 0x20 or point == 0x7F:
            out.append(f"\\u{point:04X}" if json else f"\\x{point:02X}")
        else:
            out.append(ch)
    return "".join(out)


def _as_text(value: str | bytes) -> str:
    return os.fsdecode(value) if isinstance(value, bytes) else value


def json_string(value: str | bytes) -> str:
    """A JSON string literal, quotes included."""
    text = _as_text(value)
    if text.isascii() and text.isprintable() and '"' not in text and "\\" not in text:
        return '"' + text + '"'
    return '"' + _escape(text, json=True) + '"'


def csv_escaped_path(value: str | bytes) -> str:
    """The path column of CSV: every record stays on one line."""
    return _escape(_as_text(value), json=False)


def csv_field(text: str) -> str:
    """Quoted, with doubled quotes, when it holds a comma, a quote or a line end."""
    if not any(c in text for c in ',"\r\n'):
        return text
    return '"' + text.replace('"', '""') + '"'


def display_path(value: str | bytes) -> str:
    """A path for a message to people: no name can send the terminal a
    control sequence, reorder the line or hide characters."""
    return _escape(_as_text(value), json=False, c1=True, invisible=True)
