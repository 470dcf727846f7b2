/*
 * Compares two data sets member by member with mostly non-fatal expectations, so one run can
 * report several differences; doubles are compared by their bytes, and arrays from index 1 once
 * their sizes agree.
 */
#pragma once
// A bit-for-bit comparison of optics data sets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/optics_data_set.h"

namespace pk::test {

// Unlike ==, this tells 0.0 from -0.0 and accepts a NaN that has the same bits on both sides.
inline bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline void expectSameBits(const std::vector<double>& a, const std::vector<double>& b,
                           const char* what) {
  // A size mismatch returns from this helper only, so the caller still checks its remaining
  // members; going on could index past the end of b.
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
