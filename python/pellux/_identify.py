# SPDX-License-Identifier: BSD-2-Clause
"""Identification through the library, and the answers named.

Files are read through input procedures of this package's own (the
library's FileIoProcs), as the command-line tool reads them: a failure keeps
the system's reason, a path of any length can be read, nothing opened can
hold the call up, and a path that no longer leads to the file its status
described is not read.
"""

from __future__ import annotations

import ctypes
import errno
import os
import stat
import threading
from dataclasses import dataclass
from functools import lru_cache

from . import _library as C
from ._records import NO_BASIS, Basis, Catalogue, Description, FamilyEntry, FormatEntry, Result

_STEPS = {C.BASIS_HINT: "hint", C.BASIS_PROBE_ORDER: "probe-order", C.BASIS_COMPOUND: "compound",
          C.BASIS_SIBLING: "sibling", C.BASIS_FOREIGN: "foreign-signature"}
_EVIDENCE = {1: "signature", 2: "structure", 3: "statistics", 4: "weak", 5: "external"}
_WEAK_EVIDENCE = (3, 4)
_SPECIAL_KINDS = {stat.S_IFIFO: ("fifo (named pipe)", "inode/fifo"),
                  stat.S_IFCHR: ("character special", "inode/chardevice"),
                  stat.S_IFBLK: ("block special", "inode/blockdevice"),
                  stat.S_IFSOCK: ("socket", "inode/socket")}
_CHANGED = "changed between its status and its open; not read"
# The library copies at most MAX_PATH bytes of the path it is given; the
# open procedure opens the real path instead, so a longer one goes in as this.
_LONG_PATH_STAND_IN = b"(long path)"
_INT32 = (-(2**31), 2**31 - 1)


# ---- arguments ----------------------------------------------------------

def _check_hint(hint: object) -> int:
    if isinstance(hint, bool) or not isinstance(hint, int):
        raise TypeError(f"hint must be an int, not {type(hint).__name__}")
    if not _INT32[0] <= hint <= _INT32[1]:
        raise ValueError(f"hint {hint} is outside the 32-bit range of format codes")
    return hint


def path_bytes(path: object) -> bytes:
    """A path argument as the system's bytes: str, bytes or os.PathLike."""
    if isinstance(path, (bytearray, memoryview)) or not isinstance(path, (str, bytes, os.PathLike)):
        raise TypeError(f"path must be str, bytes or os.PathLike, not {type(path).__name__}")
    raw = os.fsencode(path)
    if b"\0" in raw:
        raise ValueError("path holds a NUL byte")
    return raw


# ---- naming answers -------------------------------------------------------

def _text(value: bytes | None) -> str:
    return value.decode("utf-8", "surrogateescape") if value else ""


def _split(value: bytes | None) -> tuple[str, ...]:
    return tuple(item for item in _text(value).split(",") if item)


def _description(d: C.PelluxDescription) -> Description:
    main = _text(d.puid)
    return Description(
        code=d.code, version=d.version, name=_text(d.name), kind=_text(d.kind), mime=_text(d.mime),
        extensions=_split(d.extensions), puid=((main,) if main else ()) + _split(d.otherPuids),
        catalogue_id=d.catalogueId if d.catalogueId > 0 else None,
        catalogue_name=_text(d.catalogueName) or None,
        sibling=d.sibling if d.sibling > 0 else None, exact=bool(d.exact))


def _new_description() -> C.PelluxDescription:
    d = C.PelluxDescription()
    d.size = ctypes.sizeof(d)
    return d


def _describe(code: int, version: int, basis: C.PelluxResult | None) -> Description | None:
    if basis is None:
        return _describe_cached(code, version, None)
    # What a description follows of the basis: its step, its name, the
    # sibling's identifier.
    return _describe_cached(code, version, (basis.basis, basis.basisName, basis.sibling, basis.refinement))


@lru_cache(maxsize=4096)
def _describe_cached(code: int, version: int, key: tuple[int, bytes, int, bytes] | None) -> Description | None:
    d = _new_description()
    basis = None
    if key is not None:
        basis = _new_result()
        basis.code, basis.version = code, version
        basis.basis, basis.basisName, basis.sibling, basis.refinement = key
    pointer = ctypes.byref(basis) if basis is not None else None
    if C.library().PelluxDescribe(code, version, pointer, ctypes.byref(d)) != 1:
        return None
    return _description(d)


def describe(code: int, version: int = 0) -> Description | None:
    """The answer table's row for a format code and version index, or
    ``None`` when the table has none. Without the basis of a match, a pair
    with several sources gets the name that favours none of them.

    >>> describe(504, 0).mime
    'image/png'
    >>> describe(9999, 0) is None
    True
    """
    _check_hint(code)
    if isinstance(version, bool) or not isinstance(version, int):
        raise TypeError(f"version must be an int, not {type(version).__name__}")
    if not 0 <= version <= 2**32 - 1:
        raise ValueError(f"version {version} is outside 0..2**32-1")
    return _describe(code, version, None)


def _load_string(id: int) -> str:
    buffer = ctypes.create_string_buffer(256)
    length = C.library().PelluxLoadString(id, buffer, len(buffer))
    return _text(buffer.raw[:length]) if length > 0 else ""


@lru_cache(maxsize=1)
def catalogue() -> Catalogue:
    """The format catalogue's entries and every answer the library can give.

    >>> catalogue().family(7)
    'WordPerfect'
    """
    formats, families, answers = [], [], []
    id = 20
    while name := _load_string(id):
        code_text, version_text = _load_string(id + 1), _load_string(id + 2)
        formats.append(FormatEntry(id, int(code_text or 0), code_text, version_text, name))
        id += 4
    id = 5000
    while name := _load_string(id):
        codes = tuple(int(c) for c in _load_string(id + 1).split(",") if c)
        families.append(FamilyEntry(id, name, codes))
        id += 3
    d = _new_description()
    index = 0
    while C.library().PelluxAnswerRow(index, ctypes.byref(d)) == 1:
        answers.append(_description(d))
        index += 1
    return Catalogue(tuple(formats), tuple(families), tuple(answers))


# ---- records ------------------------------------------------------------

def _basis(raw: C.PelluxResult) -> Basis:
    step = _STEPS.get(raw.basis, "none")
    named = raw.basis in (C.BASIS_HINT, C.BASIS_PROBE_ORDER, C.BASIS_COMPOUND, C.BASIS_FOREIGN)
    refinement = _text(raw.refinement) if raw.basis == C.BASIS_COMPOUND else ""
    return Basis(step=step, name=_text(raw.basisName) if named else None,
                 position=raw.position if raw.basis == C.BASIS_PROBE_ORDER else None,
                 refinement=refinement or None,
                 identifier=raw.sibling if raw.basis == C.BASIS_SIBLING else None)


def _extension(path: bytes) -> bytes:
    base = path[max(path.rfind(b"/"), path.rfind(b"\\")) + 1:]
    dot = base.rfind(b".")
    if dot <= 0 or dot + 1 == len(base):
        return b""
    return base[dot + 1:].lower()


def _record(path: bytes, code: int, raw: C.PelluxResult) -> Result:
    basis = _basis(raw)
    evidence = _EVIDENCE.get(raw.evidence, "none")
    name = os.fsdecode(path)
    if code == C.ERR_MEMORY:
        return _failure(name, code, os.strerror(errno.ENOMEM), basis, evidence)
    if code < 0:
        return _failure(name, code, "cannot be read", basis, evidence)
    if code == 0:
        return Result(name, 0, 0, None, None, None, None, "application/octet-stream", (), (), basis,
                      evidence, (), "unrecognised")
    version = raw.version
    described = _describe(code, version, raw)
    if described is None:
        described = Description(code, version, f"format code {code} (not in the answer table)", "other",
                                "application/octet-stream", (), (), None, None, None, False)
    # The file's extension among the format's usual ones, or a warning
    # (two, where the evidence is weak or statistical besides).
    warnings: tuple[str, ...] = ()
    extension = _extension(path).decode("utf-8", "surrogateescape")
    if described.extensions and extension and extension not in described.extensions:
        warnings = ("extension-mismatch",) + (("weak-evidence",) if raw.evidence in _WEAK_EVIDENCE else ())
    return Result(name, code, version, described.name, catalogue().family(code), described.catalogue_name,
                  described.kind, described.mime, described.extensions, described.puid, basis, evidence,
                  warnings, "identified")


def _failure(path: str, code: int, reason: str, basis: Basis = NO_BASIS, evidence: str = "none") -> Result:
    return Result(path, code, None, None, None, None, None, None, (), (), basis, evidence, (), "error", reason)


def failure(path: bytes, error: int, *, code: int = C.ERR_OPEN) -> Result:
    """The record of a path that could not be examined, opened or read."""
    return _failure(os.fsdecode(path), code, os.strerror(error))


def special(path: bytes, mode: int) -> Result:
    """The record of a pipe, device or socket that is not read."""
    kind, mime = _SPECIAL_KINDS.get(stat.S_IFMT(mode), ("special file", None))
    return Result(os.fsdecode(path), None, None, None, None, None, None, mime, (), (), NO_BASIS, "none", (),
                  "special", kind)


def _empty(path: bytes) -> Result:
    return Result(os.fsdecode(path), C.ERR_READ, None, None, None, None, None, "inode/x-empty", (), (), NO_BASIS,
                  "none", (), "empty")


# ---- the input procedures -------------------------------------------------

@dataclass
class _Input:
    """The input of the call in progress on this thread."""

    path: bytes  # the path to open
    # (st_dev, st_ino) of the status that found the file; st_dev None where
    # it cannot be compared (another machine that mounts the same files).
    identity: tuple[int | None, int] | None
    follow_link: bool
    open_error: int = 0
    read_error: int = 0  # the first failed read's errno
    # Raised in a procedure (KeyboardInterrupt, ...): a procedure cannot
    # raise through the library, so it fails the call and this is raised
    # once the library has returned.
    interrupt: BaseException | None = None


_current = threading.local()
_O_FLAGS = os.O_RDONLY | os.O_CLOEXEC | os.O_NONBLOCK | os.O_NOCTTY


def _open(_library_copy: bytes, _unused1: int, _unused2: int) -> int:
    current: _Input = _current.input
    try:
        fd = os.open(current.path, _O_FLAGS | (0 if current.follow_link else os.O_NOFOLLOW))
    except OSError as error:
        # A link where a file was is what O_NOFOLLOW refuses.
        link = error.errno == errno.ELOOP and not current.follow_link
        current.open_error = -1 if link else (error.errno or errno.EIO)
        return -1
    except BaseException as error:
        current.interrupt = error
        return -1
    try:
        opened = os.fstat(fd)
        device, inode = current.identity or (None, opened.st_ino)
        same = stat.S_ISREG(opened.st_mode) and inode == opened.st_ino and device in (None, opened.st_dev)
    except BaseException as error:
        _note(error)
        same = False
    if not same:
        os.close(fd)
        current.open_error = -1
        return -1
    return fd


def _read(handle: int, buffer: int, count: int) -> int:
    try:
        data = os.read(handle, max(count, 0))
    except BlockingIOError:
        # A read that would wait delivers nothing: a regular file turned pipe.
        return 0
    except OSError as error:
        current: _Input = _current.input
        if current.read_error == 0:
            current.read_error = error.errno or errno.EIO
        return -1
    except BaseException as error:
        _current.input.interrupt = error
        return -1
    ctypes.memmove(buffer, data, len(data))
    return len(data)


def _note(error: BaseException) -> None:
    if not isinstance(error, OSError):
        _current.input.interrupt = error


def _close(handle: int) -> int:
    try:
        os.close(handle)
    except BaseException as error:
        _note(error)
    return 0


def _seek(handle: int, offset: int, origin: int) -> int:
    if origin not in (os.SEEK_SET, os.SEEK_CUR, os.SEEK_END):
        return -1
    try:
        at = os.lseek(handle, offset, origin)
    except BaseException as error:
        _note(error)
        return -1
    return at if at <= _INT32[1] else -1


# Kept for the life of the module: the library calls them during each call.
_PROCS = C.FileIoProcs(C.OpenProc(_open), C.ReadProc(_read), None, C.CloseProc(_close), C.SeekProc(_seek))


def _new_result() -> C.PelluxResult:
    raw = C.PelluxResult()
    raw.size = ctypes.sizeof(raw)
    return raw


def identify_file(path: bytes, hint: int, identity: tuple[int | None, int] | None, follow_link: bool,
                  open_path: bytes | None = None) -> Result:
    """A regular file found by its status (identity), read through the
    procedures; the record names path, and open_path (path by default) is
    what is opened."""
    lib = C.library()
    current = _Input(open_path or path, identity, follow_link)
    _current.input = current
    raw = _new_result()
    given = path if len(path) < C.MAX_PATH else _LONG_PATH_STAND_IN
    try:
        code = lib.PelluxIdentify(given, ctypes.byref(_PROCS), None, 0, hint, ctypes.byref(raw))
    finally:
        _current.input = None
    if current.interrupt is not None:
        raise current.interrupt
    if code == C.ERR_OPEN:
        if current.open_error == -1:
            return _failure(os.fsdecode(path), C.ERR_OPEN, _CHANGED)
        return failure(path, current.open_error or errno.EIO)
    if code == C.ERR_READ:
        if current.read_error:
            return failure(path, current.read_error, code=C.ERR_READ)
        # The first read delivered no byte and no error: an empty file.
        return _empty(path)
    return _record(path, code, raw)


def identify_named(path: bytes, hint: int) -> Result:
    """A path as a user names it: a final link is followed; a pipe, device
    or socket is reported, not read; a directory is not identified."""
    try:
        status = os.stat(path)
    except OSError as error:
        return failure(path, error.errno or errno.EIO)
    if stat.S_ISDIR(status.st_mode):
        return failure(path, errno.EISDIR)
    if not stat.S_ISREG(status.st_mode):
        return special(path, status.st_mode)
    return identify_file(path, hint, (status.st_dev, status.st_ino), True)


def identify(path: str | bytes | os.PathLike, hint: int = 0) -> Result:
    """Identifies the file at path (str, bytes or os.PathLike).

    hint is the format code expected (0 for none); its recogniser runs
    first. An unrecognised, empty or unreadable file is a record, never an
    exception: its ``status`` says which and ``error`` gives the system's
    reason. A named pipe, device or socket is reported by kind (status
    ``special``) and not read; a directory gets status ``error``
    ("Is a directory"): :func:`walk` it. A final symbolic link is followed.

    >>> r = identify("samples/wordperfect-5.1.wp")
    >>> r.code, r.version, r.name
    (7, 1, 'WordPerfect 5.1-5.2 document')
    >>> identify("no/such/file").error
    'No such file or directory'

    Raises TypeError for a path or hint of the wrong type, ValueError for a
    path with a NUL byte or a hint outside the 32-bit range.
    """
    return identify_named(path_bytes(path), _check_hint(hint))


def _leading_bytes(view: memoryview, limit: int) -> bytes:
    """The first limit bytes of any buffer, in its logical order, copying
    little more than those (a strided view of a large array is not copied
    whole)."""
    if view.c_contiguous:
        return view.cast("B")[:limit].tobytes() if view.ndim else view.tobytes()[:limit]
    rows = len(view)
    row_bytes = view.nbytes // rows if rows else 0
    if row_bytes:
        rows = min(rows, -(-limit // row_bytes))
    return view[:rows].tobytes()[:limit]


def identify_bytes(data: bytes | bytearray | memoryview, hint: int = 0) -> Result:
    """Identifies a block of bytes in memory, as ``pellux --block -`` does
    standard input: only the first 65535 bytes are examined, and no
    compound document is walked. The record's path is ``"-"``. data is any
    bytes-like object (bytes, bytearray, memoryview, array, a strided
    view), its bytes taken in their logical order.

    >>> identify_bytes(b"\\x89PNG\\r\\n\\x1a\\n" + bytes(64)).name
    'Portable Network Graphics (PNG)'
    >>> identify_bytes(b"").name  # no byte contradicts text
    'Plain text (ASCII)'
    """
    if isinstance(data, str):
        raise TypeError("data must be bytes-like, not str")
    try:
        view = memoryview(data)
    except TypeError:
        raise TypeError(f"data must be bytes-like, not {type(data).__name__}") from None
    hint = _check_hint(hint)
    block = _leading_bytes(view, C.MAX_BLOCK)
    raw = _new_result()
    code = C.library().PelluxIdentify(None, None, block, len(block), hint, ctypes.byref(raw))
    return _record(b"-", code, raw)
