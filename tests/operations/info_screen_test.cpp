// The info screen and directory creation driven by key scripts.
#include "operations/info_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/cp437.h"
#include "tests/support/operation_state.h"
#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

// Drives two text screen operations with scripted keys and checks the screen, the directories on
// disk and the run's data directory. A script names the texts to expect, the keys to send and the
// moment of a snapshot; runOperation plays it against a lambda that calls the operation and
// returns a session with the machine, the state and the snapshots. textAt cuts one byte per column
// in code page 437 before it converts to UTF-8, so umlauts and frame characters do not shift the
// columns, which count from 1.
std::string textAt(const TextScreen& screen, int col, int row, int count) {
  return cp437ToUtf8(
      screen.rowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(count)));
}

// Compares characters and attributes, so the right text in the wrong colours counts as a
// difference.
bool sameCells(const TextScreen& a, const TextScreen& b) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kColumns; ++col) {
      if (a.charAt(col, row) != b.charAt(col, row) || a.attrAt(col, row) != b.attrAt(col, row)) {
        return false;
      }
    }
  }
  return true;
}

// A directory for one test: the start directory and the place of its screen dumps.
class InfoTest : public ::testing::Test {
 protected:
  test::ScratchDirectory scratch_{"info"};
  // Read from scratch_, so it must stay declared after it.
  std::string root_ = scratch_.path();
};

using InfoScreen = InfoTest;

TEST_F(InfoScreen, ShowsTheFramedTextUntilAnyKey) {
  for (const char* key : {"key esc", "key f1", "type a", "key up", "key enter", "alt+x"}) {
    std::optional<TextScreen> before;
    auto session = test::runOperation(
        std::string("screen info\n") + key + "\n", {}, [&](Machine& machine, test::RunParts&) {
          // Row 1 is filled with b and row 25 with z, a different letter in each row, so a screen
          // put back a row too high or too low would not pass.
          for (int row = 1; row <= 25; ++row)
            machine.text().writeText(1, row, std::string(80, 'a' + row % 26), 0x17);
          before = machine.text();
          showInfoScreen(machine);
        });
    ASSERT_EQ(session->result.status, 0) << session->result.message;
    // The script holds a single key, so an operation that waited for a second one would run out of
    // script.
    EXPECT_FALSE(session->result.scriptRanOut) << key;
    EXPECT_TRUE(sameCells(*before, session->machine.text())) << key;

    const TextScreen& info = session->snapshots["info"].text;
    // The box starts at column 15 and is 50 columns wide: corners at 15 and 64 with 48 line
    // characters between them.
    EXPECT_EQ(
        textAt(info, 15, 4, 50), "╔" + [] {
          std::string s;
          for (int i = 0; i < 48; ++i) s += "═";
          return s;
        }() + "╗");
    EXPECT_EQ(textAt(info, 15, 24, 1), "╚");
    // Column 65 lies just right of the box and row 25 just below its last row 24; both cells carry
    // the attribute of the shadow.
    EXPECT_EQ(info.attrAt(65, 10), 0x08);
    EXPECT_EQ(info.attrAt(30, 25), 0x08);
    const struct {
      int row;
      const char* text;
    } fixed[] = {{5, "     U r h e b e r i n f o r m a t i o n"},
                 {7, "            Autor des Programmes:"},
                 {10, " Für Hinweise zur Verbesserung des Programmes"},
                 {11, "       ist der Autor jederzeit dankbar."},
                 {23, "        weiter mit beliebiger Taste"}};
    for (const auto& f : fixed) {
      // The count is the length in code page 437, where a character takes one byte and one column;
      // the ü in row 10 would count twice in UTF-8.
      EXPECT_EQ(textAt(info, 17, f.row, static_cast<int>(cp437(f.text).size())), f.text);
      EXPECT_EQ(info.attrAt(17, f.row), 0x3E);
    }
    // The 47 columns from 17 to 63 end just inside the right edge. Both rows are joined, so the
    // phrase may stand on either.
    EXPECT_NE(
        (textAt(info, 17, 13, 47) + textAt(info, 17, 14, 47)).find("GNU General Public License"),
        std::string::npos);
    EXPECT_NE(textAt(info, 17, 21, 47).find("GPL-2.0-or-later"), std::string::npos);
  }
}

class CreateDirectory : public InfoTest {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    std::filesystem::create_directories(root_ + "/work/alt");
    std::ofstream(root_ + "/work/liste.txt") << "x";
  }

  // Runs createDirectory from work; the selector part of the script comes after its two
  // message boxes, the name after the selector.
  std::unique_ptr<test::OperationSession> create(const std::string& inSelector,
                                                 const std::string& name,
                                                 const std::string& after = "") {
    // Enter after the name is added here, so an empty name means that Enter alone is pressed.
    const std::string script =
        "expect Bitte in das entsprechende Verzeichnis wechseln\nexpect F2: Extension\n" +
        inSelector + "expect Name des neuen Verzeichnisses\n" + name + "key enter\n" + after;
    auto session = test::runOperation(script, {root_ + "/work", ""},
                                      [](Machine& machine, test::RunParts& state) {
                                        // A marker value: if it is still there after the call, the
                                        // operation left the data directory alone.
                                        state.run.dataDirectory = "/vorher";
                                        createDirectory(machine, state.run);
                                      });
    EXPECT_EQ(session->result.status, 0) << session->result.message;
    EXPECT_FALSE(session->result.scriptRanOut);
    return session;
  }
};

TEST_F(CreateDirectory, NewDirectoryBecomesTheDataDirectory) {
  // Esc at once stays in work, Enter on the first entry goes up to root_, and Enter on the last
  // entry ends the selection with work still current. A typed comma becomes a point in the created
  // name.
  const struct {
    const char* inSelector;
    const char* typed;
    std::string created;
  } cases[] = {
      {"key esc\n", "type neu\n", "/work/neu"},
      {"key enter\nkey esc\n", "type oben\n", "/oben"},
      {"key end\nkey enter\n", "type v1,2\n", "/work/v1.2"},
  };
  for (const auto& c : cases) {
    auto session = create(c.inSelector, c.typed);
    EXPECT_TRUE(std::filesystem::is_directory(root_ + c.created)) << c.created;
    EXPECT_EQ(session->state.run.dataDirectory, root_ + c.created);
    // The current directory stays where the selector left it.
    EXPECT_EQ(session->machine.fileSystem().currentDirectory() + "/" +
                  std::filesystem::path(c.created).filename().string(),
              root_ + c.created);
  }
}

TEST_F(CreateDirectory, DirectoryThatCannotBeMadeIsReportedAndChangesNothing) {
  // Nothing typed, a name already taken, the parent directory and a name of blanks are refused
  // alike.
  for (const char* typed : {"", "type alt\n", "type ..\n", "type    \n"}) {
    // Counting uses up a directory_iterator, so the second count makes a new one. SetUp leaves two
    // entries, alt and liste.txt, and a refused name adds none, so the cases can share the
    // directory.
    const auto before = std::distance(std::filesystem::directory_iterator(root_ + "/work"),
                                      std::filesystem::directory_iterator());
    auto session = create("key esc\n", typed, "expect Verzeichnis kann nicht erzeugt werden!\n");
    EXPECT_EQ(session->state.run.dataDirectory, "/vorher") << typed;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ + "/work"),
                            std::filesystem::directory_iterator()),
              before);
  }
}

}  // namespace
}  // namespace pk

namespace pk {
namespace {}  // namespace
}  // namespace pk
