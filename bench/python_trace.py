#!/usr/bin/env python3
"""The largest run from Python against polariskop-cli run.

Fixed data, R = 10, N = 400, M = 1024, mirror 9 (351169 rays), dimensioning e: the CLI as a
process writing its data directory, timed from outside, against polariskop.trace alone and
trace followed by Run.write, which writes the same files; then polariskop.trace on 1, 2, 4, 8
and all threads against one. Medians of --repeat runs.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_trace.py --cli build/polariskop-cli
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

import polariskop

GRID = dict(radius=10, rings=400, outer=1024, mirror=9, dim="e")
TARGET = 1.2
SPEED_UP_TARGET = 5


def median_seconds(action, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", required=True, help="polariskop-cli")
    parser.add_argument("--repeat", type=int, default=15)
    args = parser.parse_args()

    optics = polariskop.fixed_data()
    with tempfile.TemporaryDirectory() as scratch:
        cli_dir, module_dir = Path(scratch) / "cli", Path(scratch) / "module"
        command = [args.cli, "run", "--fixed", "--radius", "10", "--rings", "400", "--outer",
                   "1024", "--mirror", "9", "--output", "p", "--dim", "e", "--out", str(cli_dir)]

        def cli_run():
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)

        def trace():
            return polariskop.trace(optics, **GRID)

        def trace_and_write():
            trace().write(module_dir)

        cli_run()
        trace_and_write()  # warm: the page cache holds both directories
        same = all((cli_dir / f.name).read_bytes() == f.read_bytes() for f in module_dir.iterdir())
        cli = median_seconds(cli_run, args.repeat)
        traced = median_seconds(trace, args.repeat)
        written = median_seconds(trace_and_write, args.repeat)

    print(f"largest run, {trace().rays} rays, medians of {args.repeat}:")
    print(f"  polariskop-cli run (process, files)   {cli * 1000:8.1f} ms")
    print(f"  polariskop.trace                      {traced * 1000:8.1f} ms  "
          f"{traced / cli:5.2f} x the CLI")
    print(f"  polariskop.trace + Run.write (files)  {written * 1000:8.1f} ms  "
          f"{written / cli:5.2f} x the CLI")
    print(f"  same files as the CLI: {'yes' if same else 'NO'}; target <= {TARGET} x: "
          f"{'met' if written <= TARGET * cli else 'NOT met'}")

    every = len(os.sched_getaffinity(0))
    print(f"polariskop.trace on threads, medians of {args.repeat}:")
    one = seconds = None
    for threads in sorted({n for n in (1, 2, 4, 8) if n <= every} | {every}):
        seconds = median_seconds(lambda: polariskop.trace(optics, **GRID, threads=threads),
                                 args.repeat)
        one = one or seconds
        print(f"  {threads:3d} threads  {seconds * 1000:8.1f} ms  {one / seconds:5.2f} x one thread")
    print(f"  all {every} threads against one: target >= {SPEED_UP_TARGET} x: "
          f"{'met' if one / seconds >= SPEED_UP_TARGET else 'NOT met'}")


if __name__ == "__main__":
    main()
