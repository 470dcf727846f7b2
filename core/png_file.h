#pragma once
// A picture as a PNG file the user named, written whole.
#include <string>

#include "base/rgb_image.h"

namespace pk {

// Writes the image as a PNG file; false (with the reason in `error`) on failure, which leaves
// no file behind (or the file that was there, unchanged). Through a symbolic link the
// picture replaces the file the link names; a device or a pipe takes the bytes as they come.
bool writePng(const std::string& path, const RgbImage& image, std::string* error = nullptr);
// A 16-bit grey picture, written the same way.
bool writeGreyPng16(const std::string& path, const GreyImage16& image,
                    std::string* error = nullptr);

}  // namespace pk
