#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Files per second over one generated tree, in one run: the command-line
tool with -j 1, 2, 4 and 8 worker threads, and the Python package's survey
on a local Dask cluster of 1, 2 and 4 worker processes.

    bench/scaling.py [--build BUILD_DIR] [--files N] [--repeat R]

BUILD_DIR (default build) holds the library, the tool and pellux_bench,
which writes the tree (N small files, default 50000: text, HTML, noise,
compound files and the samples, 100 to a folder). The tree is read once so
that it comes from the page cache; each figure is the best of R runs
(default 3) of a whole scan writing JSON Lines to /dev/null. A -j value the
tool refuses (a tool without -j) is skipped and said so. A survey's time
counts the walk, the batches' round trips and the records' return, not the
cluster's start. Prints a Markdown table.
"""

from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
THREADS = (1, 2, 4, 8)
WORKERS = (1, 2, 4)


def best_of(repeat: int, run) -> float:
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--files", type=int, default=50000)
    parser.add_argument("--repeat", type=int, default=3)
    options = parser.parse_args()
    build = Path(options.build).resolve()
    tool, writer = build / "pellux", build / "bench" / "pellux_bench"
    subprocess.run(["cmake", "--build", str(build), "--target", "pellux_cli", "pellux_bench", "tarvi"], check=True,
                   stdout=subprocess.DEVNULL)
    os.environ.setdefault("PELLUX_LIBRARY", str(build / "libpellux.so.0"))
    sys.path.insert(0, str(ROOT / "python"))
    import distributed

    import pellux
    from pellux.survey import local_cluster

    work = Path(tempfile.mkdtemp(prefix="pellux-scaling-"))
    rows: list[tuple[str, str]] = []
    notes: list[str] = []
    try:
        tree = work / "tree"
        subprocess.run([str(writer), "--write-tree", str(tree), str(options.files)], check=True,
                       stdout=subprocess.DEVNULL)
        files = sum(len(names) for _, _, names in os.walk(tree))
        for directory, _, names in os.walk(tree):
            for name in names:
                Path(directory, name).read_bytes()

        def scan(command: list[str]) -> float:
            return best_of(options.repeat, lambda: subprocess.run(command, stdout=subprocess.DEVNULL,
                                                                  stderr=subprocess.DEVNULL))

        refused = []
        for threads in THREADS:
            command = [str(tool), "-j", str(threads), "--json", str(tree)]
            probe = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if probe.returncode == 2:
                refused.append(threads)
                reason = probe.stderr.decode().splitlines()[0] if probe.stderr else "usage error"
                continue
            rows.append((f"pellux -j {threads}", f"{files / scan(command):,.0f}"))
        if refused:
            notes.append(f"pellux -j {', '.join(map(str, refused))}: refused by this tool ({reason}); skipped")
        if 1 in refused:
            # The serial tool, for the survey's figures to stand beside.
            rows.insert(0, ("pellux (serial, no -j)", f"{files / scan([str(tool), '--json', str(tree)]):,.0f}"))

        for workers in WORKERS:
            with local_cluster(n_workers=workers, threads_per_worker=1) as cluster, \
                    distributed.Client(cluster) as client:
                client.run(pellux.version)  # every worker loads the library before the clock starts
                seconds = best_of(options.repeat, lambda: pellux.survey([str(tree)], client))
            rows.append((f"survey, {workers} worker{'s' if workers > 1 else ''}", f"{files / seconds:,.0f}"))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"Files per second over {files} generated files ({os.cpu_count()} cores), best of {options.repeat}:\n")
    print("| run | files/s |\n| --- | ---: |")
    for name, rate in rows:
        print(f"| {name} | {rate} |")
    for note in notes:
        print(f"\n{note}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
