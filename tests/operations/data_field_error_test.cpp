/*
 * Checks the screen that reports a failed data field operation and then ends the program.
 * reportFieldError receives an error code and a number for the place of the call; code 0 passes
 * silently, while the other codes tested show four rows, ring the bell once, read a line and leave
 * by ProgramExit. The files are closed on the way out, so data written earlier must be found on
 * disk. The tests run it in text and graphics mode, with typed keys, without input and under a key
 * script, and also reach the same screen through a FieldError thrown by open.
 */
#include <gtest/gtest.h>

#include "base/cp437.h"
#include "core/data_field.h"
#include "operations/field_error_screen.h"
#include "platform/headless/script_run.h"
#include "tests/support/data_field_support.h"

namespace pk {
namespace {

using test::FieldMachine;
using test::fileByteValues;

// Converts before padding, because the width counts screen cells: CP437 has one byte per cell,
// while an umlaut in UTF-8 would count twice. A text longer than width would be cut.
std::string padded(const std::string& utf8, int width) {
  std::string text = cp437(utf8);
  text.resize(static_cast<size_t>(width), ' ');
  return text;
}

// Callers can therefore hand over the result of an operation without testing it first.
TEST(ReportFieldError, CodeZeroShowsNothing) {
  FieldMachine fm;
  fm.machine.text().writeText(1, 1, "menu", 0x70);
  reportFieldError(fm.machine, 0, 73);
  EXPECT_EQ(fm.machine.text().rowText(1).substr(0, 4), "menu");
  EXPECT_EQ(fm.backend.bells, 0);
}

TEST(ReportFieldError, TextScreenShowsSiteMessageAndPromptThenEnds) {
  FieldMachine fm;
  // 2000 characters fill 25 rows of 80, so the blank rows 1 and 5 expected below prove that the
  // screen was cleared.
  fm.machine.text().writeText(1, 1, std::string(2000, 'x'), 0x7F);
  int16_t number = 0;
  ASSERT_EQ(createDataField(fm.machine.dataFields(), "f.dat", "long", 2, 1, number), 0);
  ASSERT_EQ(writeFieldLong(fm.machine.dataFields(), number, 1, 9), 0);
  // The backspace takes back the b, which is why the prompt row ends in "a" alone.
  fm.backend.type("ab\b\r");

  EXPECT_THROW(reportFieldError(fm.machine, kFieldCannotCreate, 73), ProgramExit);

  const TextScreen& text = fm.machine.text();
  EXPECT_EQ(text.rowText(1), padded("", 80));
  EXPECT_EQ(text.rowText(2), padded("Fehler bei virtueller Datenfeldoperation 73 ", 80));
  EXPECT_EQ(text.rowText(3), padded("falscher Pfad oder file readonly", 80));
  EXPECT_EQ(text.rowText(4), padded("Bildschirm löscht nach <Enter>? a", 80));
  EXPECT_EQ(text.rowText(5), padded("", 80));
  EXPECT_EQ(fm.backend.bells, 1);
  // Files are closed, and what was written is on disk.
  EXPECT_FALSE(fm.machine.files().isOpen(number));
  // Two 4-byte records, the first holding 9 with its low byte first, followed by two more zero
  // bytes: 2 * 4 + 2 = 10.
  EXPECT_EQ(fileByteValues(fm.dir.path("f.dat")),
            std::vector<uint8_t>({9, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The report starts from a cleared screen here too: "old text" is gone from row 1, and the message
// stands in the same rows as in text mode.
TEST(ReportFieldError, GraphicsScreenShowsTheSameLines) {
  FieldMachine fm;
  fm.machine.setGraphicsMode();
  fm.machine.graphics().printLine("old text");
  fm.backend.type("\r");

  EXPECT_THROW(reportFieldError(fm.machine, kFieldDiskFull, 116), ProgramExit);

  const GraphicsScreen& g = fm.machine.graphics();
  EXPECT_EQ(g.textRowString(1), padded("", 80));
  EXPECT_EQ(g.textRowString(2), padded("Fehler bei virtueller Datenfeldoperation 116 ", 80));
  EXPECT_EQ(g.textRowString(3), padded("Datenträger voll", 80));
  EXPECT_EQ(g.textRowString(4), padded("Bildschirm löscht nach <Enter>? ", 80));
  EXPECT_EQ(fm.backend.bells, 1);
}

// Codes 3 and 6 share one text, and a code without its own text, such as 8, falls back to the one
// for 100. The number -1 shows the sign position: a positive number has a blank there, a negative
// one its minus, so "operation-1" has no gap.
TEST(ReportFieldError, MessageOfEveryCode) {
  const struct {
    int16_t code;
    const char* message;
  } cases[] = {
      {1, "falscher Typ"},
      {2, "falscher Pfad oder file readonly"},
      {3, "Datenträger voll"},
      {4, "Wert ist ein falscher Datentyp"},
      {5, "falsche Variable (filenummer) oder ungeöffnetes File"},
      {6, "Datenträger voll"},
      {7, "Überschreitung der Satznummer oder Dimension"},
      {100, "sonstiger Fehler"},
      {8, "sonstiger Fehler"},
  };
  for (const auto& c : cases) {
    // Each report ends the program, so each code gets a fresh machine.
    FieldMachine fm;
    fm.backend.type("\r");
    EXPECT_THROW(reportFieldError(fm.machine, c.code, -1), ProgramExit);
    EXPECT_EQ(fm.machine.text().rowText(2),
              padded("Fehler bei virtueller Datenfeldoperation-1 ", 80));
    EXPECT_EQ(fm.machine.text().rowText(3), padded(c.message, 80)) << c.code;
  }
}

// Nothing is typed, so the prompt never gets its Enter. The report must still end in ProgramExit,
// and the value 258 = 1 * 256 + 2 must be on disk as the bytes 2, 1.
TEST(ReportFieldError, ClosedWindowAtThePromptStillEndsWithFilesFlushed) {
  test::FieldDirectory dir;
  {
    test::TypingBackend backend;
    Machine machine(backend, dir.root(), dir.path("drucker.prn"));
    int16_t number = 0;
    ASSERT_EQ(createDataField(machine.dataFields(), "f.dat", "%", 1, 1, number), 0);
    ASSERT_EQ(writeFieldInteger(machine.dataFields(), number, 1, int16_t{258}), 0);
    EXPECT_THROW(reportFieldError(machine, kFieldOtherError, 5), ProgramExit);
  }
  EXPECT_EQ(fileByteValues(dir.path("f.dat")), std::vector<uint8_t>({2, 1, 0, 0}));
}

// open throws a FieldError instead of returning a code. showFieldError turns it into the same
// screen, with 0 as the number of the place.
TEST(OpenDataField, FailureEndsTheProgramWithCode2AtSite0) {
  FieldMachine fm;
  fm.backend.type("\r");
  // The menu shows the error the store throws.
  const auto openThroughTheMenu = [&] {
    try {
      fm.machine.dataFields().open("nowhere/raster.dat", 4);
    } catch (const FieldError& e) {
      showFieldError(fm.machine, e);
    }
  };
  EXPECT_THROW(openThroughTheMenu(), ProgramExit);
  EXPECT_EQ(fm.machine.text().rowText(2),
            padded("Fehler bei virtueller Datenfeldoperation 0 ", 80));
  EXPECT_EQ(fm.machine.text().rowText(3), padded("falscher Pfad oder file readonly", 80));
}

// The failed creation of an optics data file on the graphics screen of the headless machine:
// the example of the error screen, read by a script that types a line and Enter.
TEST(ReportFieldError, KeyScriptSeesTheExampleScreenAndTheEnd) {
  test::FieldDirectory dir;
  const std::string script =
      "expect Bildschirm löscht nach <Enter>?\n"
      "screen fehler.txt\n"
      "type 12\n"
      "key enter\n"
      "expect-exit\n";
  // Lives outside the body because reportFieldError does not return; the code could not be handed
  // back otherwise.
  int16_t code = 0;
  auto session = runOnHeadlessMachine(script, {dir.root(), ""}, [&](Machine& m) {
    m.setGraphicsMode();
    int16_t number = 0;
    code = createDataField(m.dataFields(), "fehlt/system.opt", "#", 69, 1, number);
    reportFieldError(m, code, 73);
    m.printLine("not reached");
  });
  EXPECT_EQ(session->result.status, 0) << session->result.message;
  EXPECT_TRUE(session->result.programEnded);
  EXPECT_EQ(code, kFieldCannotCreate);
  // Checked first because operator[] below would create an empty snapshot if the name were
  // missing.
  ASSERT_EQ(session->snapshots.count("fehler.txt"), 1u);
  const GraphicsScreen& shown = session->snapshots["fehler.txt"].graphics;
  EXPECT_EQ(shown.textRowString(1), padded("", 80));
  EXPECT_EQ(shown.textRowString(2), padded("Fehler bei virtueller Datenfeldoperation 73 ", 80));
  EXPECT_EQ(shown.textRowString(3), padded("falscher Pfad oder file readonly", 80));
  EXPECT_EQ(shown.textRowString(4), padded("Bildschirm löscht nach <Enter>? ", 80));
  // The snapshot was taken before the typing, so it shows the bare prompt, while the final screen
  // also has the echoed 12. Row 5 stays blank because the line after the report is not reached.
  EXPECT_EQ(session->machine.graphics().textRowString(4),
            padded("Bildschirm löscht nach <Enter>? 12", 80));
  EXPECT_EQ(session->backend.bells().size(), 1u);
  EXPECT_EQ(session->machine.graphics().textRowString(5), padded("", 80));
}

}  // namespace
}  // namespace pk
