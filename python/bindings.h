#pragma once
// The parts of the polariskop module, each adding its names to the module.
#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace pk {

struct SurfaceOverlap;

namespace python {

namespace py = pybind11;

// DataFieldError (OSError) for the core's data field errors, DamagedRunDirectory (OSError)
// and SurfaceOverlap; FieldError is translated wherever it leaves a function of the module.
void addErrors(py::module_& module);
// The optics data set, the fixed data and optics data files.
void addOptics(py::module_& module);
// trace, Run, read_run and image.
void addRuns(py::module_& module);
// The PNG bytes of pictures, for notebooks.
void addPictures(py::module_& module);
// Light, Spectrum, crystals, the measurement of a Run, its detector image and fit_stokes
// (after addRuns: it adds to Run).
void addMeasurement(py::module_& module);

// A bad argument: ValueError with the sentence of the core's argument checks.
void requireNo(const std::optional<std::string>& fault);
[[noreturn]] void raiseValueError(const std::string& message);
[[noreturn]] void raiseDamagedDirectory(const std::string& message);
[[noreturn]] void raiseSurfaceOverlap(const SurfaceOverlap& overlap, int32_t ray);

}  // namespace python
}  // namespace pk
