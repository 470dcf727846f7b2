"""trace -> write gives polariskop-cli run's directory byte for byte; read_run gives the
traced arrays back bit for bit."""
import numpy as np
import pytest

import polariskop
from conftest import RUN_FILES, bits, cli_run, stored_raster


def tilted_surface(optics):
    optics.surface(3).tilt = 2.5
    optics.surface(3).azimuth = 30
    return ["--tilt", "3:2.5:30"]


def decentred_plate(optics):
    optics.plate_tilt = 3
    optics.plate_azimuth = 45
    return ["--plate-tilt", "3", "--plate-azimuth", "45"]


def tilts_before_and_after_the_mirror(optics):
    optics.surface(2).tilt = -1
    optics.surface(2).azimuth = 120
    optics.surface(8).tilt = 4
    optics.surface(8).azimuth = 359.5
    optics.plate_tilt = 5
    return ["--tilt", "2:-1:120", "--tilt", "8:4:359.5", "--plate-tilt", "5"]


def untouched(optics):
    return []


# (radius, rings, outer, mirror, dim, change of the data set)
CASES = [
    (5, 10, 64, 9, "r", untouched),
    (2.5, 7, 128, 7, "e", untouched),
    (10, 30, 256, 6, "r", tilted_surface),
    (4, 12, 512, 8, "e", decentred_plate),
    (10, 20, 1024, 9, "r", tilts_before_and_after_the_mirror),
    (1, 1, 16, 9, "e", decentred_plate),
]


@pytest.mark.parametrize("radius, rings, outer, mirror, dim, change", CASES)
def test_written_run_is_the_cli_run(tmp_path, fixed, radius, rings, outer, mirror, dim, change):
    cli_args = change(fixed)
    run = polariskop.trace(fixed, radius, rings, outer, mirror, dim=dim)
    run.write(tmp_path / "module")
    cli = cli_run(tmp_path / "cli", radius, rings, outer, mirror, dim, *cli_args)
    assert sorted(p.name for p in (tmp_path / "module").iterdir()) == sorted(RUN_FILES)
    for name in RUN_FILES:
        assert (tmp_path / "module" / name).read_bytes() == (cli / name).read_bytes(), name


def narrowed(optics):
    """Surface 7 stopped down: the outer rays are vignetted on their way back."""
    optics.surface(7).free_diameter = 1
    return optics


def test_data_set_written_as_opt_file_runs_as_in_the_cli(tmp_path, fixed):
    narrowed(fixed)
    fixed.write_opt(tmp_path / "narrow.opt")
    assert fixed.name == "narrow.opt"
    run = polariskop.trace(fixed, 5, 20, 256, 9, dim="r")
    assert np.count_nonzero(run.status == 3) > 0
    run.write(tmp_path / "module")
    cli = cli_run(tmp_path / "cli", 5, 20, 256, 9, "r", "--opt", tmp_path / "narrow.opt")
    for name in RUN_FILES:
        assert (tmp_path / "module" / name).read_bytes() == (cli / name).read_bytes(), name


def test_read_run_gives_the_traced_arrays(tmp_path, fixed):
    narrowed(fixed)
    fixed.write_opt(tmp_path / "narrow.opt")
    traced = polariskop.trace(fixed, 5, 20, 256, 9, dim="r")
    stored = polariskop.read_run(cli_run(tmp_path / "cli", 5, 20, 256, 9, "r", "--opt",
                                         tmp_path / "narrow.opt"))
    for name in ["x", "y", "i0", "delta", "weight", "ring", "point"]:
        assert bits(getattr(stored, name)).tobytes() == bits(getattr(traced, name)).tobytes(), name
    # The files keep no step status: a lost ray is -1.
    lost = traced.status != 0
    assert lost.any() and not lost.all()
    assert (stored.status[lost] == -1).all() and (stored.status[~lost] == 0).all()
    assert (traced.i0[lost] == 0).all()
    assert stored.receiver_half_edge == traced.receiver_half_edge
    assert stored.summary == traced.summary
    assert (stored.rays, stored.rings, stored.outer, stored.mirror, stored.dim) == (
        traced.rays, 20, 256, 9, "r")


def test_stored_run_written_again_gives_its_directory(tmp_path):
    for dim in ["r", "e"]:
        cli = cli_run(tmp_path / ("cli" + dim), 3.5, 8, 64, 8, dim, "--plate-tilt", "2")
        stored = polariskop.read_run(cli)
        assert (stored.dim, stored.radius) == (dim, 4)  # paramet.dat keeps the nearest integer
        stored.write(tmp_path / ("again" + dim))
        for name in RUN_FILES:
            assert (tmp_path / ("again" + dim) / name).read_bytes() == (cli / name).read_bytes()


def test_ray_places_and_weights_follow_the_grid(fixed):
    run = polariskop.trace(fixed, 5, 10, 64, 9)
    assert run.points_per_ring.dtype == np.int16
    assert list(run.points_per_ring) == [32, 32] + [64] * 8
    assert run.rays == 577 and len(run.x) == 577
    assert list(run.ring[:33]) == [1] * 32 + [2]
    assert list(run.point[30:34]) == [31, 32, 1, 2]
    assert (run.ring[-1], run.point[-1]) == (0, 0)
    assert run.weight[0] == 1 and run.weight[-2] == np.float32(0.5)
    assert run.weight[-1] == np.float32(3e-28)
    # Rays that pass bring their weight times the plate's sin^2(delta / 2) (at least the
    # intensity floor) to the receiver.
    inner = slice(0, -1)
    factor = np.maximum(np.sin(run.delta[inner].astype(np.float64) / 2) ** 2, 2e-25)
    np.testing.assert_allclose(run.i0[inner], run.weight[inner] * factor, rtol=1e-4, atol=1e-6)
    with pytest.raises(ValueError):
        run.x[0] = 1


def test_threads_give_the_same_run(fixed):
    one = polariskop.trace(fixed, 10, 40, 1024, 9, threads=1)
    every = polariskop.trace(fixed, 10, 40, 1024, 9)
    for name in ["x", "y", "i0", "delta"]:
        assert bits(getattr(one, name)).tobytes() == bits(getattr(every, name)).tobytes()
