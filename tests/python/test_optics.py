"""The optics data set from Python: values by name as the dialogs show them, changes checked
as the change dialog checks them, and optics data files."""
import math
import re
import struct

import pytest

import polariskop
from conftest import RUN_FILES, cli_run

DEGREE = 3.14159265358979 / 180


def opt_records(path):
    """Records 1 ... of an optics data file: records[k] is record k (records[0] unused)."""
    data = path.read_bytes()
    return (None,) + struct.unpack(f"<{(len(data) - 2) // 8}d", data[:-2])


def test_fixed_data_reads_as_the_dialogs_show_it(fixed):
    assert (fixed.name, fixed.surface_count, fixed.user_surface_count) == ("Festdaten", 18, 9)
    assert (fixed.system_number, fixed.savart_surface, fixed.focus_last_surface) == (888888, 12, 5)
    assert (fixed.wavelength, fixed.ordinary_index, fixed.receiver_half_edge) == (
        0.0006328, 1.54295, 120)
    s5 = fixed.surface(5)
    assert (s5.number, s5.distance, s5.radius, s5.index) == (5, 11.08, -51.725, 1.51859)
    assert s5.free_diameter == pytest.approx(31.2) and s5.free_radius == pytest.approx(15.6)
    assert fixed.surface(10).radius == math.inf and fixed.surface(10).curvature == 0
    assert (fixed.plate_tilt, fixed.plate_azimuth) == (0, 0)


def test_changes_are_stored_as_the_data_set_holds_them(tmp_path, fixed):
    s = fixed.surface(3)
    s.radius = -25
    s.distance = -4
    s.tilt, s.azimuth = 5, 359.9
    s.index = 0.5  # the change dialog takes any index but 0
    s.free_diameter = 30
    fixed.surface(4).radius = math.inf
    fixed.plate_tilt, fixed.plate_azimuth = -2, 90
    fixed.system_number = 123456789
    fixed.focus_last_surface = 9
    fixed.write_opt(tmp_path / "changed.opt")
    n = 18
    r = opt_records(tmp_path / "changed.opt")
    assert len(r) == 6 * n + 9 + 1
    assert r[1 + 3] == -4 and r[n + 1 + 3] == -0.04 and r[n + 1 + 4] == 0
    assert r[2 * n + 1 + 3] == 225
    assert r[3 * n + 1 + 3] == 5 * DEGREE and r[4 * n + 1 + 3] == 359.9 * DEGREE
    assert r[5 * n + 1 + 3] == 0.5
    for plate in (12, 13):  # both surfaces of the plate
        assert r[3 * n + 1 + plate] == -2 * DEGREE and r[4 * n + 1 + plate] == 90 * DEGREE
    assert r[6 * n + 3] == 123456789 and r[6 * n + 9] == 9
    assert fixed.surface(3).tilt == 5  # shown again as typed
    back = polariskop.read_opt(tmp_path / "changed.opt")
    assert back.name == "changed.opt"
    assert (back.surface(3).radius, back.surface(3).index, back.plate_azimuth) == (-25, 0.5, 90)


def test_copies_are_independent(fixed):
    changed = fixed.copy()
    changed.plate_tilt = 3
    assert fixed.plate_tilt == 0 and changed.plate_tilt == 3


# A change the dialog asks again for: the setter and the words its message must hold.
REFUSED = [
    (lambda o: setattr(o.surface(3), "distance", 0), "surface 3: distance 0"),
    (lambda o: setattr(o.surface(3), "radius", 0), "surface 3: radius 0"),
    (lambda o: setattr(o.surface(3), "index", 0), "surface 3: index 0"),
    (lambda o: setattr(o.surface(3), "free_diameter", 0), "free diameter 0"),
    (lambda o: setattr(o.surface(3), "free_radius", -1), "free radius -1"),
    (lambda o: setattr(o.surface(3), "distance", math.nan), "distance nan is not a number"),
    (lambda o: setattr(o.surface(3), "tilt", -math.inf), "tilt -inf is not a number"),
    (lambda o: setattr(o.surface(3), "azimuth", math.nan), "azimuth nan is not a number"),
    (lambda o: setattr(o, "plate_tilt", math.inf), "plate_tilt inf is not a number"),
    (lambda o: setattr(o, "plate_azimuth", math.nan), "plate_azimuth nan is not a number"),
    (lambda o: setattr(o, "system_number", 0), "system_number 0"),
    (lambda o: setattr(o, "system_number", 2**31), "system_number 2147483648"),
    (lambda o: setattr(o, "focus_last_surface", 10), "focus_last_surface 10 is outside 0 ... 9"),
    (lambda o: setattr(o, "focus_last_surface", -1), "focus_last_surface -1"),
    (lambda o: o.surface(0), "surface 0 is outside 1 ... 18"),
    (lambda o: o.surface(19), "surface 19 is outside 1 ... 18"),
]


@pytest.mark.parametrize("change, words", REFUSED)
def test_refused_changes_name_the_value_and_keep_the_data_set(tmp_path, fixed, change, words):
    fixed.write_opt(tmp_path / "before.opt")
    with pytest.raises(ValueError, match=re.escape(words)):
        change(fixed)
    fixed.write_opt(tmp_path / "after.opt")
    assert (tmp_path / "before.opt").read_bytes() == (tmp_path / "after.opt").read_bytes()


def test_any_finite_angle_is_taken_kept_by_the_file_and_traced_as_the_cli_traces_it(
        tmp_path, fixed):
    fixed.surface(4).tilt, fixed.surface(4).azimuth = 7, -45
    fixed.surface(8).tilt, fixed.surface(8).azimuth = -10, 400
    fixed.plate_tilt, fixed.plate_azimuth = 5.1, 360
    fixed.write_opt(tmp_path / "free.opt")
    back = polariskop.read_opt(tmp_path / "free.opt")
    angles = [(back.surface(4).tilt, back.surface(4).azimuth),
              (back.surface(8).tilt, back.surface(8).azimuth),
              (back.plate_tilt, back.plate_azimuth)]
    assert angles == [pytest.approx(a) for a in [(7, -45), (-10, 400), (5.1, 360)]]
    polariskop.trace(back, 5, 10, 64, 9).write(tmp_path / "module")
    cli = cli_run(tmp_path / "cli", 5, 10, 64, 9, "r", "--tilt", "4:7:-45", "--tilt",
                  "8:-10:400", "--plate-tilt", "5.1", "--plate-azimuth", "360")
    for name in RUN_FILES:
        assert (tmp_path / "module" / name).read_bytes() == (cli / name).read_bytes(), name


def test_files_that_are_no_optics_data_files(tmp_path):
    (tmp_path / "broken.opt").write_bytes(b"not an optics data file")
    with pytest.raises(ValueError, match="broken.opt' is not a readable optics data file"):
        polariskop.read_opt(tmp_path / "broken.opt")
    with pytest.raises(FileNotFoundError):
        polariskop.read_opt(tmp_path / "missing.opt")
    assert not (tmp_path / "missing.opt").exists()
    with pytest.raises(polariskop.DataFieldError) as failure:
        polariskop.fixed_data().write_opt(tmp_path / "no" / "such.opt")
    assert isinstance(failure.value, OSError)
    assert (failure.value.code, failure.value.site) == (2, 73)
    assert "site 73" in str(failure.value)
