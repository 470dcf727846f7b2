#pragma once
// A detector image as files: a 16-bit grey PNG scaled to its brightest pixel (the top row the
// highest y, as the receiver is seen) and a .npy array of float64 that numpy reads (row 0
// the lowest y, as the module gives it).
#include <cstdint>
#include <string>
#include <vector>

namespace pk {

// The grey levels of a square image of pixels x pixels: 65535 for its largest value, 0 for
// 0 and below, the top row first.
std::vector<uint16_t> greyLevels(const std::vector<double>& image, int32_t pixels);

// Each written whole: false with the reason in error on failure, leaving no file behind
// (or the one that was there).
bool writeDetectorPng(const std::string& path, const std::vector<double>& image, int32_t pixels,
                      std::string& error);
bool writeNpy(const std::string& path, const std::vector<double>& image, int32_t pixels,
              std::string& error);

}  // namespace pk
