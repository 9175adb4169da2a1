# SPDX-License-Identifier: BSD-2-Clause
"""Shared fixtures: the repository's build tree (library and tool), the
samples, and the tool's own records to compare with."""

from __future__ import annotations

import os
import subprocess
from pathlib import Path

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("PELLUX_BUILD_DIR", REPOSITORY / "build"))

# The library under test is the build tree's, for this process and for the
# Dask workers it starts (they inherit the environment).
if "PELLUX_LIBRARY" not in os.environ and (BUILD / "libpellux.so.0").exists():
    os.environ["PELLUX_LIBRARY"] = str(BUILD / "libpellux.so.0")


@pytest.fixture(scope="session")
def tool() -> Path:
    path = BUILD / "pellux"
    if not path.exists():
        pytest.fail(f"the tool {path} is not built (cmake --build --preset default)")
    return path


@pytest.fixture(scope="session")
def samples() -> str:
    # Relative, as a user would name it: the records carry the path as given.
    return os.path.relpath(REPOSITORY / "samples")


def tool_output(tool: Path, *args: str | bytes, stdin: bytes | None = None) -> list[bytes]:
    """The tool's stdout lines (without their ends) for args."""
    run = subprocess.run([os.fsencode(tool), *[os.fsencode(a) for a in args]], input=stdin,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    assert run.returncode in (0, 1), f"pellux {args} exited {run.returncode}"
    return run.stdout.split(b"\n")[:-1]


def lines(records) -> list[bytes]:
    return [r.to_json().encode("utf-8") for r in records]


def write_tree(root: Path, count: int, samples: str) -> Path:
    """count small files, 100 to a folder: the samples whole and cut short,
    text, noise and empty files, so every kind of record is there."""
    import random

    rng = random.Random(count)
    sources = [p.read_bytes() for p in sorted(Path(samples).iterdir()) if p.is_file()]
    for i in range(count):
        folder = root / f"f{i // 100:03d}"
        folder.mkdir(parents=True, exist_ok=True)
        kind = i % 5
        if kind == 0:
            data = sources[i % len(sources)]
        elif kind == 1:
            data = sources[(i * 7) % len(sources)][: rng.randrange(1, 600)]
        elif kind == 2:
            data = b"line of plain text %d\r\n" % i * rng.randrange(1, 40)
        elif kind == 3:
            data = bytes(rng.randrange(256) for _ in range(rng.randrange(64, 2048)))
        else:
            data = b"" if i % 10 == 4 else sources[i % len(sources)][:16]
        (folder / f"file{i:05d}.{('doc', 'txt', 'bin', 'wp', 'dat')[i % 5]}").write_bytes(data)
    return root


@pytest.fixture(scope="session")
def big_tree(tmp_path_factory, samples) -> str:
    return str(write_tree(tmp_path_factory.mktemp("survey") / "tree", 3000, samples))
