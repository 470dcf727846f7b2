// The module's exceptions: a data field error carries its code, site and file (and, where
// the cause is a missing directory or a permission, the OSError subclass and errno of it); a
// surface overlap its surfaces, its pass and the ray that met it, and the program's lines.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "base/cp437.h"
#include "core/data_field.h"
#include "core/trace_outcome.h"
#include "python/bindings.h"

namespace pk::python {
namespace {

// The exception types, made once when the module is imported; the module holds them.
struct ErrorTypes {
  py::handle dataField;
  py::handle dataFieldNotFound;
  py::handle dataFieldPermission;
  py::handle damagedDirectory;
  py::handle surfaceOverlap;
};

ErrorTypes& errorTypes() {
  static ErrorTypes types;
  return types;
}

py::handle newErrorType(py::module_& module, const char* name, py::handle bases, const char* doc) {
  py::object type = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
      (std::string("polariskop.") + name).c_str(), doc, bases.ptr(), nullptr));
  if (!type) throw py::error_already_set();
  module.add_object(name, type);
  return type;
}

// str() is the sentence the error was made with, also where an OSError would show
// "[Errno ...]".
void showTheSentence(py::handle type) {
  type.attr("__str__") = py::cpp_function(
      [](const py::object& self) { return py::str(self.attr("args")[py::int_(0)]); },
      py::is_method(type));
}

[[noreturn]] void raise(const py::object& error) {
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

// Why a field at path could not be opened or made, as far as the file system tells it now:
// ENOENT for a missing directory, the reason access() gives for a permission, else 0.
int causeOf(const std::string& path) {
  if (path.empty()) return 0;
  if (::access(path.c_str(), F_OK) == 0) {
    return ::access(path.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
  }
  const std::string parent = std::filesystem::path(path).parent_path().string();
  if (::access(parent.empty() ? "." : parent.c_str(), F_OK) != 0) return ENOENT;
  return ::access(parent.empty() ? "." : parent.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

py::handle typeOfCause(int cause) {
  if (cause == ENOENT) return errorTypes().dataFieldNotFound;
  if (cause == EACCES || cause == EPERM || cause == EROFS) return errorTypes().dataFieldPermission;
  return errorTypes().dataField;
}

void translateFieldError(std::exception_ptr thrown) {
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const FieldError& failure) {
    const int cause = causeOf(failure.path);
    std::string message = describeFieldError(failure);
    if (cause != 0) message += ": " + std::string(std::strerror(cause));
    const py::handle type = typeOfCause(cause);
    py::object error = type(message);
    error.attr("code") = failure.code;
    error.attr("site") = failure.site;
    error.attr("path") = failure.path;
    error.attr("filename") = failure.path;
    if (cause != 0) {
      error.attr("errno") = cause;
      error.attr("strerror") = std::strerror(cause);
    }
    PyErr_SetObject(type.ptr(), error.ptr());
  }
}

}  // namespace

void addErrors(py::module_& module) {
  ErrorTypes& types = errorTypes();
  types.dataField = newErrorType(
      module, "DataFieldError", PyExc_OSError,
      "A data field operation failed: code (the result code), site (the site number the "
      "program shows), path and filename (the file), and errno and strerror where the file "
      "system tells why (else None).");
  showTheSentence(types.dataField);
  types.dataFieldNotFound = newErrorType(
      module, "DataFieldNotFoundError",
      py::make_tuple(types.dataField, py::handle(PyExc_FileNotFoundError)),
      "A DataFieldError whose cause is a missing directory (also a FileNotFoundError).");
  types.dataFieldPermission = newErrorType(
      module, "DataFieldPermissionError",
      py::make_tuple(types.dataField, py::handle(PyExc_PermissionError)),
      "A DataFieldError whose cause is a permission or a read-only file system (also a "
      "PermissionError).");
  types.damagedDirectory =
      newErrorType(module, "DamagedRunDirectory", PyExc_OSError,
                   "A run directory whose paramet.dat cannot belong to a ray computation.");
  types.surfaceOverlap = newErrorType(
      module, "SurfaceOverlap", PyExc_Exception,
      "A ray met a surface before the previous one (an error in the optics data set): "
      "surface and previous are the two surfaces, pass_ is 'forward' or 'return' (return_pass "
      "tells the same), ray is the number of the ray that met it and screen_text the lines "
      "the program shows.");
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
  std::string screenText;
  for (const std::string& line : overlapMessageLines(overlap.surface)) {
    std::string text = cp437ToUtf8(line);
    text.erase(text.find_last_not_of(' ') + 1);
    screenText += (screenText.empty() ? "" : "\n") + text;
  }
  const char* pass = overlap.returnPass ? "return" : "forward";
  py::object error = errorTypes().surfaceOverlap(
      "ray " + std::to_string(ray) + " met surface " + std::to_string(overlap.surface) +
      " before surface " + std::to_string(overlap.surface - 1) + " in the " + pass +
      " pass: an error in the optics data set");
  error.attr("surface") = overlap.surface;
  error.attr("previous") = overlap.surface - 1;
  error.attr("pass_") = pass;
  error.attr("return_pass") = overlap.returnPass;
  error.attr("ray") = ray;
  error.attr("screen_text") = screenText;
  raise(error);
}

}  // namespace pk::python
