/*
 * Turns a square image of doubles, stored row by row from the lowest y, into a 16-bit grey PNG or
 * a .npy array. The PNG path scales and flips the values first, while the .npy path writes them
 * unscaled in stored order. Both report failure through a false result and a reason in error.
 */
#include "core/detector_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/file_writing.h"
#include "core/png_file.h"

namespace pk {

std::vector<uint16_t> greyLevels(const std::vector<double>& image, int32_t pixels) {
  const double largest = image.empty() ? 0 : *std::max_element(image.begin(), image.end());
  std::vector<uint16_t> grey(image.size(), 0);
  // Without a positive maximum the image stays black, which also avoids dividing by zero below.
  if (!(largest > 0)) return grey;
  for (int32_t j = 0; j < pixels; ++j) {
    const size_t from = static_cast<size_t>(j) * pixels;
    // Flips the rows: with 100 pixels, row 0 lands in row 99.
    const size_t to = static_cast<size_t>(pixels - 1 - j) * pixels;
    for (int32_t i = 0; i < pixels; ++i) {
      const double level = std::nearbyint(std::max(0.0, image[from + i]) / largest * 65535);
      grey[to + i] = static_cast<uint16_t>(std::min(level, 65535.0));
    }
  }
  return grey;
}

bool writeDetectorPng(const std::string& path, const std::vector<double>& image, int32_t pixels,
                      std::string& error) {
  return writeGreyPng16(path, {pixels, pixels, greyLevels(image, pixels)}, &error);
}

bool writeNpy(const std::string& path, const std::vector<double>& image, int32_t pixels,
              std::string& error) {
  // Format 1.0: magic, version, the header's length, a dictionary padded with blanks to a
  // multiple of 64 bytes with the line break, then the little-endian doubles row by row.
  std::string header = "{'descr': '<f8', 'fortran_order': False, 'shape': (" +
                       std::to_string(pixels) + ", " + std::to_string(pixels) + "), }";
  const size_t lead = 10;
  // For 100 pixels the dictionary has 63 characters: 73 with the lead, so 54 blanks and the line
  // break make 128.
  header.append(63 - (lead + header.size()) % 64, ' ');
  header += '\n';
  std::string bytes = "\x93NUMPY";
  bytes += '\x01';
  bytes += '\x00';
  bytes += static_cast<char>(header.size() & 0xff);
  bytes += static_cast<char>(header.size() >> 8);
  bytes += header;
  FileReplacement file(path, NameOwner::User);
  // The && chain stops at the first failure, so a short write is never committed.
  const bool written =
      file.ready() && std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) == bytes.size() &&
      std::fwrite(image.data(), sizeof(double), image.size(), file.stream()) == image.size() &&
      file.commit();
  if (!written) {
    error = path + ": " + (file.failure().empty() ? std::strerror(errno) : file.failure());
    return false;
  }
  return true;
}

}  // namespace pk
