// polariskop-cli image: the stored run's pictures as the menu entries show them.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/key_script.h"
#include "platform/screen_render.h"
#include "tests/support/png_file.h"
#include "tests/support/stored_run_support.h"

namespace pk {
namespace {

using test::readPng;

namespace fs = std::filesystem;
using test::FieldWriter;
using test::fileBytes;
using test::ScratchDirectory;
using test::StoredRun;
using test::textRow;

// Draws the pictures of stored runs with the image command, started through the shell, and checks
// the PNG files, the exit status and the error text. One test computes a run and compares its
// pictures, pixel by pixel, with the screens that a scripted session of the menu entries shows for
// a copy of the same directory. The others build small directories with FieldWriter and check
// scaling, missing fields, bad arguments and which files a command adds. For this, runCli returns
// the status and errors of a call, and contents captures a directory so that its state before and
// after can be compared.
struct CliResult {
  int status = -1;
  std::string errors;
};

// The shell splits the arguments at blanks, so a path in them must not contain blanks or
// characters special to the shell. Each call overwrites stderr.txt in the scratch directory;
// standard output is thrown away.
CliResult runCli(const std::string& arguments, const ScratchDirectory& scratch) {
  const std::string errorFile = scratch.file("stderr.txt");
  const std::string command =
      std::string(POLARISKOP_CLI) + " " + arguments + " >/dev/null 2>" + errorFile;
  const int raw = std::system(command.c_str());
  CliResult result;
  // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512
  // and has to be unpacked. A shell that could not be started or did not exit by itself gives -1,
  // which no test expects.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.errors = fileBytes(errorFile);
  return result;
}

// The files of a directory with their bytes.
std::map<std::string, std::string> contents(const std::string& directory) {
  // The keys are bare file names without the directory, and comparing two such maps compares the
  // set of names as well as every byte.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    files[entry.path().filename().string()] = fileBytes(entry.path().string());
  }
  return files;
}

struct Picture {
  const char* name;    // the command's word
  const char* hotKey;  // the Run menu's hot key for it
  const char* prompt;  // the menu entry's prompt
};

// The prompts differ in the spelling of <Enter>, and the test compares the whole text row, so each
// entry needs its own wording.
constexpr Picture kPictures[] = {
    {"intensity", "i", "Bildschirm löscht nach <Enter>?"},
    {"phase-total", "g", "Bildschirm löscht nach <ENTER>?"},
    {"phase-mod2pi", "m", "Bildschirm löscht nach <ENTER>?"},
};

// Text row 29 (pixel rows 448 to 463) holds the menu entry's prompt, which the command
// leaves out: everything else must agree pixel for pixel.
void expectSamePictureAboveThePrompt(const RgbImage& command, const RgbImage& menu) {
  // The loops below index with a fixed 640 x 480, so a picture of another size must end the helper
  // here. A failed ASSERT leaves this function only, not the test that called it.
  ASSERT_EQ(command.width, 640);
  ASSERT_EQ(command.height, 480);
  ASSERT_EQ(menu.width, 640);
  ASSERT_EQ(menu.height, 480);
  int differing = 0;
  for (int y = 0; y < 480; ++y) {
    // Text rows count from 1 and are 16 pixels high, so row 29 starts at (29 - 1) * 16 = 448.
    const bool promptRow = y >= 448 && y < 464;
    for (int x = 0; x < 640; ++x) {
      const size_t at = (static_cast<size_t>(y) * 640 + x) * 3;
      const bool black =
          command.rgb[at] == 0 && command.rgb[at + 1] == 0 && command.rgb[at + 2] == 0;
      const bool same = std::equal(&command.rgb[at], &command.rgb[at] + 3, &menu.rgb[at]);
      // Inside the prompt row only the command's picture is looked at, and it must be black there;
      // the menu's pixels count in all other rows.
      if (promptRow ? !black : !same) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(CliImage, PicturesOfARunAreTheScreensTheMenuEntriesShow) {
  ScratchDirectory scratch;
  const std::string run = scratch.file("run");
  const CliResult computed = runCli(
      "run --fixed --radius 5 --rings 10 --outer 64 --mirror 9 "
      "--output i --dim r --out " +
          run,
      scratch);
  ASSERT_EQ(computed.status, 0) << computed.errors;
  for (const Picture& picture : kPictures) {
    SCOPED_TRACE(picture.name);
    // The command and the menu entry each get a copy of the run, so that both build their
    // own phase raster.
    ScratchDirectory forCommand, forMenu;
    for (const auto& entry : fs::directory_iterator(run)) {
      fs::copy_file(entry.path(), forCommand.path() / entry.path().filename());
      fs::copy_file(entry.path(), forMenu.path() / entry.path().filename());
    }
    const std::string png = scratch.file(std::string(picture.name) + ".png");
    const CliResult drawn = runCli(
        std::string("image ") + picture.name + " " + forCommand.path() + " --png " + png, scratch);
    ASSERT_EQ(drawn.status, 0) << drawn.errors;

    // The script waits for the beginning that the three prompts share, and takes the snapshot
    // before Enter, while the picture and its prompt are still on the screen.
    auto session =
        runScript(std::string("alt+a\ntype ") + picture.hotKey + "\n" +
                      "expect Aus welchem Verzeichnis\nwait 6\nkey esc\n" + test::kWhileDrawing +
                      "expect Bildschirm löscht\n" + "screen menu\nkey enter\n",
                  {forMenu.path(), ""});
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    const GraphicsScreen& menu = session->snapshots.at("menu").graphics;
    EXPECT_EQ(textRow(menu, 29), picture.prompt);
    expectSamePictureAboveThePrompt(readPng(png), renderGraphics(menu));
    // Equal pixels do not prove equal values, so the phase rasters of the two directories are
    // compared byte for byte as well.
    EXPECT_EQ(fileBytes(forCommand.file("phraster.dat")), fileBytes(forMenu.file("phraster.dat")));
  }
}

TEST(CliImage, ScaleRepeatsEveryPixel) {
  ScratchDirectory scratch, dir;
  {
    // The inner scope ends the writer's life before another process reads the directory.
    FieldWriter writer(dir.path());
    writer.paramet(StoredRun{});
    // 10201 is 101 * 101, which keeps the values between 0 and 1, and the product varies over the
    // raster, so that a misplaced pixel can show up.
    writer.raster("raster.dat", 101,
                  [](int i, int j) { return static_cast<float>(i * j) / 10201; });
  }
  ASSERT_EQ(
      runCli("image intensity " + dir.path() + " --png " + scratch.file("1.png"), scratch).status,
      0);
  ASSERT_EQ(
      runCli("image intensity " + dir.path() + " --png " + scratch.file("3.png") + " --scale 3",
             scratch)
          .status,
      0);
  const RgbImage one = readPng(scratch.file("1.png"));
  const RgbImage three = readPng(scratch.file("3.png"));
  ASSERT_EQ(three.width, 1920);
  ASSERT_EQ(three.height, 1440);
  int differing = 0;
  for (int y = 0; y < 1440; ++y) {
    for (int x = 0; x < 1920; ++x) {
      const size_t big = (static_cast<size_t>(y) * 1920 + x) * 3;
      // Integer division maps each 3 x 3 block to one pixel of the unscaled picture: columns 3, 4
      // and 5 all give 1, and the last column 1919 gives 639.
      const size_t small = (static_cast<size_t>(y / 3) * 640 + x / 3) * 3;
      if (!std::equal(&three.rgb[big], &three.rgb[big] + 3, &one.rgb[small])) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(CliImage, MissingFieldsAreNamedAndNothingIsWritten) {
  struct Case {
    const char* picture;
    std::vector<const char*> named;
  };
  // A phase picture can come from a stored phase raster or from the rays, so the message has to
  // name the raster and also the ray fields that are absent.
  const Case cases[] = {
      {"intensity", {"raster.dat"}},
      {"phase-total", {"phraster.dat", "xkoord_.dat", "ykoord_.dat", "delta__.dat"}},
      {"phase-mod2pi", {"phraster.dat", "xkoord_.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    ScratchDirectory scratch, dir;
    {
      FieldWriter writer(dir.path());
      writer.paramet(StoredRun{});
      // With two of the three ray fields in place, the message still has to name the third,
      // xkoord_.dat.
      if (std::string(c.picture) == "phase-mod2pi") {
        writer.perRay("ykoord_.dat", {0.0f});
        writer.perRay("delta__.dat", {0.0f});
      }
    }
    const auto before = contents(dir.path());
    const CliResult result = runCli(
        std::string("image ") + c.picture + " " + dir.path() + " --png " + scratch.file("x.png"),
        scratch);
    EXPECT_EQ(result.status, 2);
    for (const char* name : c.named) EXPECT_NE(result.errors.find(name), std::string::npos) << name;
    // paramet.dat is present in each case and must not be reported along with the fields that are
    // absent.
    EXPECT_EQ(result.errors.find("paramet.dat"), std::string::npos);
    EXPECT_FALSE(scratch.has("x.png"));
    EXPECT_EQ(contents(dir.path()), before);
  }
}

TEST(CliImage, OnlyThePhaseImagesAddTheirPhaseRaster) {
  ScratchDirectory scratch, dir;
  {
    FieldWriter writer(dir.path());
    StoredRun run;
    // The ray count in paramet.dat has to agree with the two values written to each of the ray
    // fields below.
    run.totalRays = 2;
    writer.paramet(run);
    writer.raster("raster.dat", 101, [](int, int) { return 0.5f; });
    writer.perRay("xkoord_.dat", {0.0f, 10.0f});
    writer.perRay("ykoord_.dat", {0.0f, -10.0f});
    writer.perRay("delta__.dat", {5.0f, -5.0f});
  }
  const auto before = contents(dir.path());
  ASSERT_EQ(
      runCli("image intensity " + dir.path() + " --png " + scratch.file("i.png"), scratch).status,
      0);
  EXPECT_EQ(contents(dir.path()), before);
  ASSERT_EQ(
      runCli("image phase-total " + dir.path() + " --png " + scratch.file("p.png"), scratch).status,
      0);
  auto after = contents(dir.path());
  ASSERT_EQ(after.count("phraster.dat"), 1u);
  // With the new raster taken out, equality with the earlier state shows that the command changed
  // and added nothing else.
  after.erase("phraster.dat");
  EXPECT_EQ(after, before);
}

TEST(CliImage, BadArgumentsExitTwo) {
  ScratchDirectory scratch, dir;
  const std::string png = " --png " + scratch.file("x.png");
  const std::string cases[] = {
      "image",
      "image intensity",
      "image colour " + dir.path() + png,
      "image intensity " + dir.path(),
      "image intensity " + scratch.file("nowhere") + png,
      "image intensity " + dir.path() + png + " --scale 0",
      "image intensity " + dir.path() + png + " --scale 2x",
      "image intensity " + dir.path() + png + " --scale",
      "image intensity " + dir.path() + png + " --size 2",
  };
  for (const std::string& arguments : cases) {
    const CliResult result = runCli(arguments, scratch);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_NE(result.errors.find("polariskop-cli image"), std::string::npos) << arguments;
  }
  // One check after the loop is enough, because the cases that name a picture all name the same
  // x.png.
  EXPECT_FALSE(scratch.has("x.png"));
}

}  // namespace
}  // namespace pk
