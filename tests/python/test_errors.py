"""Every way a call of the module fails: ValueError with the CLI's words for bad arguments,
OSError subclasses for files and data fields, SurfaceOverlap for an error in the data set."""
import re
import shutil

import numpy as np
import pytest

import polariskop
from conftest import cli_run, run_cli, turns_beside

# trace's arguments beyond the data set, and the words of the refusal (as the CLI says them).
BAD_TRACES = [
    (dict(radius=0.05, rings=1, outer=16, mirror=9), "radius 0.05 is below 0.1 mm"),
    (dict(radius=10.2, rings=1, outer=16, mirror=9),
     "radius 10.2 is above 10.1 mm (the free radius of surface 1)"),
    (dict(radius=1e31, rings=1, outer=16, mirror=9), "radius 1e+31 is above 10.1 mm"),
    (dict(radius=1, rings=0, outer=16, mirror=9), "rings 0 is below 1"),
    (dict(radius=1, rings=40000, outer=16, mirror=9), "rings 40000 is above 32767"),
    (dict(radius=1, rings=-40000, outer=16, mirror=9), "rings -40000 is below -32768"),
    (dict(radius=1, rings=1, outer=100, mirror=9), "outer 100 is not one of 16, 32"),
    (dict(radius=10, rings=500, outer=1024, mirror=9), "gives 439041 rays; at most 352034 fit"),
    (dict(radius=1, rings=1, outer=16, mirror=5), "mirror 5 is outside 6 ... 10"),
    (dict(radius=1, rings=1, outer=16, mirror=11), "mirror 11 is outside 6 ... 10"),
    (dict(radius=1, rings=1, outer=16, mirror=9, dim="q"), "dim 'q' is none of r, e"),
    (dict(radius=1, rings=1, outer=16, mirror=9, threads=-1), "threads -1 is below 0"),
    (dict(radius=1, rings=1, outer=16, mirror=9, threads=2**31),
     "threads 2147483648 is above 2147483647"),
]


@pytest.mark.parametrize("arguments, words", BAD_TRACES)
def test_bad_trace_arguments(fixed, arguments, words):
    with pytest.raises(ValueError, match=re.escape(words)):
        polariskop.trace(fixed, **arguments)


def test_cli_says_the_same(tmp_path):
    done = run_cli("run", "--fixed", "--radius", "0.05", "--rings", "1", "--outer", "16",
                   "--mirror", "9", "--dim", "e", "--out", tmp_path / "never")
    assert done.returncode == 2
    assert "--radius 0.05 is below 0.1 mm" in done.stderr


# The numbers of a refusal are the value as given and the true limit, each in the shortest
# text that reads back as itself, so that they differ where the numbers do.
def test_the_numbers_of_a_refusal_are_exact(tmp_path, fixed):
    refusal = "radius 10.1 is above 10.1 mm (the free radius of surface 1): the run keeps it as " \
              "the 32-bit float 10.100000381469727"
    with pytest.raises(ValueError, match=re.escape(refusal)):
        polariskop.trace(fixed, 10.1, 1, 16, 9)
    done = run_cli("run", "--fixed", "--radius", "10.1", "--rings", "1", "--outer", "16",
                   "--mirror", "9", "--dim", "e", "--out", tmp_path / "never")
    assert "--" + refusal in done.stderr
    fixed.surface(1).free_radius = 10.25
    with pytest.raises(ValueError,
                       match=re.escape("radius 10.250001 is above 10.25 mm (the free radius of "
                                       "surface 1)")):
        polariskop.trace(fixed, 10.250001, 1, 16, 9)
    polariskop.trace(fixed, 10.25, 1, 16, 9)
    with pytest.raises(ValueError, match=re.escape("free diameter -0.30000000000000004 is not")):
        fixed.surface(2).free_diameter = 0.1 - 0.4


@pytest.fixture(scope="module")
def small_run():
    return polariskop.trace(polariskop.fixed_data(), 5, 10, 64, 9)


@pytest.mark.parametrize("call, words", [
    (lambda run: run.raster(1), "n 1 is outside 2 ... 2048"),
    (lambda run: run.raster(2049), "n 2049 is outside 2 ... 2048"),
    (lambda run: run.phase_raster(0), "n 0 is outside"),
    (lambda run: polariskop.image(run, "intensity", 4096), "n 4096 is outside"),
    (lambda run: polariskop.image(run, "colour"), "kind 'colour' is none of intensity"),
])
def test_bad_raster_and_picture_arguments(small_run, call, words):
    with pytest.raises(ValueError, match=re.escape(words)):
        call(small_run)


def test_surface_overlap_carries_its_surfaces(fixed):
    with pytest.raises(polariskop.SurfaceOverlap) as overlap:
        polariskop.trace(fixed, 10, 40, 1024, 10)
    error = overlap.value
    assert (error.surface, error.previous, error.pass_, error.return_pass) == (7, 6, "return", True)
    assert error.ray > 1
    assert str(error) == (f"ray {error.ray} met surface 7 before surface 6 in the return pass: "
                          "an error in the optics data set")
    assert error.screen_text == ("Flächenüberschneidung!\n"
                                 "Fehler im Optikdatensatz an Fläche 7 oder 6\n"
                                 "Programm nach Datencheck neu starten!")


def test_data_field_error_names_code_site_and_file(small_run):
    # The directory exists but takes no files: the first field of the run fails.
    with pytest.raises(polariskop.DataFieldError) as failure:
        small_run.write("/proc/self/fdinfo")
    error = failure.value
    assert isinstance(error, OSError)
    assert (error.code, error.site, error.path) == (2, 11, "/proc/self/fdinfo/xkoord_.dat")
    assert str(error) == ("/proc/self/fdinfo/xkoord_.dat: data field error 2 "
                          "(falscher Pfad oder file readonly) at site 11")


def test_stored_runs_that_cannot_be_read(tmp_path):
    with pytest.raises(NotADirectoryError):
        polariskop.read_run(tmp_path / "nowhere")
    directory = cli_run(tmp_path / "run", 2, 3, 32, 9, "e")
    (directory / "delta__.dat").unlink()
    with pytest.raises(FileNotFoundError, match="missing data fields in the directory: delta__.dat"):
        polariskop.read_run(directory)
    assert not (directory / "delta__.dat").exists()
    # paramet.dat of 3 rings that says 40.
    directory = cli_run(tmp_path / "damaged", 2, 3, 32, 9, "e")
    parameters = np.fromfile(directory / "paramet.dat", dtype="<i4")
    parameters[1] = 40
    parameters.tofile(directory / "paramet.dat")
    with pytest.raises(polariskop.DamagedRunDirectory,
                       match="paramet.dat passt nicht zu einem Rechenlauf"):
        polariskop.read_run(directory)
    # A receiver that neither dimensioning gives can be read, but not written as a run.
    directory = cli_run(tmp_path / "odd", 2, 3, 32, 9, "e")
    parameters = np.fromfile(directory / "paramet.dat", dtype="<i4")
    parameters[3 + 6 - 1] = 100  # element N + 6, a
    parameters.tofile(directory / "paramet.dat")
    odd = polariskop.read_run(directory)
    assert odd.receiver_half_edge == 100
    with pytest.raises(ValueError, match="half edge 100 mm"):
        odd.write(tmp_path / "never")
    assert not (tmp_path / "never").exists()


def test_trace_runs_without_the_interpreter_lock(fixed):
    # On one thread, so that the trace lasts long enough for the turns to tell (on all threads
    # the largest grid takes less than 10 ms).
    assert turns_beside(lambda: polariskop.trace(fixed, 10, 400, 1024, 9, threads=1)) >= 10
