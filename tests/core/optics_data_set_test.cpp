/*
 * Checks that fillSystemSurfaces writes its fixed surfaces behind the given user surface and
 * leaves that one alone.
 */
#include "core/optics_data_set.h"

#include <gtest/gtest.h>

#include <vector>

namespace pk {
namespace {

TEST(OpticsDataSet, SystemSurfacesFollowTheUserSurfaces) {
  OpticsDataSet o;
  o.surfaceCount = 12;
  o.ordinaryIndex = 1.54295;
  o.extraordinaryIndex = 1.55202;
  o.receiverHalfEdge = 100;
  resizeSurfaceArrays(o);
  o.sa[3] = o.r[3] = o.fh[3] = o.bz[3] = 7;
  fillSystemSurfaces(o, 3);
  EXPECT_EQ(o.sa[3], 7);
  EXPECT_EQ(o.bz[3], 7);
  EXPECT_EQ(o.sa, (std::vector<double>{0, 0, 0, 7, 100, 5, 20, 2, 20, 5, 20, 5, 100}));
  // One entry longer than sa, up to surfaceCount + 1 = 13. Entry 7 is the mean of both indices,
  // 1.548485.
  EXPECT_EQ(o.bz, (std::vector<double>{0, 0, 0, 7, 1.0, 1.6, 1.0, (1.54295 + 1.55202) / 2, 1.0, 1.6,
                                       1.0, 1.6, 1.0, 1.000000001}));
  EXPECT_EQ(o.fh[11], 14400);
  EXPECT_EQ(o.fh[12], 5000);  // receiverHalfEdge squared, halved
}

}  // namespace
}  // namespace pk
