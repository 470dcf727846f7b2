"""The examples a user would copy run as the README says, on a small grid."""
import subprocess
import sys

from matplotlib import image as mpimg

from conftest import SOURCE_DIR, cli_run


def run_example(name, *args):
    done = subprocess.run([sys.executable, str(SOURCE_DIR / "examples" / name), *map(str, args)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_plate_tilt_sweep(tmp_path):
    sheet, plot = tmp_path / "sheet.png", tmp_path / "phase.png"
    out = run_example("plate_tilt_sweep.py", "--radius", 5, "--rings", 10, "--outer", 64,
                      "--tilts", 4, "--sheet", sheet, "--plot", plot)
    assert "4 tilts of 577 rays each: traced and pictured in " in out
    for png in (sheet, plot):
        picture = mpimg.imread(png)
        assert picture.ndim == 3 and picture.shape[0] > 200 and picture.std() > 0


def test_read_run(tmp_path):
    directory = cli_run(tmp_path / "run", 5, 10, 64, 9, "r", "--plate-tilt", "3")
    out = run_example("read_run.py", directory, "--png", tmp_path / "delta.png")
    assert "576 of 577 rays plotted" in out
    assert mpimg.imread(tmp_path / "delta.png").std() > 0


def test_white_light(tmp_path):
    figure = tmp_path / "white.png"
    out = run_example("white_light.py", "--rings", 20, "--outer", 128, "--pixels", 64,
                      "--png", figure)
    # The band keeps less contrast towards the edge than the line, white light least.
    edges = [float(line.rsplit(" ", 4)[1]) for line in out.splitlines() if "towards" in line]
    assert len(edges) == 3 and edges[0] > edges[1] > edges[2]
    picture = mpimg.imread(figure)
    assert picture.ndim == 3 and picture.shape[0] > 400 and picture.std() > 0


def test_detection_limit(tmp_path):
    figure = tmp_path / "limit.png"
    out = run_example("detection_limit.py", "--rings", 10, "--outer", 64, "--pixels", 32,
                      "--steps", 3, "--png", figure)
    errors = [float(line.split("error ")[1].split(" %")[0]) for line in out.splitlines()
              if "photons: error" in line]
    assert len(errors) == 2 and errors[0] > 5 * errors[1]  # a hundred times the photons
    assert mpimg.imread(figure).std() > 0
