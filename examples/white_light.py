#!/usr/bin/env python3
"""The fringes of the fixed data through a quartz plate in one line, a 40 nm band and white light.

Three detector images side by side (550 nm alone, a Gaussian band of 40 nm FWHM around
550 nm, and 400 ... 700 nm evenly weighted), each the light behind the crossed analyser
divided by the light reaching the pixel. Below them the profile through the centre across
the fringes (the fringes of this plate run along x, so across them is along y) and the
fringe contrast along that line: (max - min) / (max + min) of the profile over one fringe
period at 550 nm around each point.

    PYTHONPATH=build/python /usr/bin/python3 examples/white_light.py --png white_light.png
"""
import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import polariskop  # noqa: E402


def normalised(det):
    """Light behind the analyser over light reaching the pixel, NaN where little arrives."""
    lit = det.flux > 0.5 * det.flux.max()
    return np.where(lit, det.intensity / np.where(lit, det.flux, 1), np.nan)


def fringe_period(run):
    """The fringe period across the fringes at 550 nm, mm: from the phase's slope along y."""
    delta = run.delta_at(550, crystal="quartz")
    lit = (run.i0 > 0) & (run.ring > 0)
    slope = np.polyfit(run.y[lit], delta[lit], 1)[0]
    return 2 * np.pi / abs(slope)


def local_contrast(profile, window):
    """(max - min) / (max + min) of the profile over `window` samples around each one."""
    contrast = np.full(profile.size, np.nan)
    half = max(1, window // 2)
    for j in range(half, profile.size - half):
        part = profile[j - half:j + half + 1]
        if not np.isnan(part).any():
            contrast[j] = (part.max() - part.min()) / (part.max() + part.min())
    return contrast


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rings", type=int, default=200, help="rings of the grid")
    parser.add_argument("--outer", type=int, default=1024, help="points on the outer circle")
    parser.add_argument("--pixels", type=int, default=512, help="detector pixels per side")
    parser.add_argument("--png", default="white_light.png", help="the figure")
    args = parser.parse_args()

    run = polariskop.trace(polariskop.fixed_data(), 10, args.rings, args.outer, 9)
    light = polariskop.Light()  # polarised along x, crossed analyser
    spectra = {
        "550 nm": polariskop.Spectrum.line(550),
        "550 nm, 40 nm FWHM": polariskop.Spectrum.gaussian(550, 40, 31),
        "400 ... 700 nm": polariskop.Spectrum.samples(np.linspace(400, 700, 61), np.ones(61)),
    }
    period = fringe_period(run)
    figure = plt.figure(figsize=(13, 9))
    grid = figure.add_gridspec(2, 6, height_ratios=[3, 2])
    across = figure.add_subplot(grid[1, :3])
    contrast_plot = figure.add_subplot(grid[1, 3:])
    for column, (name, spectrum) in enumerate(spectra.items()):
        det = run.detector(light, spectrum, "quartz", pixels=args.pixels)
        ratio = normalised(det)
        ax = figure.add_subplot(grid[0, 2 * column:2 * column + 2])
        ax.imshow(ratio, origin="lower", extent=det.extent, cmap="gray", vmin=0, vmax=1)
        ax.set_title(name)
        ax.set_xlabel("x (mm)")
        if column == 0:
            ax.set_ylabel("y (mm)")
        profile = ratio[:, det.pixels // 2]
        contrast = local_contrast(profile, int(round(period / (det.y_mm[1] - det.y_mm[0]))))
        across.plot(det.y_mm, profile, label=name)
        contrast_plot.plot(det.y_mm, contrast, label=name)
        edge = contrast[np.abs(det.y_mm) > 0.6 * det.half_edge]
        print(f"{name}: fringe contrast {np.nanmax(contrast):.3f} at best, "
              f"{np.nanmin(edge):.3f} towards the edge")
    across.set_xlabel("y through the centre (mm)")
    across.set_ylabel("behind analyser / reaching")
    across.legend(loc="lower left")
    profile = contrast_plot
    profile.set_xlabel("y through the centre (mm)")
    profile.set_ylabel(f"fringe contrast over one period ({period:.1f} mm)")
    profile.set_ylim(0, 1.05)
    profile.legend(loc="lower left")
    figure.suptitle(f"Fixed data, quartz plate, {run.rays} rays, {args.pixels} x {args.pixels} "
                    "pixels: light behind the analyser / light reaching the pixel")
    figure.tight_layout()
    figure.savefig(args.png, dpi=100)
    print(f"written {args.png}")


if __name__ == "__main__":
    main()
