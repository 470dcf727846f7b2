// Run directories from anyone and full disks through the menu entries: the phase image and the
// averaging write nothing through a link planted in the data directory, and a phase image or
// an optics file save that meets a full disk shows its error and leaves no partial file, the
// old file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/key_script.h"
#include "tests/support/full_disk.h"
#include "tests/support/stored_run_support.h"

namespace pk {
namespace {

namespace fs = std::filesystem;
using test::cellColour;
using test::FieldWriter;
using test::fileBytes;
using test::readRaster;
using test::ScratchDirectory;
using test::StoredRun;
using test::textRow;

constexpr int32_t kN = 101;
using test::kLeaveSelector;
const std::string kPhaseImage = "alt+a\ntype g\n" + kLeaveSelector;
const std::string kAveraging =
    "alt+a\ntype t\nexpect Soll die Mittelung\ntype j\n" + kLeaveSelector;
// The error screen stays on the machine when the program has ended.
const std::string kThroughTheErrorScreen =
    "expect Fehler bei virtueller Datenfeldoperation\nkey enter\nexpect-exit\n";

// 17 rays of phase 5 in cells (51, 51), (1, 101) and (101, 1), in the per-ray fields only.
void writeRayRun(const std::string& directory) {
  FieldWriter writer(directory);
  writer.paramet(StoredRun{});
  std::vector<float> xs(17, 0), ys(17, 0);
  xs[1] = -119.9f, ys[1] = 119.9f, xs[2] = 119.9f, ys[2] = -119.9f;
  writer.perRay("xkoord_.dat", xs);
  writer.perRay("ykoord_.dat", ys);
  writer.perRay("inull__.dat", std::vector<float>(17, 1));
  writer.perRay("delta__.dat", std::vector<float>(17, 5));
}

// A row of the text screen in UTF-8, without the blanks at its end.
std::string trimmed(const std::string& cp437Row) {
  std::string text = cp437ToUtf8(cp437Row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The entries of a directory (the full disk's filler left out) with their bytes.
std::map<std::string, std::string> contents(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name != test::FullDisk::kFiller) files[name] = fileBytes(entry.path().string());
  }
  return files;
}

TEST(HostileDirectory, ThePhaseImageMenuEntryWritesNothingThroughALinkedPhaseRaster) {
  ScratchDirectory dir;
  const std::string run = dir.file("lauf");
  fs::create_directories(run);
  fs::create_directories(dir.file("home"));
  writeRayRun(run);
  const std::string victim = dir.file("home/authorized_keys");
  fs::create_symlink(victim, run + "/phraster.dat");
  auto session = runScript(kPhaseImage + test::kWhileDrawing +
                               "expect Bildschirm löscht\nkey enter\nexpect Strahldurchrechnung\n",
                           {run, ""});
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_EQ(cellColour(session->machine.graphics(), kN, 1, 101), 9);
  EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(run + "/phraster.dat")));
  EXPECT_EQ(readRaster(run, "phraster.dat", kN)[51][51], 5.0f);
}

// raster.dat is read through the link (its target is the raster averaged) but written as a
// file of the data directory.
TEST(HostileDirectory, TheAveragingWritesNothingThroughALinkedRaster) {
  ScratchDirectory dir;
  const std::string run = dir.file("lauf");
  fs::create_directories(run);
  fs::create_directories(dir.file("home"));
  {
    FieldWriter writer(dir.file("home"));
    writer.raster("raster.dat", kN, [](int i, int j) { return i == 50 && j == 50 ? 1.0f : 0.0f; });
    FieldWriter runWriter(run);
    runWriter.paramet(StoredRun{});
  }
  const std::string linked = fileBytes(dir.file("home/raster.dat"));
  fs::create_symlink(dir.file("home/raster.dat"), run + "/raster.dat");
  auto session = runScript(kAveraging + "expect Strahldurchrechnung\n", {run, ""});
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_EQ(fileBytes(dir.file("home/raster.dat")), linked);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(run + "/raster.dat")));
  const auto averaged = readRaster(run, "raster.dat", kN);
  EXPECT_EQ(averaged[51][49], 1.0f);
  EXPECT_EQ(averaged[50][50], 1.0f);
  EXPECT_EQ(averaged[52][50], 0.0f);
}

// The same error screen as ever; no phraster.dat that a later image would trust.
TEST(FullDisk, APhaseImageThatMeetsAFullDiskShowsItsErrorAndLeavesNoPhaseRaster) {
  ScratchDirectory dir;
  const std::string run = dir.file("lauf");
  fs::create_directories(run);
  test::FullDisk disk(run);
  writeRayRun(run);
  const auto before = contents(run);
  disk.fill();
  auto session = runScript(kPhaseImage + kThroughTheErrorScreen, {run, ""});
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const GraphicsScreen& shown = session->machine.graphics();
  EXPECT_EQ(textRow(shown, 2), "Fehler bei virtueller Datenfeldoperation 96");
  EXPECT_EQ(textRow(shown, 3), "Datenträger voll");
  EXPECT_EQ(contents(run), before);

  disk.makeRoom();
  auto again =
      runScript(kPhaseImage + test::kWhileDrawing + "expect Bildschirm löscht\n", {run, ""});
  ASSERT_EQ(again->result.status, 0) << again->result.message;
  EXPECT_EQ(cellColour(again->machine.graphics(), kN, 51, 51), 9);
}

// The averaging writes a fresh copy: without room for it, the error of a field that cannot be
// created, and raster.dat as it was.
TEST(FullDisk, AnAveragingWithoutRoomForItsCopyLeavesTheRasterAsItWas) {
  ScratchDirectory dir;
  const std::string run = dir.file("lauf");
  fs::create_directories(run);
  test::FullDisk disk(run);
  {
    FieldWriter writer(run);
    writer.paramet(StoredRun{});
    writer.raster("raster.dat", kN, [](int i, int j) { return i == 50 && j == 50 ? 1.0f : 0.0f; });
  }
  const auto before = contents(run);
  disk.fill();
  auto session = runScript(kAveraging + kThroughTheErrorScreen, {run, ""});
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const GraphicsScreen& shown = session->machine.graphics();
  EXPECT_EQ(textRow(shown, 2), "Fehler bei virtueller Datenfeldoperation 0");
  EXPECT_EQ(textRow(shown, 3), "Datenträger voll");
  EXPECT_EQ(contents(run), before);
}

// Datei > Optikdaten speichern over an existing file on a full disk: the error screen of the
// creation, and the old file whole.
TEST(FullDisk, AnOpticsFileSaveThatMeetsAFullDiskKeepsTheOldFile) {
  ScratchDirectory dir;
  const std::string saved = dir.file("daten");
  fs::create_directories(saved);
  test::FullDisk disk(saved);
  std::ofstream(saved + "/fest.opt") << "the old data set";
  disk.fill();
  auto session = runScript("alt+d\ntype f\nwait 1\nalt+d\ntype s\ntype fest\nkey enter\ntype J\n" +
                               kThroughTheErrorScreen,
                           {saved, ""});
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  const TextScreen& shown = session->machine.text();
  EXPECT_EQ(trimmed(shown.rowText(2)), "Fehler bei virtueller Datenfeldoperation 73");
  EXPECT_EQ(trimmed(shown.rowText(3)), "Datenträger voll");
  EXPECT_EQ(contents(saved),
            (std::map<std::string, std::string>{{"fest.opt", "the old data set"}}));
}

}  // namespace
}  // namespace pk
