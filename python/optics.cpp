// The optics data set from Python: its values by name as the user types and sees them
// (radii, diameters, degrees), each change checked by the rule of the change dialog.
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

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
  return std::filesystem::path(path).filename().string();
}

DataFields fieldsHere() {
  return DataFields(std::filesystem::current_path().string());
}

void requireFinite(const std::string& name, double value) {
  if (!std::isfinite(value)) raiseValueError(name + " " + numberText(value) + " is not a number");
}

void requireRule(bool allowed, const std::string& name, double value, const std::string& rule) {
  requireFinite(name, value);
  if (!allowed) raiseValueError(name + " " + numberText(value) + " is not allowed: " + rule);
}

// Surface i of a data set, as the change dialog lists and changes it.
class Surface {
 public:
  Surface(OpticsDataSet& optics, int i) : optics_(optics), i_(i) {
    requireNo(surfaceFault("surface", i, optics));
  }

  int number() const { return i_; }

  double distance() const { return optics_.sa[i_]; }
  void setDistance(double v) {
    requireRule(vertexDistanceAllowed(v), name("distance"), v, "a vertex distance is never 0");
    optics_.sa[i_] = v;
  }

  // math.inf for a plane surface.
  double radius() const {
    return optics_.r[i_] == 0 ? std::numeric_limits<double>::infinity() : 1 / optics_.r[i_];
  }
  void setRadius(double v) {
    if (std::isinf(v)) {
      optics_.r[i_] = 0;
      return;
    }
    requireRule(radiusAllowed(v), name("radius"), v,
                "a radius is never 0 (math.inf is a plane surface)");
    optics_.r[i_] = curvatureOfRadius(v);
  }
  double curvature() const { return optics_.r[i_]; }

  double tilt() const { return degreesOf(optics_.dezentr[i_].tilt); }
  void setTilt(double v) {
    requireFinite(name("tilt"), v);
    requireNo(tiltFault(name("tilt"), v));
    pk::setTilt(optics_, i_, v);
  }
  double azimuth() const { return degreesOf(optics_.dezentr[i_].azimuth); }
  void setAzimuth(double v) {
    requireFinite(name("azimuth"), v);
    requireNo(azimuthFault(name("azimuth"), v));
    pk::setAzimuth(optics_, i_, v);
  }

  double index() const { return optics_.bz[i_]; }
  void setIndex(double v) {
    requireRule(refractiveIndexAllowed(v), name("index"), v, "an index is never 0");
    optics_.bz[i_] = v;
  }

  double freeDiameter() const { return diameterOf(optics_.fh[i_]); }
  void setFreeDiameter(double v) {
    requireRule(freeDiameterAllowed(v), name("free diameter"), v, "it must be above 0");
    optics_.fh[i_] = squaredHalfDiameter(v);
  }
  double freeRadius() const { return std::sqrt(optics_.fh[i_]); }
  void setFreeRadius(double v) {
    requireRule(freeDiameterAllowed(v), name("free radius"), v, "it must be above 0");
    optics_.fh[i_] = squaredHalfDiameter(2 * v);
  }

 private:
  std::string name(const char* value) const {
    return "surface " + std::to_string(i_) + ": " + value;
  }

  OpticsDataSet& optics_;
  int i_;
};

double plateTilt(const OpticsDataSet& optics) {
  return degreesOf(optics.dezentr[optics.savartSurface].tilt);
}

void setPlateTiltChecked(OpticsDataSet& optics, double v) {
  requireFinite("plate_tilt", v);
  requireNo(tiltFault("plate_tilt", v));
  setPlateTilt(optics, v);
}

double plateAzimuth(const OpticsDataSet& optics) {
  return degreesOf(optics.dezentr[optics.savartSurface].azimuth);
}

void setPlateAzimuthChecked(OpticsDataSet& optics, double v) {
  requireFinite("plate_azimuth", v);
  requireNo(azimuthFault("plate_azimuth", v));
  setPlateAzimuth(optics, v);
}

bool fitsInt32(long long v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

void setSystemNumber(OpticsDataSet& optics, long long v) {
  if (!fitsInt32(v) || !systemNumberOf(static_cast<double>(v))) {
    raiseValueError("system_number " + std::to_string(v) +
                    " is not allowed: a 32-bit whole number other than 0");
  }
  optics.systemNumber = static_cast<int32_t>(v);
}

void setFocusLastSurface(OpticsDataSet& optics, long long v) {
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
  if (!fields.fileSystem().exists(path)) {
    PyErr_SetString(PyExc_FileNotFoundError, ("no optics data file '" + path + "'").c_str());
    throw py::error_already_set();
  }
  std::optional<OpticsDataSet> optics;
  try {
    optics = readOpticsFile(fields, path);
  } catch (...) {
    fields.files().closeAll();
    throw;
  }
  fields.files().closeAll();
  if (!optics) {
    raiseValueError("'" + path + "' is not a readable optics data file");
  }
  optics->dataSetName = fileNameOf(path);
  return *optics;
}

void writeOpt(OpticsDataSet& optics, const std::filesystem::path& file) {
  const std::string path = file.string();
  DataFields fields = fieldsHere();
  try {
    writeOpticsFile(fields, path, optics);
  } catch (...) {
    fields.files().closeAll();
    throw;
  }
  fields.files().closeAll();
  optics.dataSetName = fileNameOf(path);
}

std::string describe(const OpticsDataSet& optics) {
  return "<OpticsDataSet '" + optics.dataSetName + "': " + std::to_string(optics.surfaceCount - 9) +
         " user surfaces and 9 system surfaces>";
}

}  // namespace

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
                    "The tilt of the surface's axis, degrees; at most 5.")
      .def_property("azimuth", &Surface::azimuth, &Surface::setAzimuth,
                    "The azimuth of the tilt, degrees; 0 <= azimuth < 360.")
      .def_property("index", &Surface::index, &Surface::setIndex,
                    "The refractive index of the medium in front of the surface; never 0.")
      .def_property("free_diameter", &Surface::freeDiameter, &Surface::setFreeDiameter,
                    "The free diameter, mm; above 0.")
      .def_property("free_radius", &Surface::freeRadius, &Surface::setFreeRadius,
                    "Half the free diameter, mm; above 0.");

  py::class_<OpticsDataSet>(module, "OpticsDataSet",
                            "An optical system: the user surfaces followed by the nine system "
                            "surfaces that hold the Savart plate and end at the receiver. Get "
                            "one from fixed_data() or read_opt(path).")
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
      .def_property_readonly(
          "wavelength", [](const OpticsDataSet& o) { return o.wavelength; }, "mm.")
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
                    "The Savart plate's tilt, degrees, given to both of its surfaces; at most 5.")
      .def_property("plate_azimuth", plateAzimuth, setPlateAzimuthChecked,
                    "The azimuth of the plate's tilt, degrees, given to both of its surfaces; "
                    "0 <= azimuth < 360.")
      .def(
          "surface", [](OpticsDataSet& o, int i) { return Surface(o, i); }, py::keep_alive<0, 1>(),
          py::arg("number"),
          "Surface number (1 ... surface_count); its values can be read and set.")
      .def("write_opt", writeOpt, py::arg("path"),
           "Writes the data set as an optics data file (*.opt), as Datei > Optikdaten speichern "
           "does; the data set takes the file's name.")
      .def(
          "copy", [](const OpticsDataSet& o) { return o; }, "An independent copy.")
      .def("__copy__", [](const OpticsDataSet& o) { return o; })
      .def(
          "__deepcopy__", [](const OpticsDataSet& o, py::dict) { return o; }, py::arg("memo"))
      .def("__repr__", describe);

  module.def(
      "fixed_data", [] { return fixedData(); },
      "The built-in data set (Datei > Festdaten lesen): nine user surfaces, the first five the "
      "focusing objective, and the nine system surfaces.");
  module.def("read_opt", readOpt, py::arg("path"),
             "The data set of an optics data file (*.opt); ValueError when the file is not a "
             "complete optics data file, FileNotFoundError when there is none.");
}

}  // namespace pk::python
