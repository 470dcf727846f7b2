// The lines that name the surfaces of an overlap in the optics data set.
#include "core/trace_outcome.h"

#include <gtest/gtest.h>

#include "base/cp437.h"

namespace pk {
namespace {

TEST(RayRun, OverlapLinesNameBothSurfaces) {
  const auto lines = overlapMessageLines(12);
  EXPECT_EQ(cp437ToUtf8(lines[1]), "Fehler im Optikdatensatz an Fläche 12 oder 11 ");
}

}  // namespace
}  // namespace pk
