# SPDX-License-Identifier: BSD-2-Clause
"""Turning paths and directory roots into the files to identify, in the
command-line tool's order.

A path named by the user is followed whatever it is: a directory is
walked, a regular file identified, a pipe, device or socket reported by its
kind, a path that cannot be examined reported with the system's reason.
Directories are walked depth first, each one's entries in byte order of
their names; met in a directory, symbolic links are passed over unless
links are followed, and so are pipes, devices and sockets. Every directory
is walked once in a run, whatever the links that lead to it; a link back
into a directory being walked is reported as a loop.
"""

from __future__ import annotations

import errno
import os
import stat
import warnings
from collections.abc import Callable, Iterable, Iterator
from dataclasses import dataclass

from ._identify import failure, path_bytes, special
from ._records import Result
from ._text import display_path


@dataclass(frozen=True)
class FileToRead:
    """A regular file the walk found: identified later, perhaps elsewhere."""

    path: bytes
    identity: tuple[int, int]
    follow_link: bool


Item = Result | FileToRead
# Told the path of a directory reached again in a run (it is not walked again).
WalkedBefore = Callable[[bytes], None]


class WalkWarning(UserWarning):
    """A directory reached again by another path in one walk: not walked
    again, and no record for it."""


def _join(directory: bytes, name: bytes) -> bytes:
    return directory + name if directory.endswith(b"/") else directory + b"/" + name


def already_walked_message(path: bytes) -> str:
    return f"{display_path(path)}: directory already searched, not searched again"


def _warn_walked_before(path: bytes) -> None:
    # A library does not write to stderr itself: a warning can be shown,
    # filtered or turned into an error by the program that walks.
    warnings.warn(already_walked_message(path), WalkWarning, stacklevel=2)


class Walker:
    """One run's walk over any number of named paths."""

    def __init__(self, follow_links: bool = False, walked_before: WalkedBefore | None = None):
        self.follow_links = follow_links
        self.walked_before = walked_before or _warn_walked_before
        self._entered: set[tuple[int, int]] = set()  # the directories walked in this run

    def named(self, path: bytes) -> Iterator[Item]:
        try:
            status = os.stat(path)
        except OSError as error:
            yield failure(path, error.errno or errno.EIO)
            return
        if stat.S_ISREG(status.st_mode):
            yield FileToRead(path, (status.st_dev, status.st_ino), True)
        elif stat.S_ISDIR(status.st_mode):
            yield from self._directory(path, (status.st_dev, status.st_ino))
        else:
            yield special(path, status.st_mode)

    def _list(self, path: bytes, identity: tuple[int, int]) -> list[bytes] | Result | None:
        if identity in self._entered:
            self.walked_before(path)
            return None
        try:
            names = os.listdir(path)
        except OSError as error:
            # Not searched: reached again, it is tried again.
            return failure(path, error.errno or errno.EIO)
        self._entered.add(identity)
        return sorted(names)

    def _directory(self, root: bytes, identity: tuple[int, int]) -> Iterator[Item]:
        # The stack holds the directories being walked, with the next name
        # of each; their identities catch a link that leads back into one.
        stack: list[tuple[bytes, tuple[int, int], list[bytes], int]] = []
        open_ones: set[tuple[int, int]] = set()

        def enter(path: bytes, ident: tuple[int, int]) -> Iterator[Result]:
            listed = self._list(path, ident)
            if isinstance(listed, Result):
                yield listed
            elif listed is not None:
                open_ones.add(ident)
                stack.append((path, ident, listed, 0))

        yield from enter(root, identity)
        while stack:
            path, ident, names, next_index = stack[-1]
            if next_index == len(names):
                open_ones.discard(ident)
                stack.pop()
                continue
            stack[-1] = (path, ident, names, next_index + 1)
            child = _join(path, names[next_index])
            try:
                status = os.stat(child, follow_symlinks=self.follow_links)
            except OSError as error:
                yield failure(child, error.errno or errno.EIO)
                continue
            child_identity = (status.st_dev, status.st_ino)
            if stat.S_ISREG(status.st_mode):
                yield FileToRead(child, child_identity, self.follow_links)
            elif stat.S_ISDIR(status.st_mode):
                if child_identity in open_ones:
                    yield failure(child, errno.ELOOP)
                else:
                    yield from enter(child, child_identity)


def walk_items(paths: Iterable[str | bytes | os.PathLike], follow_links: bool = False,
               walked_before: WalkedBefore | None = None) -> Iterator[Item]:
    """The records and files to read of one run over paths, in order."""
    walker = Walker(follow_links, walked_before)
    for path in paths:
        yield from walker.named(path_bytes(path))
