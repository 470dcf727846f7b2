// Runs from Python: a bundle traced through the core (without the interpreter lock) into
// arrays in ray order, the rasters and pictures of any size from them, the run directory
// written as polariskop-cli run writes it, and a stored run read back.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>

#include "base/cp437.h"
#include "base/text.h"
#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/data_field.h"
#include "core/map_picture.h"
#include "core/raster.h"
#include "core/raster_maps.h"
#include "core/ray_run.h"
#include "core/run_arguments.h"
#include "core/stored_run.h"
#include "core/trace_plan.h"
#include "python/bindings.h"
#include "python/run.h"

namespace pk::python {
namespace {

RayStarts rayStartsOf(const BundleGrid& grid) {
  RayStarts starts;
  starts.weights = startingWeights(grid);
  starts.rings.reserve(starts.weights.size());
  starts.points.reserve(starts.weights.size());
  for (const RayPlace& place : rayPlaces(grid)) {
    starts.rings.push_back(place.ring);
    starts.points.push_back(place.point);
  }
  return starts;
}

const RayStarts& startsOf(const Run& run) {
  if (!run.starts) run.starts = std::make_shared<const RayStarts>(rayStartsOf(run.grid));
  return *run.starts;
}

Dimensioning dimensioningOf(const std::string& dim) {
  const std::optional<Dimensioning> choice = pk::dimensioningOf(lowerCase(dim));
  if (!choice) raiseValueError("dim '" + dim + "' is none of r, e");
  return *choice;
}

std::string letterOf(Dimensioning dimensioning) {
  return dimensioning == Dimensioning::Resize ? "r" : "e";
}

// The grid of a trace, checked as the bundle dialog checks it, in the CLI's words.
BundleGrid checkedGrid(const OpticsDataSet& optics, double radius, long long rings,
                       long long outer) {
  const float r = static_cast<float>(std::clamp(radius, -double{FLT_MAX}, double{FLT_MAX}));
  requireNo(radiusFault("radius", numberText(radius), r, optics));
  const std::string ringsText = std::to_string(rings);
  requireNo(wholeNumberFault("rings", ringsText, static_cast<double>(rings)));
  requireNo(ringCountFault("rings", ringsText, static_cast<int32_t>(rings)));
  const std::string outerText = std::to_string(outer);
  requireNo(wholeNumberFault("outer", outerText, static_cast<double>(outer)));
  requireNo(outerRasterCountFault("outer", outerText, static_cast<double>(outer)));
  const BundleGrid grid =
      makeBundleGrid(r, static_cast<int16_t>(rings), static_cast<int16_t>(outer));
  requireNo(capacityFault("rings", "outer", grid));
  return grid;
}

int16_t checkedMirror(const OpticsDataSet& optics, long long mirror) {
  requireNo(wholeNumberFault("mirror", std::to_string(mirror), static_cast<double>(mirror)));
  requireNo(reflectingSurfaceFault("mirror", static_cast<int32_t>(mirror), optics));
  return static_cast<int16_t>(mirror);
}

Run trace(const OpticsDataSet& optics, double radius, long long rings, long long outer,
          long long mirror, const std::string& dim, long long threads) {
  Run run;
  run.optics = optics;
  run.grid = checkedGrid(optics, radius, rings, outer);
  run.options.reflectingSurface = checkedMirror(optics, mirror);
  run.options.dimensioning = dimensioningOf(dim);
  if (threads < 0 || threads > std::numeric_limits<int>::max()) {
    raiseValueError("threads " + std::to_string(threads) + " is below 0");
  }
  {
    py::gil_scoped_release unlocked;
    const TracePlan plan = loadTracePlan(run.optics, run.options.reflectingSurface);
    run.bundle = traceBundle(plan, run.grid, static_cast<int>(threads));
    if (!run.bundle.overlap) {
      run.receiverHalfEdge =
          receiverHalfEdgeOf(run.options.dimensioning, run.bundle.x, run.bundle.y);
    }
  }
  if (run.bundle.overlap) raiseSurfaceOverlap(*run.bundle.overlap, run.bundle.rayCount + 1);
  return run;
}

// The data directory of a path, against the working directory.
RunState runStateOf(DataFields& fields, const std::string& directory) {
  RunState state;
  state.dataDirectory = dataDirectoryOf(fields.fileSystem().resolve(directory));
  return state;
}

// A stored run as the rays it was written from: every ray's phase is written back (the
// fields hold 0 where the plate was not reached), no return-pass losses are told of.
TracedBundle bundleOfStoredRays(StoredRays&& rays) {
  TracedBundle bundle;
  bundle.rayCount = rays.parameters.totalRays;
  bundle.x = std::move(rays.x);
  bundle.y = std::move(rays.y);
  bundle.weight = std::move(rays.i0);
  bundle.delta = std::move(rays.delta);
  bundle.plateReached.assign(bundle.x.size(), 1);
  for (const float i0 : bundle.weight) bundle.firstFailure.push_back(storedRayStatus(i0));
  bundle.lossStart.assign(bundle.x.size() + 1, 0);
  return bundle;
}

Run readRun(const std::filesystem::path& path) {
  const std::string directory = path.string();
  DataFields fields(std::filesystem::current_path().string());
  RunState state = runStateOf(fields, directory);
  if (!fields.fileSystem().isDirectory(state.dataDirectory)) {
    PyErr_SetString(PyExc_NotADirectoryError, ("'" + directory + "' is not a directory").c_str());
    throw py::error_already_set();
  }
  const MissingFields missing = missingRayFields(fields.fileSystem(), state);
  if (missing.any()) {
    std::string names;
    for (const std::string& name : missing.files) names += (names.empty() ? "" : ", ") + name;
    PyErr_SetString(
        PyExc_FileNotFoundError,
        ("'" + directory + "': missing data fields in the directory: " + names).c_str());
    throw py::error_already_set();
  }
  std::optional<StoredRays> rays;
  try {
    py::gil_scoped_release unlocked;
    rays = readStoredRays(fields, state);
  } catch (const ShortField& field) {
    fields.files().closeAll();
    raiseDamagedDirectory("'" + directory + "': " + describeShortField(field));
  } catch (...) {
    fields.files().closeAll();
    throw;
  }
  fields.files().closeAll();
  if (!rays) raiseDamagedDirectory("'" + directory + "': " + cp437ToUtf8(damagedDirectoryText()));
  Run run;
  const RunParameters p = rays->parameters;
  run.optics.systemNumber = p.systemNumber;
  run.grid = gridOfStoredRun(p);
  run.options.reflectingSurface = p.reflectingSurface;
  run.bundle = bundleOfStoredRays(std::move(*rays));
  run.receiverHalfEdge = p.receiverHalfEdge;
  // The dimensioning that gives the stored receiver (r where both do).
  if (resizedHalfEdge(run.bundle.x, run.bundle.y) == p.receiverHalfEdge) {
    run.options.dimensioning = Dimensioning::Resize;
  } else {
    run.options.dimensioning = Dimensioning::Keep;
    run.writable = p.receiverHalfEdge == kSystemReceiverHalfEdge;
  }
  return run;
}

void writeRun(const Run& run, const std::filesystem::path& path) {
  const std::string directory = path.string();
  if (!run.writable) {
    raiseValueError("the run's receiver (half edge " + numberText(run.receiverHalfEdge) +
                    " mm) is neither 120 mm nor fitted to its rays: no ray computation "
                    "writes it");
  }
  DataFields fields(std::filesystem::current_path().string());
  RunState state = runStateOf(fields, directory);
  std::error_code error;
  std::filesystem::create_directories(state.dataDirectory, error);
  if (error) {
    PyErr_SetString(PyExc_OSError,
                    ("cannot create '" + directory + "': " + error.message()).c_str());
    throw py::error_already_set();
  }
  try {
    py::gil_scoped_release unlocked;
    RunObserver quiet;
    createRunFields(fields, run.grid, state);
    storeRun(fields, {run.optics, run.grid, run.options}, run.bundle, state, quiet);
  } catch (...) {
    fields.files().closeAll();
    throw;
  }
  fields.files().closeAll();
}

int32_t checkedMapSize(long long n) {
  if (n < kSmallestMapSize || n > kLargestMapSize) {
    raiseValueError("n " + std::to_string(n) + " is outside " + std::to_string(kSmallestMapSize) +
                    " ... " + std::to_string(kLargestMapSize));
  }
  return static_cast<int32_t>(n);
}

// Row j - 1, column i - 1 for cell (i, j): rows along y from the bottom of the receiver.
py::array_t<float> arrayOf(const RasterMap& map) {
  py::array_t<float> cells({map.n, map.n});
  std::memcpy(cells.mutable_data(), map.cells.data(), map.cells.size() * sizeof(float));
  return cells;
}

RasterMap mapOf(const Run& run, MapKind kind, int32_t n) {
  const TracedBundle& b = run.bundle;
  return mapOfKind(kind, {b.x, b.y, b.weight, b.delta}, run.receiverHalfEdge, n);
}

py::array_t<float> raster(const Run& run, long long n, bool normalised) {
  const int32_t size = checkedMapSize(n);
  RasterMap map;
  {
    py::gil_scoped_release unlocked;
    if (normalised) {
      map = mapOf(run, MapKind::Intensity, size);
    } else {
      const TracedBundle& b = run.bundle;
      map = intensitySums(b.x, b.y, b.weight, run.receiverHalfEdge, size).map;
    }
  }
  return arrayOf(map);
}

py::array_t<float> phaseRaster(const Run& run, long long n) {
  const int32_t size = checkedMapSize(n);
  RasterMap map;
  {
    py::gil_scoped_release unlocked;
    map = mapOf(run, MapKind::PhaseTotal, size);
  }
  return arrayOf(map);
}

py::array_t<uint8_t> image(const Run& run, const std::string& kind, long long cells) {
  const std::optional<MapKind> picture = mapKindOf(kind);
  if (!picture) {
    raiseValueError("kind '" + kind + "' is none of intensity, phase-total, phase-mod2pi");
  }
  const int32_t size = checkedMapSize(cells);
  RgbImage drawn;
  {
    py::gil_scoped_release unlocked;
    drawn = mapPicture(mapOf(run, *picture, size), *picture);
  }
  py::array_t<uint8_t> pixels({drawn.height, drawn.width, 3});
  std::memcpy(pixels.mutable_data(), drawn.rgb.data(), drawn.rgb.size());
  return pixels;
}

// A read-only array over one of the run's vectors; the run lives as long as the array.
template <typename T>
py::array_t<T> view(const std::vector<T>& values, const py::object& owner) {
  py::array_t<T> array({static_cast<py::ssize_t>(values.size())}, {sizeof(T)}, values.data(),
                       owner);
  array.attr("setflags")(false);
  return array;
}

template <typename T>
auto startsViewOf(std::vector<T> RayStarts::*member) {
  return [member](const py::object& self) {
    return view(startsOf(self.cast<const Run&>()).*member, self);
  };
}

template <typename T>
auto bundleViewOf(std::vector<T> TracedBundle::*member) {
  return [member](const py::object& self) {
    return view(self.cast<const Run&>().bundle.*member, self);
  };
}

py::dict summaryOf(const Run& run) {
  const SummaryValues v = summaryOfRun({run.optics, run.grid, run.options}, run.receiverHalfEdge);
  py::dict summary;
  summary["edge"] = v.edge;
  summary["system"] = v.system;
  summary["radius"] = v.radius;
  summary["rings"] = v.rings;
  summary["outer"] = v.outer;
  summary["rays"] = v.rays;
  summary["mirror"] = v.mirror;
  summary["n"] = v.n;
  return summary;
}

std::string describe(const Run& run) {
  return "<Run: " + std::to_string(run.grid.totalRays) + " rays in " +
         std::to_string(run.grid.ringCount) + " rings, mirror " +
         std::to_string(run.options.reflectingSurface) + ", dim " +
         letterOf(run.options.dimensioning) + ", receiver edge " +
         numberText(2 * run.receiverHalfEdge) + " mm>";
}

}  // namespace

void addRuns(py::module_& module) {
  py::class_<Run>(module, "Run",
                  "One ray computation in memory, from trace() or read_run(). The arrays are "
                  "in ray order (rings 1 to N point by point, the central ray last) and "
                  "read-only.")
      .def_property_readonly("x", bundleViewOf(&TracedBundle::x),
                             "Landing point x on the receiver, mm (float32, xkoord_.dat).")
      .def_property_readonly("y", bundleViewOf(&TracedBundle::y),
                             "Landing point y on the receiver, mm (float32, ykoord_.dat).")
      .def_property_readonly(
          "i0", bundleViewOf(&TracedBundle::weight),
          "The intensity the ray brings to the receiver (float32, inull__.dat): its weight "
          "times sin^2(delta / 2) of the Savart plate; 0 for a lost ray.")
      .def_property_readonly(
          "delta", bundleViewOf(&TracedBundle::delta),
          "The phase difference of the Savart plate, radians (float32, delta__.dat); 0 where "
          "the plate was not reached and for the central ray.")
      .def_property_readonly(
          "weight", startsViewOf(&RayStarts::weights),
          "The weight the ray starts with (float32): its ring's share of the pupil, "
          "pointsPerRing(1) / pointsPerRing(k); 3e-28 for the central ray.")
      .def_property_readonly(
          "status", bundleViewOf(&TracedBundle::firstFailure),
          "The status of the ray's first failed step (int16): 0 passed, 1 missed, 2 overlap "
          "(in the system surfaces, where it only loses the ray), 3 vignetted, 4 total "
          "internal reflection; -1 for a lost ray of a stored run, whose files keep no step "
          "status.")
      .def_property_readonly("ring", startsViewOf(&RayStarts::rings),
                             "The ray's ring, 1 ... rings (int16); 0 for the central ray.")
      .def_property_readonly("point", startsViewOf(&RayStarts::points),
                             "The ray's point on its ring, from 1 (int16); 0 for the central ray.")
      .def_property_readonly(
          "rays", [](const Run& r) { return r.grid.totalRays; }, "The rays, the central one too.")
      .def_property_readonly(
          "rings", [](const Run& r) { return r.grid.ringCount; }, "The rings of the grid.")
      .def_property_readonly(
          "outer", [](const Run& r) { return r.grid.outerRasterCount; },
          "The points of the outer circle.")
      .def_property_readonly(
          "radius", [](const Run& r) { return r.grid.bundleRadius; },
          "The bundle radius, mm (of a stored run: to the nearest integer, as paramet.dat "
          "keeps it).")
      .def_property_readonly(
          "points_per_ring",
          [](const Run& r) {
            return std::vector<int16_t>(r.grid.pointsPerRing.begin() + 1,
                                        r.grid.pointsPerRing.end());
          },
          "The points of rings 1 ... N.")
      .def_property_readonly(
          "mirror", [](const Run& r) { return r.options.reflectingSurface; },
          "The reflecting surface.")
      .def_property_readonly(
          "dim", [](const Run& r) { return letterOf(r.options.dimensioning); },
          "'r': the receiver fitted to the farthest ray; 'e': 240 mm. For a stored run the one "
          "that gives its receiver ('r' where both do).")
      .def_property_readonly(
          "receiver_half_edge", [](const Run& r) { return r.receiverHalfEdge; },
          "Half the edge of the square receiver the rasters cover, mm.")
      .def_property_readonly("summary", summaryOf,
                             "The values of the computation summary: edge, system, radius, "
                             "rings, outer, rays, mirror, n.")
      .def("raster", raster, py::arg("n") = kRasterSize, py::arg("normalised") = true,
           "The intensity raster of n x n cells (2 ... 2048) over the receiver: cell [j, i] "
           "(row j along y from the bottom, column i along x) sums the i0 of the rays landing "
           "in it, divided by the largest cell unless normalised is False. For n = 101 exactly "
           "raster.dat.")
      .def("phase_raster", phaseRaster, py::arg("n") = kRasterSize,
           "The phase raster of n x n cells (2 ... 2048), laid out as raster(): each cell the "
           "delta of the last ray landing in it, 0 where none. For n = 101 exactly "
           "phraster.dat.")
      .def("write", writeRun, py::arg("directory"),
           "Writes the run directory (the per-ray fields, paramet.dat, raster.dat) byte for "
           "byte as polariskop-cli run writes it; the directory is made when it is missing.")
      .def("__repr__", describe);

  module.def("trace", trace, py::arg("optics"), py::arg("radius"), py::arg("rings"),
             py::arg("outer"), py::arg("mirror"), py::arg("dim") = "r", py::arg("threads") = 0,
             "Traces the bundle of radius mm in rings equal-area rings with outer points on the "
             "outer circle through the data set, reflected at surface mirror; dim 'r' fits the "
             "receiver to the farthest ray, 'e' keeps 240 mm. threads: the worker threads the "
             "trace may use, 0 for all of the machine's. Runs without the interpreter lock. Raises "
             "ValueError for an argument the bundle dialog refuses and SurfaceOverlap for an "
             "error in the data set.");
  module.def("read_run", readRun, py::arg("directory"),
             "The run stored in a data directory (paramet.dat and the per-ray fields); "
             "FileNotFoundError when fields are missing, DamagedRunDirectory when paramet.dat "
             "cannot belong to a ray computation.");
  module.def("image", image, py::arg("run"), py::arg("kind"), py::arg("cells") = kRasterSize,
             "The picture the program draws of the run, as an RGB uint8 array of "
             "2 cells x 2 cells pixels (each cell 2 x 2 pixels, the top row first): kind "
             "'intensity' (16 grey levels), 'phase-total' or 'phase-mod2pi' (the phase palette), "
             "from a raster of cells x cells (2 ... 2048).");
}

}  // namespace pk::python
