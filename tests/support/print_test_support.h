#pragma once
// Test helpers for the printing tests: the scripted back end, a scratch directory, and a
// parser for the bit-image stream of one screen area.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/support/scripted_backend.h"

namespace pk::test {

// One bit-image line: ESC "*", mode, column count, 3 bytes per column, CR LF.
struct Band {
  int mode = 0;
  int columns = 0;
  int countLow = 0, countHigh = 0;
  std::string data;  // 3 * columns bytes
  uint32_t pins(int column) const {
    const auto* d = reinterpret_cast<const unsigned char*>(data.data()) + 3 * column;
    return (uint32_t{d[0]} << 16) | (uint32_t{d[1]} << 8) | d[2];
  }
};

// The stream of one printScreenArea call: CR LF, ESC "3" 24, the bands, ESC "2" CR LF.
struct AreaStream {
  std::vector<Band> bands;
  bool closed = false;  // ends with ESC "2" CR LF
};

// Splits the stream, failing the test on anything that is not of that form; a stream cut
// off after whole bands parses with closed false.
inline AreaStream parseAreaStream(const std::string& bytes) {
  AreaStream out;
  const std::string opening = std::string(
                                  "\r\n\x1B"
                                  "3") +
                              char(24);
  EXPECT_EQ(bytes.substr(0, opening.size()), opening);
  size_t pos = opening.size();
  while (pos < bytes.size() && bytes.compare(pos, 2, "\x1B*") == 0) {
    Band band;
    EXPECT_LE(pos + 5, bytes.size());
    band.mode = static_cast<unsigned char>(bytes[pos + 2]);
    band.countLow = static_cast<unsigned char>(bytes[pos + 3]);
    band.countHigh = static_cast<unsigned char>(bytes[pos + 4]);
    band.columns = band.countLow + 256 * band.countHigh;
    pos += 5;
    band.data = bytes.substr(pos, 3 * static_cast<size_t>(band.columns));
    EXPECT_EQ(band.data.size(), 3u * band.columns) << "band " << out.bands.size() << " cut off";
    pos += band.data.size();
    EXPECT_EQ(bytes.substr(pos, 2), "\r\n") << "band " << out.bands.size();
    pos += 2;
    out.bands.push_back(band);
  }
  if (pos < bytes.size()) {
    EXPECT_EQ(bytes.substr(pos),
              "\x1B"
              "2\r\n");
    out.closed = bytes.substr(pos) ==
                 "\x1B"
                 "2\r\n";
  }
  return out;
}

}  // namespace pk::test
