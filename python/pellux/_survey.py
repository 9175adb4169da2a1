# SPDX-License-Identifier: BSD-2-Clause
"""Surveys of large collections on a Dask cluster.

The paths (files, or directory roots walked in the tool's order) are walked
where :func:`survey` runs; the files found are split into batches, and each
batch is identified on a Dask worker with that worker's own copy of the
library. The records come back in the order ``pellux`` writes them. A batch
whose worker dies is run again elsewhere (the scheduler resubmits the work
of a lost worker), so every path appears exactly once.

``python3 -m pellux.survey`` is the same from the command line.
"""

from __future__ import annotations

import os
import pickle
from collections import deque
from collections.abc import Iterable, Iterator, Sequence
from typing import TYPE_CHECKING, Any

from ._identify import identify_file, _check_hint
from ._records import Result
from ._walk import FileToRead, Item, WalkedBefore, walk_items

if TYPE_CHECKING:
    import distributed
    import pandas

DEFAULT_BATCH = 1000
# Runs of a batch whose task raised (a worker that died is handled by the
# scheduler, which resubmits its work without counting it here).
DEFAULT_RETRIES = 2
# Batches in flight per worker thread: enough to keep every worker busy
# while the walk goes on, few enough that a survey of millions of files
# holds only a window of them.
BATCHES_PER_THREAD = 4

# A file of a batch: the path for the record, the path to open (absolute,
# so a worker in another directory finds it), the inode its status named
# and whether a final symbolic link may be followed.
BatchEntry = tuple[bytes, bytes, int, bool]


def identify_batch(batch: Sequence[BatchEntry], hint: int = 0) -> list[Result]:
    """Identifies one batch of files found by a walk (on a worker).

    The inode of each file's status is compared when it is opened, the
    device is not: machines that mount one shared filesystem give it device
    numbers of their own."""
    return [identify_file(path, hint, (None, inode), follow, open_path)
            for path, open_path, inode, follow in batch]


def _identify_packed(packed: bytes, hint: int) -> bytes:
    # Batches and their records cross as one pickle each: Dask would
    # otherwise search every entry of a list argument for futures of its
    # own, which costs the client more than the walk.
    return pickle.dumps(identify_batch(pickle.loads(packed), hint), protocol=pickle.HIGHEST_PROTOCOL)


def _entry(item: FileToRead, cwd: bytes) -> BatchEntry:
    return (item.path, os.path.join(cwd, item.path), item.identity[1], item.follow_link)


def _client_or_local(client: distributed.Client | None) -> tuple[Any, Any]:
    """The client to use, and a local cluster to close afterwards (or None)."""
    import distributed

    if client is not None:
        return client, None
    try:
        return distributed.default_client(), None
    except ValueError:
        cluster = local_cluster()
        return distributed.Client(cluster), cluster


def local_cluster(**options: Any) -> distributed.LocalCluster:
    """A cluster of worker processes on this machine that listens on the
    loopback interface only: the scheduler, the workers and their
    diagnostic web servers (which distributed otherwise opens on every
    interface, also when asked for no dashboard). options go to
    ``distributed.LocalCluster`` (n_workers, threads_per_worker, ...)."""
    import distributed

    return distributed.LocalCluster(processes=True, host="127.0.0.1", dashboard_address="127.0.0.1:0",
                                    worker_dashboard_address="127.0.0.1:0", **options)


def _check(paths: object, batch: object, hint: object) -> int:
    if isinstance(paths, (str, bytes, os.PathLike)):
        raise TypeError("paths must be a list of paths, not one path")
    if isinstance(batch, bool) or not isinstance(batch, int):
        raise TypeError(f"batch must be an int, not {type(batch).__name__}")
    if batch < 1:
        raise ValueError("batch must be at least 1")
    return _check_hint(hint)


def survey_records(paths: Iterable[str | bytes | os.PathLike], client: distributed.Client,
                   batch: int = DEFAULT_BATCH, *, follow_links: bool = False, hint: int = 0,
                   retries: int = DEFAULT_RETRIES, walked_before: WalkedBefore | None = None) -> Iterator[Result]:
    """The records of a survey, in the tool's order, as their batches come
    back: the walk goes on while the workers identify, with a bounded
    window of batches in flight. walked_before is told of a directory met
    again (see :func:`pellux.walk`)."""
    hint = _check(paths, batch, hint)
    cwd = os.fsencode(os.getcwd())
    window = max(1, BATCHES_PER_THREAD * sum(client.nthreads().values()))
    # Each segment: the walk's items in order, and the future of its files.
    in_flight: deque[tuple[list[Item], Any]] = deque()
    items: list[Item] = []
    files: list[BatchEntry] = []

    def submit() -> None:
        packed = pickle.dumps(files, protocol=pickle.HIGHEST_PROTOCOL)
        future = client.submit(_identify_packed, packed, hint, pure=False, retries=retries)
        in_flight.append((list(items), future))
        items.clear()
        files.clear()

    def segment_records() -> Iterator[Result]:
        segment, future = in_flight.popleft()
        identified = iter(pickle.loads(future.result()))
        for item in segment:
            yield next(identified) if isinstance(item, FileToRead) else item

    for item in walk_items(paths, follow_links, walked_before):
        items.append(item)
        if isinstance(item, FileToRead):
            files.append(_entry(item, cwd))
            if len(files) == batch:
                submit()
                while len(in_flight) > window:
                    yield from segment_records()
    if files:
        submit()
    while in_flight:
        yield from segment_records()
    yield from items  # the walk's own records after the last file


def survey(paths: Iterable[str | bytes | os.PathLike], client: distributed.Client | None = None,
           batch: int = DEFAULT_BATCH, *, follow_links: bool = False, hint: int = 0, frame: bool = False,
           retries: int = DEFAULT_RETRIES) -> list[Result] | pandas.DataFrame:
    """Identifies every file under paths on a Dask cluster.

    paths are files or directory roots, walked as :func:`pellux.walk`
    walks them (symbolic links inside directories only with follow_links);
    a relative path is taken from the current directory, and on a cluster
    every worker must see the files at the same paths (a shared
    filesystem). client is the cluster's ``distributed.Client``; without
    one the current default client is used, or a local cluster of worker
    processes is started for the survey and closed after it. batch is the
    number of files one task identifies. The result is the list of records
    in the tool's order, or with frame=True a pandas DataFrame of them, one
    row per record and one column per field.

    >>> import distributed, pellux
    >>> with distributed.Client(n_workers=2, processes=True) as client:   # doctest: +SKIP
    ...     records = pellux.survey(["samples"], client)
    >>> records[0].to_json()                                                  # doctest: +SKIP
    '{"path":"samples/access.mdb","code":771,...}'

    Raises TypeError or ValueError for a wrong argument, and what a batch
    raised on its last try (such as LibraryNotFound where a worker has no
    library, or distributed's KilledWorker when workers kept dying on it).
    """
    _check(paths, batch, hint)
    if frame:
        import pandas  # noqa: F401 - asked for a DataFrame: fail before the work

    client, cluster = _client_or_local(client)
    try:
        records = list(survey_records(paths, client, batch, follow_links=follow_links, hint=hint,
                                      retries=retries))
    finally:
        if cluster is not None:
            client.close()
            cluster.close()
    return to_frame(records) if frame else records


def to_frame(records: Iterable[Result]) -> pandas.DataFrame:
    """The records as a pandas DataFrame: one row each, the fields as columns
    (basis as the dictionary of its fields)."""
    import dataclasses

    import pandas

    fields = [f.name for f in dataclasses.fields(Result)]
    rows = [{name: (dataclasses.asdict(value) if name == "basis" else value)
             for name, value in ((name, getattr(r, name)) for name in fields)} for r in records]
    return pandas.DataFrame(rows, columns=fields)
