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
from collections.abc import Iterable, Sequence
from typing import TYPE_CHECKING, Any

from .._identify import identify_file, _check_hint
from .._records import Result
from .._walk import FileToRead, walk_items

if TYPE_CHECKING:
    import distributed
    import pandas

DEFAULT_BATCH = 256
# Runs of a batch whose task raised (a worker that died is handled by the
# scheduler, which resubmits its work without counting it here).
DEFAULT_RETRIES = 2

Batch = Sequence[tuple[bytes, tuple[int, int], bool]]


def identify_batch(batch: Batch, hint: int = 0) -> list[Result]:
    """Identifies one batch of files found by a walk (on a worker)."""
    return [identify_file(path, hint, identity, follow) for path, identity, follow in batch]


def _batches(files: list[FileToRead], size: int) -> list[list[tuple[bytes, tuple[int, int], bool]]]:
    return [[(f.path, f.identity, f.follow_link) for f in files[at:at + size]] for at in range(0, len(files), size)]


def _client_or_local(client: distributed.Client | None) -> tuple[Any, Any]:
    """The client to use, and a local cluster to close afterwards (or None)."""
    import distributed

    if client is not None:
        return client, None
    try:
        return distributed.default_client(), None
    except ValueError:
        cluster = distributed.LocalCluster(processes=True, host="127.0.0.1", dashboard_address=None)
        return distributed.Client(cluster), cluster


def survey(paths: Iterable[str | bytes | os.PathLike], client: distributed.Client | None = None,
           batch: int = DEFAULT_BATCH, *, follow_links: bool = False, hint: int = 0, frame: bool = False,
           retries: int = DEFAULT_RETRIES) -> list[Result] | pandas.DataFrame:
    """Identifies every file under paths on a Dask cluster.

    paths are files or directory roots, walked as :func:`pellux.walk`
    walks them (symbolic links inside directories only with follow_links).
    client is the cluster's ``distributed.Client``; without one the
    current default client is used, or a local cluster of worker processes
    is started for the survey and closed after it. batch is the number of
    files a task identifies. The result is the list of records in the
    tool's order, or with frame=True a pandas DataFrame of them, one row per
    record and one column per field.

    >>> import distributed, pellux
    >>> with distributed.Client(n_workers=2, processes=True) as client:   # doctest: +SKIP
    ...     records = pellux.survey(["samples"], client)
    >>> records[0].to_json()                                                  # doctest: +SKIP
    '{"path":"samples/access.mdb","code":771,...}'

    Raises TypeError or ValueError for a wrong argument.
    """
    if isinstance(paths, (str, bytes, os.PathLike)):
        raise TypeError("paths must be a list of paths, not one path")
    if isinstance(batch, bool) or not isinstance(batch, int):
        raise TypeError(f"batch must be an int, not {type(batch).__name__}")
    if batch < 1:
        raise ValueError("batch must be at least 1")
    hint = _check_hint(hint)
    if frame:
        import pandas  # noqa: F401 - asked for a DataFrame: fail before the work

    items = list(walk_items(paths, follow_links))
    files = [item for item in items if isinstance(item, FileToRead)]
    records: list[Result] = []
    if files:
        client, cluster = _client_or_local(client)
        try:
            futures = client.map(identify_batch, _batches(files, batch), hint=hint, pure=False, retries=retries)
            identified = iter([record for part in client.gather(futures) for record in part])
        finally:
            if cluster is not None:
                client.close()
                cluster.close()
        records = [next(identified) if isinstance(item, FileToRead) else item for item in items]
    else:
        records = [item for item in items]
    if frame:
        return to_frame(records)
    return records


def to_frame(records: Iterable[Result]) -> pandas.DataFrame:
    """The records as a pandas DataFrame: one row each, the fields as columns
    (basis as the dictionary of its fields)."""
    import dataclasses

    import pandas

    fields = [f.name for f in dataclasses.fields(Result)]
    rows = [{name: (dataclasses.asdict(value) if name == "basis" else value)
             for name, value in ((name, getattr(r, name)) for name in fields)} for r in records]
    return pandas.DataFrame(rows, columns=fields)
