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
``python3 -m pellux.survey``.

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
from ._walk import FileToRead, walk_items
# Bound after the subpackage's import, so pellux.survey is the function.
from .survey import survey


def walk(root: str | bytes | os.PathLike, follow_links: bool = False, hint: int = 0) -> Iterator[Result]:
    """Identifies every file under root in the order ``pellux`` writes them.

    Entries of each directory come in byte order of their names, depth
    first. Symbolic links met in a directory are passed over unless
    follow_links is set (root itself is always followed), and so are pipes,
    devices and sockets; a directory that cannot be listed and an entry
    that cannot be examined each give a record with status ``error``. A
    root that is a file yields that file's record.

    >>> import pellux
    >>> next(pellux.walk("samples")).path
    'samples/access.mdb'
    """
    for item in walk_items([root], follow_links):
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
           "Result", "catalogue", "describe", "identify", "identify_bytes", "library_path", "sibling_held",
           "survey", "version", "walk"]
