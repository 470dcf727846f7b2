#!/usr/bin/env python3
"""The largest run in the browser against the native command line.

The page's own builds in headless Chromium (the page's ?benchmark=RUNS mode: the run's fields
created and computed into the page's memory, timed inside the program): the threaded build
on one thread and on one per processor the browser offers, the single-threaded (Asyncify)
build on its one; against polariskop-cli run with the same run on 1 and on that many threads,
a whole process writing its data directory, timed from outside (hyperfine). Fastest and
median of --runs runs each, the browser's time over the native one, the load average.

    /usr/bin/python3 bench/web_bench.py --cli build/polariskop-cli --site build-web/site \\
        -- run --fixed --radius 10 --rings 400 --outer 1024 --mirror 9 --dim r
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "web"))
from browser import Browser, free_port  # noqa: E402

# The browser's time may be this many times the native one.
WITHIN = 3
BUILDS = ("threaded", "single-threaded")


def browser_times(site, runs, timeout):
    """{(build, threads): (fastest ms, median ms)} from the page's benchmark mode."""
    port = free_port()
    server = subprocess.Popen([sys.executable, str(Path(__file__).resolve().parents[1] / "tools" /
                                                   "serve.py"), "--port", str(port), str(site)],
                              stdout=subprocess.PIPE,
                              env={**os.environ, "POLARISKOP_SERVE_QUIET": "1"})
    server.stdout.readline()
    times = {}
    try:
        for build in BUILDS:
            with Browser() as browser:
                browser.call("Page.navigate", url=f"http://127.0.0.1:{port}/?benchmark={runs}"
                             f"&build={build}&home=/tmp/benchmark-home")
                browser.wait_for("window.polariskop && polariskop.benchmark !== null", timeout,
                                 poll=0.2)
                ran = browser.evaluate("polariskop.build")
                if ran != build:
                    sys.exit(f"web_bench.py: the page ran the {ran} build, not the {build} one"
                             " (is the page cross-origin isolated?)")
                for result in browser.evaluate("polariskop.benchmark"):
                    times[(build, result["threads"])] = (result["fastest_ms"], result["median_ms"])
    finally:
        server.terminate()
        server.wait()
    return times


def native_times(cli, run, threads, runs):
    """{threads: (fastest ms, median ms)} of polariskop-cli as a process."""
    with tempfile.TemporaryDirectory() as out:
        report = Path(out) / "hyperfine.json"
        command = " ".join([cli, *run, "--out", str(Path(out) / "run"), "--threads",
                            "{threads}"])
        subprocess.run(["hyperfine", "-N", "--style", "none", "--warmup", "2", "--runs", str(runs),
                        "-L", "threads", ",".join(str(t) for t in threads), "--export-json",
                        str(report), command], check=True, stdout=subprocess.DEVNULL)
        results = json.loads(report.read_text())["results"]
    return {int(r["parameters"]["threads"]): (1000 * r["min"], 1000 * r["median"])
            for r in results}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", required=True, help="the native polariskop-cli")
    parser.add_argument("--site", required=True, help="the built site (make web)")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--timeout", type=float, default=600, help="seconds for each build")
    parser.add_argument("run", nargs="+", help="the run's polariskop-cli arguments")
    args = parser.parse_args()

    browser = browser_times(args.site, args.runs, args.timeout)
    threads = sorted({t for (_, t) in browser})
    native = native_times(args.cli, args.run, threads, args.runs)
    print(f"The largest run ({' '.join(args.run)}), {args.runs} runs each, "
          f"fastest / median in ms:")
    print(f"{'':36} {'browser':>17} {'native CLI':>17} {'median ratio':>13}")
    worst = 0
    for (build, count), (fastest, median) in sorted(browser.items()):
        n_fastest, n_median = native[count]
        ratio = median / n_median
        worst = max(worst, ratio)
        print(f"{build + ' build, ' + str(count) + ' thread(s)':36} {fastest:8.0f} {median:8.0f} "
              f"{n_fastest:8.0f} {n_median:8.0f} {ratio:12.2f}x")
    print(f"{os.cpu_count()} hardware threads, load average "
          f"{' '.join(open('/proc/loadavg').read().split()[:3])}")
    verdict = "within" if worst <= WITHIN else "NOT within"
    print(f"The browser's slowest median is {worst:.2f} x the native one: {verdict} {WITHIN} x.")


if __name__ == "__main__":
    main()
