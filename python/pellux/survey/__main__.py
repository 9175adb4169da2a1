# SPDX-License-Identifier: BSD-2-Clause
"""python3 -m pellux.survey: the tool's JSON Lines or CSV for a collection,
identified on a Dask cluster.

    python3 -m pellux.survey [--scheduler ADDRESS] [--files-from FILE [-0]]
                             [--json | --csv] [-L] [--hint N] PATH...
"""

from __future__ import annotations

import argparse
import itertools
import errno
import os
import sys

from .._identify import failure
from .._records import CSV_HEADER, Result
from .._text import display_path
from . import DEFAULT_BATCH, survey_records

EXIT_ALL_READ, EXIT_SOME_UNREAD, EXIT_USAGE = 0, 1, 2


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python3 -m pellux.survey",
        description="Identifies files and directory trees on a Dask cluster and writes the records of "
                    "`pellux --json` (or --csv), in the same order.",
        epilog="Without --scheduler a local cluster of worker processes is started for the run. Exit status: "
               "0 when every path was read, 1 when some could not be, 2 for a usage error.")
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


def _listed(name: str, nul: bool) -> tuple[list[bytes], Result | None]:
    """The entries of a --files-from list, or the record of its failure."""
    try:
        if name == "-":
            data = sys.stdin.buffer.read()
        else:
            with open(name, "rb") as listing:
                data = listing.read()
    except OSError as error:
        return [], failure(os.fsencode(name), error.errno or errno.EIO)
    entries = data.split(b"\0" if nul else b"\n")
    if not nul:
        # A list written on DOS or Windows ends its lines with CR LF.
        entries = [e[:-1] if e.endswith(b"\r") else e for e in entries]
    return [e for e in entries if e], None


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

    paths: list[str | bytes] = list(options.paths)
    list_failure = None
    if options.files_from is not None:
        entries, list_failure = _listed(options.files_from, options.null)
        paths.extend(entries)

    import distributed

    if options.scheduler:
        try:
            client = distributed.Client(options.scheduler)
        except (OSError, ValueError) as error:
            sys.stderr.write(f"pellux.survey: cannot reach the scheduler {options.scheduler}: {error}\n")
            return EXIT_SOME_UNREAD
        cluster = None
    else:
        cluster = distributed.LocalCluster(n_workers=options.workers, processes=True, host="127.0.0.1",
                                           dashboard_address=None)
        client = distributed.Client(cluster)
    out = sys.stdout.buffer
    if options.format == "csv":
        out.write(CSV_HEADER.encode() + b"\n")
    unread = False
    try:
        records = survey_records(paths, client, options.batch, follow_links=options.dereference,
                                 hint=options.hint)
        for record in itertools.chain(records, [list_failure] if list_failure else []):
            if record.status == "error":
                unread = True
                # Results so far first, for a reader of both streams at once.
                out.flush()
                sys.stderr.write(f"pellux.survey: {display_path(record.path)}: {record.error}\n")
            line = record.to_csv() if options.format == "csv" else record.to_json()
            out.write(line.encode("utf-8") + b"\n")
        out.flush()
    except Exception as error:  # a batch that failed on its last try, a lost scheduler
        out.flush()
        sys.stderr.write(f"pellux.survey: survey stopped: {type(error).__name__}: {error}\n")
        return EXIT_SOME_UNREAD
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    return EXIT_SOME_UNREAD if unread else EXIT_ALL_READ


if __name__ == "__main__":
    sys.exit(main())
