// Datei > Optikdaten laden / speichern on the real program, with the file dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/key_script.h"
#include "core/data_field.h"
#include "core/optics_file.h"
#include "operations/optics_operations.h"
#include "tests/support/optics_test_support.h"

namespace pk {
namespace {

using test::answers;
using test::expectSameDataSet;
using test::optionsIn;
using test::ScratchDirectory;

// The fragments are joined with +, so each must end in a newline. kSave and kLoad stop with their
// dialog open, and the test supplies the keys that answer it.
const std::string kFixedData = "alt+d\ntype f\nwait 1\n";
const std::string kNeu = "alt+d\ntype n\n";
const std::string kSave = "alt+d\ntype s\n";
const std::string kLoad = "alt+d\ntype l\n";
// Optikdaten neu with one user surface.
const std::string kEnterOneSurface =
    "alt+b\ntype n\n" + answers({"1", "Eins", "7", "1", "5", "u", "0", "0", "1.5", "10"});

// The data set Datei > Festdaten lesen leaves.
OpticsDataSet loadedFixedData() {
  // A body takes the place of the menu keys here, so the expected values come from calling
  // loadFixedData directly and do not depend on the menu path under test.
  auto session = runScript("wait 1\n", {}, [](Machine& machine, ProgramState& state) {
    loadFixedData(machine, state.optics);
  });
  return session->state.optics;
}

uintmax_t sizeOf(const std::filesystem::path& path) {
  return std::filesystem::file_size(path);
}

TEST(OpticsFileDialogs, SaveThenLoadRestoresEveryValueAndNamesTheDataSetAfterTheFile) {
  ScratchDirectory dir;
  // The name is typed without an extension, yet the file and the data set end up as fest.opt. In
  // the selector End moves to the last entry, which is the saved file.
  auto session = runScript(kFixedData + kSave + "type fest\nkey enter\nscreen saved\n" + kNeu +
                               kLoad + "key end\nkey enter\nscreen loaded\n",
                           optionsIn(dir));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // 8 * 117 + 2 = 938 bytes, the full length that the shorter files in the later tests are
  // measured against.
  EXPECT_EQ(sizeOf(dir.file("fest.opt")), 8u * 117 + 2);
  // The name has 8 characters and 13 cells are read, so the 5 blanks also prove that nothing of a
  // longer earlier name remains.
  EXPECT_EQ(test::screenText(session->snapshots.at("saved").text, 68, 1, 13), "fest.opt     ");
  OpticsDataSet expected = loadedFixedData();
  expected.dataSetName = "fest.opt";
  expectSameDataSet(session->state.optics, expected);
  EXPECT_EQ(test::screenText(session->snapshots.at("loaded").text, 68, 1, 13), "fest.opt     ");
}

TEST(OpticsFileDialogs, ALoadedFileKeepsItsRealNameAndTheDirectoryTheSelectorLeft) {
  ScratchDirectory dir;
  // This session's result is not checked, but a failed save would still surface: the rename below
  // throws when fest.opt does not exist.
  runScript(kFixedData + kSave + "type fest\nkey enter\n", optionsIn(dir));
  std::filesystem::create_directory(dir.file("sub"));
  // The new name has a space, mixed case and an upper-case extension, so the test fails if the
  // selector skips such a file or the program alters its name.
  std::filesystem::rename(dir.file("fest.opt"), dir.file("sub/Linse Nr1.OPT"));
  // In the start directory only the subdirectory follows the drives and "..".
  auto session = runScript(kLoad + "key end\nkey enter\nkey end\nkey enter\n", optionsIn(dir));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  OpticsDataSet expected = loadedFixedData();
  expected.dataSetName = "Linse Nr1.OPT";
  expectSameDataSet(session->state.optics, expected);
  EXPECT_EQ(session->machine.fileSystem().currentDirectory(), dir.file("sub"));
}

TEST(OpticsFileDialogs, EscapeInTheSelectorsKeepsTheNameAndTouchesNoFile) {
  ScratchDirectory dir;
  // Both dialogs are left in one session, the save first, so the loaded fixed data must survive
  // each of them.
  auto session = runScript(kFixedData + kSave + "key esc\n" + kLoad + "key esc\n", optionsIn(dir));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  expectSameDataSet(session->state.optics, loadedFixedData());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(OpticsFileDialogs, OverwritingWithASmallerDataSetShortensTheFile) {
  ScratchDirectory dir;
  // The second save meets an existing daten.opt and needs one more answer, J, before it
  // overwrites.
  auto session = runScript(kFixedData + kSave + "type daten\nkey enter\n" + kEnterOneSurface +
                               kSave + "type daten\nkey enter\ntype J\n",
                           optionsIn(dir));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // The first save is the 938 bytes of the fixed data. Writing over it without cutting the end
  // would leave 938 instead of 554.
  EXPECT_EQ(sizeOf(dir.file("daten.opt")), 554u);
  EXPECT_EQ(session->state.optics.dataSetName, "daten.opt");
  // One surface was entered, yet the count is 10, so surfaceCount must not be read as the number
  // of surfaces the user typed.
  EXPECT_EQ(session->state.optics.surfaceCount, 10);
}

TEST(OpticsFileDialogs, SavingWithoutADataSetOnlyAnswersWithTheMessage) {
  ScratchDirectory dir;
  auto session =
      runScript(kSave + "expect kein sinnvoller Datensatz vorhanden\nwait 2\n", optionsIn(dir));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_EQ(session->backend.bells().size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // "keiner" is the name the state carries while no data set has been loaded or saved.
  EXPECT_EQ(session->state.optics.dataSetName, "keiner");
}

// A stored decentration the dialogs would ask again for is the user's work all the same.
TEST(OpticsFileDialogs, AFileWithAnglesBeyondTheDialogsLimitsLoadsAsItIs) {
  ScratchDirectory dir;
  OpticsDataSet tilted = loadedFixedData();
  setTilt(tilted, 3, 7);
  setAzimuth(tilted, 3, -45);
  setPlateTilt(tilted, 2);
  setPlateAzimuth(tilted, -90);
  DataFields fields(dir.path());
  // Written directly and not through the dialogs, which would ask again for such angles.
  writeOpticsFile(fields, dir.file("kipp.opt"), tilted);
  // The session below opens the file through a machine of its own, so this side has to finish with
  // it first.
  fields.files().closeAll();
  auto session = runScript(kLoad + "key end\nkey enter\nwait 4\n", optionsIn(dir));
  ASSERT_EQ(session->result.status, 0) << session->result.message;
  // Set only after writing, because a load names the data set after the file.
  tilted.dataSetName = "kipp.opt";
  expectSameDataSet(session->state.optics, tilted);
}

TEST(OpticsFileDialogs, AnIncompleteFileIsRefusedAndTheDataSetStaysAsItWas) {
  ScratchDirectory dir;
  runScript(kFixedData + kSave + "type ganz\nkey enter\n", optionsIn(dir));
  const auto whole = dir.file("ganz.opt");
  // The sizes cover an empty file, one ending inside the first 8 bytes, one of exactly 8 bytes,
  // and 935 bytes, just 3 short of the whole 938.
  for (uintmax_t size : {uintmax_t{0}, uintmax_t{5}, uintmax_t{8}, uintmax_t{8 * 117 - 1}}) {
    // Each pass starts from the whole file. Growing the previous, shorter kurz.opt would pad it
    // with zero bytes, and without overwrite_existing the second copy would throw.
    std::filesystem::copy_file(whole, dir.file("kurz.opt"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(dir.file("kurz.opt"), size);
    // The files are listed as ganz.opt, kurz.opt: End chooses kurz.opt.
    auto session = runScript(kFixedData + kLoad + "key end\nkey enter\n" +
                                 "expect keine gültige Optikdatei\nscreen refused\nwait 4\n",
                             optionsIn(dir));
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    // The fixed data were loaded before the refused file, so values taken over from a partial read
    // would show up as a difference.
    expectSameDataSet(session->state.optics, loadedFixedData());
    EXPECT_EQ(sizeOf(dir.file("kurz.opt")), size) << "the file is left as it was";
  }
}

}  // namespace
}  // namespace pk
