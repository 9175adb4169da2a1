# SPDX-License-Identifier: BSD-2-Clause
"""PELLUX from Python: file-format identification from the first bytes of a
file, through the native library (``libpellux.so.0``) with ctypes.

>>> import pellux
>>> r = pellux.identify("samples/wordperfect-5.1.wp")
>>> print(r.name, r.puid)
WordPerfect 5.1-5.2 document ('x-fmt/394', 'x-fmt/203')
>>> [r.status for r in pellux.walk("samples")][:2]
['identified', 'identified']

Every result carries the fields of the ``pellux --json`` records, and
``Result.to_json()`` writes exactly the tool's record. Surveys of large
collections run on a Dask cluster: :func:`pellux.survey`, or
``python3 -m pellux.survey``. (``import pellux.survey`` binds
``pellux.survey`` to the command's module, which is callable as the
function is.)

The library is found by ``PELLUX_LIBRARY``, then the installed
``libpellux.so.0``, then the repository's build tree (``build/``). Calls
may be made from several threads at once.
"""

from __future__ import annotations

import os
from collections.abc import Iterator

from ._identify import catalogue, describe, identify, identify_bytes, identify_file
from ._library import LibraryNotFound, library_path, sibling_held
from ._records import CSV_HEADER, Basis, Catalogue, Description, FamilyEntry, FormatEntry, Result
from ._survey import survey
from ._walk import FileToRead, WalkedBefore, WalkWarning, walk_items

# The package's version, which is the library's (a test holds them equal).
__version__ = "0.2.0"


def walk(root: str | bytes | os.PathLike, follow_links: bool = False, hint: int = 0, *,
         walked_before: WalkedBefore | None = None) -> Iterator[Result]:
    """Identifies every file under root in the order ``pellux`` writes them.

    Entries of each directory come in byte order of their names, depth
    first. Symbolic links met in a directory are passed over unless
    follow_links is set (root itself is always followed), and so are pipes,
    devices and sockets; a directory that cannot be listed and an entry
    that cannot be examined each give a record with status ``error``. A
    root that is a file yields that file's record. A directory reached
    again by another path (a link followed) is not walked again and gets no
    record: walked_before is called with its path, or without one a
    :class:`WalkWarning` is issued.

    >>> import pellux
    >>> next(pellux.walk("samples")).path
    'samples/access.mdb'
    """
    for item in walk_items([root], follow_links, walked_before):
        if isinstance(item, FileToRead):
            yield identify_file(item.path, hint, item.identity, item.follow_link)
        else:
            yield item


def version() -> str:
    """The version of the loaded library, "MAJOR.MINOR.PATCH".

    >>> import pellux
    >>> pellux.version().count(".")
    2
    """
    from ._library import library
    return library().PelluxVersionString().decode("ascii")


__all__ = ["Basis", "CSV_HEADER", "Catalogue", "Description", "FamilyEntry", "FormatEntry", "LibraryNotFound",
           "Result", "WalkWarning", "catalogue", "describe", "identify", "identify_bytes", "library_path", "sibling_held",
           "survey", "version", "walk"]
