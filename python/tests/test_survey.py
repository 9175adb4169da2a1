# SPDX-License-Identifier: BSD-2-Clause
"""Surveys on a real Dask cluster of worker processes on the loopback
interface: the records must be the tool's, in the tool's order, every path
exactly once, also when a worker dies in the middle."""

from __future__ import annotations

import os
import signal
import subprocess
import sys
from pathlib import Path

import pytest

distributed = pytest.importorskip("distributed")

import pellux  # noqa: E402
from pellux.survey import identify_batch, local_cluster  # noqa: E402
from conftest import lines, tool_output  # noqa: E402


@pytest.fixture(scope="module")
def client():
    with local_cluster(n_workers=2, threads_per_worker=2) as cluster, distributed.Client(cluster) as client:
        yield client


def _package_environment() -> dict:
    # The package under test, installed or from the source tree.
    return dict(os.environ, PYTHONPATH=os.pathsep.join(
        [str(Path(pellux.__file__).parents[1]), os.environ.get("PYTHONPATH", "")]))


def _command(*arguments, **options) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, "-m", "pellux.survey", *arguments], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=_package_environment(), **options)


def test_a_local_cluster_listens_on_loopback_only(client):
    import psutil

    pids = [os.getpid(), *client.run(os.getpid).values()]
    listening = [c.laddr for pid in pids for c in psutil.Process(pid).connections("inet")
                 if c.status == psutil.CONN_LISTEN]
    assert len(listening) >= 2 + 2 * 2  # scheduler, dashboard; each worker and its web server
    assert {address.ip for address in listening} == {"127.0.0.1"}, listening


def test_survey_of_samples_and_a_tree_is_the_tools_json(tool, client, samples, big_tree):
    expected = tool_output(tool, "--json", samples, big_tree)
    records = pellux.survey([samples, big_tree], client, batch=97)
    assert lines(records) == expected
    assert {r.status for r in records} >= {"identified", "unrecognised", "empty"}


def test_survey_as_a_data_frame(client, samples):
    pandas = pytest.importorskip("pandas")
    frame = pellux.survey([samples], client, batch=50, frame=True)
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame["path"]) == [r.path for r in pellux.walk(samples)]
    assert list(frame.columns)[:3] == ["path", "code", "version"]


@pytest.mark.parametrize("form", ["--json", "--csv"])
def test_command_writes_the_tools_output(tool, client, samples, big_tree, tmp_path, form):
    listing = tmp_path / "list"
    listing.write_bytes(f"{big_tree}/f000\r\n\n{samples}/png.png\nmissing\n".encode())
    arguments = [form, samples, "--files-from", str(listing)]
    run = _command("--scheduler", client.scheduler.address, "--batch", "7", *arguments)
    assert run.returncode == 1, run.stderr.decode()  # "missing" is not read
    assert run.stdout.split(b"\n")[:-1] == tool_output(tool, *arguments)
    assert b"pellux.survey: missing: No such file or directory" in run.stderr


def test_command_on_its_own_local_cluster(tool, samples, tmp_path):
    (tmp_path / "again").symlink_to(os.path.abspath(samples))
    # A list that cannot be read (a directory): its record comes after the walk's.
    arguments = ["-L", samples, str(tmp_path), "--files-from", str(tmp_path)]
    run = _command("--workers", "1", *arguments)
    assert run.returncode == 1, run.stderr.decode()
    assert run.stdout.split(b"\n")[:-1] == tool_output(tool, "--json", *arguments)
    assert f"pellux.survey: {tmp_path}/again: directory already searched".encode() in run.stderr


def test_command_exit_codes_for_a_closed_pipe_and_an_unreachable_scheduler(client, samples, big_tree):
    with subprocess.Popen([sys.executable, "-m", "pellux.survey", "--scheduler", client.scheduler.address,
                           samples, big_tree], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=_package_environment()) as reader:
        reader.stdout.readline()
        reader.stdout.close()  # as head does once it has its lines
        assert reader.wait(timeout=120) == 141
        assert reader.stderr.read() == b""
    unreachable = _command("--scheduler", "tcp://127.0.0.1:9", samples, timeout=120)
    assert unreachable.returncode == 3
    assert unreachable.stderr.startswith(b"pellux.survey: cannot reach the scheduler tcp://127.0.0.1:9")


class KillOnce(distributed.WorkerPlugin):
    """Kills its worker's process (SIGKILL) as the worker starts a task,
    once in the whole cluster: the marker file says it happened."""

    def __init__(self, marker: str, after: int):
        self.marker = marker
        self.after = after
        self.started = 0

    def transition(self, key, start, finish, **kwargs):
        if finish != "executing":
            return
        self.started += 1
        if self.started < self.after:
            return
        try:
            os.close(os.open(self.marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
        except FileExistsError:
            return
        os.kill(os.getpid(), signal.SIGKILL)


def test_a_worker_killed_mid_survey_loses_no_file(tool, samples, big_tree, tmp_path):
    marker = tmp_path / "killed"
    with local_cluster(n_workers=2, threads_per_worker=1) as cluster, distributed.Client(cluster) as client:
        client.register_worker_plugin(KillOnce(str(marker), after=3), name="kill-once")
        records = pellux.survey([samples, big_tree], client, batch=25)
    assert marker.exists(), "no worker was killed"
    assert lines(records) == tool_output(tool, "--json", samples, big_tree)
    paths = [r.path for r in records]
    assert len(paths) == len(set(paths))


def test_a_batch_opens_by_absolute_path_and_checks_the_inode(tool, samples, tmp_path, monkeypatch):
    name = os.path.join(samples, "wordperfect-5.1.wp")
    where = os.path.abspath(name)
    inode = os.stat(where).st_ino
    expected = tool_output(tool, "--json", name)
    monkeypatch.chdir(tmp_path)  # a worker elsewhere: the record still names the path as given
    kept, swapped = identify_batch([(os.fsencode(name), os.fsencode(where), inode, True),
                                    (os.fsencode(name), os.fsencode(where), inode + 1, True)])
    assert lines([kept]) == expected
    assert (swapped.status, swapped.error) == ("error", "changed between its status and its open; not read")
