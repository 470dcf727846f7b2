"""What a Python user expects of the module's objects: readable reprs, equality, len and
iteration, pickles and copies (so that runs go to a process pool and back), a run that keeps
what made it, rasters over a receiver of one's choosing, and a table of the rays."""
import concurrent.futures
import copy
import io
import math
import os
import pickle
import re
import subprocess
import sys
import tempfile

import numpy as np
import pytest
from matplotlib import image as mpimg

import polariskop
from conftest import cli_run


@pytest.fixture(scope="module")
def run():
    return polariskop.trace(polariskop.fixed_data(), 5, 10, 64, 9)


def test_reprs_say_what_the_object_holds(fixed):
    fixed.plate_tilt, fixed.plate_azimuth = 2.5, 90
    assert repr(fixed) == ("<OpticsDataSet 'Festdaten': 9 user surfaces and 9 system surfaces, "
                           "wavelength 632.8 nm, plate tilt 2.5 deg at azimuth 90 deg>")
    fixed.surface(3).tilt = -1.5
    assert repr(fixed.surface(3)) == (
        "<Surface 3 of 'Festdaten': distance 29.297 mm, radius 68.58 mm, index 1, "
        "free diameter 30.4 mm, tilt -1.5 deg at azimuth 0 deg>")
    assert "radius inf mm" in repr(fixed.surface(10))
    run = polariskop.trace(fixed, 5, 10, 64, 9, dim="e")
    assert repr(run) == ("<Run: radius 5 mm, 10 rings, outer 64, 577 rays, mirror 9, dim e, "
                         "receiver edge 240 mm, optics 'Festdaten'>")


def test_equality_length_and_iteration(tmp_path, fixed):
    assert fixed == polariskop.fixed_data() and fixed == fixed.copy()
    assert fixed != 1 and not (fixed == "Festdaten")
    fixed.write_opt(tmp_path / "fest.opt")
    back = polariskop.read_opt(tmp_path / "fest.opt")
    assert back == fixed and back.name != polariskop.fixed_data().name  # the name aside
    back.surface(3).index = 1.5
    assert back != fixed
    assert len(fixed) == fixed.surface_count == 18
    surfaces = list(polariskop.fixed_data())  # the surfaces keep their data set alive
    assert [s.number for s in surfaces] == list(range(1, 19))
    assert [s.distance for s in surfaces] == [fixed.surface(i).distance for i in range(1, 19)]
    with pytest.raises(TypeError):
        hash(fixed)  # a data set changes: it is no key


def bundle(run):
    return [run.x, run.y, run.i0, run.delta, run.weight, run.status, run.ring, run.point]


def same_runs(a, b):
    return (all(np.array_equal(p, q) for p, q in zip(bundle(a), bundle(b)))
            and (a.rays, a.rings, a.outer, a.radius, a.mirror, a.dim, a.receiver_half_edge)
            == (b.rays, b.rings, b.outer, b.radius, b.mirror, b.dim, b.receiver_half_edge)
            and a.optics == b.optics and a.summary == b.summary)


def traced_in_another_process(tilt):
    optics = polariskop.fixed_data()
    optics.plate_tilt = tilt
    return optics, polariskop.trace(optics, 5, 10, 64, 9)


def test_pickles_and_copies_are_equal_and_independent(tmp_path, fixed, run):
    fixed.surface(4).tilt = 7
    for again in [pickle.loads(pickle.dumps(fixed)), copy.copy(fixed), copy.deepcopy(fixed)]:
        assert again == fixed and again.name == fixed.name
        again.plate_tilt = 1
        assert fixed.plate_tilt == 0
    for again in [pickle.loads(pickle.dumps(run)), copy.copy(run), copy.deepcopy(run)]:
        assert same_runs(again, run)
    again = pickle.loads(pickle.dumps(run))
    again.write(tmp_path / "again")
    run.write(tmp_path / "first")
    for name in ["xkoord_.dat", "paramet.dat", "raster.dat"]:
        assert (tmp_path / "again" / name).read_bytes() == (tmp_path / "first" / name).read_bytes()
    stored = polariskop.read_run(tmp_path / "first")
    assert same_runs(pickle.loads(pickle.dumps(stored)), stored)


def test_a_pickled_run_keeps_its_return_pass_losses(fixed):
    fixed.surface(6).free_radius = math.sqrt(0.6)  # vignettes rays on the return pass
    run = polariskop.trace(fixed, 10, 40, 256, 9)
    arrays = run.__getstate__()[7]
    starts = np.frombuffer(arrays[6], dtype=np.int32)
    assert len(starts) == run.rays + 1 and starts[0] == 0
    assert np.all(np.diff(starts) >= 0) and starts[-1] == len(arrays[7]) // 2 > 0
    assert pickle.loads(pickle.dumps(run)).__getstate__()[7] == arrays


def test_runs_come_back_from_a_process_pool(fixed):
    with concurrent.futures.ProcessPoolExecutor(2) as pool:
        results = list(pool.map(traced_in_another_process, [0, 2]))
    for (optics, traced), tilt in zip(results, [0, 2]):
        fixed.plate_tilt = tilt
        assert optics == fixed
        assert same_runs(traced, polariskop.trace(fixed, 5, 10, 64, 9))


def test_a_run_keeps_what_made_it(tmp_path, fixed):
    run = polariskop.trace(fixed, 5, 10, 64, 9)
    assert run.optics == fixed
    run.optics.plate_tilt = 3  # a copy: neither the run nor the data set changes
    fixed.plate_tilt = 4
    assert run.optics.plate_tilt == 0
    assert (run.radius, run.rings, run.outer, run.mirror, run.dim) == (5, 10, 64, 9, "r")
    directory = cli_run(tmp_path / "run", 3.5, 8, 32, 8, "e")
    stored = polariskop.read_run(directory)
    assert stored.optics is None  # the directory keeps only its system number
    assert (stored.radius, stored.rings, stored.outer, stored.mirror, stored.dim) == \
        (4, 8, 32, 8, "e")
    assert stored.summary["system"] == polariskop.fixed_data().system_number
    assert polariskop.read_run(directory, optics=polariskop.fixed_data()).optics == \
        polariskop.fixed_data()
    other = polariskop.fixed_data()
    other.system_number = 7
    with pytest.raises(ValueError, match=r"optics: system number 7 is not the run's, \d+"):
        polariskop.read_run(directory, optics=other)


def test_pupil_coordinates_lie_on_the_grids_rings(run):
    x, y = run.pupil_x, run.pupil_y
    assert x.dtype == np.float64 and len(x) == len(y) == run.rays
    ring_radius = np.sqrt(run.ring[:-1] / run.rings) * run.radius
    assert np.allclose(np.hypot(x[:-1], y[:-1]), ring_radius, rtol=1e-12)
    angles = np.arctan2(y, x)[:run.points_per_ring[0]] % (2 * math.pi)
    assert np.allclose(angles[:-1], 2 * math.pi * np.arange(1, run.points_per_ring[0]) /
                       run.points_per_ring[0])
    assert (x[-1], y[-1]) == (0, 0)  # the central ray


def test_the_wavelength_is_settable_in_mm_and_nm(tmp_path, fixed):
    assert fixed.wavelength_nm == pytest.approx(632.8)
    fixed.wavelength_nm = 550
    assert fixed.wavelength == 550 / 1e6
    fixed.wavelength = 0.000488
    fixed.write_opt(tmp_path / "blau.opt")
    assert polariskop.read_opt(tmp_path / "blau.opt").wavelength == 0.000488
    for name, value, words in [("wavelength", 0, "wavelength 0 is not allowed"),
                               ("wavelength", -1e-3, "wavelength -0.001 is not allowed"),
                               ("wavelength_nm", math.nan, "wavelength_nm nan is not a number"),
                               ("wavelength", math.inf, "wavelength inf is not a number")]:
        with pytest.raises(ValueError, match=re.escape(words)):
            setattr(fixed, name, value)
    assert fixed.wavelength == 0.000488


def test_sizes_whose_stored_value_would_not_be_finite_are_refused(tmp_path, fixed):
    surface = fixed.surface(1)
    for name, value in [("free_radius", 1e200), ("free_diameter", 1e300),
                        ("free_diameter", 1e-200), ("radius", 1e-320)]:
        with pytest.raises(ValueError, match=re.escape(f"surface 1: {name.replace('_', ' ')}")):
            setattr(surface, name, value)
    fixed.write_opt(tmp_path / "still.opt")
    assert polariskop.read_opt(tmp_path / "still.opt") == polariskop.fixed_data()


def landing_histogram(run, n, a, weights, width):
    """numpy's own count of the rays in the n x n cells over the receiver of half edge a: cell
    k (from 0) centred on -a + k w, a ray on the border between two taken by the even one (as
    numpy.rint rounds), only rays inside |x|, |y| < a."""
    inside = (np.abs(run.x) < a) & (np.abs(run.y) < a)
    column = np.rint((run.x[inside].astype(np.float64) + a) / width)
    row = np.rint((run.y[inside].astype(np.float64) + a) / width)
    cells, _, _ = np.histogram2d(row, column, bins=n, range=[[-0.5, n - 0.5]] * 2,
                                 weights=weights[inside])
    return cells


@pytest.mark.parametrize("n, half_edge", [(101, 10.0), (64, 16.0), (256, 30.0)])
def test_rasters_over_a_given_receiver_are_the_histogram_of_the_landing_points(run, n, half_edge):
    sums = run.raster(n, half_edge=half_edge, normalised=False)
    intensity_width = float(np.float32(2 * half_edge / (n - 1)))  # a 32-bit width, as raster.dat's
    reference = landing_histogram(run, n, half_edge, run.i0, intensity_width)
    assert np.allclose(sums, reference, rtol=1e-5, atol=1e-6)
    assert np.count_nonzero(reference) > 50
    counts = landing_histogram(run, n, half_edge, np.ones(run.rays), 2 * half_edge / (n - 1))
    phases = run.phase_raster(n, half_edge=half_edge, empty=np.nan)
    assert np.array_equal(np.isnan(phases), counts == 0)
    assert np.array_equal(np.nan_to_num(phases, nan=0.0), run.phase_raster(n, half_edge=half_edge))
    centres, extent = run.raster_axes(n, half_edge=half_edge)
    assert np.allclose(centres, np.linspace(-half_edge, half_edge, n))
    w = 2 * half_edge / (n - 1)
    assert extent == pytest.approx((-half_edge - w / 2, half_edge + w / 2) * 2)


def test_the_run_receiver_is_the_default_and_a_given_one_is_checked(run):
    assert np.array_equal(run.raster(101), run.raster(101, half_edge=run.receiver_half_edge))
    assert run.raster_axes()[0][-1] == run.receiver_half_edge
    for bad in [0, -1, math.nan, math.inf]:
        with pytest.raises(ValueError, match="half_edge .* is not above 0"):
            run.raster(64, half_edge=bad)


def test_the_rays_as_a_table(run):
    table = run.to_dataframe()
    assert list(table.columns) == ["ring", "point", "pupil_x", "pupil_y", "x", "y", "i0",
                                   "delta", "weight", "status"]
    assert table.index.name == "ray" and list(table.index[[0, -1]]) == [1, run.rays]
    for column in ["x", "i0", "delta", "status", "ring"]:
        assert np.array_equal(table[column].to_numpy(), getattr(run, column))
    assert np.array_equal(table["pupil_x"].to_numpy(), run.pupil_x)


def test_without_pandas_the_table_says_what_to_install():
    script = ("import sys; sys.modules['pandas'] = None\n"
              "import polariskop\n"
              "run = polariskop.trace(polariskop.fixed_data(), 2, 2, 16, 9)\n"
              "try:\n    run.to_dataframe()\nexcept ImportError as e:\n    print(e)\n")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert "Run.to_dataframe needs pandas (Debian: apt-get install python3-pandas)" in done.stdout


def test_data_field_errors_of_a_missing_directory_are_file_not_found_errors(tmp_path, fixed):
    target = tmp_path / "no" / "such.opt"
    with pytest.raises(FileNotFoundError) as failure:
        fixed.write_opt(target)
    error = failure.value
    assert isinstance(error, polariskop.DataFieldError)
    assert isinstance(error, polariskop.DataFieldNotFoundError)
    assert (error.errno, error.filename, error.code, error.site) == (2, str(target), 2, 73)
    assert str(error) == (f"{target}: data field error 2 (falscher Pfad oder file readonly) at "
                          "site 73: No such file or directory")


def test_pictures_show_in_notebooks_and_stay_arrays(run):
    picture = polariskop.image(run, "phase-mod2pi", cells=64)
    assert isinstance(picture, polariskop.Picture) and isinstance(picture, np.ndarray)
    assert (picture.shape, picture.dtype) == ((128, 128, 3), np.uint8)
    assert np.array_equal(picture, np.asarray(picture)) and picture.sum() > 0
    png = picture._repr_png_()
    assert png.startswith(b"\x89PNG\r\n\x1a\n")
    shown = mpimg.imread(io.BytesIO(png), format="png")
    assert np.array_equal(np.rint(shown[..., :3] * 255).astype(np.uint8), picture)
    assert (picture / 2)._repr_png_() is None  # no longer bytes of a picture
    assert picture[..., 0]._repr_png_() is None


REFUSED_WRITE = """
import os, sys, polariskop
try:
    polariskop.fixed_data().write_opt(os.path.join(sys.argv[1], "kept.opt"))
except PermissionError as error:
    print(type(error).__name__, isinstance(error, polariskop.DataFieldError), error.errno,
          error.code, error.site)
"""


def test_data_field_errors_of_a_refused_permission_are_permission_errors():
    # A directory that takes no new files from its user (as root: from the user nobody).
    with tempfile.TemporaryDirectory() as directory:
        os.chmod(directory, 0o555)
        as_nobody = {"user": 65534, "group": 65534} if os.geteuid() == 0 else {}
        done = subprocess.run([sys.executable, "-c", REFUSED_WRITE, directory],
                              capture_output=True, text=True, **as_nobody)
    assert done.stdout.split() == ["DataFieldPermissionError", "True", "13", "2", "73"], \
        done.stderr


def test_a_pickled_run_keeps_its_plate_angles_for_other_crystals():
    run = polariskop.trace(polariskop.fixed_data(), 5, 10, 64, 9, "r")
    again = pickle.loads(pickle.dumps(run))
    assert np.array_equal(again.delta_at(600, "quartz"), run.delta_at(600, "quartz"))
