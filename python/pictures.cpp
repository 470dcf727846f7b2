// Pictures for notebooks: the PNG bytes of an RGB array, which polariskop.Picture (the array
// image() returns) gives Jupyter through _repr_png_.
#include <pybind11/numpy.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/rgb_image.h"
#include "python/bindings.h"

namespace pk::python {
namespace {

using Pixels = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>;

// The picture goes through a file of a fresh private directory, the one way the PNG writer
// takes.
std::string encodedPng(const RgbImage& image) {
  std::string directory = (std::filesystem::temp_directory_path() / "polariskop-XXXXXX").string();
  if (::mkdtemp(directory.data()) == nullptr) throw py::error_already_set();
  const std::string file = directory + "/picture.png";
  std::string error;
  const bool written = writePng(file, image, &error);
  std::string bytes;
  if (written) {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  if (!written) raiseValueError("the picture cannot be encoded as PNG: " + error);
  return bytes;
}

py::bytes pngOf(const Pixels& pixels) {
  if (pixels.ndim() != 3 || pixels.shape(2) != 3 || pixels.shape(0) < 1 || pixels.shape(1) < 1) {
    raiseValueError("a picture is an array of height x width x 3 (RGB) bytes");
  }
  RgbImage image;
  image.height = static_cast<int>(pixels.shape(0));
  image.width = static_cast<int>(pixels.shape(1));
  image.rgb.assign(pixels.data(), pixels.data() + pixels.size());
  return py::bytes(encodedPng(image));
}

}  // namespace

void addPictures(py::module_& module) {
  module.def("_png", pngOf, py::arg("pixels"), "The PNG file of an RGB picture, as bytes.");
}

}  // namespace pk::python
