#!/usr/bin/env python3
"""Open a stored run directory and plot each ray's phase difference over its landing point.

The directory is one a ray computation wrote (the menu entry Strahlrechnung or
polariskop-cli run): paramet.dat and the per-ray fields. Lost rays and the central ray,
which does not pass the Savart plate, are left out.

    PYTHONPATH=build/python /usr/bin/python3 examples/read_run.py DIR --png delta.png
"""
import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import polariskop  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("directory", help="the run directory")
    parser.add_argument("--png", default="delta.png", help="the plot")
    args = parser.parse_args()

    run = polariskop.read_run(args.directory)
    shown = (run.i0 > 0) & (run.ring > 0)
    figure, ax = plt.subplots(figsize=(6.4, 5.4))
    # Dots that fill the pupil without hiding each other, for few rays and for many.
    size = min(30.0, max(0.5, 40000 / max(1, int(shown.sum()))))
    dots = ax.scatter(run.x[shown], run.y[shown], c=run.delta[shown], s=size, cmap="viridis",
                      linewidths=0)
    figure.colorbar(dots, ax=ax, label="delta (rad)")
    a = run.receiver_half_edge
    ax.set_xlim(-a, a)
    ax.set_ylim(-a, a)
    ax.set_aspect("equal")
    ax.set_xlabel("x on the receiver (mm)")
    ax.set_ylabel("y (mm)")
    ax.set_title(f"{args.directory}: {run.rays} rays, radius {run.radius:g} mm, "
                 f"mirror {run.mirror}")
    figure.tight_layout()
    figure.savefig(args.png, dpi=100)
    print(f"{int(shown.sum())} of {run.rays} rays plotted into {args.png}")


if __name__ == "__main__":
    main()
