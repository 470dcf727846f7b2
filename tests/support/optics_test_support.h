#pragma once
// Shared pieces of the optics tests: a temporary directory, key-script answers for input
// boxes, screen reading and a bit-for-bit comparison of data sets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "base/cp437.h"
#include "core/optics_data_set.h"
#include "platform/headless/script_run.h"
#include "platform/text_screen.h"
#include "tests/support/scratch_directory.h"

namespace pk::test {

inline ReplayOptions optionsIn(const ScratchDirectory& dir) {
  ReplayOptions options;
  options.directory = dir.path();
  return options;
}

// Script lines that type each answer into an input box and press Enter.
inline std::string answers(std::initializer_list<std::string> texts) {
  std::string script;
  for (const std::string& text : texts) {
    if (!text.empty()) script += "type " + text + "\n";
    script += "key enter\n";
  }
  return script;
}

// count cells of a row from a column, as UTF-8.
inline std::string screenText(const TextScreen& screen, int col, int row, int count) {
  return cp437ToUtf8(screen.rowText(row).substr(col - 1, count));
}

inline bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline void expectSameBits(const std::vector<double>& a, const std::vector<double>& b,
                           const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 1; i < a.size(); ++i)
    EXPECT_TRUE(sameBits(a[i], b[i])) << what << "(" << i << ")";
}

inline void expectSameDataSet(const OpticsDataSet& a, const OpticsDataSet& b) {
  EXPECT_EQ(a.dataSetName, b.dataSetName);
  EXPECT_EQ(a.systemNumber, b.systemNumber);
  EXPECT_EQ(a.surfaceCount, b.surfaceCount);
  EXPECT_EQ(a.savartSurface, b.savartSurface);
  EXPECT_EQ(a.focusLastSurface, b.focusLastSurface);
  EXPECT_TRUE(sameBits(a.wavelength, b.wavelength));
  EXPECT_TRUE(sameBits(a.ordinaryIndex, b.ordinaryIndex));
  EXPECT_TRUE(sameBits(a.extraordinaryIndex, b.extraordinaryIndex));
  EXPECT_TRUE(sameBits(a.receiverHalfEdge, b.receiverHalfEdge));
  expectSameBits(a.sa, b.sa, "sa");
  expectSameBits(a.r, b.r, "r");
  expectSameBits(a.bz, b.bz, "bz");
  expectSameBits(a.fh, b.fh, "fh");
  ASSERT_EQ(a.dezentr.size(), b.dezentr.size());
  for (size_t i = 1; i < a.dezentr.size(); ++i) {
    EXPECT_TRUE(sameBits(a.dezentr[i].tilt, b.dezentr[i].tilt)) << "tilt " << i;
    EXPECT_TRUE(sameBits(a.dezentr[i].azimuth, b.dezentr[i].azimuth)) << "azimuth " << i;
  }
}

}  // namespace pk::test
