// The optics data set from Python: its values by name as the user types and sees them
// (radii, diameters, degrees), each change checked by the rule of the change dialog; angles
// are free, as a file may hold them (only the dialogs limit typed angles).
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

#include "base/angles.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/optics_checks.h"
#include "core/optics_data_set.h"
#include "core/optics_file.h"
#include "core/run_arguments.h"
#include "python/bindings.h"

namespace pk::python {
namespace {

// The file's name becomes the data set's name, as in the program's load and save.
std::string fileNameOf(const std::string& path) {
  // Only the last part of the path is kept, extension included: "systems/lens.opt" names the data
  // set "lens.opt".
  return std::filesystem::path(path).filename().string();
}

// Made anew by each read or write, so relative names follow the working directory as it stands at
// that call; a DataFields kept between calls would miss an os.chdir() from Python.
DataFields fieldsHere() {
  return DataFields(std::filesystem::current_path().string());
}

// Refuses NaN and both infinities. It is the whole check for angles, and the first half of
// requireRule for the values that also have a rule.
void requireFinite(const std::string& name, double value) {
  if (!std::isfinite(value)) raiseValueError(name + " " + numberText(value) + " is not a number");
}

void requireRule(bool allowed, const std::string& name, double value, const std::string& rule) {
  // The caller has already evaluated the rule, so the rule may have seen NaN or an infinity. The
  // finite test still comes first here, so that such a value is reported as not a number and not
  // as a breach of the rule.
  requireFinite(name, value);
  if (!allowed) raiseValueError(name + " " + numberText(value) + " is not allowed: " + rule);
}

// Surface i of a data set, as the change dialog lists and changes it; it keeps the data set
// alive.
class Surface {
 public:
  // Takes the Python object and not a C++ reference, because holding that object is what keeps
  // optics_ valid. The surface copies no values: a change made through it is a change of the data
  // set itself, seen by every other Surface of the same number.
  Surface(py::object owner, int i) : owner_(std::move(owner)), i_(i) {
    optics_ = owner_.cast<OpticsDataSet*>();
    // The one place where the number is checked. The getters and setters below index the arrays
    // with i_ as it is, so a Surface must not come into being with a number the data set lacks.
    requireNo(surfaceFault("surface", i, *optics_));
  }

  int number() const { return i_; }

  double distance() const { return optics_->sa[i_]; }
  void setDistance(double v) {
    requireRule(vertexDistanceAllowed(v), name("distance"), v, "a vertex distance is never 0");
    optics_->sa[i_] = v;
  }

  // math.inf for a plane surface.
  double radius() const {
    // The data set holds curvatures, and 0 stands for a plane surface, which must be caught before
    // the division. A curvature of 0.02 reads as a radius of 50 mm.
    return optics_->r[i_] == 0 ? std::numeric_limits<double>::infinity() : 1 / optics_->r[i_];
  }
  void setRadius(double v) {
    // Must come before requireRule, whose finite test would refuse math.inf. Either sign of
    // infinity gives the same plane surface, held as curvature 0.
    if (std::isinf(v)) {
      optics_->r[i_] = 0;
      return;
    }
    requireRule(typedRadiusAllowed(v), name("radius"), v,
                "a radius is never 0 and its curvature 1 / radius finite (math.inf is a plane "
                "surface)");
    // Only the curvature is kept, so radius() computes the radius back from it and may differ from
    // the typed value in the last digits.
    optics_->r[i_] = curvatureOfRadius(v);
  }
  double curvature() const { return optics_->r[i_]; }

  // The data set keeps its angles in another unit than degrees; the conversion happens in the
  // getters here and in the core's setters, so code that reads dezentr directly must not take its
  // values for degrees.
  double tilt() const { return degreesOf(optics_->dezentr[i_].tilt); }
  void setTilt(double v) {
    requireFinite(name("tilt"), v);
    // The qualification is needed: inside the class, a plain setTilt would find this one-argument
    // member and hide the function of the core. The same holds for setAzimuth.
    pk::setTilt(*optics_, i_, v);
  }
  double azimuth() const { return degreesOf(optics_->dezentr[i_].azimuth); }
  void setAzimuth(double v) {
    requireFinite(name("azimuth"), v);
    pk::setAzimuth(*optics_, i_, v);
  }

  double index() const { return optics_->bz[i_]; }
  void setIndex(double v) {
    requireRule(refractiveIndexAllowed(v), name("index"), v, "an index is never 0");
    optics_->bz[i_] = v;
  }

  // fh holds the square of half the diameter, in mm^2. A free diameter of 20 mm is held as 100,
  // from which this getter gives 20 and freeRadius() gives 10.
  double freeDiameter() const { return diameterOf(optics_->fh[i_]); }
  void setFreeDiameter(double v) {
    requireRule(typedFreeDiameterAllowed(v), name("free diameter"), v, kDiameterRule);
    optics_->fh[i_] = squaredHalfDiameter(v);
  }
  double freeRadius() const { return std::sqrt(optics_->fh[i_]); }
  void setFreeRadius(double v) {
    // The rule and the conversion are both stated for diameters, so the radius is doubled for
    // them: 10 mm is checked as 20 and held as 100. The error message still shows the radius as
    // the user gave it.
    requireRule(typedFreeDiameterAllowed(2 * v), name("free radius"), v, kDiameterRule);
    optics_->fh[i_] = squaredHalfDiameter(2 * v);
  }

  std::string describe() const {
    const double r = radius();
    return "<Surface " + std::to_string(i_) + " of '" + optics_->dataSetName + "': distance " +
           numberText(distance()) + " mm, radius " + (std::isinf(r) ? "inf" : numberText(r)) +
           " mm, index " + numberText(index()) + ", free diameter " + numberText(freeDiameter()) +
           " mm, tilt " + numberText(tilt()) + " deg at azimuth " + numberText(azimuth()) + " deg>";
  }

 private:
  // The square matters because it is what the data set holds: a diameter of 1e-200 is above 0, but
  // its square is too small for a double and would become 0.
  static constexpr const char* kDiameterRule =
      "it must be above 0 and its square finite and above 0";

  // Puts the surface in front of the value's name, as in "surface 3: tilt", so that an error
  // raised in a loop over the surfaces tells which one was refused.
  std::string name(const char* value) const {
    return "surface " + std::to_string(i_) + ": " + value;
  }

  py::object owner_;
  // Not owned: it points into the data set inside owner_ and is valid just as long as that
  // reference is held. The two members must therefore be copied and moved together.
  OpticsDataSet* optics_;
  int i_;
};

double plateTilt(const OpticsDataSet& optics) {
  // Read from the first surface of the plate alone. If a script has tilted one of the two plate
  // surfaces through its Surface, this shows the first one's tilt; setting plate_tilt gives both
  // the same value again.
  return degreesOf(optics.dezentr[optics.savartSurface].tilt);
}

void setPlateTiltChecked(OpticsDataSet& optics, double v) {
  requireFinite("plate_tilt", v);
  setPlateTilt(optics, v);
}

double plateAzimuth(const OpticsDataSet& optics) {
  return degreesOf(optics.dezentr[optics.savartSurface].azimuth);
}

void setPlateAzimuthChecked(OpticsDataSet& optics, double v) {
  requireFinite("plate_azimuth", v);
  setPlateAzimuth(optics, v);
}

// Python integers arrive as 64 bits. This test has to come before any narrowing, which could turn
// a refused number into a valid one: 4294967297 (2^32 + 1) would become 1.
bool fitsInt32(long long v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

void setSystemNumber(OpticsDataSet& optics, long long v) {
  // The range is tested first, and the rule is asked only for a number that fits. Such a number
  // converts to double without loss, so the rule judges exactly the value that is stored below.
  if (!fitsInt32(v) || !systemNumberOf(static_cast<double>(v))) {
    raiseValueError("system_number " + std::to_string(v) +
                    " is not allowed: a 32-bit whole number other than 0");
  }
  optics.systemNumber = static_cast<int32_t>(v);
}

void setFocusLastSurface(OpticsDataSet& optics, long long v) {
  // The last user surface, since nine system surfaces close every data set: the built-in one has
  // 18 surfaces, so k is 9 and the objective may end at 0 to 9.
  const int32_t k = optics.surfaceCount - 9;
  if (!fitsInt32(v) || !focusLastSurfaceOf(static_cast<double>(v), k)) {
    raiseValueError("focus_last_surface " + std::to_string(v) + " is outside 0 ... " +
                    std::to_string(k) + " (the user surfaces)");
  }
  optics.focusLastSurface = static_cast<int16_t>(v);
}

OpticsDataSet readOpt(const std::filesystem::path& file) {
  const std::string path = file.string();
  DataFields fields = fieldsHere();
  // Asked before reading, because the empty result of readOpticsFile is reported below as an
  // unreadable file. Without this test a mistyped name would raise ValueError in place of
  // FileNotFoundError.
  if (!fields.fileSystem().exists(path)) {
    // The pattern for raising a built-in Python exception from C++: the error is set in the
    // interpreter first, and error_already_set then picks it up and carries it through the C++
    // frames.
    PyErr_SetString(PyExc_FileNotFoundError, ("no optics data file '" + path + "'").c_str());
    throw py::error_already_set();
  }
  std::optional<OpticsDataSet> optics = readOpticsFile(fields, path);
  if (!optics) {
    raiseValueError("'" + path + "' is not a readable optics data file");
  }
  optics->dataSetName = fileNameOf(path);
  return *optics;
}

void writeOpt(OpticsDataSet& optics, const std::filesystem::path& file) {
  const std::string path = file.string();
  {
    DataFields fields = fieldsHere();  // closes the file when it ends
    writeOpticsFile(fields, path, optics);
  }
  // Renamed only once the writing has ended without an exception, so a failed write leaves the old
  // name. The data set is taken by non-const reference for this line.
  optics.dataSetName = fileNameOf(path);
}

// mm as the file keeps it; nm as the rest of the module gives wavelengths.
constexpr double kNanometresPerMillimetre = 1e6;

void setWavelength(OpticsDataSet& optics, double mm) {
  // NaN fails mm > 0, but infinity passes it; that one is stopped by the finite test inside
  // requireRule.
  requireRule(mm > 0, "wavelength", mm, "a wavelength is above 0");
  optics.wavelength = mm;
}

std::string describe(const OpticsDataSet& optics) {
  return "<OpticsDataSet '" + optics.dataSetName + "': " + std::to_string(optics.surfaceCount - 9) +
         " user surfaces and 9 system surfaces, wavelength " +
         numberText(optics.wavelength * kNanometresPerMillimetre) + " nm, plate tilt " +
         numberText(plateTilt(optics)) + " deg at azimuth " + numberText(plateAzimuth(optics)) +
         " deg>";
}

// Builds all surfaces at once, from 1 up to and including surfaceCount. Each holds its own
// reference to self, so a surface kept from a loop stays usable after the last name for the data
// set is gone.
py::list surfacesOf(const py::object& self) {
  py::list surfaces;
  for (int i = 1; i <= self.cast<const OpticsDataSet&>().surfaceCount; ++i) {
    surfaces.append(Surface(self, i));
  }
  return surfaces;
}

// A data set between processes: every value as the data set holds it, and its name.
py::tuple stateOf(const OpticsDataSet& o) {
  // The angles travel as two plain lists of doubles, which pybind11 converts by itself, unlike a
  // vector of Decentration. They stay in the unit of the data set: going through degrees and back
  // could change the last bit, and == compares bits.
  std::vector<double> tilts, azimuths;
  for (const Decentration& d : o.dezentr) {
    tilts.push_back(d.tilt);
    azimuths.push_back(d.azimuth);
  }
  // Fifteen entries, read back by position in dataSetOfState. A value added, dropped or moved here
  // needs the same change there, together with the count it tests.
  return py::make_tuple(o.dataSetName, o.systemNumber, o.surfaceCount, o.savartSurface,
                        o.focusLastSurface, o.wavelength, o.ordinaryIndex, o.extraordinaryIndex,
                        o.receiverHalfEdge, o.sa, o.r, o.bz, o.fh, tilts, azimuths);
}

OpticsDataSet dataSetOfState(const py::tuple& state) {
  if (state.size() != 15) raiseValueError("not the state of an OpticsDataSet");
  OpticsDataSet o;
  o.dataSetName = state[0].cast<std::string>();
  o.systemNumber = state[1].cast<int32_t>();
  o.surfaceCount = state[2].cast<int16_t>();
  o.savartSurface = state[3].cast<int16_t>();
  o.focusLastSurface = state[4].cast<int16_t>();
  o.wavelength = state[5].cast<double>();
  o.ordinaryIndex = state[6].cast<double>();
  o.extraordinaryIndex = state[7].cast<double>();
  o.receiverHalfEdge = state[8].cast<double>();
  // Has to stand between reading surfaceCount and the first take(): it gives the arrays the
  // lengths that belong to the surface count, and take() measures the lists of the state against
  // them.
  resizeSurfaceArrays(o);
  // Replaces an array only by one of equal length. All arrays are indexed with the same surface
  // numbers, so a shorter one would later be read beyond its end.
  const auto take = [&](size_t at, std::vector<double>& values) {
    std::vector<double> given = state[at].cast<std::vector<double>>();
    if (given.size() != values.size()) raiseValueError("not the state of an OpticsDataSet");
    values = std::move(given);
  };
  take(9, o.sa);
  take(10, o.r);
  take(11, o.bz);
  take(12, o.fh);
  // Given the length of dezentr beforehand, so that take() holds the two angle lists to the
  // surface count as well.
  std::vector<double> tilts(o.dezentr.size()), azimuths(o.dezentr.size());
  take(13, tilts);
  take(14, azimuths);
  for (size_t i = 0; i < o.dezentr.size(); ++i) o.dezentr[i] = {tilts[i], azimuths[i]};
  // A state goes round the setters and their rules, so the finished data set is judged as a whole
  // before Python gets it.
  if (!opticsValuesAllowed(o)) raiseValueError("not the state of an OpticsDataSet");
  return o;
}

}  // namespace

// Surface is registered before OpticsDataSet, whose surface() returns it, so that the generated
// signatures show the Python name. Neither class has a constructor for Python: surfaces come from
// a data set, and data sets from fixed_data(), read_opt(), a copy or a pickle.
void addOptics(py::module_& module) {
  py::class_<Surface>(module, "Surface",
                      "One surface of an optics data set, its values as the change dialog shows "
                      "and takes them: lengths in mm, angles in degrees. A value the dialog "
                      "would ask again for raises ValueError.")
      .def_property_readonly("number", &Surface::number, "The surface number, from 1.")
      .def_property("distance", &Surface::distance, &Surface::setDistance,
                    "The vertex distance in front of the surface (from the previous one), mm; "
                    "never 0.")
      .def_property("radius", &Surface::radius, &Surface::setRadius,
                    "The radius of curvature, mm; math.inf for a plane surface, never 0.")
      .def_property_readonly("curvature", &Surface::curvature,
                             "The curvature 1 / radius the data set holds, 1/mm (0: plane).")
      .def_property("tilt", &Surface::tilt, &Surface::setTilt,
                    "The tilt of the surface's axis, degrees; any finite angle (the change dialog "
                    "takes at most 5).")
      .def_property("azimuth", &Surface::azimuth, &Surface::setAzimuth,
                    "The azimuth of the tilt, degrees; any finite angle (the change dialog takes "
                    "0 <= azimuth < 360).")
      .def_property("index", &Surface::index, &Surface::setIndex,
                    "The refractive index of the medium in front of the surface; never 0.")
      .def_property("free_diameter", &Surface::freeDiameter, &Surface::setFreeDiameter,
                    "The free diameter, mm; above 0.")
      .def_property("free_radius", &Surface::freeRadius, &Surface::setFreeRadius,
                    "Half the free diameter, mm; above 0.")
      .def("__repr__", &Surface::describe);

  py::class_<OpticsDataSet>(module, "OpticsDataSet",
                            "An optical system: the user surfaces followed by the nine system "
                            "surfaces that hold the Savart plate and end at the receiver. Get "
                            "one from fixed_data() or read_opt(path). len() is surface_count; "
                            "iterating gives the surfaces 1 ... surface_count; == compares "
                            "every value bit for bit, as the *.opt file keeps it (not the "
                            "name). Copies, deep copies and pickles are independent data sets.")
      .def_property_readonly(
          "name", [](const OpticsDataSet& o) { return o.dataSetName; },
          "The data set's name: 'Festdaten', or the file it was read from or written to.")
      .def_property(
          "system_number", [](const OpticsDataSet& o) { return o.systemNumber; }, setSystemNumber,
          "The system number; never 0.")
      .def_property_readonly(
          "surface_count", [](const OpticsDataSet& o) { return o.surfaceCount; },
          "All surfaces, the nine system surfaces included.")
      .def_property_readonly(
          "user_surface_count", [](const OpticsDataSet& o) { return o.surfaceCount - 9; },
          "The surfaces the user describes, the focusing objective included.")
      .def_property_readonly(
          "savart_surface", [](const OpticsDataSet& o) { return o.savartSurface; },
          "The first surface of the Savart plate (the plate lies between it and the next).")
      .def_property(
          "focus_last_surface", [](const OpticsDataSet& o) { return o.focusLastSurface; },
          setFocusLastSurface,
          "The last surface of the focusing objective: 0 ... user_surface_count.")
      .def_property(
          "wavelength", [](const OpticsDataSet& o) { return o.wavelength; }, setWavelength,
          "The wavelength, mm, as the *.opt file keeps it; finite and above 0.")
      .def_property(
          "wavelength_nm",
          [](const OpticsDataSet& o) { return o.wavelength * kNanometresPerMillimetre; },
          [](OpticsDataSet& o, double nm) {
            // Checked here as well as in setWavelength, so that the error shows the property and
            // the number the user typed. 632.8 nm passes and is stored as 0.0006328 mm.
            requireRule(nm > 0, "wavelength_nm", nm, "a wavelength is above 0");
            // The second check, in mm, still has work to do: a tiny positive number of nm can
            // become 0 in the division.
            setWavelength(o, nm / kNanometresPerMillimetre);
          },
          "The wavelength in nm (wavelength times 1e6); finite and above 0.")
      .def_property_readonly(
          "ordinary_index", [](const OpticsDataSet& o) { return o.ordinaryIndex; },
          "The Savart plate crystal's ordinary index.")
      .def_property_readonly(
          "extraordinary_index", [](const OpticsDataSet& o) { return o.extraordinaryIndex; },
          "The Savart plate crystal's extraordinary index.")
      .def_property_readonly(
          "receiver_half_edge", [](const OpticsDataSet& o) { return o.receiverHalfEdge; },
          "Half the edge of the square receiver, mm, as the data set holds it (every run "
          "starts from 120).")
      .def_property("plate_tilt", plateTilt, setPlateTiltChecked,
                    "The Savart plate's tilt, degrees, given to both of its surfaces; any finite "
                    "angle (the plate dialog takes at most 5).")
      .def_property("plate_azimuth", plateAzimuth, setPlateAzimuthChecked,
                    "The azimuth of the plate's tilt, degrees, given to both of its surfaces; any "
                    "finite angle (the plate dialog takes 0 <= azimuth < 360).")
      .def(
          "surface", [](const py::object& self, int i) { return Surface(self, i); },
          py::arg("number"),
          "Surface number (1 ... surface_count); its values can be read and set.")
      .def("write_opt", writeOpt, py::arg("path"),
           "Writes the data set as an optics data file (*.opt), as Datei > Optikdaten speichern "
           "does; the data set takes the file's name.")
      .def(
          "copy", [](const OpticsDataSet& o) { return o; }, "An independent copy.")
      .def("__copy__", [](const OpticsDataSet& o) { return o; })
      .def(
          "__deepcopy__", [](const OpticsDataSet& o, const py::dict&) { return o; },
          py::arg("memo"))
      .def(py::pickle(&stateOf, &dataSetOfState))
      .def(
          "__eq__",
          [](const OpticsDataSet& a, const py::object& b) -> py::object {
            // NotImplemented and not False: Python then asks the other operand and at last
            // compares identities, so comparing with a number or None gives False without an
            // error.
            if (!py::isinstance<OpticsDataSet>(b))
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(sameOpticsFile(a, b.cast<const OpticsDataSet&>()));
          },
          py::arg("other"))
      .def("__len__", [](const OpticsDataSet& o) { return o.surfaceCount; })
      .def("__iter__", [](const py::object& self) { return py::iter(surfacesOf(self)); })
      .def("__repr__", describe);

  // The lambda returns by value, so every call hands Python a data set of its own, and changing
  // one leaves the next call's values as they were.
  module.def(
      "fixed_data", [] { return fixedData(); },
      "The built-in data set (Datei > Festdaten lesen): nine user surfaces, the first five the "
      "focusing objective, and the nine system surfaces.");
  module.def("read_opt", readOpt, py::arg("path"),
             "The data set of an optics data file (*.opt); ValueError when the file is not a "
             "complete optics data file, FileNotFoundError when there is none.");
}

}  // namespace pk::python
