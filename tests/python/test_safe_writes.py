"""Files the module writes are written whole and never through a link in a data directory;
read_run refuses per-ray fields shorter than the run."""
import resource
import signal

import pytest

import polariskop
from conftest import cli_run


@pytest.fixture
def full_disk():
    """Every file this process writes stops at 512 bytes, as on a full disk."""
    previous = resource.getrlimit(resource.RLIMIT_FSIZE)
    handler = signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (512, previous[1]))
    yield
    resource.setrlimit(resource.RLIMIT_FSIZE, previous)
    signal.signal(signal.SIGXFSZ, handler)


def test_a_save_that_fails_keeps_the_old_file(tmp_path, fixed, full_disk):
    old = tmp_path / "fest.opt"
    old.write_bytes(b"the old data set")
    with pytest.raises(polariskop.DataFieldError) as failure:
        fixed.write_opt(old)
    assert (failure.value.code, failure.value.site, failure.value.path) == (3, 73, str(old))
    assert [p.name for p in tmp_path.iterdir()] == ["fest.opt"]
    assert old.read_bytes() == b"the old data set"


def test_a_run_written_again_takes_the_earlier_phase_raster_and_no_link(tmp_path, fixed):
    run = polariskop.trace(fixed, 2, 3, 32, 9, dim="e")
    directory = tmp_path / "lauf"
    run.write(directory)
    (directory / "phraster.dat").write_bytes(b"the earlier run's phases")
    victim = tmp_path / "authorized_keys"
    (directory / "xkoord_.dat").unlink()
    (directory / "xkoord_.dat").symlink_to(victim)
    run.write(directory)
    assert not (directory / "phraster.dat").exists()
    assert not victim.exists()
    assert not (directory / "xkoord_.dat").is_symlink()
    assert polariskop.read_run(directory).x.tobytes() == run.x.tobytes()


@pytest.mark.parametrize("field", ["xkoord_.dat", "ykoord_.dat", "inull__.dat", "delta__.dat"])
def test_read_run_refuses_a_short_per_ray_field(tmp_path, field):
    directory = cli_run(tmp_path / "lauf", 2, 3, 32, 9, "e")
    rays = (directory / "xkoord_.dat").stat().st_size // 4
    with open(directory / field, "r+b") as cut:
        cut.truncate(100)
    with pytest.raises(polariskop.DamagedRunDirectory) as damaged:
        polariskop.read_run(directory)
    assert str(damaged.value) == (f"'{directory}': {field} is 100 bytes long, the {rays} rays "
                                  f"of paramet.dat need {4 * rays}")
