// polariskop-cli replay: the example menu tour, exit statuses and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/cp437.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// Plays key scripts through polariskop-cli replay and checks what they leave behind: text dumps of
// the screen, data files, pictures and a printout. Scripts are either the shipped examples or
// short ones written into the test's scratch directory, which mostly serves as the start directory
// too. Every replay goes through the shell, returns the exit status and replaces the kept error
// text, so a test must look at that text before it replays again. Status 1 stands for a script
// that fails while it is played or parsed, 2 for arguments or a script file that cannot be used.
class ReplayCli : public ::testing::Test {
 protected:
  // Runs polariskop-cli replay with the arguments; stderr is kept in error_.
  int replay(const std::string& arguments) {
    const fs::path err = dir_ / "stderr.txt";
    // Only the program and the error file are quoted here. The caller quotes the paths within
    // arguments, and an empty string leaves replay without any.
    const std::string command = std::string("'") + POLARISKOP_CLI + "' replay " + arguments +
                                " >/dev/null 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    error_ = read(err);
    // A process that did not exit normally has no exit code; -1 keeps it apart from the statuses
    // 0, 1 and 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Returns the path already in single quotes, ready to be put into the arguments. It is not a
  // path to open from the test itself.
  std::string script(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << text;
    return "'" + path.string() + "'";
  }

  static std::string read(const fs::path& path) { return pk::test::fileBytes(path.string()); }

  // A line break at the end of the file adds no empty line, so a full screen gives 25 entries with
  // or without it.
  static std::vector<std::string> lines(const fs::path& path) {
    std::vector<std::string> out;
    std::istringstream in(read(path));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // Must stay declared before dir_, which is initialised from it: members are built in the order
  // of their declaration.
  pk::test::ScratchDirectory scratch_{"replay"};
  fs::path dir_{scratch_.path()};
  std::string error_;
};

// The shade character takes three bytes in UTF-8, so it is no single char a string could be filled
// with. The finished row is 80 cells but 240 bytes.
const std::string kDesktopRow = [] {
  std::string row;
  for (int i = 0; i < 80; ++i) row += "▓";
  return row;
}();

TEST_F(ReplayCli, MenuTourShowsEveryMenuOnTheMainScreen) {
  const std::string tour = std::string(POLARISKOP_SOURCE_DIR) + "/examples/menu_tour.keys";
  ASSERT_EQ(replay("'" + tour + "' --dir '" + dir_.string() + "'"), 0) << error_;

  const std::vector<std::string> main = lines(dir_ / "main.txt");
  // Ensures that the rows indexed below exist.
  ASSERT_EQ(main.size(), 25u);
  EXPECT_EQ(main[0],
            "  Strahldurchrechnung  am  Savartschen  Polariskop      Datensatz: keiner       ");
  EXPECT_EQ(main[1],
            "  Datei    Bearbeiten    Ausführen    Drucken" + std::string(28, ' ') + "Info   ");
  for (size_t row = 2; row < 25; ++row) EXPECT_EQ(main[row], kDesktopRow) << row;

  // Each drop-down: the main screen with the box on it, the box's rows as listed.
  struct Menu {
    const char* dump;
    // The screen column of the box's left border, counted from 1.
    int left;
    std::vector<std::string> box;
  };
  const Menu menus[] = {
      {"datei.txt",
       1,
       {"┌──────────────────────┐", "│ Neu                  │", "├──────────────────────┤",
        "│ Optikdaten laden     │", "│ Optikdaten speichern │", "│ Festdaten lesen      │",
        "├──────────────────────┤", "│ Verzeichnis erzeugen │", "├──────────────────────┤",
        "│ Ende                 │", "└──────────────────────┘"}},
      {"bearbeiten.txt",
       10,
       {"┌───────────────────────────┐", "│ Optikdaten neu            │",
        "├───────────────────────────┤", "│ Optikdaten kontrollieren  │",
        "│ Optikdaten verändern      │", "├───────────────────────────┤",
        "│ Savartplatte dezentrieren │", "└───────────────────────────┘"}},
      {"ausfuehren.txt",
       24,
       {"┌────────────────────────────┐", "│ Strahlrechnung             │",
        "├────────────────────────────┤", "│ Intensitätsbild            │",
        "├────────────────────────────┤", "│ Gesamt-Phasendifferenzbild │",
        "│ mod2π-Phasendifferenzbild  │", "├────────────────────────────┤",
        "│ Mittelung                  │", "└────────────────────────────┘"}},
      {"drucken.txt",
       37,
       {"┌───────────────────────────┐", "│ kleines Intensitätsbild   │",
        "│ mittleres Intensitätsbild │", "│ großes Intensitätsbild    │",
        "└───────────────────────────┘"}},
      {"info.txt", 62, {"┌───────────────┐", "│ Informationen │", "└───────────────┘"}},
  };
  for (const Menu& m : menus) {
    SCOPED_TRACE(m.dump);
    const std::vector<std::string> dump = lines(dir_ / m.dump);
    ASSERT_EQ(dump.size(), 25u);
    EXPECT_EQ(dump[0], main[0]);
    EXPECT_EQ(dump[1], main[1]);
    for (size_t row = 2; row < 25; ++row) {
      std::string expected = kDesktopRow;
      // The box hangs directly below the two header rows. The one for Info has three rows and
      // covers indices 2 to 4; every row below it must show the plain desktop.
      const size_t i = row - 2;
      if (i < m.box.size()) {
        std::string built;
        for (int col = 1; col < m.left; ++col) built += "▓";
        built += m.box[i];
        // Widths are counted in cells, not bytes: converted to code page 437, each character is
        // one byte. For Info, 61 cells lie left of the box and the box is 17 wide, which makes 78
        // and leaves 2 cells of desktop on the right.
        const size_t cellsUsed = static_cast<size_t>(m.left - 1) + pk::cp437(m.box[i]).size();
        for (size_t col = cellsUsed; col < 80; ++col) built += "▓";
        expected = built;
      }
      EXPECT_EQ(dump[row], expected) << "row " << row + 1;
    }
  }
  // Ende cleared the screen.
  const std::vector<std::string> ende = lines(dir_ / "ende.txt");
  ASSERT_EQ(ende.size(), 25u);
  // A cleared screen is blank in the two header rows as well, not only where the desktop was.
  for (const std::string& line : ende) EXPECT_EQ(line, std::string(80, ' '));
}

TEST_F(ReplayCli, FirstRunExampleGoesThroughAWholeSession) {
  const std::string session = std::string(POLARISKOP_SOURCE_DIR) + "/examples/first_run.keys";
  ASSERT_EQ(replay("'" + session + "' --dir '" + dir_.string() + "'"), 0) << error_;
  for (const char* file :
       {"xkoord_.dat", "ykoord_.dat", "inull__.dat", "delta__.dat", "paramet.dat", "raster.dat",
        "phraster.dat", "run.png", "intensity.png", "phase-total.png", "phase-mod2pi.png"}) {
    EXPECT_TRUE(fs::is_regular_file(dir_ / file)) << file;
  }
  // 577 rays of four bytes in each per-ray field, plus the two bytes behind the records.
  EXPECT_EQ(fs::file_size(dir_ / "xkoord_.dat"), 577u * 4 + 2);
  // The small printout: the heading first, the parameter block last.
  const std::string printout = read(dir_ / "drucker.prn");
  // The literal is split after \x1B because a hexadecimal escape takes in every hex digit that
  // follows, and the E would be read as one. Before @ and - no split is needed.
  EXPECT_EQ(printout.rfind("\x1B@\r\n\x1B"
                           "E     \x1B-1E R G R B N I S",
                           0),
            0u);
  EXPECT_NE(printout.find("     Raster der Ausgabematrix: 101 * 101 \r\n"), std::string::npos);
}

TEST_F(ReplayCli, FailedExpectAndMalformedScriptsExitOne) {
  // The script is well formed but waits for a text the opened menu does not show. The message
  // gives the line of the expect, here 2.
  EXPECT_EQ(replay(script("miss.keys", "alt+d\nexpect Speichern unter\n") + " --dir '" +
                   dir_.string() + "'"),
            1);
  EXPECT_NE(error_.find("line 2: \"Speichern unter\" did not appear within 60 seconds"),
            std::string::npos)
      << error_;
  // The Datei menu opened by alt+d must be in the message, so the user sees what was on the screen
  // instead.
  EXPECT_NE(error_.find("│ Optikdaten laden     │"), std::string::npos) << "with the screen";

  EXPECT_EQ(replay(script("bad.keys", "# ok\nalt+d\nkey enter please\n") + " --dir '" +
                   dir_.string() + "'"),
            1);
  EXPECT_NE(error_.find("line 3: unknown key name 'please'"), std::string::npos) << error_;
}

TEST_F(ReplayCli, ScreenFilesGoBelowTheStartDirectory) {
  // Created beforehand, because a start directory that does not exist is refused with status 2.
  fs::create_directories(dir_ / "start");
  ASSERT_EQ(replay(script("s.keys", "screen here.txt\nalt\nalt\nexpect-exit\n") + " --dir '" +
                   (dir_ / "start").string() + "' --printer '" + (dir_ / "p.prn").string() + "'"),
            0)
      << error_;
  EXPECT_TRUE(fs::exists(dir_ / "start" / "here.txt"));
}

TEST_F(ReplayCli, BadArgumentsExitTwo) {
  const std::string ok = script("ok.keys", "alt\nalt\n");
  // In order: no script, one that does not exist, a directory as script, an unknown option, --dir
  // without a value, with a missing directory and with a file, and a second script.
  const std::string cases[] = {
      "",
      "'" + (dir_ / "missing.keys").string() + "'",
      "'" + dir_.string() + "'",
      ok + " --frobnicate",
      ok + " --dir",
      ok + " --dir '" + (dir_ / "nowhere").string() + "'",
      ok + " --dir " + ok,
      ok + " " + ok,
  };
  for (const std::string& arguments : cases) {
    EXPECT_EQ(replay(arguments), 2) << arguments;
    EXPECT_NE(error_.find("usage: polariskop-cli replay"), std::string::npos) << arguments;
  }
  // The same script is accepted with proper arguments, so the refusals above were not caused by
  // the script.
  EXPECT_EQ(replay(ok + " --dir '" + dir_.string() + "'"), 0) << error_;
}

TEST_F(ReplayCli, ScriptThatCannotBeReadSaysWhy) {
  const fs::path largest = dir_ / "largest.keys";
  // Exactly at the limit: 8 bytes of keys, 16 MiB - 9 of comment and one line break add up to 16
  // MiB, and the script must still play.
  std::ofstream(largest) << "alt\nalt\n" << std::string(16 * 1024 * 1024 - 9, '#') << "\n";
  ASSERT_EQ(replay("'" + largest.string() + "' --dir '" + dir_.string() + "'"), 0) << error_;
  const fs::path larger = dir_ / "larger.keys";
  std::ofstream(larger) << "alt\nalt\n";
  // Lengthens the file to one byte over the limit without writing 16 MiB from here.
  fs::resize_file(larger, 16 * 1024 * 1024 + 1);
  struct Case {
    std::string script;
    std::string why;
  };
  // /dev/zero never ends and reports no length, so the limit must also hold for what is actually
  // read, not just for a file's stated size.
  const Case cases[] = {
      {dir_.string(), "Is a directory"},
      {larger.string(), "larger than 16 MiB"},
      {"/dev/zero", "larger than 16 MiB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replay("'" + c.script + "' --dir '" + dir_.string() + "'"), 2) << c.script;
    // The line break is part of the match, so nothing may follow the reason on its line.
    EXPECT_NE(error_.find("cannot read the script '" + c.script + "': " + c.why + "\n"),
              std::string::npos)
        << error_;
  }
}

}  // namespace
