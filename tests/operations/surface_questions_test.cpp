// The questions about the data set that the menu entries ask before they start.
#include "operations/surface_questions.h"

#include <gtest/gtest.h>

#include "core/optics_data_set.h"
#include "platform/headless/script_run.h"

namespace pk {
namespace {

TEST(OpticsDataSet, TenSurfacesAreTheFewestThatAreUsable) {
  for (int16_t n : {int16_t{9}, int16_t{10}}) {
    bool usable = false;
    OpticsDataSet optics;
    optics.surfaceCount = n;
    auto session = runOnHeadlessMachine(
        "wait 2\n", {}, [&](Machine& m) { usable = requireMeaningfulDataSet(m, optics); });
    EXPECT_EQ(usable, n == 10);
    EXPECT_EQ(session->backend.bells().size(), n == 10 ? 0u : 1u);
  }
}

}  // namespace
}  // namespace pk
