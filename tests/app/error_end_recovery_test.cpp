// An end for an error keeps a changed optics data set in a new file of the start directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/key_script.h"
#include "app/program.h"
#include "base/cp437.h"
#include "core/data_field.h"
#include "core/optics_file.h"
#include "core/recovery_file.h"
#include "platform/program_exit.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/screen_checks.h"

namespace pk {
namespace {

namespace fs = std::filesystem;

// The wait at the end lets the o.k. box go, so that the next piece of script starts from the main
// screen.
const std::string kFixedData = "alt+d\ntype f\nexpect o.k.\nwait 1\n";
// Optikdaten verändern: sa of surface 2 becomes 7.5, the other four groups stay.
const std::string kChangeSa =
    "alt+b\ntype v\nexpect Scheidel\nkey enter\ntype J\nkey enter\ntype 2\nkey enter\n"
    "type 7,5\nkey enter\n" +
    [] {
      // The lambda writes the same three steps once for each of the four remaining groups. The
      // answer n leaves a group as it is, where J above opened sa for a change.
      std::string skip;
      for (int group = 0; group < 4; ++group) skip += "key enter\ntype n\nkey enter\n";
      return skip;
    }();
// Savartplatte dezentrieren: a tilt of 1 degree at azimuth 0.
const std::string kTiltPlate =
    "alt+b\ntype d\nexpect Dezentrierung der Savartplatte\nkey enter\n"
    "type 1\nkey enter\ntype 0\nkey enter\nkey enter\n";
// Ausführen > Intensitätsbild in the start directory, which has no stored run.
const std::string kMissingFields =
    "alt+a\ntype i\nexpect Aus welchem Verzeichnis\nwait 6\nkey esc\n"
    "expect Fehlendes Datenfeld raster.dat\nexpect bitte eine Taste\nscreen waiting\ntype x\n"
    "expect-exit\n";

// The answers of a ray computation's bundle dialog, then Esc in the directory selector.
std::string rayComputation(const std::string& radius, const std::string& rings,
                           const std::string& outer, const std::string& mirror) {
  // The outer raster must be a power of two, such as 16 or 1024, or the dialog would not go on to
  // the next question. The last two answers, p and e, are the same for all callers.
  std::string script = "alt+a\ntype s\n";
  for (const std::string& answer : {radius, rings}) script += "type " + answer + "\nkey enter\n";
  script += "expect nur Zweierpotenzen\ntype " + outer + "\nkey enter\n";
  script += "expect Grafische Ausgabe\nkey enter\n";
  for (const std::string& answer : {mirror, std::string("p"), std::string("e")}) {
    script += "type " + answer + "\nkey enter\n";
  }
  // The script stops right after Esc, so that each caller can append the ending it expects: a path
  // error, an overlap with an Enter prompt, or an exit without one.
  return script + "expect In welchem Verzeichnis\nwait 6\nkey esc\n";
}

// Runs whole scripts in a scratch directory that is both the program's start directory and the
// place where the tests look for kept files. Each test gets its own fixture and so an empty
// directory, but the cases looped over inside one test share it and have to clear it themselves.
class ErrorEndRecovery : public ::testing::Test {
 protected:
  // Expects the program to have ended even where the script has no expect-exit: a script that runs
  // out counts as a closed window. The checks are EXPECT and not ASSERT, because ASSERT can't be
  // used in a function that returns a value.
  std::unique_ptr<ScriptSession> run(const std::string& script) {
    ReplayOptions options;
    options.directory = dir_.path();
    ::testing::internal::CaptureStderr();
    auto session = runScript(script, options);
    stderr_ = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(session->result.status, 0) << session->result.message;
    EXPECT_TRUE(session->result.programEnded);
    return session;
  }

  // Names without their directory, returned as a copy, so callers may delete the files while they
  // loop over the result.
  std::vector<std::string> optFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().extension() == ".opt") names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no fixed order, and the tests compare the list with a literal
    // one.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Reads through DataFields of its own, so the result comes from the file on disk and not from
  // the session that wrote it. If reading fails, the test is marked as failed and goes on with an
  // empty data set.
  OpticsDataSet load(const std::string& name) const {
    DataFields fields(dir_.path());
    std::optional<OpticsDataSet> loaded = readOpticsFile(fields, dir_.file(name));
    fields.files().closeAll();
    EXPECT_TRUE(loaded.has_value()) << name;
    return loaded.value_or(OpticsDataSet{});
  }

  test::ScratchDirectory dir_{"recovery"};
  // Holds the text of the latest run only, so it has to be checked before the next call of run.
  std::string stderr_;
};

TEST_F(ErrorEndRecovery, AChangedDataSetIsKeptInAFreeNameThatLoadingLists) {
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // program starts. It takes the first name, which forces the recovery on to rett0002.opt.
  std::ofstream(dir_.file("rett0001.opt")) << "somebody else's";
  auto session = run(kFixedData + kChangeSa + kMissingFields);
  EXPECT_EQ(session->result.exitStatus, kErrorEndStatus);
  const std::string kept = dir_.file("rett0002.opt");
  EXPECT_EQ(session->state.recoveryFile, kept);
  EXPECT_EQ(test::fileBytes(dir_.file("rett0001.opt")), "somebody else's");
  const OpticsDataSet loaded = load("rett0002.opt");
  EXPECT_EQ(loaded.sa[2], 7.5);
  EXPECT_TRUE(sameOpticsFile(loaded, session->state.optics));
  EXPECT_EQ(session->backend.title(), "polariskop: geänderte Optikdaten gesichert in " + kept);
  EXPECT_NE(stderr_.find("it is kept in " + kept + "\n"), std::string::npos) << stderr_;
  // The screen of the end is the one without a recovery.
  const GraphicsScreen& waiting = session->snapshots.at("waiting").graphics;
  EXPECT_EQ(cp437ToUtf8(waiting.textRowString(1)).substr(0, 30), "Fehlendes Datenfeld raster.dat");
  EXPECT_EQ(cp437ToUtf8(waiting.textRowString(6)).substr(0, 26), "bitte eine Taste drücken!");

  // The next start lists it for Optikdaten laden and loads it.
  auto next = run("alt+d\ntype l\nexpect rett0002 opt\nkey end\nkey enter\nwait 1\n");
  // The key End reached this file because it is the last one in the list. A loaded set takes the
  // file's name as its data set name.
  EXPECT_EQ(next->state.optics.dataSetName, "rett0002.opt");
  EXPECT_EQ(next->state.optics.sa[2], 7.5);
}

// A set counts as changed only against what was last read or saved: saving it, or reading the
// fixed data again, leaves nothing to keep at the end.
TEST_F(ErrorEndRecovery, OnlyAChangedUsableDataSetIsKept) {
  const struct {
    const char* what;
    std::string script;
    // The complete list of .opt files after the run, not just the recovered ones: a saved mein.opt
    // has to be there alone.
    std::vector<std::string> files;
  } cases[] = {
      {"nothing given", kMissingFields, {}},
      {"the fixed data as read", kFixedData + kMissingFields, {}},
      {"changed, then saved",
       kFixedData + kChangeSa + "alt+d\ntype s\ntype mein\nkey enter\nwait 1\n" + kMissingFields,
       {"mein.opt"}},
      {"changed, then read as fixed data again",
       kFixedData + kChangeSa + kFixedData + kMissingFields,
       {}},
      {"the plate tilted", kFixedData + kTiltPlate + kMissingFields, {"rett0001.opt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A file left by the case before would push the next recovery from rett0001 to rett0002 and
    // break the comparison.
    for (const std::string& name : optFiles()) fs::remove(dir_.file(name));
    auto session = run(c.script);
    EXPECT_EQ(session->result.exitStatus, kErrorEndStatus);
    EXPECT_EQ(optFiles(), c.files);
    // The state, the directory, the error output and the window title have to agree: either all
    // four report a kept file or none does.
    const bool kept = !session->state.recoveryFile.empty();
    EXPECT_EQ(kept, c.files == std::vector<std::string>{"rett0001.opt"});
    EXPECT_EQ(stderr_.find("polariskop:") != std::string::npos, kept) << stderr_;
    EXPECT_EQ(session->backend.title() == windowTitle(session->state.optics.dataSetName), !kept);
  }
}

TEST_F(ErrorEndRecovery, EveryErrorEndKeepsTheChangedDataSet) {
  const struct {
    const char* what;
    std::string script;
    // The value expected in ProgramExit. It is true only where the program ends without asking for
    // Enter first.
    bool lastScreenStays;
  } cases[] = {
      {"a data field error",
       kTiltPlate + rayComputation("1", "1", "16", "9") +
           "expect falscher Pfad oder file readonly\nkey enter\n",
       false},
      // Surface 3 placed 5 mm before surface 2: the forward pass meets it.
      {"an overlap in the forward pass",
       "alt+b\ntype v\nexpect Scheidel\nkey enter\ntype J\nkey enter\ntype 3\nkey enter\n"
       "type -5\nkey enter\n" +
           std::string("key enter\ntype n\nkey enter\nkey enter\ntype n\nkey enter\nkey enter\n"
                       "type n\nkey enter\nkey enter\ntype n\nkey enter\n") +
           rayComputation("1", "1", "16", "9") +
           "expect Bildschirm löscht nach <Enter>\nkey enter\n",
       false},
      // The fixed data meet surfaces 7 and 6 in the return pass from surface 10.
      {"an overlap in the return pass", kTiltPlate + rayComputation("10", "40", "1024", "10"),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : optFiles()) fs::remove(dir_.file(name));
    // The first case leaves a directory of this name, which would keep the following runs from
    // creating their field and give them the wrong error. remove_all takes a directory as well as
    // a file.
    fs::remove_all(dir_.file("inull__.dat"));
    // A field the run cannot create.
    if (c.script.find("file readonly") != std::string::npos) {
      fs::create_directory(dir_.file("inull__.dat"));
    }
    // Starts as the opposite of the expected value, so the check below fails if no ProgramExit
    // passes through the handler. For the return pass it starts as false, and only the handler can
    // make it true.
    bool lastScreenStays = !c.lastScreenStays;
    ReplayOptions options;
    options.directory = dir_.path();
    ::testing::internal::CaptureStderr();
    // Calls runScript directly instead of run, because only a callback of its own can look at the
    // ProgramExit on its way out of runProgram.
    auto session = runScript(kFixedData + c.script + "expect-exit\n", options,
                             [&](Machine& m, ProgramState& s) {
                               try {
                                 runProgram(m, s);
                               } catch (const ProgramExit& exit) {
                                 lastScreenStays = exit.lastScreenStays;
                                 // The exception has to go on to runScript, whose result is
                                 // checked for the exit status.
                                 throw;
                               }
                             });
    stderr_ = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    EXPECT_EQ(session->result.exitStatus, kErrorEndStatus);
    EXPECT_EQ(lastScreenStays, c.lastScreenStays);
    // An ASSERT, since the next line loads this very file.
    ASSERT_EQ(optFiles(), std::vector<std::string>{"rett0001.opt"});
    EXPECT_TRUE(sameOpticsFile(load("rett0001.opt"), session->state.optics));
    EXPECT_NE(stderr_.find("it is kept in " + dir_.file("rett0001.opt")), std::string::npos);
  }
}

TEST_F(ErrorEndRecovery, EveryOrdinaryEndKeepsTheChangedDataSet) {
  const struct {
    const char* what;
    std::string end;
    // True only for the closed window, whose script has no exit of its own and simply runs out of
    // steps.
    bool ranOut;
  } cases[] = {
      {"Escape in the menu bar", "alt\nkey esc\nexpect-exit\n", false},
      {"Escape in an open menu", "alt+d\nkey esc\nexpect-exit\n", false},
      {"a second Alt tap in the menu bar", "alt\nalt\nexpect-exit\n", false},
      {"Datei > Ende", "alt+d\ntype e\nexpect-exit\n", false},
      {"a closed window", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : optFiles()) fs::remove(dir_.file(name));
    // The snapshot comes after the end of the program, so it shows the screen that is left behind.
    auto session = run(kFixedData + kTiltPlate + c.end + "screen last\n");
    EXPECT_EQ(session->result.exitStatus, 0);
    EXPECT_EQ(session->result.scriptRanOut, c.ranOut);
    const std::string kept = dir_.file("rett0001.opt");
    ASSERT_EQ(optFiles(), std::vector<std::string>{"rett0001.opt"});
    EXPECT_TRUE(sameOpticsFile(load("rett0001.opt"), session->state.optics));
    EXPECT_EQ(session->state.recoveryFile, kept);
    EXPECT_NE(stderr_.find("it is kept in " + kept + "\n"), std::string::npos) << stderr_;
    EXPECT_EQ(session->backend.title(), "polariskop: geänderte Optikdaten gesichert in " + kept);

    // The same end without a change keeps nothing and leaves the same last screen.
    for (const std::string& name : optFiles()) fs::remove(dir_.file(name));
    // Leaves out only the tilt, so a difference in the last screen could come only from the change
    // or from keeping it.
    auto unchanged = run(kFixedData + c.end + "screen last\n");
    EXPECT_EQ(optFiles(), std::vector<std::string>{});
    EXPECT_EQ(stderr_, "");
    EXPECT_EQ(unchanged->backend.title(), windowTitle(unchanged->state.optics.dataSetName));
    EXPECT_TRUE(
        test::sameCells(unchanged->snapshots.at("last").text, session->snapshots.at("last").text));
  }
}

// Datei > Neu and Bearbeiten > Optikdaten neu clear the set: each keeps a changed one first,
// and the work after it is kept again at the end.
TEST_F(ErrorEndRecovery, ClearingTheDataSetKeepsItFirst) {
  const struct {
    const char* what;
    // In the second case Enter on the empty first question leaves the entry dialog again, with the
    // old set already cleared.
    std::string clear;
  } cases[] = {
      {"Datei > Neu", "alt+d\ntype n\n"},
      {"Optikdaten neu", "alt+b\ntype n\nexpect Anzahl der optischen\nkey enter\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : optFiles()) fs::remove(dir_.file(name));
    // Two changed states arise in one run: the tilted plate, kept when it is cleared, and then sa
    // of surface 2, kept at the end.
    auto session = run(kFixedData + kTiltPlate + c.clear + kFixedData + kChangeSa +
                       "alt+d\ntype e\nexpect-exit\n");
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    ASSERT_EQ(optFiles(), (std::vector<std::string>{"rett0001.opt", "rett0002.opt"}));
    const OpticsDataSet tilted = load("rett0001.opt");
    const OpticsDataSet changed = load("rett0002.opt");
    EXPECT_NE(tilted.sa[2], 7.5);
    EXPECT_EQ(changed.sa[2], 7.5);
    EXPECT_FALSE(sameOpticsFile(tilted, changed));
    // The state names only the latest file, while the error output has a line for the first one
    // too.
    EXPECT_EQ(session->state.recoveryFile, dir_.file("rett0002.opt"));
    EXPECT_NE(stderr_.find("it is kept in " + dir_.file("rett0001.opt") + "\n"), std::string::npos)
        << stderr_;
  }
}

TEST(RecoveryFile, AFileThatCannotBeWrittenLeavesNothingAndSaysWhy) {
  test::ScratchDirectory dir{"recovery"};
  DataFields fields(dir.path());
  OpticsDataSet optics;
  // The arrays have to be sized to the surface count before the set can be written.
  optics.surfaceCount = 10;
  resizeSurfaceArrays(optics);
  // The directory was never created. The failure names rett0001.opt, so the search stops at this
  // error instead of trying further numbers.
  const RecoveryFile missing = writeRecoveryFile(fields, dir.file("fehlt"), optics);
  EXPECT_EQ(missing.path, "");
  EXPECT_EQ(missing.failure, dir.file("fehlt/rett0001.opt") + ": No such file or directory");
  // A directory of the first name is taken, as a file of it would be.
  fs::create_directory(dir.file("rett0001.opt"));
  const RecoveryFile kept = writeRecoveryFile(fields, dir.path(), optics);
  EXPECT_EQ(kept.path, dir.file("rett0002.opt"));
  EXPECT_EQ(kept.failure, "");
  // With 10 surfaces the file has 8 * 69 + 2 = 554 bytes.
  EXPECT_EQ(fs::file_size(kept.path), 8u * 69 + 2);
  // Neither the failed attempt nor the successful one may leave file number 1 open.
  EXPECT_FALSE(fields.files().isOpen(1));
}

}  // namespace
}  // namespace pk
