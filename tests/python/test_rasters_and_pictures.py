"""Rasters of any size from the arrays (exactly raster.dat and phraster.dat at 101 cells) and
the pictures the program draws of them."""
import numpy as np
import pytest
from matplotlib import image as mpimg

import polariskop
from conftest import bits, cli_run, run_cli, stored_raster


@pytest.fixture(scope="module")
def stored(tmp_path_factory):
    """A decentred plate's run as the CLI writes it, with the phase raster the phase image
    builds, and the same run traced from Python."""
    directory = cli_run(tmp_path_factory.mktemp("run"), 6, 60, 512, 9, "r",
                        "--plate-tilt", "4", "--plate-azimuth", "30")
    done = run_cli("image", "phase-total", directory, "--png", directory.parent / "phase.png")
    assert done.returncode == 0, done.stderr
    optics = polariskop.fixed_data()
    optics.plate_tilt = 4
    optics.plate_azimuth = 30
    return directory, polariskop.trace(optics, 6, 60, 512, 9, dim="r")


def test_rasters_of_101_cells_are_the_stored_fields(stored):
    directory, run = stored
    assert bits(run.raster()).tobytes() == bits(stored_raster(directory / "raster.dat")).tobytes()
    assert bits(run.phase_raster()).tobytes() == bits(
        stored_raster(directory / "phraster.dat")).tobytes()
    assert bits(polariskop.read_run(directory).raster(101)).tobytes() == bits(run.raster()).tobytes()


def test_finer_rasters_hold_the_same_total_weight(stored):
    _, run = stored
    a = run.receiver_half_edge
    inside = (np.abs(run.x) < a) & (np.abs(run.y) < a)
    total = run.i0[inside].astype(np.float64).sum()
    sums = {n: run.raster(n, normalised=False) for n in [101, 512, 2048]}
    for n, cells in sums.items():
        assert cells.shape == (n, n)
        assert cells.astype(np.float64).sum() == pytest.approx(total, rel=1e-5), n
        normalised = run.raster(n)
        assert normalised.max() == 1
        assert bits(normalised).tobytes() == bits(cells / cells.max()).tobytes()
    # A finer raster spreads the same rays over more cells.
    assert np.count_nonzero(sums[512]) > np.count_nonzero(sums[101])


def test_cells_lie_along_x_and_y(fixed):
    run = polariskop.trace(fixed, 5, 10, 64, 9, dim="r")
    a = run.receiver_half_edge
    for n in [11, 101, 301]:
        w = np.float32(2 * a / (n - 1))
        cells = run.raster(n, normalised=False)
        phases = run.phase_raster(n)
        for r in [0, 100, 400]:
            i = int(np.rint((np.float64(run.x[r]) + a) / w))
            j = int(np.rint((np.float64(run.y[r]) + a) / w))
            assert cells[j, i] >= run.i0[r]
        # The central ray comes last and lands in the middle with its phase 0.
        assert phases[n // 2, n // 2] == 0


def picture_cells(png, cells):
    """The cell area of a screen picture of the CLI: columns 351 and rows 200 on."""
    screen = np.rint(mpimg.imread(png)[..., :3] * 255).astype(np.uint8)
    return screen[200:200 + 2 * cells, 351:351 + 2 * cells]


@pytest.mark.parametrize("kind", ["intensity", "phase-total", "phase-mod2pi"])
def test_images_are_the_pictures_the_program_draws(tmp_path, stored, kind):
    directory, run = stored
    for cells, extra in [(101, []), (57, ["--cells", "57"]), (139, ["--cells", "139"])]:
        png = tmp_path / f"{kind}-{cells}.png"
        done = run_cli("image", kind, directory, "--png", png, *extra)
        assert done.returncode == 0, done.stderr
        picture = polariskop.image(run, kind, cells)
        assert picture.shape == (2 * cells, 2 * cells, 3) and picture.dtype == np.uint8
        assert np.array_equal(picture, picture_cells(png, cells)), cells
    # Beyond the screen the CLI draws the cells alone.
    png = tmp_path / f"{kind}-600.png"
    assert run_cli("image", kind, directory, "--png", png, "--cells", "600").returncode == 0
    stored_picture = np.rint(mpimg.imread(png)[..., :3] * 255).astype(np.uint8)
    assert np.array_equal(polariskop.image(run, kind, 600), stored_picture)


def test_image_colours_are_the_palettes(fixed):
    run = polariskop.trace(fixed, 5, 10, 64, 9)
    greys = np.unique(polariskop.image(run, "intensity", 150).reshape(-1, 3), axis=0)
    assert {tuple(g) for g in greys} <= {(v, v, v) for v in np.rint(
        np.rint(63 * np.arange(16) / 15) * 255 / 63).astype(int)}
    assert (255, 255, 255) in {tuple(g) for g in greys}
    phases = {tuple(c) for c in np.unique(
        polariskop.image(run, "phase-mod2pi").reshape(-1, 3), axis=0)}
    assert (0, 0, 0) in phases
    assert all(c[0] == 0 and (c[1] == 0 or c[2] == 0) for c in phases)
