// polariskop: the ray computation of the Savart polariscope from Python.
#include "python/bindings.h"

PYBIND11_MODULE(polariskop, module) {
  module.doc() =
      "The ray computation of the Savart polariscope: optics data sets and *.opt files, the "
      "trace of a bundle into numpy arrays (landing points, intensities, Savart phases), "
      "rasters and pictures of any size, and run directories as the program writes and "
      "reads them.";
  pk::python::addErrors(module);
  pk::python::addOptics(module);
  pk::python::addRuns(module);
  pk::python::addMeasurement(module);
}
