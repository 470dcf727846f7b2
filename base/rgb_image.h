#pragma once
// Pictures as 8-bit RGB (screens, printouts), integer scaling and PNG files.
#include <cstdint>
#include <string>
#include <vector>

namespace pk {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3, row by row
};

// A 6-bit palette channel as 8 bits: round(v * 255 / 63).
uint8_t channel8(uint8_t v6);

RgbImage scaleImage(const RgbImage& image, int factor);

// Writes the image as a PNG file; false (with errno-style reason in `error`) on failure,
// which leaves no file behind (or the file that was there, unchanged).
bool writePng(const std::string& path, const RgbImage& image, std::string* error = nullptr);
// A grey picture of 16-bit samples, row 0 at the top, written the same way.
bool writeGreyPng16(const std::string& path, int width, int height,
                    const std::vector<uint16_t>& grey, std::string* error = nullptr);

}  // namespace pk
