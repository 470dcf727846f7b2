// Spectra as given and read, and the named crystals against the published index tables.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "core/crystals.h"
#include "core/spectrum.h"
#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

TEST(Crystals, IndicesMatchThePublishedTables) {
  struct Entry {
    const char* crystal;
    double nm, no, ne;
  };
  // Handbook tables for quartz and calcite, the makers' data sheets for alpha-BBO and YVO4.
  const Entry table[] = {
      {"quartz", 404.7, 1.55716, 1.56671},  {"quartz", 486.1, 1.54968, 1.55898},
      {"quartz", 656.3, 1.54190, 1.55093},  {"calcite", 486.1, 1.66785, 1.49080},
      {"calcite", 589.3, 1.65836, 1.48641}, {"calcite", 656.3, 1.65437, 1.48459},
      {"a-BBO", 532, 1.6776, 1.5534},       {"a-bbo", 1064, 1.6579, 1.5379},
      {"yvo4", 633, 1.9929, 2.2154},        {"YVO4", 1300, 1.9500, 2.1554},
      {"yvo4", 1550, 1.9447, 2.1486},
  };
  // The names are matched without regard to case: "a-BBO" and "a-bbo", "yvo4" and "YVO4" must
  // reach the same crystal. Some entries have only four decimals, which the tolerance of 1e-4
  // allows for.
  for (const Entry& e : table) {
    const CrystalIndices n = crystalIndices(e.crystal, e.nm);
    EXPECT_NEAR(n.no, e.no, 1e-4) << e.crystal << " " << e.nm;
    EXPECT_NEAR(n.ne, e.ne, 1e-4) << e.crystal << " " << e.nm;
  }
}

// Both ends of a crystal's range belong to it, and 1 nm beyond either end is refused. NaN needs
// its own check because it compares false with both limits, so a plain "below or above" test would
// let it through.
TEST(Crystals, WavelengthsOutsideTheRangeAndUnknownNamesAreRefused) {
  for (const CrystalInfo& c : namedCrystals()) {
    EXPECT_NO_THROW(crystalIndices(c.name, c.shortestNm));
    EXPECT_NO_THROW(crystalIndices(c.name, c.longestNm));
    EXPECT_THROW(crystalIndices(c.name, c.shortestNm - 1), std::invalid_argument) << c.name;
    EXPECT_THROW(crystalIndices(c.name, c.longestNm + 1), std::invalid_argument) << c.name;
    EXPECT_THROW(crystalIndices(c.name, NAN), std::invalid_argument) << c.name;
    EXPECT_FALSE(c.source.empty());
  }
  try {
    crystalIndices("quartz", 100);
    FAIL();
  } catch (const std::invalid_argument& e) {
    // The whole message is compared, so a change of wording or number format, or of the limits of
    // quartz, fails here.
    EXPECT_STREQ(e.what(), "wavelength 100 nm is outside the range of quartz, 198 ... 2053 nm");
  }
  EXPECT_THROW(crystalIndices("glass", 500), std::invalid_argument);
  EXPECT_THROW(requireCrystal("glass"), std::invalid_argument);
  // A name that requireCrystal accepts need not have indices: "data" passes here and throws in
  // crystalIndices, so callers have to treat it before asking for indices.
  EXPECT_NO_THROW(requireCrystal("data"));
  EXPECT_THROW(crystalIndices("data", 500), std::invalid_argument);  // no table of its own
}

// The samples span 1.5 FWHM to each side: 550 - 60 = 490 to 550 + 60 = 610 nm. With 31 samples the
// spacing is 120 / 30 = 4 nm, which puts the centre at index 15.
TEST(Spectrum, AGaussianBandIsSymmetricAboutItsCentre) {
  const Spectrum band = Spectrum::gaussian(550, 40, 31);
  ASSERT_EQ(band.samples.size(), 31u);
  EXPECT_DOUBLE_EQ(band.samples.front().nm, 490);
  EXPECT_DOUBLE_EQ(band.samples.back().nm, 610);
  EXPECT_DOUBLE_EQ(band.samples[15].nm, 550);
  EXPECT_DOUBLE_EQ(band.samples[15].weight, 1);
  for (int k = 0; k < 31; ++k) {
    EXPECT_NEAR(band.samples[k].weight, band.samples[30 - k].weight, 1e-15);
  }
  // Half the peak at half the FWHM from the centre: samples 10 and 20 lie 20 nm off it.
  EXPECT_NEAR(band.samples[10].weight, 0.5, 1e-12);
  // A single sample is allowed although it leaves no interval to take a spacing from.
  EXPECT_EQ(Spectrum::gaussian(550, 40, 1).samples.size(), 1u);
  EXPECT_THROW(Spectrum::gaussian(550, 0, 5), std::invalid_argument);
  EXPECT_THROW(Spectrum::gaussian(550, 40, 0), std::invalid_argument);
  EXPECT_THROW(Spectrum::gaussian(20, 40, 5), std::invalid_argument);  // below 0 nm
}

TEST(Spectrum, SamplesAreCheckedAsGiven) {
  // Weights come back as given, not scaled to a sum or peak of 1. Zero weights for all samples are
  // refused like an empty list.
  EXPECT_EQ(Spectrum::of({500, 600}, {1, 2}).samples[1].weight, 2);
  EXPECT_THROW(Spectrum::of({500, 600}, {1}), std::invalid_argument);
  EXPECT_THROW(Spectrum::of({500}, {-1}), std::invalid_argument);
  EXPECT_THROW(Spectrum::of({500, 600}, {0, 0}), std::invalid_argument);
  EXPECT_THROW(Spectrum::of({}, {}), std::invalid_argument);
  EXPECT_THROW(Spectrum::line(0), std::invalid_argument);
  EXPECT_THROW(Spectrum::line(INFINITY), std::invalid_argument);
}

TEST(Spectrum, ACsvFileGivesItsPairs) {
  test::ScratchDirectory dir;
  // Each call overwrites the same file. The temporary stream closes at the end of its statement,
  // so the text is on disk before the path is returned.
  const auto written = [&](const std::string& text) {
    std::ofstream(dir.file("s.csv")) << text;
    return dir.file("s.csv");
  };
  // Three of the six lines are skipped: the header, the # comment and the blank one. Comma,
  // semicolon and tab all separate, and a carriage return at the end does no harm.
  const Spectrum s =
      Spectrum::fromCsv(written("nm,weight\n# a lamp\n400, 0.5\n\n500;1\r\n600\t0.25\n"));
  ASSERT_EQ(s.samples.size(), 3u);
  EXPECT_EQ(s.samples[0].nm, 400);
  EXPECT_EQ(s.samples[1].weight, 1);
  EXPECT_EQ(s.samples[2].weight, 0.25);
  try {
    // Text is forgiven in a header line but not in a later one, and the message counts lines from
    // 1.
    Spectrum::fromCsv(written("400,1\n500,x\n"));
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("line 2: not two numbers"), std::string::npos);
  }
  EXPECT_THROW(Spectrum::fromCsv(written("400,1,3\n")), std::invalid_argument);
  EXPECT_THROW(Spectrum::fromCsv(written("nm,weight\n")), std::invalid_argument);
  EXPECT_THROW(Spectrum::fromCsv(written("400,-1\n")), std::invalid_argument);
  EXPECT_THROW(Spectrum::fromCsv(dir.file("missing.csv")), std::invalid_argument);
}

}  // namespace
}  // namespace pk
