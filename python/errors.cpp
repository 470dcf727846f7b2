// The module's exceptions: a data field error carries its code, site and file; a surface
// overlap its surfaces and the ray that met it.
#include <exception>

#include "base/cp437.h"
#include "core/data_field.h"
#include "core/trace_outcome.h"
#include "operations/ray_computation.h"
#include "python/bindings.h"

namespace pk::python {
namespace {

// The exception types, made once when the module is imported; the module holds them.
struct ErrorTypes {
  // A py::handle owns no reference: the one newErrorType held is dropped when it returns, and the
  // one add_object gave the module keeps the type alive. A static py::object here would be
  // released at process exit, when the interpreter may already be gone.
  py::handle dataField;
  py::handle damagedDirectory;
  py::handle surfaceOverlap;
};

// The handles are null until addErrors fills them, so addErrors must run before anything here
// raises one of these types.
ErrorTypes& errorTypes() {
  static ErrorTypes types;
  return types;
}

py::handle newErrorType(py::module_& module, const char* name, PyObject* base, const char* doc) {
  // The call returns a new reference, which steal takes over without raising the count. On failure
  // it is null with a Python error pending, which error_already_set picks up.
  py::object type = py::reinterpret_steal<py::object>(
      PyErr_NewExceptionWithDoc((std::string("polariskop.") + name).c_str(), doc, base, nullptr));
  if (!type) throw py::error_already_set();
  module.add_object(name, type);
  return type;
}

// Raises a finished instance instead of a type with a message, so attributes set on it beforehand
// reach Python. error_already_set carries the pending error through the C++ frames to pybind11.
[[noreturn]] void raise(const py::object& error) {
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

// Anything but a FieldError leaves through the rethrow, and pybind11 then tries its next
// translator. For a FieldError it is enough to set the Python error and return.
void translateFieldError(std::exception_ptr thrown) {
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const FieldError& failure) {
    py::object error = errorTypes().dataField(describeFieldError(failure));
    error.attr("code") = failure.code;
    error.attr("site") = failure.site;
    error.attr("path") = failure.path;
    PyErr_SetObject(errorTypes().dataField.ptr(), error.ptr());
  }
}

}  // namespace

void addErrors(py::module_& module) {
  ErrorTypes& types = errorTypes();
  types.dataField = newErrorType(
      module, "DataFieldError", PyExc_OSError,
      "A data field operation failed: code (the result code), site (the site number the "
      "program shows) and path (the file).");
  types.damagedDirectory =
      newErrorType(module, "DamagedRunDirectory", PyExc_OSError,
                   "A run directory whose paramet.dat cannot belong to a ray computation.");
  types.surfaceOverlap = newErrorType(
      module, "SurfaceOverlap", PyExc_Exception,
      "A ray met a surface before the previous one (an error in the optics data set): "
      "surface and previous are the two surfaces, return_pass tells whether it happened "
      "after the reflection, ray is the number of the ray that met it.");
  // Registered last, since the translator calls the dataField type assigned above.
  py::register_exception_translator(translateFieldError);
}

void requireNo(const std::optional<std::string>& fault) {
  if (fault) raiseValueError(*fault);
}

void raiseValueError(const std::string& message) {
  throw py::value_error(message);
}

void raiseDamagedDirectory(const std::string& message) {
  raise(errorTypes().damagedDirectory(message));
}

void raiseSurfaceOverlap(const SurfaceOverlap& overlap, int32_t ray) {
  std::string message;
  for (const std::string& line : overlapMessageLines(overlap.surface)) {
    std::string text = cp437ToUtf8(line);
    // Cuts the trailing blanks: "AB  " has its last other character at 1, so the text is erased
    // from 2. A line of blanks alone gives npos, and npos + 1 wraps to 0, which empties it.
    text.erase(text.find_last_not_of(' ') + 1);
    message += (message.empty() ? "" : " ") + text;
  }
  py::object error = errorTypes().surfaceOverlap(message);
  error.attr("surface") = overlap.surface;
  // Surfaces are numbered in the order light meets them, so an overlap at surface 5 reports 4 as
  // previous; the return pass uses the same rule and is told apart by return_pass.
  error.attr("previous") = overlap.surface - 1;
  error.attr("return_pass") = overlap.returnPass;
  error.attr("ray") = ray;
  raise(error);
}

}  // namespace pk::python
