// polariskop-cli image ... --cells K: the picture of a K x K raster of the stored rays, on the
// screen beside the summary while it fits there, else the cells alone.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "base/rgb_image.h"
#include "tests/support/cli_process.h"
#include "tests/support/png_file.h"

namespace pk {
namespace {

using test::readPng;

// A run with a tilted plate, so that both phase images have colours.
std::string storedRun(const test::ScratchDirectory& dir) {
  const test::CliOutcome run = test::runCli(
      {"run", "--fixed", "--radius", "8", "--rings", "40", "--outer", "512", "--mirror", "9",
       "--dim", "r", "--plate-tilt", "3", "--plate-azimuth", "60", "--out", dir.file("run")});
  EXPECT_EQ(run.status, 0) << run.err;
  return dir.file("run");
}

TEST(CliImageCells, OneHundredAndOneCellsFromTheRaysAreTheStoredPictures) {
  test::ScratchDirectory dir;
  const std::string run = storedRun(dir);
  for (const char* picture : {"intensity", "phase-total", "phase-mod2pi"}) {
    // The phase rasters from the rays are built in memory: the directory keeps no
    // phraster.dat of its own.
    const test::CliOutcome fromRays =
        test::runCli({"image", picture, run, "--png", dir.file("rays.png"), "--cells", "101"});
    ASSERT_EQ(fromRays.status, 0) << fromRays.err;
    EXPECT_FALSE(std::filesystem::exists(run + "/phraster.dat"));
    const test::CliOutcome stored =
        test::runCli({"image", picture, run, "--png", dir.file("stored.png")});
    ASSERT_EQ(stored.status, 0) << stored.err;
    std::filesystem::remove(run + "/phraster.dat");
    EXPECT_TRUE(test::fileBytes(dir.file("rays.png")) == test::fileBytes(dir.file("stored.png")))
        << picture;
  }
}

TEST(CliImageCells, TheScreenHoldsUpTo139CellsThenTheCellsStandAlone) {
  test::ScratchDirectory dir;
  const std::string run = storedRun(dir);
  struct Case {
    const char* cells;
    int width, height;
  };
  for (const Case& c : {Case{"2", 640, 480}, Case{"139", 640, 480}, Case{"140", 280, 280},
                        Case{"2048", 4096, 4096}}) {
    const std::string png = dir.file(std::string(c.cells) + ".png");
    const test::CliOutcome outcome =
        test::runCli({"image", "phase-mod2pi", run, "--png", png, "--cells", c.cells});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const RgbImage picture = readPng(png);
    EXPECT_EQ(picture.width, c.width) << c.cells;
    EXPECT_EQ(picture.height, c.height) << c.cells;
  }
  // Beside the summary, the frame's white lower right corner follows the cell count.
  const RgbImage screen = readPng(dir.file("139.png"));
  const size_t corner = (static_cast<size_t>(201 + 2 * 139) * 640 + 351 + 2 * 139) * 3;
  EXPECT_EQ(screen.rgb[corner], 255);
  EXPECT_EQ(screen.rgb[corner + 1], 255);
}

TEST(CliImageCells, CellCountsAndDirectoriesItCannotDraw) {
  test::ScratchDirectory dir;
  const std::string run = storedRun(dir);
  const std::string png = dir.file("never.png");
  std::filesystem::remove(run + "/inull__.dat");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"image", "intensity", run, "--png", png, "--cells", "1"},
       "--cells must be a whole number from 2 to 2048, not '1'"},
      {{"image", "intensity", run, "--png", png, "--cells", "2049"}, "not '2049'"},
      {{"image", "intensity", run, "--png", png, "--cells", "5x"}, "not '5x'"},
      {{"image", "intensity", run, "--png", png, "--cells", "64"},
       "missing data fields in the directory: inull__.dat"},
      {{"image", "intensity", run, "--png", png, "--cells", "2048", "--scale", "3"},
       "a picture of 12288 x 12288 pixels is more than 128000000"},
  };
  for (const auto& [words, message] : cases) {
    const test::CliOutcome outcome = test::runCli(words);
    EXPECT_EQ(outcome.status, 2) << message;
    EXPECT_NE(outcome.err.find(message), std::string::npos) << message << ": " << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(png));
  }
}

}  // namespace
}  // namespace pk
