#pragma once
// Pictures as 8-bit RGB (screens, printouts), integer scaling and PNG encoding.
#include <cstdint>
#include <cstdio>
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

// Writes the image as PNG into an open file; false when it is empty or malformed, or the file
// refused the bytes (then errno tells why).
bool encodePng(std::FILE* file, const RgbImage& image);

// A grey picture of 16-bit samples, row 0 at the top.
struct GreyImage16 {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> grey;  // width * height, row by row
};
bool encodeGreyPng16(std::FILE* file, const GreyImage16& image);

}  // namespace pk
