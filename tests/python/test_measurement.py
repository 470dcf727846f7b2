"""The polariscope's measurement from Python: light, spectra, crystals, per-ray phases and
intensities, the detector image and the Stokes vector fitted back."""
import numpy as np
from matplotlib import image as mpimg
import pytest

import polariskop
from conftest import cli_run, run_cli, turns_beside


@pytest.fixture(scope="module")
def run():
    return polariskop.trace(polariskop.fixed_data(), 10, 40, 256, 9)


@pytest.fixture(scope="module")
def tilted():
    optics = polariskop.fixed_data()
    optics.plate_tilt, optics.plate_azimuth = 2, 30
    optics.surface(4).tilt = 1.5
    return polariskop.trace(optics, 10, 40, 256, 9)


def test_the_default_light_gives_the_described_intensities(run, tilted):
    for r in (run, tilted):
        intensity = r.intensity(polariskop.Light())
        assert intensity.dtype == np.float64 and intensity.shape == (r.rays,)
        rings = slice(0, r.rays - 1)  # the central ray is the picture's marker, not light
        i0 = r.i0[rings].astype(np.float64)
        floor = r.weight[rings] * 2e-25
        assert np.all(np.abs(intensity[rings] - i0) <= 1e-6 * i0 + floor)


def test_phases_at_the_data_wavelength_are_the_traced_ones(run):
    delta = run.delta_at(632.8)
    assert delta.dtype == np.float64
    assert np.array_equal(delta.astype(np.float32).view(np.uint32), run.delta.view(np.uint32))
    np.testing.assert_allclose(run.delta_at(500), delta * 632.8 / 500, rtol=1e-12, atol=1e-15)
    quartz = run.delta_at(632.8, crystal="quartz")
    assert not np.allclose(quartz, delta)  # its own birefringence, the same rays


def test_identities_of_polarisation(run):
    w = run.weight * (run.i0 > 0)
    unpolarised = run.intensity(polariskop.Light((1, 0, 0, 0)))
    diagonal = run.intensity(polariskop.Light((1, 0, 1, 0), analyser=90))
    circular = run.intensity(polariskop.Light((1, 0, 0, 1)))
    rings = slice(0, run.rays - 1)
    np.testing.assert_array_equal(unpolarised[rings], w[rings] / 2)
    np.testing.assert_array_equal(diagonal[rings], w[rings] / 2)
    quarter = np.sin((run.delta_at(632.8) + np.pi / 2) / 2) ** 2
    np.testing.assert_allclose(circular[rings], (w * quarter)[rings], atol=1e-12)


@pytest.mark.parametrize("make, words", [
    (lambda: polariskop.Light((0, 0, 0, 0)), "S0 0 is not above 0"),
    (lambda: polariskop.Light((1, 1, 1, 0)), "polarised beyond S0"),
    (lambda: polariskop.Light((1, 0, 0)), "stokes has 3 values, not 4"),
    (lambda: polariskop.Spectrum.gaussian(550, 40, 0), "samples 0 is outside 1 ... 10000"),
    (lambda: polariskop.Spectrum.samples([500, 600], [1]), "2 wavelengths but 1 weights"),
    (lambda: polariskop.Spectrum.line(-5), "wavelength -5 nm is not above 0"),
    (lambda: polariskop.crystal_indices("quartz", 3000), "outside the range of quartz"),
    (lambda: polariskop.crystal_indices("glass", 500), "crystal 'glass' is none of data"),
])
def test_refused_arguments_say_why(make, words):
    with pytest.raises(ValueError, match=words):
        make()


def test_spectra_and_crystals(tmp_path):
    band = polariskop.Spectrum.gaussian(550, 40, 31)
    assert len(band) == 31 and band.nm[15] == 550 and band.weights[15] == 1
    csv = tmp_path / "lamp.csv"
    csv.write_text("nm,weight\n450,0.5\n550,1\n")
    lamp = polariskop.Spectrum.from_csv(csv)
    np.testing.assert_array_equal(lamp.nm, [450, 550])
    assert polariskop.crystals() == ["quartz", "calcite", "a-bbo", "yvo4"]
    no, ne = polariskop.crystal_indices("calcite", 589.3)
    assert abs(no - 1.65836) < 1e-4 and abs(ne - 1.48641) < 1e-4
    nos, nes = polariskop.crystal_indices("quartz", np.array([[400.0, 500.0]]))
    assert nos.shape == (1, 2) and np.all(nes > nos)


def test_the_detector_image(tilted):
    det = tilted.detector(polariskop.Light(), pixels=128)
    assert det.flux.shape == det.intensity.shape == (128, 128)
    assert det.flux.dtype == np.float64
    h = tilted.receiver_half_edge
    assert det.extent == (-h, h, -h, h)
    assert det.x_mm[0] == pytest.approx(-h + h / 128) and det.y_mm[-1] == pytest.approx(h - h / 128)
    assert np.all(det.intensity <= det.flux * (1 + 1e-12) + 1e-300)
    # Row 0 at the lowest y, column 0 at the lowest x: coarse blocks of the image are the
    # rays' intensities counted into the same cells, and the fringes are no mirror image.
    counted, _, _ = np.histogram2d(tilted.y, tilted.x, bins=16, range=[[-h, h], [-h, h]],
                                   weights=tilted.i0)
    blocks = det.intensity.reshape(16, 8, 16, 8).sum(axis=(1, 3))
    match = np.corrcoef(blocks.ravel(), counted.ravel())[0, 1]
    assert match > 0.95
    for wrong in (blocks[::-1], blocks[:, ::-1], blocks.T):
        assert np.corrcoef(wrong.ravel(), counted.ravel())[0, 1] < match - 0.03
    # A band washes out the fringes that one wavelength shows.
    quartz = tilted.detector(polariskop.Light(), polariskop.Spectrum.line(550), "quartz",
                             pixels=128)
    line = quartz.intensity / np.maximum(quartz.flux, 1e-300)
    white = tilted.detector(polariskop.Light(), polariskop.Spectrum.gaussian(550, 150, 31),
                            "quartz", pixels=128)
    band = white.intensity / np.maximum(white.flux, 1e-300)
    inside = det.flux > det.flux.max() * 0.2
    assert line[inside].std() > 1.1 * band[inside].std()


def test_noise_is_seeded_and_counts_photons(run):
    light = polariskop.Light((1, 0.03, 0, 0))
    a = run.detector(light, pixels=64, photons=1e4, seed=5)
    b = run.detector(light, pixels=64, photons=1e4, seed=5)
    np.testing.assert_array_equal(a.intensity, b.intensity)
    assert np.all(a.intensity == np.round(a.intensity))
    assert a.intensity.max() == pytest.approx(1e4, rel=0.05)
    assert run.detector(light, pixels=64, photons=1e4).seed is not None
    with pytest.raises(ValueError, match="photons 0 is not above 0"):
        run.detector(light, pixels=64, photons=0)
    with pytest.raises(ValueError, match="pixels 8 is outside 16 ... 4096"):
        run.detector(light, pixels=8)


def test_the_stokes_vector_fitted_back(run):
    light = polariskop.Light((1, 0.04, 0, -0.01))
    clean = run.detector(light, pixels=96)
    fit = polariskop.fit_stokes(clean, clean.intensity)
    assert fit.unobservable == ["S2"] and fit.stokes[2] is None and fit.dolp is None
    np.testing.assert_allclose([fit.stokes[i] for i in (0, 1, 3)], [1, 0.04, -0.01], atol=1e-9)
    noisy = run.detector(light, pixels=96, photons=1e5, seed=11)
    known = polariskop.fit_stokes(noisy, noisy.intensity, known={"S2": 0.0})
    assert known.unobservable == []
    assert abs(known.dolp - 0.04) < 5 * known.dolp_error
    assert 0 < known.dolp_error < 0.01
    with pytest.raises(ValueError, match="96 x 96"):
        polariskop.fit_stokes(clean, np.zeros((10, 10)))
    with pytest.raises(ValueError, match="none of S0, S1, S2, S3"):
        polariskop.fit_stokes(clean, clean.intensity, known={"S4": 0})


def test_a_run_read_from_its_files_is_measured_at_its_own_line(tmp_path):
    stored = polariskop.read_run(cli_run(tmp_path / "run", 5, 10, 64, 9, "r"))
    intensity = stored.intensity(polariskop.Light())
    # The files keep the phase as a float: near a dark fringe its rounding shows.
    np.testing.assert_allclose(intensity[:-1], stored.i0[:-1], rtol=1e-6, atol=1e-7)
    with pytest.raises(ValueError, match="keeps no ray directions"):
        stored.intensity(polariskop.Light(), polariskop.Spectrum.line(500))


def test_the_detector_runs_without_the_interpreter_lock():
    big = polariskop.trace(polariskop.fixed_data(), 10, 400, 1024, 9)
    band = polariskop.Spectrum.gaussian(550, 40, 31)
    assert turns_beside(lambda: big.detector(polariskop.Light(), band, "quartz", pixels=1024,
                                             threads=1)) >= 10


def test_the_detector_command_writes_what_the_module_computes(tmp_path, run):
    png, npy = tmp_path / "det.png", tmp_path / "det.npy"
    done = run_cli("detector", "--fixed", "--radius", 10, "--rings", 40, "--outer", 256,
                   "--mirror", 9, "--dim", "r", "--stokes", "1,0.5,0,0.5", "--analyser", 80,
                   "--spectrum", "gauss:600:30:5", "--crystal", "calcite", "--pixels", 64,
                   "--photons", 1000, "--seed", 4, "--png", png, "--npy", npy)
    assert done.returncode == 0, done.stderr
    expected = run.detector(polariskop.Light((1, 0.5, 0, 0.5), analyser=80),
                            polariskop.Spectrum.gaussian(600, 30, 5), "calcite", pixels=64,
                            photons=1000, seed=4).intensity
    written = np.load(npy)
    assert written.dtype == np.float64
    np.testing.assert_array_equal(written, expected)
    grey = mpimg.imread(png)  # 16-bit grey as floats of 0 ... 1, the top row first
    assert grey.shape == (64, 64) and grey.max() == 1
    np.testing.assert_allclose(grey[::-1], written / written.max(), atol=1 / 65535)


@pytest.mark.parametrize("args, words", [
    (["--crystal", "glass"], "crystal 'glass' is none of data"),
    (["--spectrum", "gauss:550:40"], "is not gauss:C:FWHM:K"),
    (["--spectrum", "3000", "--crystal", "quartz"], "outside the range of quartz"),
    (["--stokes", "1,1,1,0"], "polarised beyond S0"),
    (["--seed", "3"], "--seed without --photons"),
    (["--photons", "-1"], "photons -1 is not above 0"),
])
def test_the_detector_command_refuses_before_it_traces(tmp_path, args, words):
    done = run_cli("detector", "--fixed", "--radius", 10, "--rings", 40, "--outer", 256,
                   "--mirror", 9, "--dim", "r", "--pixels", 64, "--png", tmp_path / "x.png",
                   *args)
    assert done.returncode == 2 and words in done.stderr
    assert not (tmp_path / "x.png").exists()


def test_the_crystals_command_lists_ranges_and_sources():
    done = run_cli("crystals")
    assert done.returncode == 0
    assert "quartz   crystalline quartz (alpha-SiO2), 198 ... 2053 nm" in done.stdout
    assert "G. Ghosh, Opt. Commun. 163, 95-102 (1999)" in done.stdout
    for name in polariskop.crystals():
        assert "\n" + name + " " in done.stdout
