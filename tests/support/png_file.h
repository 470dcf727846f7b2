#pragma once
// A PNG file read back as 8-bit RGB, for comparing written pictures pixel by pixel.
#include <png.h>

#include <string>

#include "base/rgb_image.h"

namespace pk::test {

// The picture, or an empty one when the file is no readable PNG.
inline RgbImage readPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  RgbImage image;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return image;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) return RgbImage{};
  return image;
}

}  // namespace pk::test
