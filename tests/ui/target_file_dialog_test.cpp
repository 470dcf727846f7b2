// The target file name dialog driven by key scripts.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/selector_fixture.h"
#include "ui/dialogs.h"
#include "ui/file_selector.h"

namespace pk {
namespace {

using test::gridText;
using test::paintedWith;
using test::rowOf;
using test::sameCells;
using test::textAt;

// Types names into the target file dialog by key script and checks the name it returns along with
// the screens shown on the way. The name method starts selectTargetFile in the given directory and
// leaves its return value in result, which the next call overwrites, so a test must check it
// before running another script. A script has to end in an accepted name or in Esc on an empty
// one, which yields kEscape.
class TargetFileDialog : public test::SelectorTest {
 protected:
  std::unique_ptr<ScriptRun> name(const std::string& script,
                                  const std::string& directory = "home/work") {
    return run(script, directory,
               [&](Machine& machine) { result = selectTargetFile(machine, "*.opt", "*.opt"); });
  }
};

TEST_F(TargetFileDialog, DefaultExtensionIsAddedUnlessTheNameHasOne) {
  const struct {
    const char* typed;
    // A trailing dot counts as an extension of its own: it keeps .opt away and is itself dropped.
    // Names also come back in lower case.
    const char* returned;
  } cases[] = {{"test", "test.opt"},
               {"test.", "test"},
               {"test.dat", "test.dat"},
               {"TEST", "test.opt"},
               {"a_b.c", "a_b.c"}};
  // The cases share one tree, and both "test" and "TEST" arrive at test.opt without an overwrite
  // question, because the dialog returns a name and creates no file.
  for (const auto& c : cases) {
    name(std::string("type ") + c.typed + "\nkey enter\n");
    EXPECT_EQ(result, c.returned) << c.typed;
  }
}

TEST_F(TargetFileDialog, ScreenShowsTheMatchingFilesAndTheNameBox) {
  tree.file("home/work/alt.opt");
  tree.file("home/work/other.txt");
  auto session = name("screen box\nkey enter\nscreen empty\nkey esc\n");
  EXPECT_EQ(result, kEscape);
  const TextScreen& box = shot(*session, "box");
  const std::string grid = gridText(box);
  EXPECT_NE(grid.find("alt      opt"), std::string::npos);
  EXPECT_EQ(grid.find("other"), std::string::npos);
  EXPECT_EQ(rowOf(box, 25), " F2: Drive/Dir" + std::string(56, ' ') + "Esc: Exit ");
  EXPECT_EQ(textAt(box, 23, 15, 33), "╔═══════════════════════════════╗");
  EXPECT_EQ(textAt(box, 25, 16, 29), "Name des Files für Diskette: ");
  EXPECT_EQ(textAt(box, 25, 17, 27), "Standard-Extension: '*.opt'");
  EXPECT_EQ(textAt(box, 25, 18, 2), "> ");
  EXPECT_TRUE(paintedWith(box, 24, 16, 31, 0x70));
  // The frame covers columns 23 to 55, so these two cells are its shadow.
  EXPECT_TRUE(paintedWith(box, 56, 16, 2, 0x08));
  EXPECT_EQ(box.cursorRow(), 18);
  EXPECT_EQ(box.cursorCol(), 27);
  // Enter on an empty name beeps and keeps the box.
  EXPECT_EQ(session->backend.bells().size(), 1u);
  EXPECT_TRUE(sameCells(box, shot(*session, "empty")));
  // The caller's screen is back.
  EXPECT_EQ(rowOf(session->machine.text(), 25), std::string(80, ' '));
}

TEST_F(TargetFileDialog, OverwriteQuestion) {
  tree.file("home/work/test.opt");
  const struct {
    const char* answer;
    const char* returned;
  } cases[] = {{"type n\ntype neu\nkey enter\n", "neu.opt"},
               {"key f1\ntype neu\nkey enter\n", "neu.opt"},
               {"type J\n", "test.opt"},
               {"type j\n", "test.opt"}};
  // The file must still be there for each case, so this also shows that a yes just returns the
  // name and leaves the file in place.
  for (const auto& c : cases) {
    auto session = name(std::string("type test\nkey enter\nscreen question\n") + c.answer);
    EXPECT_EQ(result, c.returned) << c.answer;
    const TextScreen& question = shot(*session, "question");
    EXPECT_EQ(textAt(question, 17, 16, 47), "Eine Datei dieses Namens ist bereits vorhanden!");
    EXPECT_EQ(textAt(question, 17, 18, 43), "Soll sie überschrieben werden (j/<Taste>) ?");
    EXPECT_TRUE(paintedWith(question, 15, 15, 51, 0x4E));
    EXPECT_TRUE(question.cursorVisible());
    EXPECT_EQ(question.cursorRow(), 18);
    EXPECT_EQ(question.cursorCol(), 61);
    EXPECT_EQ(session->backend.bells().size(), 1u);
  }
}

TEST_F(TargetFileDialog, BadNamesAreRefused) {
  tree.dir("home/work/box.opt");
  // "box" is refused only once .opt is added, since box.opt is a directory. Esc closes the
  // message, and the refused name must be gone from the input for "gut" to give gut.opt.
  for (const char* bad : {"a*b", "a?", "*.opt", "box", ".", "..", ".opt"}) {
    auto session = name(std::string("type ") + bad +
                        "\nkey enter\nscreen refused\nkey esc\ntype gut\nkey enter\n");
    EXPECT_EQ(result, "gut.opt") << bad;
    const TextScreen& refused = shot(*session, "refused");
    EXPECT_EQ(textAt(refused, 29, 16, 23), "Unzulässiger Dateiname!") << bad;
    EXPECT_TRUE(paintedWith(refused, 27, 15, 27, 0x4E));
    EXPECT_EQ(session->backend.bells().size(), 1u);
  }
}

TEST_F(TargetFileDialog, EscapeClearsATypedNameFirst) {
  // If Esc did not clear the input, the result would be abcx.opt. In the second script the first
  // Esc clears and the second one leaves.
  name("type abc\nkey esc\ntype x\nkey enter\n");
  EXPECT_EQ(result, "x.opt");
  name("type abc\nkey esc\nkey esc\n");
  EXPECT_EQ(result, kEscape);
}

TEST_F(TargetFileDialog, F2NavigatesWithoutFilesAndNamesTheFileThere) {
  tree.dir("home/work/sub");
  tree.file("home/work/alt.opt");
  auto session = name(
      "key f2\nscreen browse\nkey f2\nkey f3\nkey down\nkey enter\nkey esc\nscreen back\ntype "
      "neu\nkey enter\n");
  // The name comes back without a path; the directory chosen while navigating is kept as the file
  // system's current one, so the two belong together.
  EXPECT_EQ(result, "neu.opt");
  EXPECT_EQ(session->machine.fileSystem().currentDirectory(), tree.path("home/work/sub"));
  const TextScreen& browse = shot(*session, "browse");
  EXPECT_EQ(rowOf(browse, 25), std::string(70, ' ') + "Esc: Exit ");
  EXPECT_EQ(gridText(browse).find("alt"), std::string::npos);
  // Fourth in the single row after -C-, -H- and "..", which is why one Down from ".." reaches it.
  EXPECT_EQ(textAt(browse, 41, 4, 12), "sub         ");
  // F2 and F3 mean nothing while navigating.
  EXPECT_EQ(session->backend.bells().size(), 2u);
  const TextScreen& back = shot(*session, "back");
  EXPECT_EQ(rowOf(back, 25), " F2: Drive/Dir" + std::string(56, ' ') + "Esc: Exit ");
  EXPECT_NE(rowOf(back, 2).find(tree.path("home/work/sub")), std::string::npos);
}

}  // namespace
}  // namespace pk
