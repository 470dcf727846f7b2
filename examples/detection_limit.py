#!/usr/bin/env python3
"""The smallest degree of linear polarisation the fixed data's polariscope still detects.

Light of 0 ... 5 % linear polarisation along x goes through the fixed data and the crossed
analyser onto a detector with Poisson photon noise; the Stokes vector is fitted back from
each noisy image (S2 taken as 0: with the analyser at 90 degrees the image holds nothing of
it). The figure shows the fitted degree of linear polarisation with its stated standard
error against the true one, for two photon counts of the brightest pixel.

    PYTHONPATH=build/python /usr/bin/python3 examples/detection_limit.py --png limit.png
"""
import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import polariskop  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rings", type=int, default=100, help="rings of the grid")
    parser.add_argument("--outer", type=int, default=256, help="points on the outer circle")
    parser.add_argument("--pixels", type=int, default=256, help="detector pixels per side")
    parser.add_argument("--steps", type=int, default=21, help="true degrees from 0 to 5 %%")
    parser.add_argument("--photons", type=float, nargs=2, default=[10, 1000],
                        help="the two photon counts of the brightest pixel")
    parser.add_argument("--png", default="detection_limit.png", help="the figure")
    args = parser.parse_args()

    run = polariskop.trace(polariskop.fixed_data(), 10, args.rings, args.outer, 9)
    true = np.linspace(0, 0.05, args.steps)
    figure, ax = plt.subplots(figsize=(7, 5.5))
    ax.plot(true * 100, true * 100, color="gray", linewidth=1, label="fitted = true")
    for n, photons in enumerate(args.photons):
        fitted, errors = [], []
        for k, p in enumerate(true):
            det = run.detector(polariskop.Light((1, p, 0, 0)), pixels=args.pixels,
                               photons=photons, seed=1000 * n + k)
            fit = polariskop.fit_stokes(det, det.intensity, known={"S2": 0.0})
            fitted.append(fit.dolp)
            errors.append(fit.dolp_error)
        fitted, errors = np.array(fitted), np.array(errors)
        ax.errorbar(true * 100, fitted * 100, yerr=errors * 100, fmt="o", capsize=3,
                    label=f"{photons:.0e} photons in the brightest pixel")
        # Detected: three standard errors above nothing.
        seen = true[fitted > 3 * errors]
        limit = f"{seen.min() * 100:.2f} %" if seen.size else "none in range"
        print(f"{photons:.0e} photons: error {np.median(errors) * 100:.3f} % (median), "
              f"smallest degree detected at 3 errors: {limit}")
    ax.set_xlabel("true degree of linear polarisation (%)")
    ax.set_ylabel("fitted degree of linear polarisation (%)")
    ax.set_title(f"Fixed data, crossed analyser, S2 taken as 0, {args.pixels} x {args.pixels} pixels")
    ax.legend()
    figure.tight_layout()
    figure.savefig(args.png, dpi=100)
    print(f"written {args.png}")


if __name__ == "__main__":
    main()
