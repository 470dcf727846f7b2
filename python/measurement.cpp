// The polariscope's measurement from Python: the light around the plate, spectra and
// crystals, a run's per-ray phases and intensities, its detector image and the Stokes
// vector fitted back. Every computation runs in the core without the interpreter lock.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "core/crystals.h"
#include "core/detector_measurement.h"
#include "core/run_arguments.h"
#include "python/bindings.h"
#include "python/run.h"

namespace pk::python {
namespace {

// The view of a run that the core's measurements work on. It is called while the interpreter lock
// is released, so it must not touch Python objects.
MeasuredRun measuredOf(const Run& run) {
  return {run.optics, run.grid, run.bundle};
}

// Copies the values into memory that numpy owns, so the array stays valid after the vector is
// gone. Creating it needs the interpreter lock, which is why the callers leave their unlocked
// scope first.
py::array_t<double> arrayOf(const std::vector<double>& values) {
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
  std::memcpy(array.mutable_data(), values.data(), values.size() * sizeof(double));
  return array;
}

// Row j (along y from the bottom) and column i of a square image.
py::array_t<double> squareOf(const std::vector<double>& values, int32_t pixels) {
  // The copy's length comes from values, not from the image, so values must hold exactly pixels *
  // pixels numbers. They are laid out row after row: with 16 pixels a side, value 35 lands in row
  // 2, column 3.
  py::array_t<double> image({pixels, pixels});
  std::memcpy(image.mutable_data(), values.data(), values.size() * sizeof(double));
  return image;
}

// The parameter's flags do the work: an array that is strided, transposed or of another number
// type is converted to contiguous doubles in row order before the body runs. Without c_style,
// reading size() numbers on from data() would be wrong for a sliced image. The shape is lost, so
// callers that need it take it from the original array.
std::vector<double> vectorOf(
    const py::array_t<double, py::array::c_style | py::array::forcecast>& a) {
  return std::vector<double>(a.data(), a.data() + a.size());
}

Light makeLight(const std::vector<double>& stokes, std::optional<double> polariser,
                double analyser) {
  // The length is checked before the four values are indexed below; what the values themselves may
  // be is left to requireLight, once the Light is complete.
  if (stokes.size() != 4) {
    raiseValueError("stokes has " + std::to_string(stokes.size()) + " values, not 4");
  }
  Light light{{stokes[0], stokes[1], stokes[2], stokes[3]}, polariser, analyser};
  requireLight(light);
  return light;
}

std::string describeLight(const Light& light) {
  const Stokes& s = light.stokes;
  // The polariser is optional and is read only after the test that there is one; a Light without
  // it prints "none".
  return "<Light: stokes (" + numberText(s[0]) + ", " + numberText(s[1]) + ", " + numberText(s[2]) +
         ", " + numberText(s[3]) + "), polariser " +
         (light.polariserDegrees ? numberText(*light.polariserDegrees) + " deg" : "none") +
         ", analyser " + numberText(light.analyserDegrees) + " deg>";
}

std::vector<double> sampleNm(const Spectrum& s) {
  std::vector<double> nm;
  for (const SpectrumSample& sample : s.samples) nm.push_back(sample.nm);
  return nm;
}

std::vector<double> sampleWeights(const Spectrum& s) {
  std::vector<double> weights;
  for (const SpectrumSample& sample : s.samples) weights.push_back(sample.weight);
  return weights;
}

// Works on the flattened wavelengths and restores the shape at the end. A plain Python number
// arrives as an array of no dimensions with one element, so one loop serves both numbers and
// arrays.
py::object crystalIndicesOf(const std::string& name, const py::array_t<double>& nm) {
  const std::vector<double> at = vectorOf(nm);
  std::vector<double> no, ne;
  {
    // The wavelengths were copied out of the Python array above, so the loop needs no lock. If
    // crystalIndices throws, unwinding takes the lock back before pybind11 turns the exception
    // into a Python one.
    py::gil_scoped_release unlocked;
    for (const double value : at) {
      const CrystalIndices n = crystalIndices(name, value);
      no.push_back(n.no);
      ne.push_back(n.ne);
    }
  }
  // An array of no dimensions has exactly one element, so index 0 exists, and the caller gets two
  // plain floats. An empty array has at least one dimension and goes on to the arrays below.
  if (nm.ndim() == 0) return py::make_tuple(no[0], ne[0]);
  py::array_t<double> o = arrayOf(no), e = arrayOf(ne);
  // Gives the flat results the shape of nm: 2 x 3 wavelengths make six values, set back to 2 x 3.
  // vectorOf read them in row order and the new arrays are in row order too, so an index finds the
  // result of the same wavelength.
  o.resize(std::vector<py::ssize_t>(nm.shape(), nm.shape() + nm.ndim()));
  e.resize(std::vector<py::ssize_t>(nm.shape(), nm.shape() + nm.ndim()));
  return py::make_tuple(o, e);
}

py::array_t<double> deltaAt(const Run& run, double nm, const std::string& crystal) {
  std::vector<double> deltas;
  {
    // The inner scope gives the lock back before arrayOf creates a Python object. Only C++ values
    // may be used inside it, so deltas is declared outside and carries the result across.
    py::gil_scoped_release unlocked;
    deltas = phaseDifferencesAt(measuredOf(run), crystal, nm);
  }
  return arrayOf(deltas);
}

py::array_t<double> intensityOf(const Run& run, const Light& light,
                                const std::optional<Spectrum>& spectrum,
                                const std::string& crystal) {
  std::vector<double> intensities;
  {
    // As in deltaAt, the core runs unlocked and the array is made afterwards. A missing spectrum
    // is passed on as it is, and the core then takes the data set's wavelength.
    py::gil_scoped_release unlocked;
    intensities = rayIntensities(measuredOf(run), light, spectrum, crystal);
  }
  return arrayOf(intensities);
}

// A detector image of a run and the instrument that made it, for fit_stokes.
struct Detector {
  py::object run;  // keeps the run alive
  DetectorSetup setup;
  DetectorMeasurement measured;
  // photons and seed are both set or both empty: detectorOf refuses a seed without photons, and
  // draws one when photons come without a seed.
  std::optional<double> photons;
  std::optional<uint64_t> seed;
};

// Takes the run as a Python object and not as a Run, because the Detector must hold a reference to
// it: fitStokesOf later reads the same run again. The arguments are checked first, then the setup
// is built, the noise chosen and the image measured.
Detector detectorOf(const py::object& self, const Light& light,
                    const std::optional<Spectrum>& spectrum, const std::string& crystal,
                    long long pixels, std::optional<double> halfEdge, std::optional<double> photons,
                    std::optional<long long> seed, int threads) {
  const Run& run = self.cast<const Run&>();
  // pixels is a long long so that the range is tested before it is narrowed to int32_t below.
  // Narrowed first, 4294967808 (2^32 + 512) would become 512 and pass.
  if (pixels < kFewestDetectorPixels || pixels > kMostDetectorPixels) {
    raiseValueError("pixels " + std::to_string(pixels) + " is outside " +
                    std::to_string(kFewestDetectorPixels) + " ... " +
                    std::to_string(kMostDetectorPixels));
  }
  if (seed && !photons) raiseValueError("seed without photons: there is no noise to seed");
  // seed is taken as a signed number so that -1 reaches this test and gets a ValueError with a
  // sentence; an unsigned parameter would make pybind11 refuse the call with a TypeError.
  if (seed && *seed < 0) raiseValueError("seed " + std::to_string(*seed) + " is below 0");
  if (threads < 0) raiseValueError("threads " + std::to_string(threads) + " is below 0");
  // The braces fill the members in the order they are declared, so reordering Detector or its
  // setup changes what lands where. measured stays empty until the measurement below, and a
  // missing half_edge takes the run's own.
  Detector detector{self,
                    {light,
                     spectrum,
                     crystal,
                     {static_cast<int32_t>(pixels), halfEdge ? *halfEdge : run.receiverHalfEdge},
                     threads},
                    {},
                    photons,
                    std::nullopt};
  std::optional<PhotonNoise> noise;
  if (photons) {
    // A drawn seed is stored like a given one, so a noisy image can be made again by passing the
    // seed property back with the same arguments.
    detector.seed = seed ? static_cast<uint64_t>(*seed) : std::random_device{}();
    noise = PhotonNoise{*photons, *detector.seed};
  }
  // Declared after detector, so it is destroyed first: if the measurement throws, the lock is back
  // before detector drops its reference to the run. The return moves or elides detector and so
  // changes no reference count while unlocked; a copy there would.
  py::gil_scoped_release unlocked;
  detector.measured = measureDetector(measuredOf(run), detector.setup, noise);
  return detector;
}

// Serves both x_mm and y_mm, as the frame is one square with the same centres along either axis.
py::array_t<double> pixelCentres(const Detector& d) {
  std::vector<double> centres;
  for (int32_t i = 0; i < d.setup.frame.pixels; ++i) centres.push_back(d.setup.frame.centre(i));
  return arrayOf(centres);
}

// The results of a fit, as Python sees them.
struct FitResult {
  StokesFit fit;
};

// Fits an image that need not be the detector's own, such as a recorded one: from the detector
// come the run, the setup and the scale of the counts, not its flux or intensity.
FitResult fitStokesOf(const Detector& detector, const py::array_t<double>& image,
                      const std::optional<std::map<std::string, double>>& known) {
  const int32_t p = detector.setup.frame.pixels;
  // The number of dimensions is tested first, because asking a flat array for shape(1) raises an
  // index error instead of the sentence below.
  if (image.ndim() != 2 || image.shape(0) != p || image.shape(1) != p) {
    raiseValueError("the image must be " + std::to_string(p) + " x " + std::to_string(p) +
                    " pixels, as the detector's");
  }
  // An empty entry is a component to be fitted; a value is one taken as given. Without known all
  // four stay empty.
  std::array<std::optional<double>, 4> fixed;
  if (known) {
    for (const auto& [name, value] : *known) {
      // The length is tested before the two characters are read, and the digit's range keeps the
      // index below inside fixed: "S2" gives '2' - '0' = 2, while "S4" and "s2" are refused.
      if (name.size() != 2 || name[0] != 'S' || name[1] < '0' || name[1] > '3') {
        raiseValueError("known component '" + name + "' is none of S0, S1, S2, S3");
      }
      fixed[name[1] - '0'] = value;
    }
  }
  // The image is copied and the run looked up while the lock is still held, since both reach into
  // Python objects; the fit then works on C++ data alone.
  const std::vector<double> pixels = vectorOf(image);
  const Run& run = detector.run.cast<const Run&>();
  FitResult result;
  // Held to the end of the function, return included, so nothing that creates or copies a Python
  // object may be added below this line.
  py::gil_scoped_release unlocked;
  result.fit = fitStokesOfImage(measuredOf(run), detector.setup, detector.measured.countsPerUnit,
                                pixels, fixed);
  return result;
}

py::tuple tupleOf(const std::array<std::optional<double>, 4>& values) {
  py::tuple t(4);
  // An empty value becomes None, so the tuple keeps four places and S3 is found at index 3 even
  // when S2 is missing.
  for (size_t i = 0; i < 4; ++i) t[i] = values[i] ? py::cast(*values[i]) : py::none();
  return t;
}

}  // namespace

void addMeasurement(py::module_& module) {
  py::class_<Light>(module, "Light",
                    "The light entering the plate and the instrument around it: the Stokes "
                    "vector (S0, S1, S2, S3) in the system frame (x = P1, y = P2; S1 > 0 "
                    "polarised along x, S2 > 0 along the diagonal from x towards y, S3 > 0 "
                    "right-handed circular), an optional ideal polariser and the ideal "
                    "analyser, angles in degrees from x towards y. The default is the "
                    "described instrument: light polarised along x, crossed analyser. See "
                    "docs/polarisation.md.")
      .def(py::init(&makeLight), py::arg("stokes") = std::vector<double>{1, 1, 0, 0},
           py::arg("polariser") = py::none(), py::arg("analyser") = 90.0,
           "Raises ValueError for S0 <= 0, a degree of polarisation above 1 or values that "
           "are not finite.")
      .def_property_readonly(
          "stokes",
          [](const Light& l) {
            // Python gets a new tuple at each reading, so nothing done with it can change the
            // Light.
            return py::make_tuple(l.stokes[0], l.stokes[1], l.stokes[2], l.stokes[3]);
          },
          "The Stokes vector (S0, S1, S2, S3) of the incoming light.")
      .def_property_readonly(
          "polariser", [](const Light& l) { return l.polariserDegrees; },
          "The polariser's angle in degrees, None without one.")
      .def_property_readonly(
          "analyser", [](const Light& l) { return l.analyserDegrees; },
          "The analyser's angle in degrees.")
      .def("__repr__", describeLight);

  py::class_<Spectrum>(module, "Spectrum",
                       "The light's spectrum: wavelengths in nm with relative weights; a run is "
                       "measured as the weighted mean over them.")
      .def_static("line", &Spectrum::line, py::arg("nm"), "One wavelength, nm.")
      .def_static(
          "samples",
          [](const py::array_t<double>& nm, const py::array_t<double>& weights) {
            // Both arrays are flattened in row order before they are handed on, so their shapes do
            // not matter here, only the order of their values.
            return Spectrum::of(vectorOf(nm), vectorOf(weights));
          },
          py::arg("nm"), py::arg("weights"),
          "Wavelengths (nm) with their weights (not below 0, not all 0; they need not sum "
          "to 1).")
      .def_static("gaussian", &Spectrum::gaussian, py::arg("centre_nm"), py::arg("fwhm_nm"),
                  py::arg("samples"),
                  "A Gaussian band: samples (1 ... 10000) evenly over centre +- 1.5 FWHM, "
                  "weighted by exp(-4 ln 2 (nm - centre)^2 / FWHM^2); one sample is the "
                  "centre alone.")
      .def_static(
          "from_csv",
          [](const std::filesystem::path& path) { return Spectrum::fromCsv(path.string()); },
          py::arg("path"),
          "A text file of two columns, nm and weight (comma, semicolon or blanks between "
          "them); blank lines, lines starting with # and a header line are skipped.")
      .def_property_readonly(
          "nm", [](const Spectrum& s) { return arrayOf(sampleNm(s)); },
          "The sample wavelengths, nm (float64).")
      .def_property_readonly(
          "weights", [](const Spectrum& s) { return arrayOf(sampleWeights(s)); },
          "The sample weights as given (float64).")
      .def("__len__", [](const Spectrum& s) { return s.samples.size(); })
      .def("__repr__", [](const Spectrum& s) {
        // front and back need at least one sample, so a Spectrum that reaches Python must not be
        // empty.
        return "<Spectrum: " + std::to_string(s.samples.size()) + " samples, " +
               numberText(s.samples.front().nm) + " ... " + numberText(s.samples.back().nm) +
               " nm>";
      });

  module.def(
      "crystals",
      [] {
        std::vector<std::string> names;
        for (const CrystalInfo& c : namedCrystals()) names.push_back(c.name);
        return names;
      },
      "The named crystals a plate can be cut from (besides 'data', the data set's own n_o and "
      "n_e at every wavelength). Their formulas' sources and wavelength ranges are in "
      "docs/polarisation.md and `polariskop-cli crystals`.");
  module.def("crystal_indices", crystalIndicesOf, py::arg("name"), py::arg("nm"),
             "(n_o, n_e) of a named crystal at nm (a number or an array of them, which gives "
             "arrays); ValueError for an unknown name or a wavelength outside its range.");

  // Run is already registered, and constructing a second py::class_ for it would make pybind11
  // throw. Borrowing the existing type gives a class_ to add methods to; the cast checks nothing,
  // so the attribute must really be the type bound to Run.
  auto run = py::reinterpret_borrow<py::class_<Run>>(module.attr("Run"));
  run.def("delta_at", deltaAt, py::arg("nm"), py::arg("crystal") = "data",
          "The plate's phase difference of every ray at nm for the crystal, radians (float64); "
          "0 where the plate was not reached, NaN where the crystal gives no real one. With "
          "'data' at the data set's wavelength it is the traced phase difference, of which "
          "delta holds the float32. A run read from its files keeps no ray directions: "
          "ValueError.");
  run.def("intensity", intensityOf, py::arg("light"), py::arg("spectrum") = py::none(),
          py::arg("crystal") = "data",
          "Every ray's intensity behind the analyser (float64): its weight times "
          "(S0 + cos 2A (S1 cos delta - S3 sin delta) + sin 2A S2) / 2 after the polariser, "
          "averaged over the spectrum (None: the data set's wavelength). With the default "
          "Light it is i0 (to rounding); 0 for a lost ray.");
  // pybind11 passes the instance as detectorOf's first argument, and the names here stand for the
  // rest in order, so both lists must change together. The None defaults arrive as empty
  // optionals.
  run.def("detector", detectorOf, py::arg("light"), py::arg("spectrum") = py::none(),
          py::arg("crystal") = "data", py::arg("pixels") = 512, py::arg("half_edge") = py::none(),
          py::arg("photons") = py::none(), py::arg("seed") = py::none(), py::arg("threads") = 0,
          "The detector image of pixels x pixels (16 ... 4096) over the receiver square of "
          "half_edge mm (None: the run's): the triangles of neighbouring rays, each with the "
          "light of its pupil area spread evenly over its landing triangle, and the "
          "intensity factor linear across it; triangles with a lost corner are dropped. "
          "photons: the mean photon count of the brightest pixel, for Poisson noise (seed "
          "for repeatable noise). threads: 0 for all of the machine's.");

  // No constructor is bound, so in Python a Detector comes from Run.detector, with its arguments
  // checked and its image measured. fit_stokes relies on that.
  py::class_<Detector>(module, "Detector",
                       "A detector image of a run and the instrument that made it. Images are "
                       "pixels x pixels float64 arrays, row 0 at the lowest y: "
                       "imshow(image, origin='lower', extent=det.extent).")
      .def_property_readonly(
          "flux", [](const Detector& d) { return squareOf(d.measured.flux, d.setup.frame.pixels); },
          "The light reaching each pixel, in ray-weight units (a ring-1 ray stands for 1).")
      .def_property_readonly(
          "intensity",
          [](const Detector& d) { return squareOf(d.measured.intensity, d.setup.frame.pixels); },
          "The light behind the analyser; photon counts when photons was given.")
      .def_property_readonly("x_mm", pixelCentres, "The pixel centres along x, mm.")
      .def_property_readonly("y_mm", pixelCentres, "The pixel centres along y, mm.")
      .def_property_readonly(
          "extent",
          [](const Detector& d) {
            // The square is centred on the axis, so one half edge gives all four sides: 5 mm gives
            // (-5, 5, -5, 5), in the order imshow expects.
            const double h = d.setup.frame.halfEdge;
            return py::make_tuple(-h, h, -h, h);
          },
          "(left, right, bottom, top) of the receiver square, mm.")
      .def_property_readonly(
          "pixels", [](const Detector& d) { return d.setup.frame.pixels; }, "Pixels per side.")
      .def_property_readonly(
          "half_edge", [](const Detector& d) { return d.setup.frame.halfEdge; },
          "Half the edge of the square, mm.")
      .def_property_readonly(
          "photons", [](const Detector& d) { return d.photons; },
          "The mean count of the brightest pixel, None without noise.")
      .def_property_readonly(
          "seed", [](const Detector& d) { return d.seed; },
          "The seed the noise was drawn with (drawn at random when none was given).")
      .def_property_readonly(
          "counts_per_unit", [](const Detector& d) { return d.measured.countsPerUnit; },
          "Photon counts per unit of light in intensity (1 without noise).")
      .def_property_readonly(
          "light", [](const Detector& d) { return d.setup.light; }, "The instrument's Light.")
      .def_property_readonly(
          "crystal", [](const Detector& d) { return d.setup.crystal; }, "The plate's crystal.")
      .def("__repr__", [](const Detector& d) {
        // The frame keeps half the edge, and the text shows the whole: a half edge of 5 is printed
        // as 10 mm.
        return "<Detector: " + std::to_string(d.setup.frame.pixels) + " x " +
               std::to_string(d.setup.frame.pixels) + " pixels over " +
               numberText(2 * d.setup.frame.halfEdge) + " mm>";
      });

  // Bound without a constructor, as a result of fit_stokes. The properties hand on what the core's
  // fit holds, and an empty optional becomes None.
  py::class_<FitResult>(module, "StokesFit",
                        "The incoming light fitted back from an image by linear least squares; "
                        "errors are standard errors under Poisson noise of the image's counts. "
                        "A component the instrument cannot see is None and named in "
                        "unobservable.")
      .def_property_readonly(
          "stokes", [](const FitResult& r) { return tupleOf(r.fit.stokes); },
          "(S0, S1, S2, S3), None where unobservable.")
      .def_property_readonly(
          "stokes_error", [](const FitResult& r) { return tupleOf(r.fit.errors); },
          "Their standard errors (0 for a known component).")
      .def_property_readonly(
          "dolp", [](const FitResult& r) { return r.fit.dolp; },
          "The degree of linear polarisation sqrt(S1^2 + S2^2) / S0, None unless S0, S1 and "
          "S2 are all known.")
      .def_property_readonly(
          "dolp_error", [](const FitResult& r) { return r.fit.dolpError; }, "Its error.")
      .def_property_readonly(
          "aolp", [](const FitResult& r) { return r.fit.aolp; },
          "The angle of linear polarisation atan2(S2, S1) / 2, degrees (None where dolp is).")
      .def_property_readonly(
          "aolp_error", [](const FitResult& r) { return r.fit.aolpError; }, "Its error, degrees.")
      .def_property_readonly(
          "residual", [](const FitResult& r) { return r.fit.residual; },
          "The root mean square of image minus fitted image, in the image's units.")
      .def_property_readonly(
          "unobservable", [](const FitResult& r) { return r.fit.unobservable; },
          "The components this instrument cannot tell apart (e.g. ['S2'] with the analyser "
          "at 0 or 90 degrees), given as None.");

  module.def("fit_stokes", fitStokesOf, py::arg("detector_model"), py::arg("image"),
             py::arg("known") = py::none(),
             "Fits the incoming Stokes vector to an image (pixels x pixels, as "
             "detector_model's) of the instrument detector_model describes (its run, "
             "spectrum, crystal, polariser and analyser; its Stokes vector is not used). The "
             "image is in detector_model.intensity's units: photon counts when it was made "
             "with photons. known: components taken as given, e.g. {'S2': 0.0}, which makes "
             "S0 and the degree of linear polarisation observable where S2 is not.");
}

}  // namespace pk::python
