// Runs from Python: a bundle traced through the core (without the interpreter lock) into
// arrays in ray order, the rasters and pictures of any size from them, the run directory
// written as polariskop-cli run writes it, and a stored run read back.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <vector>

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

// Three arrays of equal length, all in ray order with the central ray last, so one index means the
// same ray in them and in the arrays of the bundle.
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

// Computed at the first request and then kept. The test and the assignment have no lock of their
// own and rely on the interpreter lock, so this must not be called where that is released. Once
// set, the pointer is not replaced, which keeps the returned reference and the array views over it
// valid; copies of a run share the same starts.
const RayStarts& startsOf(const Run& run) {
  if (!run.starts) run.starts = std::make_shared<const RayStarts>(rayStartsOf(run.grid));
  return *run.starts;
}

Dimensioning dimensioningOf(const std::string& dim) {
  // The qualified name calls the core's function; without it this function would call itself. The
  // letter is made lower case first, so "R" and "E" are taken too.
  const std::optional<Dimensioning> choice = pk::dimensioningOf(lowerCase(dim));
  if (!choice) raiseValueError("dim '" + dim + "' is none of r, e");
  return *choice;
}

// The inverse of dimensioningOf. The state of a run stores this letter and runOfState reads it
// back, so the two must agree on the letters.
std::string letterOf(Dimensioning dimensioning) {
  return dimensioning == Dimensioning::Resize ? "r" : "e";
}

// The grid of a trace, checked as the bundle dialog checks it, in the CLI's words.
BundleGrid checkedGrid(const OpticsDataSet& optics, double radius, long long rings,
                       long long outer) {
  // The arguments are checked one after the other, each before it is narrowed to the type the core
  // takes, and the first fault found is the one raised. A cast ahead of its check could turn a
  // number that is far too large into an acceptable one.
  requireNo(radiusFault("radius", numberText(radius), radius, optics));
  const std::string ringsText = std::to_string(rings);
  requireNo(wholeNumberFault("rings", ringsText, static_cast<double>(rings)));
  requireNo(ringCountFault("rings", ringsText, static_cast<int32_t>(rings)));
  const std::string outerText = std::to_string(outer);
  requireNo(wholeNumberFault("outer", outerText, static_cast<double>(outer)));
  requireNo(outerRasterCountFault("outer", outerText, static_cast<double>(outer)));
  const BundleGrid grid = makeBundleGrid(bundleRadiusOf(radius), static_cast<int16_t>(rings),
                                         static_cast<int16_t>(outer));
  // Comes last because the number of rays follows from rings and outer together: each can be
  // allowed alone while the grid they make is too large.
  requireNo(capacityFault("rings", "outer", grid));
  return grid;
}

int16_t checkedMirror(const OpticsDataSet& optics, long long mirror) {
  // The whole-number test guards the cast in the next line, and the surface test the cast in the
  // return. Whether a surface can reflect depends on the data set, so the same number may pass for
  // one system and fail for another.
  requireNo(wholeNumberFault("mirror", std::to_string(mirror), static_cast<double>(mirror)));
  requireNo(reflectingSurfaceFault("mirror", static_cast<int32_t>(mirror), optics));
  return static_cast<int16_t>(mirror);
}

Run trace(const OpticsDataSet& optics, double radius, long long rings, long long outer,
          long long mirror, const std::string& dim, long long threads) {
  Run run;
  // The run gets its own copy before anything else. The trace below works without the interpreter
  // lock, and another Python thread may change the caller's data set meanwhile; the copy is out of
  // its reach, and it also records what was really traced.
  run.optics = optics;
  run.grid = checkedGrid(optics, radius, rings, outer);
  run.options.reflectingSurface = checkedMirror(optics, mirror);
  run.options.dimensioning = dimensioningOf(dim);
  if (threads < 0) raiseValueError("threads " + std::to_string(threads) + " is below 0");
  // The core takes an int, so the limit is tested on the 64-bit value: 2147483648 is the first
  // number refused, where the cast below would change it.
  if (threads > std::numeric_limits<int>::max()) {
    raiseValueError("threads " + std::to_string(threads) + " is above " +
                    std::to_string(std::numeric_limits<int>::max()));
  }
  {
    // Inside this block no Python object may be touched and no Python error raised. That is why
    // all arguments are checked before it and an overlap is only noted in the bundle and raised
    // after the lock is back.
    py::gil_scoped_release unlocked;
    const TracePlan plan = loadTracePlan(run.optics, run.options.reflectingSurface);
    run.bundle = traceBundle(plan, run.grid, static_cast<int>(threads));
    // With an overlap the bundle is incomplete and the run is thrown away below, so no receiver is
    // fitted to its rays.
    if (!run.bundle.overlap) {
      run.receiverHalfEdge =
          receiverHalfEdgeOf(run.options.dimensioning, run.bundle.x, run.bundle.y);
    }
  }
  // rayCount is the number of rays finished, and rays are numbered from 1, so the one that met the
  // overlap is the next: after 41 finished rays it is ray 42.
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
  // Takes over the vectors of the stored rays without copying them, so the caller must not use
  // those afterwards. Losses and plate angles stay empty, as the fields do not hold them.
  TracedBundle bundle;
  bundle.rayCount = rays.parameters.totalRays;
  bundle.x = std::move(rays.x);
  bundle.y = std::move(rays.y);
  bundle.weight = std::move(rays.i0);
  bundle.delta = std::move(rays.delta);
  // Needs x to have been moved in already, since its length is the number of rays.
  bundle.plateReached.assign(bundle.x.size(), 1);
  // The fields keep no step status, so it is derived from the intensity alone: a lost ray can be
  // told from one that passed, but not where it was lost.
  for (const float i0 : bundle.weight) bundle.firstFailure.push_back(storedRayStatus(i0));
  return bundle;
}

Run readRun(const std::filesystem::path& path, const std::optional<OpticsDataSet>& optics) {
  const std::string directory = path.string();
  DataFields fields(std::filesystem::current_path().string());
  RunState state = runStateOf(fields, directory);
  // A path that does not exist at all ends here too, and so raises NotADirectoryError, not
  // FileNotFoundError, which is left for missing fields.
  if (!fields.fileSystem().isDirectory(state.dataDirectory)) {
    PyErr_SetString(PyExc_NotADirectoryError, ("'" + directory + "' is not a directory").c_str());
    throw py::error_already_set();
  }
  const MissingFields missing = missingRayFields(fields.fileSystem(), state);
  if (missing.any()) {
    std::string names;
    // Collects every missing name, separated by commas, so that one error tells the user all that
    // has to be found.
    for (const std::string& name : missing.files) names += (names.empty() ? "" : ", ") + name;
    PyErr_SetString(
        PyExc_FileNotFoundError,
        ("'" + directory + "': missing data fields in the directory: " + names).c_str());
    throw py::error_already_set();
  }
  std::optional<StoredRays> rays;
  try {
    // Lives inside the try block on purpose: when readStoredRays throws, leaving the block takes
    // the lock back before the handler runs, and the handler needs it to raise a Python error.
    py::gil_scoped_release unlocked;
    rays = readStoredRays(fields, state);
  } catch (const ShortField& field) {
    raiseDamagedDirectory("'" + directory + "': " + describeShortField(field));
  }
  // An empty result without an exception means parameters that no ray computation could have
  // written. The core keeps its message in code page 437, while Python expects UTF-8.
  if (!rays) raiseDamagedDirectory("'" + directory + "': " + cp437ToUtf8(damagedDirectoryText()));
  Run run;
  // A copy and not a reference, because the rays are moved away further down while p is still read
  // after that.
  const RunParameters p = rays->parameters;
  // The system number is the only trace of the data set in the directory, so it is all that can be
  // compared. Agreement does not prove that the given data set is the one that was traced.
  if (optics && optics->systemNumber != p.systemNumber) {
    raiseValueError("optics: system number " + std::to_string(optics->systemNumber) +
                    " is not the run's, " + std::to_string(p.systemNumber) + " (paramet.dat)");
  }
  run.opticsKnown = optics.has_value();
  if (optics) run.optics = *optics;
  // Set in both cases: it changes nothing when a data set was given, and without one it supplies
  // the single value that summary, write() and pickling still need from it.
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
    // With a fitted half edge of 75 mm, a stored 75 gives 'r', a stored 120 gives 'e', and a
    // stored 80 also gives 'e' but marks the run as not writable. The comparisons are exact, as a
    // receiver that is merely close would not give the same raster.
    run.writable = p.receiverHalfEdge == kSystemReceiverHalfEdge;
  }
  return run;
}

void writeRun(const Run& run, const std::filesystem::path& path) {
  const std::string directory = path.string();
  // Tested before the directory is made, so a refused run leaves nothing behind on the disk.
  if (!run.writable) {
    raiseValueError("the run's receiver (half edge " + numberText(run.receiverHalfEdge) +
                    " mm) is neither 120 mm nor fitted to its rays: no ray computation "
                    "writes it");
  }
  DataFields fields(std::filesystem::current_path().string());
  RunState state = runStateOf(fields, directory);
  std::error_code error;
  // The form with an error code reports failure without a C++ exception, so that it can be raised
  // as OSError. A directory that exists already is no error, and missing parents are made as well.
  std::filesystem::create_directories(state.dataDirectory, error);
  if (error) {
    PyErr_SetString(PyExc_OSError,
                    ("cannot create '" + directory + "': " + error.message()).c_str());
    throw py::error_already_set();
  }
  // Released until the function returns. This works because Python has no means of changing a Run:
  // its properties are read-only and optics gives a copy. Anything that may raise a Python error
  // belongs above this line.
  py::gil_scoped_release unlocked;
  RunObserver quiet;
  // The fields have to exist in the directory before storeRun fills them, so the two calls cannot
  // be exchanged.
  createRunFields(fields, run.grid, state);
  storeRun(fields, {run.optics, run.grid, run.options}, run.bundle, state, quiet);
}

int32_t checkedMapSize(long long n) {
  // Tested on the 64-bit number, ahead of the cast. The lower limit also keeps the cell width 2a /
  // (n - 1) defined, which for n = 1 would divide by 0.
  if (n < kSmallestMapSize || n > kLargestMapSize) {
    raiseValueError("n " + std::to_string(n) + " is outside " + std::to_string(kSmallestMapSize) +
                    " ... " + std::to_string(kLargestMapSize));
  }
  return static_cast<int32_t>(n);
}

// Row j - 1, column i - 1 for cell (i, j): rows along y from the bottom of the receiver.
py::array_t<float> arrayOf(const RasterMap& map) {
  // A new array that owns its memory. The cells lie row after row in the map just as in a
  // C-ordered array, so one copy of the block is enough: cell (3, 1) becomes [0, 2].
  py::array_t<float> cells({map.n, map.n});
  std::memcpy(cells.mutable_data(), map.cells.data(), map.cells.size() * sizeof(float));
  return cells;
}

// The receiver a raster covers: the run's, or the half edge given.
double halfEdgeFor(const Run& run, const std::optional<double>& halfEdge) {
  if (!halfEdge) return run.receiverHalfEdge;
  // The finite test is needed beside the other: NaN <= 0 is false, so NaN would otherwise pass as
  // a half edge, as would infinity.
  if (!std::isfinite(*halfEdge) || *halfEdge <= 0) {
    raiseValueError("half_edge " + numberText(*halfEdge) + " is not above 0");
  }
  return *halfEdge;
}

// Hands the bundle's arrays to the core in the order x, y, intensity, phase; weight is here the
// intensity a ray brings to the receiver, not the weight it starts with. It touches no Python
// object and is called with the interpreter lock released.
RasterMap mapOf(const Run& run, MapKind kind, double a, int32_t n) {
  const TracedBundle& b = run.bundle;
  return mapOfKind(kind, {b.x, b.y, b.weight, b.delta}, a, n);
}

py::array_t<float> raster(const Run& run, long long n, const std::optional<double>& halfEdge,
                          bool normalised) {
  // Both arguments are checked while the interpreter lock is held, since a refusal raises a Python
  // error. The map is declared outside the unlocked block because arrayOf, which makes a Python
  // object, needs it after the lock is back.
  const int32_t size = checkedMapSize(n);
  const double a = halfEdgeFor(run, halfEdge);
  RasterMap map;
  {
    py::gil_scoped_release unlocked;
    if (normalised) {
      map = mapOf(run, MapKind::Intensity, a, size);
    } else {
      // The plain sums are taken one step earlier in the core than the intensity map, before the
      // division by the largest cell. They add up over several runs with the same receiver and n,
      // which normalised rasters do not.
      const TracedBundle& b = run.bundle;
      map = intensitySums(b.x, b.y, b.weight, a, size).map;
    }
  }
  return arrayOf(map);
}

py::array_t<float> phaseRaster(const Run& run, long long n, const std::optional<double>& halfEdge,
                               float empty) {
  const int32_t size = checkedMapSize(n);
  const double a = halfEdgeFor(run, halfEdge);
  RasterMap map;
  {
    py::gil_scoped_release unlocked;
    map = mapOf(run, MapKind::PhaseTotal, a, size);
    // NaN is unequal to 0, so it takes this branch as intended. For the default 0 the second pass
    // over the rays is saved, because cells without a ray hold 0 already.
    if (empty != 0) {
      // The cells a ray reached are those the phase rule gives a 1 to when every ray brings 1.
      const TracedBundle& b = run.bundle;
      const RasterMap reached = phaseMap(b.x, b.y, std::vector<float>(b.x.size(), 1.0f), a, size);
      for (size_t c = 0; c < map.cells.size(); ++c) {
        // Decided by the second map and not by the phase itself: a cell whose last ray has a phase
        // of exactly 0 keeps its 0, and only cells without a ray get the value of empty.
        if (reached.cells[c] == 0) map.cells[c] = empty;
      }
    }
  }
  return arrayOf(map);
}

// The cell centres of an n x n raster over the receiver (cell 1 on its lower or left edge,
// cell n on the other: -a + (i - 1) 2a / (n - 1)) and the extent that imshow(origin="lower")
// needs to put them there.
py::tuple rasterAxes(const Run& run, long long n, const std::optional<double>& halfEdge) {
  const int32_t size = checkedMapSize(n);
  const double a = halfEdgeFor(run, halfEdge);
  // For a = 120 and n = 101 the width is 2.4 mm: the centres run from -120 over -117.6 up to 120.
  const double w = phaseCellWidth(a, size);
  py::array_t<double> centres(size);
  for (int32_t i = 0; i < size; ++i) centres.mutable_at(i) = i * w - a;
  // The extent names the outer borders of the picture, half a cell beyond the first and last
  // centres: 121.2 in the example with 120 mm. With -a and a instead, imshow would draw every cell
  // slightly out of place.
  const double edge = a + w / 2;
  return py::make_tuple(centres, py::make_tuple(-edge, edge, -edge, edge));
}

py::object image(const Run& run, const std::string& kind, long long cells) {
  const std::optional<MapKind> picture = mapKindOf(kind);
  if (!picture) {
    raiseValueError("kind '" + kind + "' is none of intensity, phase-total, phase-mod2pi");
  }
  const int32_t size = checkedMapSize(cells);
  RgbImage drawn;
  {
    py::gil_scoped_release unlocked;
    // The raster covers the run's own receiver, as there is no half edge to choose here. The kind
    // is needed twice: for the values of the cells and for the colours they are drawn in.
    drawn = mapPicture(mapOf(run, *picture, run.receiverHalfEdge, size), *picture);
  }
  py::array_t<uint8_t> pixels({drawn.height, drawn.width, 3});
  // Height, width and 3 channels in C order match the packed RGB bytes of the drawn picture, so
  // the block is copied whole. The copy is needed, as drawn ends with this function.
  std::memcpy(pixels.mutable_data(), drawn.rgb.data(), drawn.rgb.size());
  // The array as a Picture, which notebooks show.
  return pixels.attr("view")(py::module_::import("polariskop").attr("Picture"));
}

// A read-only array over one of the run's vectors; the run lives as long as the array.
template <typename T>
py::array_t<T> view(const std::vector<T>& values, const py::object& owner) {
  // Naming an owner makes NumPy use the vector's memory in place and hold a reference to the run;
  // without one pybind11 would copy the values. The vector must not be resized while such an array
  // exists, since the array keeps its old address.
  py::array_t<T> array({static_cast<py::ssize_t>(values.size())}, {sizeof(T)}, values.data(),
                       owner);
  // The first argument of setflags is write. The memory is the run's own, so an assignment through
  // the array would change the run and every raster made from it later.
  array.attr("setflags")(false);
  return array;
}

template <typename T>
auto startsViewOf(std::vector<T> RayStarts::*member) {
  // Makes the getter of one property from a pointer to the member. The getter takes the Python
  // object and not a Run, because view() needs it as the owner. The first access to any of these
  // properties computes all three arrays of the starts.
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
  // The half edge is passed beside the setup because the options name only the way of
  // dimensioning; the size itself is known only after the trace or from the stored parameters.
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
  // The receiver is shown by its full edge, twice the half edge held: 120 appears as 240 mm. The
  // name of the data set is left out when the run has none, rather than shown empty.
  return "<Run: radius " + numberText(run.grid.bundleRadius) + " mm, " +
         std::to_string(run.grid.ringCount) + " rings, outer " +
         std::to_string(run.grid.outerRasterCount) + ", " + std::to_string(run.grid.totalRays) +
         " rays, mirror " + std::to_string(run.options.reflectingSurface) + ", dim " +
         letterOf(run.options.dimensioning) + ", receiver edge " +
         numberText(2 * run.receiverHalfEdge) + " mm" +
         (run.opticsKnown ? ", optics '" + run.optics.dataSetName + "'" : std::string()) + ">";
}

py::array_t<double> arrayOfValues(std::vector<double>&& values) {
  // The values are copied into memory owned by NumPy, so the array may outlive the vector. Unlike
  // the results of view(), such arrays are writable, and a change to them does not reach the run.
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

// A run between processes: the grid, the options and every per-ray array as its bytes.
template <typename T>
py::bytes bytesOf(const std::vector<T>& values) {
  // The bytes as they lie in memory, so every value, NaN included, comes back bit for bit. This
  // asks for element types that can be copied as plain bytes, and for the same layout on the side
  // that reads them.
  return py::bytes(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

template <typename T>
std::vector<T> valuesOf(const py::handle& bytes, size_t count) {
  const std::string raw = bytes.cast<std::string>();
  // The length has to be right before the copy: ten floats need exactly 40 bytes. The count comes
  // from the grid or the loss starts, never from the bytes themselves, so an array that does not
  // fit the run is refused.
  if (raw.size() != count * sizeof(T)) raiseValueError("not the state of a Run");
  std::vector<T> values(count);
  std::memcpy(values.data(), raw.data(), raw.size());
  return values;
}

// A run's state holds where each ray's losses start (one more entry than rays): the losses of
// ray r are those from entry r - 1 up to entry r.
std::vector<int32_t> lossStartsOf(const TracedBundle& b) {
  std::vector<int32_t> starts(b.x.size() + 1, 0);
  // Counts the losses of each ray one entry further on, so that the running sum turns the counts
  // into starts. For three rays with lossRays 0, 2, 2 the counts are 0, 1, 0, 2 and the starts 0,
  // 1, 1, 3. This describes the losses only if they are stored in ray order.
  for (const int32_t ray : b.lossRays) ++starts[static_cast<size_t>(ray) + 1];
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  return starts;
}

// The ray index of each loss from where each ray's losses start; none where the starts are
// not those of `losses` losses.
std::optional<std::vector<int32_t>> lossRaysOf(const std::vector<int32_t>& starts, int32_t losses) {
  std::vector<int32_t> rays;
  // The starts must begin at 0 and end at the number of losses. Both ends can be read without a
  // test for emptiness because the caller always passes one entry more than there are rays.
  if (starts.front() != 0 || starts.back() != losses) return std::nullopt;
  for (size_t r = 0; r + 1 < starts.size(); ++r) {
    // Starts never fall. A negative difference would become an enormous count in the cast below.
    // From 0, 1, 1, 3 the loop gives back the ray indices 0, 2, 2: one loss for the first ray,
    // none for the second, two for the third.
    if (starts[r + 1] < starts[r]) return std::nullopt;
    rays.insert(rays.end(), static_cast<size_t>(starts[r + 1] - starts[r]),
                static_cast<int32_t>(r));
  }
  return rays;
}

py::tuple stateOf(const Run& run) {
  const BundleGrid& g = run.grid;
  const TracedBundle& b = run.bundle;
  // Eight entries, with six values of the grid and nine arrays nested in them, all read by
  // position in runOfState. The system number has its own entry because a stored run may have no
  // data set to carry it. The ray starts are left out, since startsOf makes them again from the
  // grid.
  return py::make_tuple(
      run.opticsKnown ? py::cast(run.optics) : py::none(), run.optics.systemNumber,
      py::make_tuple(g.bundleRadius, g.ringCount, g.outerRasterCount, g.pointsPerRing, g.totalRays,
                     g.arcStep),
      run.options.reflectingSurface, letterOf(run.options.dimensioning), run.receiverHalfEdge,
      run.writable,
      py::make_tuple(bytesOf(b.x), bytesOf(b.y), bytesOf(b.weight), bytesOf(b.delta),
                     bytesOf(b.plateReached), bytesOf(b.firstFailure), bytesOf(lossStartsOf(b)),
                     bytesOf(b.losses), bytesOf(b.plateAngles)));
}

Run runOfState(const py::tuple& state) {
  if (state.size() != 8) raiseValueError("not the state of a Run");
  Run run;
  run.opticsKnown = !state[0].is_none();
  if (run.opticsKnown) run.optics = state[0].cast<OpticsDataSet>();
  // Must follow the assignment of the data set, which would overwrite it.
  run.optics.systemNumber = state[1].cast<int32_t>();
  const py::tuple grid = state[2].cast<py::tuple>();
  run.grid.bundleRadius = grid[0].cast<float>();
  run.grid.ringCount = grid[1].cast<int16_t>();
  run.grid.outerRasterCount = grid[2].cast<int16_t>();
  run.grid.pointsPerRing = grid[3].cast<std::vector<int16_t>>();
  run.grid.totalRays = grid[4].cast<int32_t>();
  run.grid.arcStep = grid[5].cast<float>();
  // Entry 0 of pointsPerRing belongs to no ring, so the sum begins at entry 1, and the 1 at the
  // start is the central ray: rings of 6 and 12 points make 19 rays. Summed in 64 bits, so that
  // the total cannot overflow before it is compared.
  int64_t rays = 1;
  for (size_t k = 1; k < run.grid.pointsPerRing.size(); ++k) rays += run.grid.pointsPerRing[k];
  // What the rest of the module takes for granted about a grid: one entry per ring besides entry
  // 0, and a total that matches them. All per-ray arrays below are sized by that total, and
  // points_per_ring copies exactly ringCount entries.
  if (run.grid.ringCount < 1 || run.grid.pointsPerRing.size() != size_t(run.grid.ringCount) + 1 ||
      rays != run.grid.totalRays) {
    raiseValueError("not the state of a Run");
  }
  run.options.reflectingSurface = state[3].cast<int16_t>();
  run.options.dimensioning = dimensioningOf(state[4].cast<std::string>());
  run.receiverHalfEdge = state[5].cast<double>();
  run.writable = state[6].cast<bool>();
  const py::tuple arrays = state[7].cast<py::tuple>();
  if (arrays.size() != 9) raiseValueError("not the state of a Run");
  TracedBundle& b = run.bundle;
  const size_t count = static_cast<size_t>(run.grid.totalRays);
  b.rayCount = run.grid.totalRays;
  b.x = valuesOf<float>(arrays[0], count);
  b.y = valuesOf<float>(arrays[1], count);
  b.weight = valuesOf<float>(arrays[2], count);
  b.delta = valuesOf<float>(arrays[3], count);
  b.plateReached = valuesOf<uint8_t>(arrays[4], count);
  b.firstFailure = valuesOf<int16_t>(arrays[5], count);
  // One entry more than rays, so it is never empty and its last entry is the number of losses.
  const std::vector<int32_t> lossStarts = valuesOf<int32_t>(arrays[6], count + 1);
  const int32_t losses = lossStarts.back();
  // Refused before the cast to size_t, which would turn a negative number into a huge one.
  if (losses < 0) raiseValueError("not the state of a Run");
  b.losses = valuesOf<int16_t>(arrays[7], static_cast<size_t>(losses));
  std::optional<std::vector<int32_t>> lossRays = lossRaysOf(lossStarts, losses);
  if (!lossRays) raiseValueError("not the state of a Run");
  b.lossRays = std::move(*lossRays);
  // A run read from its files keeps no plate angles.
  const bool anglesKept = !arrays[8].cast<std::string>().empty();
  // Either no plate angles at all or one set for each ray; any other length is refused by
  // valuesOf.
  b.plateAngles = valuesOf<PlateAngles>(arrays[8], anglesKept ? count : 0);
  return run;
}

// The rays as a table, one row per ray (ray numbers from 1), when pandas is installed.
py::object dataFrameOf(const py::object& self) {
  py::module_ pandas;
  try {
    // Imported by the call and not with the module, so that everything else works without pandas
    // installed.
    pandas = py::module_::import("pandas");
  } catch (py::error_already_set& missing) {
    // Only a failed import is replaced by the hint below; the test also matches
    // ModuleNotFoundError, which derives from ImportError. Any other error raised while pandas
    // loads goes on to the user unchanged.
    if (!missing.matches(PyExc_ImportError)) throw;
    PyErr_SetString(PyExc_ImportError,
                    "Run.to_dataframe needs pandas (Debian: apt-get install python3-pandas)");
    throw py::error_already_set();
  }
  const Run& run = self.cast<const Run&>();
  py::dict columns;
  // Rays are numbered from 1 while array positions start at 0: row 0 carries the index 1, and the
  // central ray has the highest number.
  py::array_t<int32_t> numbers(run.grid.totalRays);
  for (int32_t r = 0; r < run.grid.totalRays; ++r) numbers.mutable_at(r) = r + 1;
  const RayStarts& starts = startsOf(run);
  columns["ring"] = view(starts.rings, self);
  columns["point"] = view(starts.points, self);
  // Computed once for both columns. The properties pupil_x and pupil_y compute the points anew at
  // each access, so a loop should keep their result.
  const PupilPoints pupil = pupilPoints(run.grid);
  columns["pupil_x"] = arrayOfValues(std::vector<double>(pupil.x));
  columns["pupil_y"] = arrayOfValues(std::vector<double>(pupil.y));
  columns["x"] = view(run.bundle.x, self);
  columns["y"] = view(run.bundle.y, self);
  columns["i0"] = view(run.bundle.weight, self);
  columns["delta"] = view(run.bundle.delta, self);
  columns["weight"] = view(starts.weights, self);
  columns["status"] = view(run.bundle.firstFailure, self);
  return pandas.attr("DataFrame")(
      columns, py::arg("index") = pandas.attr("Index")(numbers, py::arg("name") = "ray"));
}

}  // namespace

// Run has no constructor and no setters for Python. That is more than style: the array views point
// into its vectors, and the work done without the interpreter lock reads them, so a method that
// changed a run in place would break both. OpticsDataSet has to be registered earlier for the
// signatures here to name it.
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
            py::array_t<int16_t> points(r.grid.ringCount);
            // Skips entry 0, which belongs to no ring, so that element 0 of the array is ring 1.
            // The entries left are ringCount in number, the length of the array.
            std::copy(r.grid.pointsPerRing.begin() + 1, r.grid.pointsPerRing.end(),
                      points.mutable_data());
            return points;
          },
          "The points of rings 1 ... N (int16).")
      .def_property_readonly(
          "pupil_x", [](const Run& r) { return arrayOfValues(pupilPoints(r.grid).x); },
          "Where the ray starts in the pupil, x in mm (float64, ray order; the central ray at 0). "
          "For a stored run from the radius paramet.dat keeps, to the nearest integer.")
      .def_property_readonly(
          "pupil_y", [](const Run& r) { return arrayOfValues(pupilPoints(r.grid).y); },
          "Where the ray starts in the pupil, y in mm (float64, ray order).")
      .def_property_readonly(
          "optics",
          [](const Run& r) -> py::object {
            // None and not an empty data set, which would look like a real one with only its
            // system number set. A known data set is returned as a copy, so changing it does not
            // alter what the run says it was traced with.
            if (!r.opticsKnown) return py::none();
            return py::cast(r.optics);
          },
          "A copy of the data set the run was traced with; for a stored run the one given to "
          "read_run, else None (the directory keeps only its system number, summary['system']).")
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
      .def("raster", raster, py::arg("n") = kRasterSize, py::arg("half_edge") = py::none(),
           py::arg("normalised") = true,
           "The intensity raster of n x n cells (2 ... 2048) over the receiver of half edge "
           "half_edge mm (None: the run's, receiver_half_edge): cell [j, i] (row j along y from "
           "the bottom, column i along x) sums the i0 of the rays landing in it, divided by the "
           "largest cell unless normalised is False. For n = 101 and the run's receiver exactly "
           "raster.dat. raster_axes() gives the cells' coordinates.")
      .def("phase_raster", phaseRaster, py::arg("n") = kRasterSize,
           py::arg("half_edge") = py::none(), py::arg("empty") = 0.0f,
           "The phase raster of n x n cells (2 ... 2048), laid out as raster(): each cell the "
           "delta of the last ray landing in it, empty where none (numpy.nan to tell such "
           "cells from a phase of 0). For n = 101, the run's receiver and empty 0 exactly "
           "phraster.dat.")
      .def("raster_axes", rasterAxes, py::arg("n") = kRasterSize, py::arg("half_edge") = py::none(),
           "(centres, extent) of the n x n rasters over the receiver of half edge half_edge "
           "(None: the run's): the coordinates of the cell centres in mm, the same along x "
           "(columns) and y (rows) -- cell 1 centred on the receiver's edge -a, cell n on +a "
           "-- and (left, right, bottom, top) for matplotlib's imshow(cells, origin='lower', "
           "extent=extent).")
      .def("to_dataframe", dataFrameOf,
           "The rays as a pandas.DataFrame indexed by ray number (from 1): ring, point, "
           "pupil_x, pupil_y, x, y, i0, delta, weight, status. ImportError without pandas.")
      .def("__copy__", [](const Run& r) { return r; })
      .def(
          "__deepcopy__", [](const Run& r, const py::dict&) { return r; }, py::arg("memo"))
      .def(py::pickle(&stateOf, &runOfState))
      .def("write", writeRun, py::arg("directory"),
           "Writes the run directory (the per-ray fields, paramet.dat, raster.dat) byte for "
           "byte as polariskop-cli run writes it; the directory is made when it is missing.")
      .def("__repr__", describe);

  // The numbers arrive as 64-bit integers and are narrowed only after their checks, so one that is
  // too large for the core raises ValueError with its value in the message.
  module.def("trace", trace, py::arg("optics"), py::arg("radius"), py::arg("rings"),
             py::arg("outer"), py::arg("mirror"), py::arg("dim") = "r", py::arg("threads") = 0,
             "Traces the bundle of radius mm in rings equal-area rings with outer points on the "
             "outer circle through the data set, reflected at surface mirror; dim 'r' fits the "
             "receiver to the farthest ray, 'e' keeps 240 mm. threads: the worker threads the "
             "trace may use, 0 for one per processor the process may run on. Runs without the "
             "interpreter lock. Raises "
             "ValueError for an argument the bundle dialog refuses and SurfaceOverlap for an "
             "error in the data set.");
  // None for optics arrives as an empty optional; the run can then still be drawn, measured on its
  // raster and written, and only its optics property is None.
  module.def("read_run", readRun, py::arg("directory"), py::arg("optics") = py::none(),
             "The run stored in a data directory (paramet.dat and the per-ray fields), with "
             "optics, when given, as the data set it was traced with (ValueError when its "
             "system number is not the run's); "
             "FileNotFoundError when fields are missing, DamagedRunDirectory when paramet.dat "
             "cannot belong to a ray computation.");
  module.def("image", image, py::arg("run"), py::arg("kind"), py::arg("cells") = kRasterSize,
             "The picture the program draws of the run, as an RGB uint8 array (a Picture, "
             "which notebooks show) of "
             "2 cells x 2 cells pixels (each cell 2 x 2 pixels, the top row first): kind "
             "'intensity' (16 grey levels), 'phase-total' or 'phase-mod2pi' (the phase palette), "
             "from a raster of cells x cells (2 ... 2048).");
}

}  // namespace pk::python
