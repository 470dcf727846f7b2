// polariskop: the ray computation of the Savart polariscope from Python.
#include "python/bindings.h"

// The compiled part of the package polariskop (python/polariskop/), which shows its names.
// Its types and signatures are named polariskop.Run and so on, as help(), repr() and pickles
// should show them: the package is where users find them.
PYBIND11_MODULE(_polariskop, module) {
  module.doc() = "The compiled part of polariskop; import polariskop.";
  module.attr("__name__") = "polariskop";
  module.attr("__version__") = POLARISKOP_VERSION;
  pk::python::addErrors(module);
  pk::python::addOptics(module);
  pk::python::addRuns(module);
  pk::python::addPictures(module);
  pk::python::addMeasurement(module);
}
