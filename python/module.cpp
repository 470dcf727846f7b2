// polariskop: the ray computation of the Savart polariscope from Python.
#include "python/bindings.h"

namespace {

// The package shows the compiled names as its own: help(), repr() and pickles name
// polariskop.Run, not the compiled part.
void showTypesAsThePackages(pybind11::module_& module) {
  for (const auto& item : module.attr("__dict__").cast<pybind11::dict>()) {
    const pybind11::handle value = item.second;
    if (PyType_Check(value.ptr()) && pybind11::hasattr(value, "__module__") &&
        value.attr("__module__").equal(module.attr("__name__"))) {
      value.attr("__module__") = "polariskop";
    }
  }
}

}  // namespace

// The compiled part of the package polariskop (python/polariskop/), which shows its names.
PYBIND11_MODULE(_polariskop, module) {
  module.doc() = "The compiled part of polariskop; import polariskop.";
  module.attr("__version__") = POLARISKOP_VERSION;
  pk::python::addErrors(module);
  pk::python::addOptics(module);
  pk::python::addRuns(module);
  showTypesAsThePackages(module);
}
