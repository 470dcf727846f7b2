// Pictures for notebooks: the PNG bytes of an RGB array, which polariskop.Picture (the array
// image() returns) gives Jupyter through _repr_png_.
#include <pybind11/numpy.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "base/rgb_image.h"
#include "python/bindings.h"

namespace pk::python {
namespace {

using Pixels = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>;

// The picture encoded into memory.
std::string encodedPng(const RgbImage& image) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* memory = ::open_memstream(&buffer, &size);
  if (memory == nullptr) throw std::bad_alloc();
  const bool encoded = encodePng(memory, image);
  std::fclose(memory);  // sets buffer and size
  std::string bytes(buffer, encoded ? size : 0);
  std::free(buffer);
  if (!encoded) raiseValueError("the picture cannot be encoded as PNG");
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
