# SPDX-License-Identifier: BSD-2-Clause
"""The command behind python3 -m pellux.survey: the tool's JSON Lines or
CSV for a collection, identified on a Dask cluster.

    python3 -m pellux.survey [--scheduler ADDRESS] [--files-from FILE [-0]]
                             [--json | --csv] [-L] [--hint N] PATH...
"""

from __future__ import annotations

import argparse
import errno
import itertools
import os
import sys
from collections.abc import Iterator

from ._identify import failure
from ._records import CSV_HEADER, Result
from ._survey import DEFAULT_BATCH, local_cluster, survey_records
from ._text import display_path
from ._walk import already_walked_message

# The tool's codes, and one of the survey's own: the cluster could not be
# reached or the survey stopped before its end (a batch that kept failing,
# a lost scheduler), so some paths may have no record at all.
EXIT_ALL_READ, EXIT_SOME_UNREAD, EXIT_USAGE, EXIT_SURVEY_STOPPED = 0, 1, 2, 3
# 128 + the signal's number, as a shell reports a process the signal ended.
EXIT_INTERRUPTED, EXIT_BROKEN_PIPE = 130, 141
LIST_CHUNK = 1 << 16
PROG = "pellux.survey"


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python3 -m pellux.survey",
        description="Identifies files and directory trees on a Dask cluster and writes the records of "
                    "`pellux --json` (or --csv), in the same order.",
        epilog="Without --scheduler a local cluster of worker processes is started for the run, listening on "
               "the loopback interface only. Exit status: 0 when every path was read, 1 when some could not "
               "be, 2 for a usage error, 3 when the scheduler could not be reached or the survey stopped "
               "before its end (records so far are written), 130 when interrupted (SIGINT), 141 when the reader "
               "of standard output has gone.")
    parser.add_argument("paths", nargs="*", metavar="PATH", help="files and directories to identify")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="the Dask scheduler, e.g. tcp://head:8786")
    parser.add_argument("--files-from", metavar="FILE",
                        help="read further paths from FILE, one per line (LF or CR LF); - is standard input")
    parser.add_argument("-0", "--null", action="store_true", help="the --files-from list is NUL-separated")
    output = parser.add_mutually_exclusive_group()
    output.add_argument("--json", dest="format", action="store_const", const="json",
                        help="JSON Lines (the default)")
    output.add_argument("--csv", dest="format", action="store_const", const="csv", help="CSV with a header row")
    parser.add_argument("-L", "--dereference", action="store_true",
                        help="follow symbolic links met while walking directories")
    parser.add_argument("--hint", type=int, default=0, metavar="N", help="the format code you expect")
    parser.add_argument("--batch", type=int, default=DEFAULT_BATCH, metavar="N",
                        help=f"files per task (default {DEFAULT_BATCH})")
    parser.add_argument("--workers", type=int, default=None, metavar="N",
                        help="worker processes of the local cluster (default: Dask's choice)")
    return parser


class Listing:
    """The entries of a --files-from list, read in chunks as the walk asks
    for them; a failure to read it is kept for the end of the output."""

    def __init__(self, name: str, nul: bool):
        self.name = name
        self.separator = b"\0" if nul else b"\n"
        self.failure: Result | None = None

    def _chunks(self) -> Iterator[bytes]:
        if self.name == "-":
            stream = sys.stdin.buffer
            yield from iter(lambda: stream.read1(LIST_CHUNK), b"")
        else:
            with open(self.name, "rb") as stream:
                yield from iter(lambda: stream.read(LIST_CHUNK), b"")

    def __iter__(self) -> Iterator[bytes]:
        rest = b""
        try:
            for chunk in self._chunks():
                *entries, rest = (rest + chunk).split(self.separator)
                yield from self._kept(entries)
        except OSError as error:
            self.failure = failure(os.fsencode(self.name), error.errno or errno.EIO)
            return
        yield from self._kept([rest])

    def _kept(self, entries: list[bytes]) -> Iterator[bytes]:
        for entry in entries:
            # A list written on DOS or Windows ends its lines with CR LF.
            if self.separator == b"\n" and entry.endswith(b"\r"):
                entry = entry[:-1]
            if entry:
                yield entry


def _report(text: str) -> None:
    sys.stderr.write(f"{PROG}: {text}\n")


def main(argv: list[str] | None = None) -> int:
    parser = _parser()
    options = parser.parse_args(argv)
    if "-" in options.paths:
        parser.error("standard input (-) cannot be surveyed: workers read files by path")
    if not options.paths and options.files_from is None:
        parser.error("no path given (PATH... or --files-from FILE)")
    if options.batch < 1:
        parser.error("--batch must be at least 1")
    if options.workers is not None and options.workers < 1:
        parser.error("--workers must be at least 1")
    if not -(2**31) <= options.hint < 2**31:
        parser.error("--hint must be a 32-bit format code")

    listing = Listing(options.files_from, options.null) if options.files_from is not None else None
    paths = itertools.chain(options.paths, listing or ())

    import distributed

    try:
        if options.scheduler:
            client = distributed.Client(options.scheduler)
            cluster = None
        else:
            cluster = local_cluster(n_workers=options.workers)
            client = distributed.Client(cluster)
    except (OSError, ValueError) as error:
        _report(f"cannot reach the scheduler {options.scheduler or '(local cluster)'}: {error}")
        return EXIT_SURVEY_STOPPED
    except KeyboardInterrupt:
        _report("stopped by SIGINT before the survey started")
        return EXIT_INTERRUPTED
    out = sys.stdout.buffer
    try:
        return _write(options, paths, listing, client, out)
    except BrokenPipeError:
        # The reader has gone (| head): end quietly, as a tool that
        # SIGPIPE ends does, and let nothing flush into the closed pipe.
        os.dup2(os.open(os.devnull, os.O_WRONLY), out.fileno())
        return EXIT_BROKEN_PIPE
    except KeyboardInterrupt:
        _flush_quietly(out)
        _report("stopped by SIGINT; the records written so far are complete")
        return EXIT_INTERRUPTED
    except Exception as error:  # a batch that failed on its last try, a lost scheduler
        _flush_quietly(out)
        _report(f"survey stopped: {type(error).__name__}: {error}")
        return EXIT_SURVEY_STOPPED
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


def _flush_quietly(out) -> None:
    try:
        out.flush()
    except OSError:
        pass


def _list_failure(listing: Listing | None) -> Iterator[Result]:
    """The list's own failure, if reading it failed: asked once the walk
    that read the list is done."""
    if listing is not None and listing.failure is not None:
        yield listing.failure


def _write(options: argparse.Namespace, paths, listing: Listing | None, client, out) -> int:
    if options.format == "csv":
        out.write(CSV_HEADER.encode() + b"\n")
    unread = False
    records = survey_records(paths, client, options.batch, follow_links=options.dereference,
                             hint=options.hint, walked_before=lambda path: _report(already_walked_message(path)))
    for record in itertools.chain(records, _list_failure(listing)):
        if record.status == "error":
            unread = True
            # Results so far first, for a reader of both streams at once.
            out.flush()
            _report(f"{display_path(record.path)}: {record.error}")
        line = record.to_csv() if options.format == "csv" else record.to_json()
        # A name that is not UTF-8 holds its bytes as surrogates: written back as they were.
        out.write(line.encode("utf-8", "surrogateescape") + b"\n")
    out.flush()
    return EXIT_SOME_UNREAD if unread else EXIT_ALL_READ

