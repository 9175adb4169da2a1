#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Writes fuzz/pellux.dict, the libFuzzer dictionary of the magic strings the
recognisers and the compound document probe compare against.

    scripts/make_fuzz_dict.py            rewrite fuzz/pellux.dict
    scripts/make_fuzz_dict.py --check    exit 1 when it is out of date

Entries are every string literal and every byte-array constant (of two bytes
or more) in src/recognisers/ and src/compound/, the compound stream names as
the UTF-16 little-endian names a directory entry holds, and the compound
signature.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCES = [ROOT / "src" / "recognisers", ROOT / "src" / "compound"]
OUTPUT = ROOT / "fuzz" / "pellux.dict"

STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
BYTE_ARRAY = re.compile(r"std::uint8_t\s+\w+\s*\[\s*\d*\s*\]\s*=\s*\{([^}]*)\}", re.S)
STREAM_ROW = re.compile(r'\{\s*"([^"]+)",\s*\d+,\s*\d+\s*\}')
SIMPLE_ESCAPES = {"n": 10, "r": 13, "t": 9, "0": 0, "\\": 92, '"': 34, "'": 39, "a": 7, "b": 8, "f": 12, "v": 11}


def decode(literal):
    """The bytes of a C++ string literal's body."""
    out = bytearray()
    i = 0
    while i < len(literal):
        c = literal[i]
        if c != "\\":
            out.append(ord(c))
            i += 1
            continue
        e = literal[i + 1]
        if e == "x":
            j = i + 2
            while j < len(literal) and literal[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(literal[i + 2 : j], 16) & 0xFF)
            i = j
        elif e in "01234567":
            j = i + 1
            while j < len(literal) and j < i + 4 and literal[j] in "01234567":
                j += 1
            out.append(int(literal[i + 1 : j], 8) & 0xFF)
            i = j
        else:
            out.append(SIMPLE_ESCAPES.get(e, ord(e)))
            i += 2
    return bytes(out)


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def byte_value(token):
    token = token.strip()
    if re.fullmatch(r"0[xX][0-9a-fA-F]+", token):
        return int(token, 16)
    if re.fullmatch(r"\d+", token):
        return int(token)
    if re.fullmatch(r"'(?:[^'\\]|\\.)'", token):
        return decode(token[1:-1])[0]
    return None


def entries():
    found = set()
    for directory in SOURCES:
        for path in sorted(directory.rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            text = strip_comments(path.read_text())
            # Adjacent literals ("\xFF" "WPC") are one string.
            text = re.sub(r'"\s*\n?\s*"', "", text)
            for m in STRING.finditer(text):
                b = decode(m.group(1))
                if len(b) >= 2:
                    found.add(b)
            for m in BYTE_ARRAY.finditer(text):
                values = [byte_value(t) for t in m.group(1).split(",") if t.strip()]
                if len(values) >= 2 and all(v is not None for v in values):
                    found.add(bytes(v & 0xFF for v in values))
            if path.name == "stream_classification.cpp":
                for m in STREAM_ROW.finditer(text):
                    found.add(m.group(1).encode("latin-1").decode("latin-1").encode("utf-16-le") + b"\x00\x00")
    return sorted(found)


def escape(b):
    return "".join(chr(c) if 0x20 <= c < 0x7F and chr(c) not in '"\\' else "\\x%02X" % c for c in b)


def render():
    lines = [
        "# Magic strings of the recognisers and the compound document probe, for libFuzzer.",
        "# Written by scripts/make_fuzz_dict.py from src/recognisers/ and src/compound/; do not edit.",
    ]
    lines += ['"%s"' % escape(b) for b in entries()]
    return "\n".join(lines) + "\n"


def main():
    text = render()
    if "--check" in sys.argv[1:]:
        if not OUTPUT.exists() or OUTPUT.read_text() != text:
            print("fuzz/pellux.dict is out of date: run scripts/make_fuzz_dict.py", file=sys.stderr)
            return 1
        return 0
    OUTPUT.write_text(text)
    print("%s: %d entries" % (OUTPUT.relative_to(ROOT), text.count("\n") - 2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
