# SPDX-License-Identifier: BSD-2-Clause
"""The package's API against the command-line tool: every record must be
byte for byte the tool's."""

from __future__ import annotations

import ctypes.util
import json
import os
import random
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

import pellux
from conftest import lines, tool_output


def test_walk_of_samples_is_the_tools_json(tool, samples):
    assert lines(pellux.walk(samples)) == tool_output(tool, "--json", samples)


def test_identify_takes_str_bytes_and_pathlike(tool, samples):
    path = os.path.join(samples, "wordperfect-5.1.wp")
    expected = tool_output(tool, "--json", path)
    for given in (path, os.fsencode(path), Path(path)):
        assert lines([pellux.identify(given)]) == expected, given


@pytest.mark.parametrize("name, hint", [("png.png", 0), ("wordperfect-5.1.wp", 7), ("access.mdb", 0),
                                        ("word-6.doc", 0), ("rich-text.rtf", 5)])
def test_identify_bytes_is_the_tools_block_of_standard_input(tool, samples, name, hint):
    data = Path(samples, name).read_bytes()
    expected = tool_output(tool, "--json", "--block", "--hint", str(hint), "-", stdin=data)
    assert lines([pellux.identify_bytes(data, hint)]) == expected
    assert lines([pellux.identify_bytes(bytearray(data), hint)]) == expected
    assert lines([pellux.identify_bytes(memoryview(data), hint)]) == expected


def test_identify_bytes_examines_the_first_65535_bytes():
    data = b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR" + bytes(100_000)
    assert pellux.identify_bytes(data) == pellux.identify_bytes(data[:65535])


@pytest.fixture
def odd_files(tmp_path):
    """Files whose records are not identifications, with the status expected."""
    random.seed(25)
    (tmp_path / "noise.bin").write_bytes(bytes(random.randrange(256) for _ in range(3000)))
    (tmp_path / "empty").write_bytes(b"")
    (tmp_path / "file").write_text("text\n")
    (tmp_path / "dangling").symlink_to("nowhere")
    os.mkfifo(tmp_path / "pipe")
    closed = tmp_path / "closed"
    closed.write_bytes(b"\x89PNG\r\n\x1a\n")
    closed.chmod(0)
    # Deeper than the library's 300-byte path: read through the tool's procedures.
    deep = tmp_path.joinpath(*["d" * 60] * 6)
    deep.mkdir(parents=True)
    (deep / "wp.wp").write_bytes((Path(__file__).parents[2] / "samples/wordperfect-5.1.wp").read_bytes())
    return tmp_path, {
        "noise.bin": "unrecognised", "empty": "empty", "pipe": "special", "dangling": "error",
        "missing": "error", "file/below": "error", "n" * 300: "error", str(deep / "wp.wp"): "identified",
        "closed": "error" if os.geteuid() != 0 else "identified", ".": "error",
        "/dev/null": "special", "/proc/self/mem": "error"}


def test_unrecognised_empty_special_and_unreadable_files_are_records(tool, odd_files, monkeypatch):
    root, cases = odd_files
    monkeypatch.chdir(root)
    for path, status in cases.items():
        record = pellux.identify(path)
        assert record.status == status, path
        assert lines([record]) == tool_output(tool, "--json", path) or path == ".", path
    assert pellux.identify(".").error == "Is a directory"


@pytest.fixture
def tree(tmp_path):
    """Names in every byte order trap, links to files and directories, a
    loop, a pipe and a directory reached by two links."""
    root = tmp_path / "tree"
    root.mkdir()
    names = [b"b", b"B", b"a.txt", b"a-", b"Z", "é.wp".encode(), b"\xff\xfe", b"new\nline", b"tab\tname",
             b'quo"te,comma', b"del\x7f\x1b[31m", "\u200bzero\u0085".encode(), b"back\\slash.TXT"]
    for i, name in enumerate(names):
        (root / os.fsdecode(name)).write_bytes(b"plain text %d\n" % i * 20)
    (root / "d1" / "y").mkdir(parents=True)
    (root / "d1" / "x.doc").write_bytes(b"\x31\xbe\x00\x00\x00\xab" + bytes(200))
    (root / "d1" / "y" / "z").write_bytes(b"")
    (root / "d1" / "loop").symlink_to("..")
    (root / "link-to-file").symlink_to("a.txt")
    (root / "link-to-dir").symlink_to("d1")
    (root / "zz-again").symlink_to("d1")
    (root / "dangling").symlink_to("nowhere")
    os.mkfifo(root / "pipe")
    return root


@pytest.mark.filterwarnings("ignore::pellux.WalkWarning")
@pytest.mark.parametrize("follow", [False, True])
def test_walk_order_and_rules_are_the_tools(tool, tree, follow):
    links = ["-L"] if follow else []
    expected = tool_output(tool, "--json", *links, str(tree))
    assert lines(pellux.walk(tree, follow_links=follow)) == expected
    assert lines(pellux.walk(os.fsencode(tree), follow_links=follow)) == expected
    csv = [pellux.CSV_HEADER] + [r.to_csv() for r in pellux.walk(tree, follow_links=follow)]
    assert [row.encode() for row in csv] == tool_output(tool, "--csv", *links, str(tree))


def test_walk_of_a_file_or_a_missing_root(tool, tree):
    for root in (tree / "a.txt", tree / "missing", tree / "pipe"):
        assert lines(pellux.walk(root)) == tool_output(tool, "--json", str(root))


def test_describe_agrees_with_the_answer_table():
    table = pellux.catalogue().answers
    for row in table[:: max(1, len(table) // 40)]:
        described = pellux.describe(row.code, row.version)
        assert described is not None and described.code == row.code
    png = pellux.describe(504, 0)
    assert png is not None and png.mime == "image/png" and "fmt/11" in png.puid
    assert pellux.describe(9999, 0) is None
    assert pellux.describe(0, 0) is None


def test_catalogue_is_the_tools(tool):
    entries = [json.loads(line) for line in tool_output(tool, "--catalogue", "--json")]
    catalogue = pellux.catalogue()
    formats = [(e["id"], e["code"], e["version"], e["name"]) for e in entries if e["entry"] == "format"]
    assert [(f.id, f.code, f.version_text, f.name) for f in catalogue.formats] == formats
    families = [(e["id"], tuple(e["codes"]), e["name"]) for e in entries if e["entry"] == "family"]
    assert [(f.id, f.codes, f.name) for f in catalogue.families] == families
    answers = [(e["code"], e["version"], e["sibling"], e["name"], e["catalogue_id"], e["catalogue_name"],
                e["kind"], e["mime"], e["extensions"], e["puid"]) for e in entries if e["entry"] == "answer"]
    assert [(a.code, a.version, a.sibling, a.name, a.catalogue_id, a.catalogue_name, a.kind, a.mime,
             list(a.extensions), list(a.puid)) for a in catalogue.answers] == answers


@pytest.mark.parametrize("call, error", [
    (lambda: pellux.identify(42), TypeError),
    (lambda: pellux.identify(None), TypeError),
    (lambda: pellux.identify(bytearray(b"samples")), TypeError),
    (lambda: pellux.identify("a\0b"), ValueError),
    (lambda: pellux.identify("samples/png.png", hint="7"), TypeError),
    (lambda: pellux.identify("samples/png.png", hint=True), TypeError),
    (lambda: pellux.identify("samples/png.png", hint=2**31), ValueError),
    (lambda: pellux.identify_bytes("text"), TypeError),
    (lambda: pellux.identify_bytes(None), TypeError),
    (lambda: pellux.identify_bytes(b"", hint=1.5), TypeError),
    (lambda: pellux.describe("7", 1), TypeError),
    (lambda: pellux.describe(7, -1), ValueError),
    (lambda: next(pellux.walk(3.5)), TypeError),
    (lambda: pellux.survey("samples"), TypeError),
    (lambda: pellux.survey(["samples"], batch=0), ValueError),
])
def test_wrong_arguments_raise(call, error):
    with pytest.raises(error):
        call()


def test_calls_from_several_threads_answer_as_serial_calls(samples):
    paths = sorted(str(p) for p in Path(samples).iterdir()) * 4
    serial = [pellux.identify(p) for p in paths]
    with ThreadPoolExecutor(8) as pool:
        assert list(pool.map(pellux.identify, paths)) == serial
        blocks = [Path(p).read_bytes() for p in paths]
        assert list(pool.map(pellux.identify_bytes, blocks)) == [pellux.identify_bytes(b) for b in blocks]


def test_the_sibling_beside_the_library_is_held():
    library = pellux.library_path()
    assert library is not None and os.path.isabs(library)
    assert pellux.sibling_held() == os.path.exists(os.path.join(os.path.dirname(library), "TARVI.DLL"))


def test_an_interrupt_in_a_read_reaches_the_caller(samples, monkeypatch):
    """A KeyboardInterrupt while the library reads cannot cross the library:
    the call fails quietly and the interrupt is raised once it returns."""
    real_read = os.read

    def interrupted(fd, count):
        raise KeyboardInterrupt

    monkeypatch.setattr(os, "read", interrupted)
    with pytest.raises(KeyboardInterrupt):
        pellux.identify(os.path.join(samples, "png.png"))
    monkeypatch.setattr(os, "read", real_read)
    assert pellux.identify(os.path.join(samples, "png.png")).status == "identified"


def test_a_directory_reached_again_is_a_warning_or_the_callers_callback(tree):
    with pytest.warns(pellux.WalkWarning, match="link-to-dir: directory already searched"):
        plain = list(pellux.walk(tree, follow_links=True))
    told = []
    assert list(pellux.walk(tree, follow_links=True, walked_before=told.append)) == plain
    assert told == [os.fsencode(tree / "link-to-dir"), os.fsencode(tree / "zz-again")]


def test_identify_bytes_takes_any_buffer_in_its_logical_order(samples):
    import array

    data = (Path(samples, "png.png").read_bytes() + bytes(4000))[:4000]
    expected = pellux.identify_bytes(data)
    interleaved = bytes(b for pair in zip(data, bytes(len(data))) for b in pair)
    row_then_gap = b"".join(data[i:i + 100] + bytes(100) for i in range(0, 4000, 100))
    for given in (array.array("B", data), memoryview(interleaved)[::2], memoryview(data).cast("B", (40, 100)),
                  memoryview(row_then_gap).cast("B", (80, 100))[::2]):
        assert pellux.identify_bytes(given) == expected, given
    wide = memoryview(bytes(3) + data + bytes(200_000))[3::1]  # an offset view of more than a block
    assert pellux.identify_bytes(wide) == expected


def test_the_package_version_is_the_librarys():
    assert pellux.__version__ == pellux.version()


def _found_library(cwd: Path, package: Path, **variables: str) -> subprocess.CompletedProcess:
    """What a fresh interpreter importing package from cwd loads, with none
    of the variables that steer the search but those given."""
    code = "import pellux\ntry:\n    print(pellux.library_path())\nexcept pellux.LibraryNotFound as e:\n" \
           "    print('not found:', e)\n"
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("PELLUX_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH")}
    return subprocess.run([sys.executable, "-c", code], cwd=cwd, capture_output=True, text=True, check=True,
                          env=dict(environment, PYTHONPATH=str(package), **variables))


def _installed_library() -> str | None:
    return ctypes.util.find_library("pellux")


def test_library_found_by_soname_through_the_loader_path(tmp_path):
    from conftest import BUILD

    package = Path(pellux.__file__).parents[1]
    run = _found_library(tmp_path, package, LD_LIBRARY_PATH=str(BUILD))
    assert run.stdout.strip() == os.path.realpath(BUILD / "libpellux.so.0")


def test_library_found_in_the_build_tree_then_not_at_all(tmp_path):
    from conftest import BUILD, REPOSITORY

    if _installed_library():
        pytest.skip("an installed libpellux.so.0 comes before the build tree")
    if BUILD.resolve() != (REPOSITORY / "build").resolve():
        pytest.skip("the build tree under test is not the repository's build/")
    run = _found_library(tmp_path, REPOSITORY / "python")
    assert run.stdout.strip() == os.path.realpath(BUILD / "libpellux.so.0")
    # The same package outside any repository: no build tree is tried.
    shutil.copytree(REPOSITORY / "python" / "pellux", tmp_path / "elsewhere" / "pellux")
    run = _found_library(tmp_path, tmp_path / "elsewhere")
    assert run.stdout.startswith("not found: ") and "build" not in run.stdout, run.stdout
