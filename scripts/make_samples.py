#!/usr/bin/python3
# SPDX-License-Identifier: BSD-2-Clause
"""Writes samples/: one small file for each format (and several versions)
that the library recognises and that the project can make itself, and
tests/samples_expected.tsv, what each of them must be identified as.

Every file is built here, byte by byte, from the layout of its format as the
recognisers read it: headers, records and signatures at their offsets, with
plausible content around them. Nothing is copied from elsewhere. The output
is the same on every run and every machine:

    scripts/make_samples.py                  # writes samples/ and the list
    scripts/make_samples.py --out DIR --list FILE

The list has one row per file: the name, the format code and version index
that identifying the file must give, the code and version index for the
file's bytes given as a memory block (--block), or "-" where no recogniser
decides a block and the answer is left to the sibling identification
library (compound documents that only the compound-document walk reads),
and what the file is.
"""
import argparse
import os
import struct
import zlib

SAMPLES = []
SAME = object()


def sample(name, code, version, what, block=SAME):
    """Registers the decorated function as the maker of one sample."""
    def register(make):
        block_result = (code, version) if block is SAME else block
        SAMPLES.append((name, code, version, block_result, what, make))
        return make
    return register


def le16(v): return struct.pack('<H', v)
def le32(v): return struct.pack('<I', v & 0xFFFFFFFF)
def be16(v): return struct.pack('>H', v)
def be32(v): return struct.pack('>I', v)


def put(buffer, offset, data):
    """Writes data into the bytearray at offset, growing it with zeros."""
    if len(buffer) < offset + len(data):
        buffer.extend(bytes(offset + len(data) - len(buffer)))
    buffer[offset:offset + len(data)] = data
    return buffer


def padded(data, length, fill=b'\0'):
    return data + fill * (length - len(data))


# ---- Text ------------------------------------------------------------------

@sample('dos-text.txt', 1, 0, 'plain text, CR LF line ends')
def _():
    return b'Plain text with DOS line ends.\r\nSecond line.\r\n'


@sample('unix-text.txt', 1, 0, 'plain text, LF line ends')
def _():
    return b'Lines that end in a line feed alone,\nas on UNIX systems.\n'


@sample('mac-text.txt', 1, 0, 'plain text, CR line ends')
def _():
    return b'Lines that end in a carriage return alone,\ras on the Macintosh.\r'


@sample('ebcdic.txt', 2, 0, 'EBCDIC text (code page 037)')
def _():
    return 'Hello world in EBCDIC\nThis is text.\n'.encode('cp037')


@sample('program.ps', 503, 1, 'PostScript program text')
def _():
    return (b'%!PS-Adobe-3.0\n%%Title: sample\n/Helvetica findfont 12 scalefont setfont\n'
            b'72 720 moveto (Hello) show showpage\n')


@sample('communications.dcf', 3, 0, 'Communications Format: ESC GS "DID" introducer')
def _():
    return b'\x1b\x1dDID\x00\x01\x00\x10' + b'MEMO TO ALL STAFF\x15Meeting at ten.\x15'


@sample('dollar-tags.txt', 36, 0, 'text with weighted $( tags on its first line')
def _():
    return b'$(WY)$(SB)$(AB)$(CD)$(EF) Quarterly figures\r\nSales rose in every region.\r\n'


# ---- Word processors ------------------------------------------------------

def wordstar_dot_document(commands, body):
    lines = [b'.' + c for c in commands]
    return b'\r\n'.join(lines) + b'\r\n' + body + b'\x1a'


@sample('wordstar-3.ws', 4, 0, 'WordStar 3.3 document: dot commands, soft returns')
def _():
    body = (b'Dear Mr. Jones,\r\n\r\nThank you for your letter of the\x8d\n'
            b'fifth. The order will ship next week.\r\n')
    return wordstar_dot_document([b'he Letter to Mr. Jones', b'fo Page #', b'op', b'pf on', b'cw 12', b'pa'], body)


@sample('wordstar-4.ws', 4, 2, 'WordStar 4.0 document: margin dot commands')
def _():
    body = b'Minutes of the meeting held on Tuesday.\r\nPresent: all members.\r\n'
    return wordstar_dot_document([b'lm 10', b'rm 70', b'he Minutes', b'fo Page #', b'op', b'pa'], body)


def wordstar5_header(version_byte):
    # A 0x1D record of 125 bytes: type, length, the version, printer and
    # settings, then the length and the type again.
    header = bytearray(128)
    put(header, 0, b'\x1d\x7d\x00\x00' + bytes([version_byte]))
    put(header, 8, b'DRAFT\x00')
    put(header, 125, b'\x7d\x00\x1d')
    return bytes(header)


for version_byte, version, label in ((0x50, 3, '5.0'), (0x55, 4, '5.5'), (0x60, 5, '6.0'), (0x70, 6, '7.0')):
    @sample('wordstar-%s.ws' % label, 4, version, 'WordStar %s document: 128-byte header, version byte 0x%02X'
            % (label, version_byte))
    def _(version_byte=version_byte):
        return wordstar5_header(version_byte) + b'A WordStar document.\r\nSecond paragraph.\r\n\x1a'


@sample('wordstar-2000.ws2', 9, 0, 'WordStar 2000 document: "WS2000" identifier')
def _():
    return b'\x7f\x20WS2000\xff1.00\x00\x00' + b'Text of a WordStar 2000 document.\r\n'


def word_dos_header(word28, word106, word116, write_pages=0):
    header = bytearray(128)
    put(header, 0, b'\x31\xbe\x00\x00\x00\xab')
    put(header, 14, le32(128 + 26))  # end of the text
    put(header, 18, le16(1))
    put(header, 28, le16(word28))
    put(header, 96, le16(write_pages))
    put(header, 106, le16(word106))
    put(header, 116, le16(word116))
    return bytes(header) + b'A document for Word on DOS\r\n'


@sample('word-dos-5.doc', 5, 1, 'Word for DOS document: words at 116 and 118 zero')
def _():
    return word_dos_header(2, 1, 0)


@sample('word-dos-6.doc', 5, 2, 'Word for DOS 6 document: word at 116 set')
def _():
    return word_dos_header(2, 1, 8)


@sample('windows-write.wri', 43, 0, 'Windows Write document: page count at 96')
def _():
    return word_dos_header(2, 1, 0, write_pages=2)


def wp4_code(code, distance, close=None, fill=0x20):
    body = bytes([fill]) * (distance - 1)
    return bytes([code]) + body + bytes([code if close is None else close])


@sample('wordperfect-4.2.wp', 6, 1, 'WordPerfect 4.2 document: function codes, a tab set')
def _():
    codes = [wp4_code(0xF1, 105, fill=0x05), wp4_code(0xC0, 5, fill=0x0A), wp4_code(0xC1, 3, fill=0x01)]
    text = [b'Dear Sir,', b'thank you for your order.', b'It ships today.', b'Yours,', b'J. Smith',
            b'Sales', b'Head office', b'Copy to file']
    codes += [wp4_code(c, d, fill=0x02) for c, d in ((0xC3, 4), (0xC7, 5), (0xCB, 5), (0xCC, 3), (0xD0, 5),
                                                      (0xC3, 4), (0xC1, 3))]
    out = b''
    for i, code in enumerate(codes):
        out += code + (text[i] if i < len(text) else b'') + b'\x0a'
    # The codes are looked for in all but the last 148 bytes.
    return out + b'Please keep this letter for your records.\x0a' * 5


def wpc_prefix(file_type, major, minor, product=1, document_at=16):
    return (b'\xffWPC' + le32(document_at) + bytes([product, file_type, major, minor]) + b'\x00\x00\x00\x00'
            + bytes(document_at - 16))


WP5_TEXT = b'A WordPerfect document.\x0aIt has two paragraphs.\x0a' + b'\x0a' * 24


@sample('wordperfect-5.0.wp', 7, 0, 'WordPerfect 5.0 document: prefix header, minor version 0')
def _():
    return wpc_prefix(10, 0, 0) + WP5_TEXT


@sample('wordperfect-5.1.wp', 7, 1, 'WordPerfect 5.1 document: prefix header, minor version 1')
def _():
    return wpc_prefix(10, 0, 1) + WP5_TEXT


@sample('wordperfect-merge.wp', 707, 0, 'WordPerfect 5 mail-merge document: a DE 31 merge code')
def _():
    field = b'\xde\x31\x04\x00NAME\x04\x00\x31\xde'
    return wpc_prefix(10, 0, 0) + b'Dear ' + field + b',\x0athe meeting is on Monday.\x0a' + b'\x0a' * 24


for minor, label in ((0, '6.0'), (1, '6.1'), (2, '7.0')):
    @sample('wordperfect-%s.wpd' % label, 48, minor, 'WordPerfect %s document: prefix header, major version 2'
            % label)
    def _(minor=minor):
        return wpc_prefix(10, 2, minor, document_at=0x200) + WP5_TEXT


@sample('wordperfect-mac-2.0.wpm', 60, 0, 'WordPerfect for the Macintosh 2.0: file type 0x2C')
def _():
    return wpc_prefix(0x2C, 2, 0) + b'A Macintosh WordPerfect document.\x0d' * 2


@sample('wordperfect-mac-3.0.wpm', 60, 2, 'WordPerfect for the Macintosh 3.0: major version 3')
def _():
    return wpc_prefix(0x2C, 3, 0) + b'A Macintosh WordPerfect document.\x0d' * 2


@sample('wordperfect-mac-1.wpm', 59, 0, 'WordPerfect for the Macintosh 1.0: ten sized function codes')
def _():
    # Four-byte codes closed by a copy of themselves (C2, C6, CA, D4, D5).
    out = b'Dear colleagues,\x0d'
    for i, code in enumerate((0xC2, 0xC6, 0xCA, 0xD4, 0xD5) * 2):
        out += bytes([code, 0x00, 0x01 + i, code]) + b'word%d ' % i
    return out + b'\x0dRegards.\x0d'


@sample('pfs-write.pfs', 8, 0, 'PFS:Write document: "WRD PC" record at 640')
def _():
    doc = bytearray(b'\x42\x00')
    put(doc, 16, b'Shopping list for the office')
    put(doc, 640, b'\x06WRD PC\x00\x041.')
    put(doc, 700, b'Paper, toner, coffee.\r\n')
    return bytes(doc)


@sample('professional-write-2.pfs', 8, 4, 'Professional Write 2 document: "TYPE 4" record at 640')
def _():
    doc = bytearray(b'\x42\x00')
    put(doc, 640, b'\x06TYPE 4\x00\x042.')
    put(doc, 700, b'Report on the second quarter.\r\n')
    return bytes(doc)


@sample('first-choice-3.fw', 8, 5, 'PFS First Choice 3.0 document: GERBILDOC3 at 8')
def _():
    doc = bytearray(b'\x00\x00\x00\x00\x00\x00\x00\x00\x0cGERBILDOC3')
    put(doc, 640, b'Letter to the bank manager.\r\n')
    return padded(bytes(doc), 700)


@sample('first-choice-database.fol', 708, 0, 'First Choice database: GERBILDB at 8')
def _():
    doc = bytearray(b'\x00\x00\x00\x00\x00\x00\x00\x00\x0cGERBILDB')
    put(doc, 128, b'NAME:\x00CITY:\x00PHONE:\x00')
    return padded(bytes(doc), 704)


@sample('ibm-writing-assistant.iwa', 13, 0, 'IBM Writing Assistant document: "IBM" record at 640')
def _():
    doc = bytearray()
    put(doc, 640, b'\x06IBM   \x00\x041.')
    put(doc, 660, b'Notes for the annual meeting.\r\n')
    return padded(bytes(doc), 720)


@sample('multimate-4.doc', 10, 3, 'MultiMate 4 document: summary page with its dates')
def _():
    doc = bytearray(1536)
    put(doc, 0, b'BUDGET  ')
    put(doc, 40, b'Budget for 1989')
    put(doc, 404, b'01/15/8902/03/89')  # created, last edited: slashes at 406, 409, 414, 417
    put(doc, 420, b'1')
    put(doc, 510, b'\x01\x03')
    put(doc, 1024, b'\x00\x00\x00\x00\xb3')
    put(doc, 1029, b'The budget for next year.\r\n')
    return bytes(doc)


@sample('officewriter-4.0.ow', 16, 0, 'OfficeWriter 4.0 document: "4.0" and B3 at 512 and 1024')
def _():
    doc = bytearray(1536)
    put(doc, 0, b'4.0')
    put(doc, 16, b'Monthly report')
    put(doc, 512, b'\xb3')
    put(doc, 513, b'Sales were up.\r\n')
    put(doc, 1024, b'\xb3')
    return bytes(doc)


@sample('q-and-a-write.it', 23, 0, 'Q&A Write document: "TBWP" header with 1A at 26')
def _():
    return padded(b'TBWP\x00' + bytes(21) + b'\x1a', 40) + b'Memo about parking.\r\n'


@sample('enable.wpf', 28, 0, 'Enable document: CD AB at 1')
def _():
    return b'\x81\xcd\xab\x02\x00\x20\x00\x00' + b'An Enable word-processor file.\r\n'


@sample('digital-dx.dx', 30, 0, 'Digital DX document: underscore header')
def _():
    return b'DX_1_ _2___' + b'\x00' * 9 + b'Office memo.\r\n'


@sample('rich-text.rtf', 19, 1, 'Rich Text Format, version 1')
def _():
    return (b'{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\r\n'
            b'\\pard\\plain Hello, world.\\par\r\n}\r\n')


@sample('word-windows-1.doc', 44, 0, 'Word for Windows 1.x document: 9B A5, text at 0x180')
def _():
    doc = bytearray(b'\x9b\xa5\x21\x00')
    put(doc, 24, le32(0x180))
    put(doc, 28, le32(0x180 + 30))
    put(doc, 0x180, b'A Word for Windows document.\r\n')
    return bytes(doc)


@sample('word-windows-2.doc', 44, 1, 'Word for Windows 2.0 document: DB A5, text at 0x180')
def _():
    doc = bytearray(b'\xdb\xa5\x2d\x00')
    put(doc, 24, le32(0x180))
    put(doc, 28, le32(0x180 + 30))
    put(doc, 0x180, b'A Word for Windows document.\r\n')
    return bytes(doc)


@sample('ami-pro.sam', 33, 0, 'Ami Pro document: [ver] section')
def _():
    return (b'[ver]\r\n\t4\r\n[sty]\r\n\tBody Text\r\n[edoc]\r\n'
            b'<+!>A document of Ami Pro.\r\n')


@sample('samna-word.sam', 22, 0, 'Samna Word IV document: 1A "S" header')
def _():
    return b'\x1aS\x00\x00\x03\x00\x00\x00\x00\x00' + b'Samna Word text.\r\n'


@sample('lotus-manuscript.doc', 24, 0, 'Lotus Manuscript document: "*R1" first line')
def _():
    return b'*R1\r\n*Chapter One\r\nThe text of the first chapter.\r\n'


@sample('rapid-file.rpd', 25, 0, 'Rapid File database: 6D B3 35 88 04')
def _():
    return b'\x6d\xb3\x35\x88\x04\x00\x00\x00\x02\x00' + b'NAME\x00CITY\x00'


@sample('framework.fw3', 29, 0, 'Framework III file: ED FB at 6')
def _():
    return padded(b'\x00\x00\x00\x00\x00\x00\xed\xfb\x00\x00\x00\x00' + le16(0x0100) + bytes(10) + le16(3), 40) \
        + b'Framework outline'


@sample('dca-fft.fft', 32, 0, 'DCA Final Form Text: 2B D2 structured fields')
def _():
    return b'\x2b\xd2\x04\x85\x00\x00\x2b\xd1\x08\x86\x00\x00\x00\x00' + b'\xc8\x85\x93\x93\x96'


@sample('mac-word-3.mcw', 54, 0, 'Word for the Macintosh 3.0: FE 34 header')
def _():
    return padded(b'\xfe\x34\x00\x00\x00\x00\x00\x00\x00\x00\x01', 128) + b'A Mac Word document.\r'


@sample('mac-word-4.mcw', 54, 1, 'Word for the Macintosh 4.0: FE 37 header')
def _():
    doc = bytearray(b'\xfe\x37\x00\x1c')
    put(doc, 22, b'\x01\x00')
    put(doc, 256, b'A Mac Word document.\r')
    return bytes(doc)


@sample('mac-word-5.mcw', 54, 2, 'Word for the Macintosh 5.0: FE 37 header, bytes 188-191 set')
def _():
    doc = bytearray(b'\xfe\x37\x00\x1c')
    put(doc, 22, b'\x02\x00')
    put(doc, 188, b'\x00\x01\x00\x00')
    put(doc, 256, b'A Mac Word document.\r')
    return bytes(doc)


@sample('macwrite.mw', 51, 0, 'MacWrite 4.5 document: version 6 and paragraph counts')
def _():
    return (b'\x00\x06' + be16(12) + be16(2) + be16(2) + b'\x00\x00\x00\x00\x00\x00' + be16(0)
            + bytes(16) + b'A MacWrite document.\r')


@sample('macwrite-ii.mw2', 52, 0, 'MacWrite II document: 00 "." and 06 12 at 135')
def _():
    doc = bytearray(b'\x00\x2e')
    put(doc, 135, b'\x06\x12\x00\x00\x00\x01')
    put(doc, 160, b'A MacWrite II document.\r')
    return bytes(doc)


@sample('interleaf-5.doc', 35, 0, 'Interleaf document, version 5.2')
def _():
    return b'<!OPS, Version = 5.2>\n\n<!Page, Height = 11 inches>\n\n<"para">\nText of a report.\n'


@sample('interleaf-8.doc', 46, 0, 'Interleaf document, version 8.0')
def _():
    return b'<!OPS, Version = 8.0>\n\n<"para">\nText of a later report.\n'


@sample('navy-dif.dif', 18, 0, 'Navy DIF document: escape sequences')
def _():
    esc = b'\x1b['
    return (esc + b'0$K' + b'MEMORANDUM' + esc + b'1$K\r\n' + esc + b'0 F' + b'Subject: supplies\r\n'
            + esc + b'$H' + b'Body of the memorandum.\r\n')


@sample('wordstar-windows.wsd', 37, 1, 'WordStar for Windows 1.0 document: "# VV # 5.0"')
def _():
    return b'# VV # 5.0\r\n# PRINTER # HPLJ\r\nA WordStar for Windows document.\r\n'


@sample('legacy.leg', 37, 0, 'Legacy document: "# VE # 4.0"')
def _():
    return b'# VE # 4.0\r\nA Legacy document.\r\n'


@sample('ongo.ong', 37, 2, 'onGo document: its ten-byte signature')
def _():
    return b'\x55\xce\x49\xd0\x4c\xc5\x58\x06\x63\x23' + b'\x00\x01' + b'An onGo document.'


@sample('framemaker-3.mif', 42, 0, 'FrameMaker MIF 3.00')
def _():
    return b'<MIFFile 3.00> # Generated by hand\n<Units Uin>\n# End of MIFFile\n'


@sample('framemaker-4.mif', 42, 1, 'FrameMaker MIF 4.00')
def _():
    return b'<MIFFile 4.00> # Generated by hand\n<Units Uin>\n# End of MIFFile\n'


@sample('framemaker-5.mif', 42, 2, 'FrameMaker MIF 5.00')
def _():
    return b'<MIFFile 5.00> # Generated by hand\n<Units Uin>\n# End of MIFFile\n'


@sample('xerox-xif.xif', 103, 0, 'Xerox XIF document: 8F "MDI/"')
def _():
    return b'\x8f\x00MDI/XIF 2.0\x00' + b'Document body.'


@sample('interpress.ip', 616, 4, 'Interpress master: "Interpress/Xerox/" header')
def _():
    return b'Interpress/Xerox/3.0 ' + b'\xa0\x66\x00\x01'


@sample('officepower-6.opw', 102, 0, 'OfficePower 6.0 document: ESC and "6.0" at 3')
def _():
    return b'\x1b\x00\x016.0\x00' + b'An OfficePower document.\n'


@sample('officepower-7.opw', 102, 1, 'OfficePower 7.0 document: ESC and "7.0" at 8')
def _():
    return b'\x1b\x00\x02\x00\x00\x00\x00\x007.0\x00' + b'An OfficePower document.\n'


@sample('word-pro.lwp', 111, 0, 'Word Pro document: "WordPro" and a fixed prefix')
def _():
    return b'WordPro\x0d\xfb' + bytes(8) + b'\x05\x98\x5c' + bytes(8) + b'document'


@sample('mt2.mt2', 105, 0, 'file starting 80 "MT2"')
def _():
    return padded(b'\x80MT2\x01\x00', 160) + b'body'


@sample('wps-plus.wpl', 45, 0, 'Digital WPS-PLUS document: "HB" D1 07')
def _():
    return padded(b'HB\xd1\x07\x00\x01', 20) + b'A WPS-PLUS document.'


@sample('volkswriter.vw', 14, 0, 'Volkswriter 3 document: ..PAGE and ..HEAD commands')
def _():
    return b'..PAGE 66\r\n..HEAD Annual report\r\nText of the annual report.\r\n'


@sample('xywrite.xy', 17, 1, 'XyWrite document: commands between AE and AF brackets')
def _():
    opener, closer = b'\xae', b'\xaf'
    commands = [b'LM5', b'RM70', b'TP6', b'BT6', b'PL66', b'FO', b'NP', b'LS1']
    return b''.join(opener + c + closer for c in commands) + b'Chapter one.\r\nThe text.\r\n'


@sample('signature.sig', 17, 2, 'Signature document: the MD+ command')
def _():
    return b'\xaeMD+\xaf' + b'Text written with Signature.\r\n' * 2


@sample('peachtext.ptx', 27, 0, 'PeachText 5000 document: backslash commands')
def _():
    return b'\\SETUP\r\n\\TEXT\r\n\\LEFT 10\r\n\\RIGHT 70\r\n\\HEAD Report\r\nThe report text.\r\n'


@sample('uniplex.upx', 101, 0, 'Uniplex document: a ruler line')
def _():
    return b'L.........T.........T.........T.........R\nA Uniplex document.\nSecond line.\n'


@sample('ceo-write.ceo', 104, 0, 'CEO Write document: ".** " header')
def _():
    return b'.** 2 \x1e\x1fA CEO Write document.\r\n'


@sample('wang-wita.wit', 34, 0, 'Wang WITA document: FB 00 01 ... FA 00 01 pattern')
def _():
    return b'WITA\x00\x00' + b'\xfb\x00\x01\x10\x20\x30\x40\x50\xfa\x00\x01' + b'document text'


@sample('wiziword.wzw', 47, 0, 'WiziWord document: ESC "xv" and "WiziWord"')
def _():
    return b'\x1bxv\x01\x00\x00WiziWord\x00\x00' + b'A WiziWord document.'


@sample('mass11.m11', 31, 0, 'Mass-11 document: lines of 90 and 201 characters')
def _():
    first = b'MASS-11 CLASSIC'.ljust(90)
    second = b'Paragraph one of the document.'.ljust(201)
    third = b'Paragraph two of the document.'.ljust(201)
    return first + b'\n' + second + b'\n' + third + b'\n' + b'End of the document.\n'


@sample('wang-pc.wpc', 26, 0, 'Wang PC document: 0x86 at 1024 after a zero header')
def _():
    doc = bytearray(1200)
    put(doc, 200, b'WANG PC DOCUMENT')
    put(doc, 1024, b'\x86')
    put(doc, 1025, b'Text of the document.')
    return bytes(doc)


@sample('works-dos.wps', 39, 0, 'Works for DOS word-processor file: 01 FE')
def _():
    return padded(b'\x01\xfe\x20\x20', 140) + b'A Works document.'


@sample('works-windows.wps', 39, 1, 'Works for Windows 3.0 word-processor file: 04 FE')
def _():
    return padded(b'\x04\xfe\x20\x20', 140) + b'A Works document.'


@sample('access.mdb', 771, 0, 'Access 2.0 database: "Rich" and a TAB at 1030')
def _():
    doc = bytearray(2048)
    put(doc, 0, b'\x00\x01\x00\x00Standard Jet DB\x00')
    put(doc, 1030, b'Rich\t')
    return bytes(doc)


@sample('pdf.pdf', 107, 0, 'PDF document, one empty page')
def _():
    objects = [b'<< /Type /Catalog /Pages 2 0 R >>',
               b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
               b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>']
    out = b'%PDF-1.4\n'
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % number + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for offset in offsets:
        out += b'%010d 00000 n \n' % offset
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    return out


@sample('html.html', 108, 3, 'HTML page')
def _():
    return (b'<!DOCTYPE html>\n<html>\n<head><title>Sample</title></head>\n'
            b'<body><p>An HTML page.</p></body>\n</html>\n')


# ---- Spreadsheets and databases -------------------------------------------

def lotus_records(records):
    return b''.join(le16(t) + le16(len(body)) + body for t, body in records)


@sample('lotus-123-2.wk1', 20, 1, 'Lotus 1-2-3 release 2 worksheet: BOF version 0406')
def _():
    return lotus_records([(0x00, b'\x06\x04'), (0x06, le16(0) * 2 + le16(3) + le16(4)),
                          (0x0D, b'\xff' + le16(0) + le16(0) + le16(42)), (0x01, b'')])


@sample('lotus-123-3.wk3', 20, 2, 'Lotus 1-2-3 release 3 worksheet: 26-byte BOF')
def _():
    bof = b'\x00\x10\x04\x00' + bytes(12) + b'\x01' + bytes(9)
    return lotus_records([(0x00, bof), (0x01, b'')]) + bytes(8)


@sample('lotus-123-4.wk4', 20, 3, 'Lotus 1-2-3 release 4 worksheet: 26-byte BOF, 02 10')
def _():
    bof = b'\x02\x10\x04\x00' + bytes(12) + b'\x01' + bytes(9)
    return lotus_records([(0x00, bof), (0x01, b'')]) + bytes(8)


@sample('quattro-pro.wq1', 801, 0, 'Quattro Pro worksheet: BOF version 5120')
def _():
    return lotus_records([(0x00, b'\x20\x51'), (0x06, le16(0) * 2 + le16(3) + le16(4)), (0x01, b'')])


@sample('quattro-pro-windows.wb1', 801, 1, 'Quattro Pro for Windows 1.0 notebook: BOF version 1001')
def _():
    return lotus_records([(0x00, b'\x01\x10'), (0x01, b'')]) + bytes(8)


def excel_records(records):
    return b''.join(le16(t) + le16(len(body)) + body for t, body in records)


@sample('excel-2.1.xls', 21, 0, 'Excel 2.1 worksheet: BOF record 0009')
def _():
    return excel_records([(0x0009, b'\x02\x00\x10\x00'), (0x0003, le16(0) + le16(0) + b'\x00\x00\x00'
                                                        + struct.pack('<d', 42.0)), (0x000A, b'')])


@sample('excel-3.xls', 21, 1, 'Excel 3.0 worksheet: BOF record 0209')
def _():
    return excel_records([(0x0209, b'\x00\x00\x10\x00\x00\x00'), (0x000A, b'')])


@sample('excel-4.xls', 21, 2, 'Excel 4.0 worksheet: BOF record 0409')
def _():
    return excel_records([(0x0409, b'\x00\x00\x10\x00\x00\x00'), (0x000A, b'')])


def dbase_table(header_size):
    fields = [(b'NAME', b'C', 20), (b'BORN', b'D', 8), (b'SALARY', b'N', 8)]
    record_size = 1 + sum(size for _, _, size in fields)
    records = [b' ' + b'Ada'.ljust(20) + b'18151210' + b'    1000',
               b' ' + b'Charles'.ljust(20) + b'17911226' + b'    1200']
    head = bytearray(b'\x03' + bytes([90, 6, 15]) + le32(len(records)) + le16(header_size) + le16(record_size))
    for i, (name, kind, size) in enumerate(fields):
        put(head, 32 + 32 * i, padded(name, 11) + kind + bytes(4) + bytes([size, 0]))
    put(head, 32 + 32 * len(fields), b'\x0d')
    head = padded(bytes(head), header_size)
    return head + b''.join(records) + b'\x1a'


@sample('dbase-iii.dbf', 770, 0, 'dBase III table: header of 32n + 2 bytes, terminator at its end - 2')
def _():
    return dbase_table(130)


@sample('dbase-iv.dbf', 770, 1, 'dBase IV table: header of 32n + 1 bytes, terminator at its end - 1')
def _():
    return dbase_table(129)


@sample('paradox-3.5.db', 703, 0, 'Paradox 3.5 table: field sizes add up to the record size')
def _():
    head = bytearray(2048)
    put(head, 0, le16(30) + le16(2048) + b'\x00\x02' + le32(0) + le16(1))
    put(head, 33, b'\x03')
    put(head, 88, b'\x01\x0a\x01\x0a\x01\x0a')  # three alphanumeric fields of 10
    put(head, 200, b'NAME\x00CITY\x00PHONE\x00')
    return bytes(head)


# ---- Graphics -------------------------------------------------------------

@sample('wordperfect-graphics-1.wpg', 606, 0, 'WordPerfect Graphics 1 file: prefix header, major version 1')
def _():
    records = b'\x0f\x06\x01\x00\x00\x00\x00\x00' + b'\x10\x00'
    return wpc_prefix(0x16, 1, 0) + records


@sample('wordperfect-graphics-2.wpg', 615, 0, 'WordPerfect Graphics 2 file: prefix header, major version 2')
def _():
    return wpc_prefix(0x16, 2, 0) + b'\x00\x0f\x06\x00\x00\x00\x00\x00' + b'\x00\x10\x00'


def bmp_file(info, pixels, signature=b'BM', palette=b''):
    offset = 14 + len(info) + len(palette)
    return signature + le32(offset + len(pixels)) + le16(0) + le16(0) + le32(offset) + info + palette + pixels


@sample('bitmap.bmp', 513, 0, 'Windows bitmap, 2x2, 24 bits')
def _():
    info = le32(40) + le32(2) + le32(2) + le16(1) + le16(24) + le32(0) + le32(16) + le32(2835) * 2 + le32(0) * 2
    row = b'\x00\x00\xff\xff\xff\xff\x00\x00'
    return bmp_file(info, row * 2)


@sample('bitmap-rle.bmp', 513, 3, 'Windows bitmap, 2x2, 8 bits, run-length encoded')
def _():
    info = le32(40) + le32(2) + le32(2) + le16(1) + le16(8) + le32(1) + le32(10) + le32(2835) * 2 + le32(2) * 2
    palette = b'\x00\x00\x00\x00\xff\xff\xff\x00'
    pixels = b'\x02\x00\x00\x00\x02\x01\x00\x00\x00\x01'  # two runs, line ends, end of bitmap
    return bmp_file(info, pixels, palette=palette)


@sample('os2-bitmap.bmp', 513, 4, 'OS/2 bitmap, 12-byte header, 2x2, 24 bits')
def _():
    info = le32(12) + le16(2) + le16(2) + le16(1) + le16(24)
    row = b'\x00\x00\xff\xff\xff\xff\x00\x00'
    return bmp_file(info, row * 2)


@sample('os2-icon.ico', 513, 5, 'OS/2 colour icon ("CI"), 12-byte header')
def _():
    info = le32(12) + le16(16) + le16(32) + le16(1) + le16(1)
    palette = b'\x00\x00\x00\xff\xff\xff'
    return bmp_file(info, bytes(2 * 4 * 32), signature=b'CI', palette=palette)


@sample('windows-icon.ico', 517, 0, 'Windows icon, one 16x16 image of 16 colours')
def _():
    info = le32(40) + le32(16) + le32(32) + le16(1) + le16(4) + le32(0) + le32(0) + le32(0) * 4
    palette = b''.join(bytes([c, c, c, 0]) for c in range(0, 256, 16))
    image = info + palette + bytes(16 * 8) + bytes(16 * 4)
    directory = le16(0) + le16(1) + le16(1) + bytes([16, 16, 16, 0]) + le16(1) + le16(4) + le32(len(image)) + le32(22)
    return directory + image


@sample('gif.gif', 512, 0, 'GIF89a image, 1x1')
def _():
    # Two-colour table; the image is one LZW code stream: clear, pixel 0, end.
    return (b'GIF89a' + le16(1) + le16(1) + b'\x80\x00\x00' + b'\xff\xff\xff\x00\x00\x00'
            + b'\x2c' + le16(0) + le16(0) + le16(1) + le16(1) + b'\x00' + b'\x02\x02\x44\x01\x00' + b'\x3b')


@sample('tiff.tif', 502, 0, 'TIFF image, little-endian, 1x1, bilevel')
def _():
    entries = [(256, 3, 1, 1), (257, 3, 1, 1), (258, 3, 1, 1), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 0), (277, 3, 1, 1), (278, 3, 1, 1), (279, 4, 1, 1)]
    ifd_size = 2 + 12 * len(entries) + 4
    data_at = 8 + ifd_size
    ifd = le16(len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = data_at
        ifd += le16(tag) + le16(kind) + le32(count) + (le16(value) + le16(0) if kind == 3 else le32(value))
    return b'II*\x00' + le32(8) + ifd + le32(0) + b'\x80'


def png_chunk(kind, data):
    return be32(len(data)) + kind + data + be32(zlib.crc32(kind + data) & 0xFFFFFFFF)


@sample('png.png', 504, 0, 'PNG image, 1x1, grey')
def _():
    header = be32(1) + be32(1) + b'\x08\x00\x00\x00\x00'
    pixels = zlib.compress(b'\x00\x80', 9)
    return b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', header) + png_chunk(b'IDAT', pixels) + png_chunk(b'IEND', b'')


@sample('jpeg.jpg', 521, 0, 'JFIF JPEG image, 8x8 grey')
def _():
    app0 = b'\xff\xe0' + le16(0) + b'JFIF\x00\x01\x01\x00' + be16(1) + be16(1) + b'\x00\x00'
    app0 = app0[:2] + be16(16) + app0[4:]
    dqt = b'\xff\xdb' + be16(67) + b'\x00' + b'\x01' * 64
    sof0 = b'\xff\xc0' + be16(11) + b'\x08' + be16(8) + be16(8) + b'\x01' + b'\x01\x11\x00'
    # One-code Huffman tables: DC difference category 0 and AC end-of-block.
    dht_dc = b'\xff\xc4' + be16(20) + b'\x00' + b'\x01' + bytes(15) + b'\x00'
    dht_ac = b'\xff\xc4' + be16(20) + b'\x10' + b'\x01' + bytes(15) + b'\x00'
    sos = b'\xff\xda' + be16(8) + b'\x01' + b'\x01\x00' + b'\x00\x3f\x00'
    scan = b'\x3f'  # bits 0 (DC 0) and 0 (EOB), padded with ones
    return b'\xff\xd8' + app0 + dqt + sof0 + dht_dc + dht_ac + sos + scan + b'\xff\xd9'


@sample('pcx.pcx', 501, 0, 'PC Paintbrush image, 16x2, one bit')
def _():
    header = bytearray(128)
    put(header, 0, b'\x0a\x05\x01\x01' + le16(0) + le16(0) + le16(15) + le16(1) + le16(72) + le16(72))
    put(header, 16, b'\x00\x00\x00\xff\xff\xff')
    put(header, 65, b'\x01' + le16(2) + le16(1))
    return bytes(header) + b'\xc2\x00' + b'\xc2\xff'


@sample('dcx.dcx', 501, 1, 'PC Paintbrush multi-page file (DCX), one page')
def _():
    page = bytearray(128)
    put(page, 0, b'\x0a\x05\x01\x01' + le16(0) + le16(0) + le16(15) + le16(1) + le16(72) + le16(72))
    put(page, 65, b'\x01' + le16(2) + le16(1))
    return le32(0x3ADE68B1) + le32(12) + le32(0) + bytes(page) + b'\xc2\x00\xc2\xff'


@sample('sun-raster.ras', 522, 0, 'Sun raster image, 2x2, one bit')
def _():
    return (be32(0x59A66A95) + be32(2) + be32(2) + be32(1) + be32(4) + be32(1) + be32(0) + be32(0)
            + b'\x80\x00\x40\x00')


@sample('xpm.xpm', 524, 0, 'X pixmap, 2x2')
def _():
    return (b'/* XPM */\nstatic char *sample[] = {\n"2 2 2 1",\n"  c white",\n". c black",\n'
            b'" .",\n". "\n};\n')


@sample('pict.pct', 602, 0, 'Macintosh PICT 2 picture behind its 512-byte preamble')
def _():
    frame = be16(0) + be16(0) + be16(20) + be16(20)
    header = b'\xff\xfe\x00\x00' + be32(0x00480000) + be32(0x00480000) + frame + bytes(4)
    body = (b'\x00\x11\x02\xff' + b'\x0c\x00' + header + b'\x00\x1e' + b'\x00\x01' + be16(10) + frame
            + b'\x00\xff')
    picture = be16(2 + 8 + len(body)) + frame + body
    return bytes(512) + picture


@sample('lotus-pic.pic', 601, 0, 'Lotus PIC graph: fixed header')
def _():
    return b'\x01\x00\x00\x00\x01\x00\x08\x00\x44\x00\x00\x00\x00\x0c\x7f\x09\x06' + b'\xa0\x00\x00\x60'


@sample('macpaint.mac', 508, 0, 'MacPaint image: 720 PackBits rows of 72 bytes')
def _():
    def packbits(row):
        out, i = b'', 0
        while i < len(row):
            run = 1
            while i + run < len(row) and run < 128 and row[i + run] == row[i]:
                run += 1
            if run > 1:
                out += bytes([257 - run, row[i]])
                i += run
                continue
            start = i
            while i < len(row) and i - start < 128 and (i + 1 >= len(row) or row[i + 1] != row[i]):
                i += 1
            out += bytes([i - start - 1]) + row[start:i]
        return out
    header = bytearray(512)
    put(header, 0, be32(2))
    put(header, 12, b'\xaa\x55' * 4)  # one grey pattern
    rows = b''
    for y in range(720):
        row = bytearray(72)
        if 100 <= y < 300:
            row[8] = 0x80
            row[40] = 0x01
            if y in (100, 299):
                row[8:41] = b'\xff' * 33
        rows += packbits(bytes(row))
    return bytes(header) + rows


@sample('msp.msp', 507, 0, 'Microsoft Paint 2.0 image: "LinS" header')
def _():
    return b'LinS' + le16(16) + le16(2) + le16(1) + le16(1) + le16(16) + le16(2) + bytes(16) + b'\x00\x00' * 2


@sample('cgm.cgm', 603, 0, 'Computer Graphics Metafile, binary encoding')
def _():
    def element(klass, ident, params=b''):
        word = (klass << 12) | (ident << 5) | len(params)
        return be16(word) + params + (b'\x00' if len(params) % 2 else b'')

    def text(s):
        return bytes([len(s)]) + s
    points = b''.join(be16(v) for v in (0, 0, 100, 0, 100, 100, 0, 100, 0, 0))
    return b''.join([
        element(0, 1, text(b'sample')),             # BEGIN METAFILE
        element(1, 1, be16(1)),                     # METAFILE VERSION
        element(1, 2, text(b'made by hand')),       # METAFILE DESCRIPTION
        element(1, 3, be16(0)),                     # VDC TYPE integer
        element(1, 4, be16(16)),                    # INTEGER PRECISION
        element(1, 11, be16(1) + be16(-1 & 0xFFFF) + be16(1)),  # METAFILE ELEMENT LIST
        element(0, 3, text(b'page 1')),             # BEGIN PICTURE
        element(2, 6, be16(0) * 2 + be16(100) * 2),  # VDC EXTENT
        element(0, 4),                              # BEGIN PICTURE BODY
        element(5, 2, be16(1)),                     # LINE TYPE
        element(5, 3, be16(2)),                     # LINE WIDTH
        element(4, 1, points),                      # POLYLINE
        element(4, 1, points),
        element(4, 1, points),
        element(4, 1, points),
        element(4, 1, points),
        element(4, 1, points),
        element(0, 5),                              # END PICTURE
        element(0, 2),                              # END METAFILE
    ])


@sample('hpgl.plt', 604, 0, 'HP-GL plotter file')
def _():
    return (b'IN;SP1;PU0,0;PD1000,0,1000,1000,0,1000,0,0;PU;SP2;PU200,200;'
            b'PD800,200,800,800,200,800,200,200;PU;SP0;IN;\r\n')


@sample('eps-preview.eps', 503, 0, 'EPS file with a binary preview header')
def _():
    postscript = b'%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nnewpath 0 0 moveto 10 10 lineto stroke\n'
    return le32(0xC6D3D0C5) + le32(30) + le32(len(postscript)) + le32(0) * 4 + le16(0xFFFF) + postscript


@sample('clipboard.clp', 605, 0, 'Windows clipboard file, one text format')
def _():
    text = b'Clipboard text\x00'
    entry = le16(1) + le32(len(text)) + le32(4 + 89) + padded(b'', 79)
    return le16(0xC350) + le16(1) + entry + text


@sample('wmf-placeable.wmf', 610, 0, 'Windows metafile with a placeable header')
def _():
    placeable = le32(0x9AC6CDD7) + le16(0) + le16(0) * 2 + le16(100) * 2 + le16(1440) + le32(0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack('<H', placeable[i:i + 2])[0]
    records = le32(3) + le16(0)  # end of metafile
    standard = le16(1) + le16(9) + le16(0x0300) + le32(9 + 3) + le16(0) + le32(3) + le16(0)
    return placeable + le16(checksum) + standard + records


@sample('wmf-standard.wmf', 610, 1, 'Windows metafile without a placeable header')
def _():
    records = le32(5) + le16(0x020B) + le16(0) * 2 + le32(3) + le16(0)
    return le16(1) + le16(9) + le16(0x0300) + le32(9 + 8) + le16(0) + le32(5) + le16(0) + records


@sample('rgip.met', 613, 0, '"%RGIP_METAFILE" metafile')
def _():
    return b'%RGIP_METAFILE 1.0\r\nLINE 0 0 10 10\r\n'


@sample('ami-draw.sdw', 614, 0, 'Ami Pro drawing: "SM" header')
def _():
    return b'SM\x02\x01\x00\x00\x10\x00\x10\x00' + b'\x00' * 8


@sample('dxf-text.dxf', 608, 0, 'AutoCAD DXF drawing, text form')
def _():
    groups = [(0, 'SECTION'), (2, 'HEADER'), (9, '$ACADVER'), (1, 'AC1009'), (9, '$INSBASE'),
              (10, '0.0'), (20, '0.0'), (30, '0.0'), (9, '$EXTMIN'), (10, '0.0'), (20, '0.0'),
              (9, '$EXTMAX'), (10, '100.0'), (20, '100.0'), (0, 'ENDSEC'), (0, 'SECTION'), (2, 'ENTITIES'),
              (0, 'LINE'), (8, '0'), (10, '0.0'), (20, '0.0'), (11, '100.0'), (21, '100.0'), (0, 'ENDSEC'),
              (0, 'EOF')]
    return b''.join(b'%3d\r\n%s\r\n' % (code, value.encode()) for code, value in groups)


@sample('dxf-binary.dxf', 608, 2, 'AutoCAD DXF drawing, binary form')
def _():
    body = b'\x00SECTION\x00\x02HEADER\x00\x09$ACADVER\x00\x01AC1009\x00\x00ENDSEC\x00\x00EOF\x00'
    return padded(b'AutoCAD Binary DXF\r\n\x1a\x00' + body, 200, b'\x00')


@sample('iges.igs', 607, 0, 'IGES exchange file, CR LF records')
def _():
    records = [('Sample part made by hand', 'S', 1),
               ('1H,,1H;,4HPART,8Hpart.igs,4HNONE,4HNONE,16,38,6,308,15,', 'G', 1),
               ('4HPART,1.,2,2HMM,1,0.1,13H900101.120000,0.001,100.,;', 'G', 2),
               ('     110       1       0       0       0       0       0       000000000', 'D', 1),
               ('     110       0       0       1       0                               0', 'D', 2),
               ('110,0.,0.,0.,100.,0.,0.;', 'P', 1),
               ('S      1G      2D      2P      1', 'T', 1)]
    return b''.join(b'%-72s%s%07d\r\n' % (text.encode(), section.encode(), number)
                    for text, section, number in records)


@sample('wizidraw.drw', 617, 0, 'WiziDraw drawing: "M11DRAW" after the first comma')
def _():
    return b'WD,M11DRAW 1.0\r\n' + b'LINE 0,0,10,10\r\n' * 2


@sample('corel-riff.cdr', 520, 0, 'RIFF drawing of form "CDR5"')
def _():
    chunk = b'vrsn' + le32(2) + le16(500)
    return b'RIFF' + le32(4 + len(chunk)) + b'CDR5' + chunk


@sample('corel-riff-6.cdr', 628, 0, 'RIFF drawing of form "CDR6"')
def _():
    chunk = b'vrsn' + le32(2) + le16(600)
    return b'RIFF' + le32(4 + len(chunk)) + b'CDR6' + chunk


@sample('banner.qrv', 600, 0, 'graphics file with the "QRV Graphics File" banner')
def _():
    return b'\x1f\x00\x12QRV Graphics File\x00' + b'\x01\x00\x02\x00'


@sample('header-0403.gra', 609, 0, 'graphics file with 04 03 at bytes 3-4')
def _():
    return b'\x00\x00\x00\x04\x03\x00\x00\x00\x01\x00' + b'\x00\x10\x00\x10'


@sample('header-dcfe1802.gra', 620, 0, 'graphics file starting DC FE 18 02')
def _():
    return b'\xdc\xfe\x18\x02' + le32(1) + le32(16) + b'\x00' * 4


@sample('header-d3a8a8.gra', 623, 0, 'graphics file with D3 A8 A8 00 at bytes 2-5')
def _():
    return b'\x01\x00\xd3\xa8\xa8\x00' + bytes(12) + b'\x05\x18' + b'\x00' * 4


@sample('powerpoint-3.ppt', 619, 1, 'PowerPoint 3.0 presentation: 0BADDEED header, version 3')
def _():
    return le32(0x0BADDEED) + b'\x03\x00\x00\x00' + le32(1) + b'Slide one'


@sample('freelance.pre', 618, 0, 'Lotus Freelance file: "DEBR" header')
def _():
    return b'\x00\x01\x40\x00DEBR\x40\x00\x04\x00\x01\x00\x00\x00' + b'\x00\x10\x00\x10'


# ---- Archives and other files ---------------------------------------------

@sample('zip.zip', 940, 0, 'ZIP archive, one stored file')
def _():
    name, data = b'readme.txt', b'A file in a ZIP archive.\n'
    crc = zlib.crc32(data) & 0xFFFFFFFF
    stamp = le16(0) + le16((10 << 9) | (1 << 5) | 1)  # 1990-01-01 00:00
    local = (b'PK\x03\x04' + le16(10) + le16(0) + le16(0) + stamp + le32(crc) + le32(len(data)) * 2
             + le16(len(name)) + le16(0) + name)
    central = (b'PK\x01\x02' + le16(10) + le16(10) + le16(0) + le16(0) + stamp + le32(crc)
               + le32(len(data)) * 2 + le16(len(name)) + le16(0) * 3 + le16(0) + le32(0) + le32(0) + name)
    end = (b'PK\x05\x06' + le16(0) * 2 + le16(1) * 2 + le32(len(central)) + le32(len(local) + len(data))
           + le16(0))
    return local + data + central + end


@sample('help.hlp', 950, 1, 'Windows Help file: 3F 5F 03 00')
def _():
    return le32(0x00035F3F) + le32(16) + le32(0xFFFFFFFF) + le32(64) + bytes(48)


@sample('vis000.vis', 201, 0, 'file starting "VIS000" and 1A')
def _():
    return b'VIS000\x1a' + bytes(9) + b'visual data'


@sample('formflow.frm', 624, 0, 'FormFlow form file')
def _():
    return b'FormFlow          1.00' + bytes(10) + b'Expense claim form'


@sample('header-00040004.dat', 56, 0, 'file starting 00 04 00 04, 512 bytes')
def _():
    return b'\x00\x04\x00\x04' + bytes(508)


@sample('bobo.bob', 57, 1, 'file with "BOBO" 00 at byte 4 after 04')
def _():
    return b'\x04\x00\x00\x00BOBO\x00' + b'\x01\x00\x00\x00'


# ---- Compound documents ---------------------------------------------------

def compound_document(stream_name, content):
    """An OLE2 compound file with one stream in its root storage, held in
    the mini stream: header, FAT, directory, mini FAT, mini stream."""
    sector = 512
    free, end_of_chain, fat_sector = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
    mini_sectors = (len(content) + 63) // 64
    mini_stream = padded(content, mini_sectors * 64)
    container_sectors = (len(mini_stream) + sector - 1) // sector
    header = (b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + bytes(16) + le16(0x003E) + le16(3) + le16(0xFFFE)
              + le16(9) + le16(6) + bytes(6) + le32(0) + le32(1) + le32(1) + le32(0) + le32(4096)
              + le32(2) + le32(1) + le32(end_of_chain) + le32(0) + le32(0) + le32(free) * 108)
    fat = [fat_sector, end_of_chain, end_of_chain]
    fat += [3 + i + 1 for i in range(container_sectors - 1)] + [end_of_chain]
    fat_bytes = padded(b''.join(le32(v) for v in fat), sector, b'\xff')
    mini_fat = [i + 1 for i in range(mini_sectors - 1)] + [end_of_chain]
    mini_fat_bytes = padded(b''.join(le32(v) for v in mini_fat), sector, b'\xff')

    def entry(name, kind, child, start, size):
        encoded = name.encode('utf-16-le') + b'\x00\x00'
        return (padded(encoded, 64) + le16(len(encoded)) + bytes([kind, 1]) + le32(free) + le32(free)
                + le32(child) + bytes(16) + le32(0) + bytes(16) + le32(start) + le32(size) + le32(0))
    directory = (entry('Root Entry', 5, 1, 3, len(mini_stream)) + entry(stream_name, 2, free, 0, len(content))
                 + (bytes(64) + le16(0) + b'\x00\x00' + le32(free) * 3 + bytes(48)) * 2)
    return (header + fat_bytes + directory + mini_fat_bytes
            + padded(mini_stream, container_sectors * sector))


@sample('word-6.doc', 49, 0, 'Word 6 document: compound file, stream "WordDocument" beginning DC A5')
def _():
    fib = bytearray(b'\xdc\xa5\x65\x00\x00\x00\x00\x00')
    put(fib, 24, le32(0x300) + le32(0x320))
    return compound_document('WordDocument', padded(bytes(fib), 256))


@sample('excel-5.xls', 21, 4, 'Excel 5 workbook: compound file, stream "Book"')
def _():
    bof = le16(0x0809) + le16(8) + le16(0x0500) + le16(0x0005) + le16(0) + le16(0)
    return compound_document('Book', bof + le16(0x000A) + le16(0))


@sample('powerpoint-4.ppt', 619, 2, 'PowerPoint 4.0 presentation: compound file, stream "PP40"')
def _():
    return compound_document('PP40', le32(0x0BADDEED) + b'\x04\x00\x00\x00' + bytes(56))


@sample('powerpoint-95.ppt', 627, 0, 'PowerPoint presentation: compound file, stream "PowerPoint Document"')
def _():
    return compound_document('PowerPoint Document', bytes(64))


@sample('works-mm.wps', 39, 0, 'Works document: compound file, stream "MM"', block=(39, 1))
def _():
    return compound_document('MM', b'\x01\xfe' + bytes(62))


@sample('works-mn0.wps', 58, 0, 'Works document: compound file, stream "MN0" beginning CHNK', block=None)
def _():
    return compound_document('MN0', b'CHNKWKS ' + bytes(56))


@sample('wordperfect-7-office.wpd', 48, 2, 'WordPerfect 7 document: compound file, stream "PerfectOffice_MAIN"',
        block=None)
def _():
    return compound_document('PerfectOffice_MAIN', wpc_prefix(10, 2, 2) + bytes(48))


@sample('quattro-pro-7.wb3', 801, 3, 'Quattro Pro 7 notebook: compound file, stream "NOVELL_MAIN"', block=None)
def _():
    return compound_document('NOVELL_MAIN', lotus_records([(0x00, b'\x07\x10'), (0x01, b'')]) + bytes(54))


@sample('pagemaker.pm6', 112, 0, 'PageMaker publication: compound file, stream "PageMaker"', block=None)
def _():
    return compound_document('PageMaker', bytes(128))


# ---------------------------------------------------------------------------

def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--out', default=os.path.join(root, 'samples'), help='directory of the samples')
    parser.add_argument('--list', default=os.path.join(root, 'tests', 'samples_expected.tsv'),
                        help='the expected-results list')
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    rows = ['# Expected results of the files in samples/, written by scripts/make_samples.py.',
            '# block_code and block_version: the result of the same bytes as a memory block',
            '# (pellux --block); "-" where no recogniser decides a block.',
            '# file\tcode\tversion\tblock_code\tblock_version\twhat']
    names = set()
    for name, code, version, block, what, make in SAMPLES:
        assert name not in names, name
        names.add(name)
        with open(os.path.join(args.out, name), 'wb') as f:
            f.write(make())
        block_code, block_version = ('-', '-') if block is None else block
        rows.append('%s\t%d\t%d\t%s\t%s\t%s' % (name, code, version, block_code, block_version, what))
    with open(args.list, 'w', newline='\n') as f:
        f.write('\n'.join(rows) + '\n')


if __name__ == '__main__':
    main()
