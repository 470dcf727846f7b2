"""Shared pieces of the module's tests: polariskop-cli, the source tree, run directories."""
import os
import subprocess
import threading
from pathlib import Path

import numpy as np
import pytest

import polariskop

CLI = os.environ["POLARISKOP_CLI"]
SOURCE_DIR = Path(os.environ["POLARISKOP_SOURCE_DIR"])
RUN_FILES = ["xkoord_.dat", "ykoord_.dat", "inull__.dat", "delta__.dat", "paramet.dat", "raster.dat"]


def run_cli(*args):
    """polariskop-cli with the arguments: the finished process (output as text)."""
    return subprocess.run([CLI, *map(str, args)], capture_output=True, text=True)


def cli_run(out, radius, rings, outer, mirror, dim, *extra):
    """A run of the fixed data (or of --opt FILE among extra) into out; fails the test when the
    command fails."""
    optics = [] if "--opt" in extra else ["--fixed"]
    done = run_cli("run", *optics, "--radius", radius, "--rings", rings, "--outer", outer,
                   "--mirror", mirror, "--output", "p", "--dim", dim, "--out", out, *extra)
    assert done.returncode == 0, done.stderr
    return Path(out)


def turns_beside(work):
    """How often this thread got to run while work ran on another thread: holding the
    interpreter lock, work would have kept it still until it returned."""
    started = threading.Event()

    def start():
        started.set()
        work()

    worker = threading.Thread(target=start)
    worker.start()
    started.wait()
    turns = 0
    while worker.is_alive():
        turns += 1
        threading.Event().wait(0.001)
    worker.join()
    return turns


def single_field(path):
    return np.fromfile(path, dtype="<f4")


def stored_raster(path, n=101):
    """An n x n field as Run.raster lays it out: element (i, j) is record n j + i (the last
    row lies behind the end of a field that no ray wrote there, and reads as 0)."""
    values = np.zeros(n * n + n, dtype="<f4")
    stored = single_field(path)[:n * n + n]
    values[:len(stored)] = stored
    return values[n:].reshape(n, n)


def bits(array):
    return np.ascontiguousarray(array).view(np.uint8)


@pytest.fixture
def fixed():
    return polariskop.fixed_data()
