# SPDX-License-Identifier: BSD-2-Clause
"""Finding and loading the native library, and its C declarations.

The library is looked for in this order:

1. the file ``PELLUX_LIBRARY`` names, when that variable is set;
2. the installed library by its SONAME, ``libpellux.so.0``, through the
   loader's usual search (``LD_LIBRARY_PATH``, the system's directories);
3. the default build tree of the repository this package was run from:
   ``build/libpellux.so.0`` beside the ``python/`` folder that holds it
   (what ``cmake --preset default && cmake --build --preset default``
   makes).

The first that loads is used for the life of the process. Loading it also
loads the sibling identification library (``TARVI.DLL``) that stands
beside the library's real file, once, and keeps it: the library loads and
releases the sibling for every input nothing else recognised, and with
this reference held those become reference counts.
"""

from __future__ import annotations

import ctypes
import os
import threading
from pathlib import Path

SONAME = "libpellux.so.0"
SIBLING_NAME = "TARVI.DLL"
# The default preset's build tree, relative to the repository's root.
BUILD_TREE_LIBRARY = Path("build") / SONAME

NOT_RECOGNISED = 0
ERR_OPEN = -1
ERR_READ = -2
ERR_MEMORY = -3
ERR_ARGUMENT = -4
MAX_PATH = 300
MAX_BLOCK = 65535
BASIS_NAME_MAX = 64

BASIS_NONE, BASIS_HINT, BASIS_PROBE_ORDER, BASIS_COMPOUND, BASIS_SIBLING, BASIS_FOREIGN = range(6)


class PelluxResult(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("code", ctypes.c_int32),
        ("version", ctypes.c_uint32),
        ("basis", ctypes.c_int32),
        ("evidence", ctypes.c_int32),
        ("position", ctypes.c_int32),
        ("sibling", ctypes.c_int32),
        ("basisName", ctypes.c_char * BASIS_NAME_MAX),
        ("refinement", ctypes.c_char * BASIS_NAME_MAX),
    ]


class PelluxDescription(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("code", ctypes.c_int32),
        ("version", ctypes.c_uint32),
        ("sibling", ctypes.c_int32),
        ("exact", ctypes.c_int32),
        ("catalogueId", ctypes.c_int32),
        ("name", ctypes.c_char_p),
        ("catalogueName", ctypes.c_char_p),
        ("kind", ctypes.c_char_p),
        ("mime", ctypes.c_char_p),
        ("extensions", ctypes.c_char_p),
        ("puid", ctypes.c_char_p),
        ("otherPuids", ctypes.c_char_p),
    ]


# The host's input procedures (FileIoProcs); C calling convention on POSIX.
OpenProc = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32)
ReadProc = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32)
CloseProc = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_int32)
SeekProc = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32)


class FileIoProcs(ctypes.Structure):
    _fields_ = [
        ("open", OpenProc),
        ("read", ReadProc),
        ("reserved", ctypes.c_void_p),
        ("close", CloseProc),
        ("seek", SeekProc),
    ]


class _DlInfo(ctypes.Structure):
    _fields_ = [
        ("dli_fname", ctypes.c_char_p),
        ("dli_fbase", ctypes.c_void_p),
        ("dli_sname", ctypes.c_char_p),
        ("dli_saddr", ctypes.c_void_p),
    ]


class LibraryNotFound(OSError):
    """No PELLUX library could be loaded (see the module's search order)."""


def _declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    lib.PelluxIdentify.argtypes = [ctypes.c_char_p, ctypes.POINTER(FileIoProcs), ctypes.c_void_p,
                                   ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(PelluxResult)]
    lib.PelluxIdentify.restype = ctypes.c_int32
    lib.PelluxDescribe.argtypes = [ctypes.c_int32, ctypes.c_uint32, ctypes.POINTER(PelluxResult),
                                   ctypes.POINTER(PelluxDescription)]
    lib.PelluxDescribe.restype = ctypes.c_int32
    lib.PelluxAnswerRow.argtypes = [ctypes.c_uint32, ctypes.POINTER(PelluxDescription)]
    lib.PelluxAnswerRow.restype = ctypes.c_int32
    lib.PelluxLoadString.argtypes = [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32]
    lib.PelluxLoadString.restype = ctypes.c_int32
    lib.PelluxVersionString.argtypes = []
    lib.PelluxVersionString.restype = ctypes.c_char_p
    return lib


def _candidates() -> list[str]:
    named = os.environ.get("PELLUX_LIBRARY")
    if named:
        return [named]
    repository = Path(__file__).resolve().parent.parent.parent
    # Only a package run from its repository has a build tree to try: an
    # installed one would name a path that means nothing.
    if (repository / "python" / "pyproject.toml").is_file():
        return [SONAME, str(repository / BUILD_TREE_LIBRARY)]
    return [SONAME]


def _real_file_of(lib: ctypes.CDLL) -> str | None:
    """The real path of the file that holds the loaded library, found as the
    library finds its own directory: through the loader's record of the
    module that holds one of its exports."""
    try:
        loader = ctypes.CDLL(None)
        dladdr = loader.dladdr
    except (OSError, AttributeError):
        return None
    dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(_DlInfo)]
    dladdr.restype = ctypes.c_int
    info = _DlInfo()
    address = ctypes.cast(lib.PelluxFile, ctypes.c_void_p).value
    if dladdr(address, ctypes.byref(info)) == 0 or not info.dli_fname:
        return None
    return os.path.realpath(os.fsdecode(info.dli_fname))


def _hold_sibling(lib: ctypes.CDLL) -> ctypes.CDLL | None:
    real = _real_file_of(lib)
    if real is None or not os.path.isabs(real):
        return None
    sibling = os.path.join(os.path.dirname(real), SIBLING_NAME)
    if not os.access(sibling, os.R_OK):
        return None
    try:
        # By its full path, RTLD_NOW (ctypes always adds it) | RTLD_LOCAL.
        return ctypes.CDLL(sibling, mode=os.RTLD_LOCAL)
    except OSError:
        # The library will fail to load it as well, and answers without it.
        return None


_loaded: ctypes.CDLL | None = None
_sibling: ctypes.CDLL | None = None
_loading = threading.Lock()


def library() -> ctypes.CDLL:
    """The loaded library (loaded on first use, with its sibling held)."""
    global _loaded, _sibling
    if _loaded is not None:
        return _loaded
    with _loading:
        if _loaded is None:
            failures = []
            for candidate in _candidates():
                try:
                    lib = _declare(ctypes.CDLL(candidate, mode=os.RTLD_LOCAL))
                except (OSError, AttributeError) as error:
                    failures.append(f"{candidate}: {error}")
                    continue
                _sibling = _hold_sibling(lib)
                _loaded = lib
                break
            else:
                raise LibraryNotFound("cannot load the PELLUX library (set PELLUX_LIBRARY to its file): "
                                      + "; ".join(failures))
    return _loaded


def library_path() -> str | None:
    """The real path of the loaded library's file."""
    return _real_file_of(library())


def sibling_held() -> bool:
    """Whether the sibling identification library beside the library is held."""
    library()
    return _sibling is not None
