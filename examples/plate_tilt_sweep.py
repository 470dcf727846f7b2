#!/usr/bin/env python3
"""Sweep the Savart plate's tilt and watch the fringes move.

The built-in optical system (Datei > Festdaten lesen) is traced once per tilt of the plate,
from 0 to 5 degrees at one azimuth, on the largest grid the program takes (radius 10 mm,
400 rings, 1024 points on the outer circle, mirror 9). It writes

- a contact sheet of the intensity images, as the program draws them, one per tilt;
- a plot of the phase difference at the bundle's centre against the tilt: the mean delta
  of the innermost ring, whose rays surround the axis (the central ray itself does not go
  through the plate);

and prints the wall time. The traces run side by side on Python threads (the module lets go
of the interpreter while it traces), one per processor unless --workers says otherwise.
Smaller grids (--rings, --outer) make a quick look.

    PYTHONPATH=build/python /usr/bin/python3 examples/plate_tilt_sweep.py
"""
import argparse
import math
import os
import time
from concurrent.futures import ThreadPoolExecutor

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import polariskop  # noqa: E402


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--radius", type=float, default=10, help="bundle radius, mm")
    parser.add_argument("--rings", type=int, default=400)
    parser.add_argument("--outer", type=int, default=1024, help="points on the outer circle")
    parser.add_argument("--mirror", type=int, default=9, help="the reflecting surface")
    parser.add_argument("--tilts", type=int, default=50, help="how many tilts from 0 to --largest")
    parser.add_argument("--largest", type=float, default=5, help="the largest tilt, degrees")
    parser.add_argument("--azimuth", type=float, default=90, help="the tilt's azimuth, degrees")
    parser.add_argument("--workers", type=int, default=os.cpu_count(),
                        help="traces side by side")
    parser.add_argument("--sheet", default="plate_tilt_sheet.png", help="the contact sheet")
    parser.add_argument("--plot", default="plate_tilt_phase.png", help="the phase plot")
    return parser.parse_args()


def one_tilt(args, tilt):
    """The intensity picture, the centre's phase and the ray count at one tilt."""
    optics = polariskop.fixed_data()
    optics.plate_azimuth = args.azimuth
    optics.plate_tilt = tilt
    # One thread per trace: the traces themselves run side by side.
    run = polariskop.trace(optics, args.radius, args.rings, args.outer, args.mirror, dim="r",
                           threads=1)
    centre = run.delta[run.ring == 1].astype(np.float64).mean()
    return polariskop.image(run, "intensity"), centre, run.rays


def sweep(args):
    """The tilts, and the picture and centre phase of each."""
    tilts = np.linspace(0, args.largest, args.tilts)
    with ThreadPoolExecutor(max_workers=args.workers) as pool:
        results = list(pool.map(lambda tilt: one_tilt(args, tilt), tilts))
    pictures = [picture for picture, _, _ in results]
    return tilts, pictures, np.array([centre for _, centre, _ in results]), results[0][2]


def contact_sheet(path, tilts, pictures, azimuth):
    columns = min(10, len(pictures))
    rows = math.ceil(len(pictures) / columns)
    figure, axes = plt.subplots(rows, columns, figsize=(1.6 * columns, 1.75 * rows + 0.4),
                                squeeze=False)
    for ax in axes.flat:
        ax.axis("off")
    for ax, tilt, picture in zip(axes.flat, tilts, pictures):
        ax.imshow(picture, interpolation="nearest")
        ax.set_title(f"{tilt:.2f}°", fontsize=8)
    figure.suptitle(f"Intensity on the receiver, plate tilted at azimuth {azimuth:g}°")
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)


def phase_plot(path, tilts, phases, azimuth):
    figure, ax = plt.subplots(figsize=(6, 4))
    ax.plot(tilts, phases, marker="o", markersize=3)
    ax.set_xlabel("plate tilt (degrees)")
    ax.set_ylabel("phase difference at the centre (rad)")
    ax.set_title(f"Savart phase at the bundle's centre, azimuth {azimuth:g}°")
    ax.grid(True, alpha=0.3)
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)


def main():
    args = parse_arguments()
    start = time.perf_counter()
    tilts, pictures, phases, rays = sweep(args)
    traced = time.perf_counter()
    contact_sheet(args.sheet, tilts, pictures, args.azimuth)
    phase_plot(args.plot, tilts, phases, args.azimuth)
    done = time.perf_counter()
    print(f"{len(tilts)} tilts of {rays} rays each: traced and pictured in "
          f"{traced - start:.2f} s, {done - start:.2f} s with the sheet and the plot")
    print(f"wrote {args.sheet} and {args.plot}")


if __name__ == "__main__":
    main()
