// The bit-image transfer of a screen area: layout of the bands, pins, margin, the ready
// test, Esc and a printer that stops taking bytes.
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>

#include "operations/hardcopy.h"
#include "platform/machine.h"
#include "tests/support/print_test_support.h"

namespace pk {
namespace {

using test::ScratchDirectory;
using test::ScriptedBackend;

constexpr char kEsc[] = "\x1B";

// Expected numbers for one print size. The area covers 524 - x1 + 1 columns and 425 rows; countLow
// + 256 * countHigh is the column count, as 13 + 2 * 256 = 525. For the small size 425 rows in
// bands of 24 make 18 bands, the last with 17 rows, so 17 pins are set: 0xFFFF80. The large size
// uses three pins per row and 8 rows per band, which leaves one row in band 54: 0xE00000.
struct AreaCase {
  const char* name;
  HardcopyVariant variant;
  int16_t x1;
  int columns, countLow, countHigh, bands;
  uint32_t lastBandPins;    // a fully lit column in the last band: rows below y2 stay blank
  uint32_t withoutTopRow;   // column 1 of band 1, its top pixel dark
  uint32_t withoutLastRow;  // column 2 of band 1, the band's last screen row dark
};

// n = 101: x2 = 524, y2 = 454.
const AreaCase kAreaCases[] = {
    {"small", kHardcopySmall, 0, 525, 13, 2, 18, 0xFFFF80, 0x7FFFFF, 0xFFFFFE},
    {"medium", kHardcopyMedium, 50, 475, 219, 1, 36, 0xFFC000, 0x3FFFFF, 0xFFFFFC},
    {"large", kHardcopyLarge, 70, 455, 199, 1, 54, 0xE00000, 0x1FFFFF, 0xFFFFF8},
};

class ScreenArea : public ::testing::Test {
 protected:
  std::string printerFile() const { return dir.file("drucker.prn"); }
  std::string printed() const { return test::fileBytes(printerFile()); }

  // dir and keys must be declared before machine: members are initialised in this order, and
  // machine is built from both.
  ScratchDirectory dir;
  ScriptedBackend keys;
  Machine machine{keys, dir.path(), printerFile()};
};

// Colour 7 stands for lit here; a pixel prints when its colour is not 0.
void lightWholeScreen(GraphicsScreen& screen) {
  for (int y = 0; y < GraphicsScreen::kHeight; ++y) {
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) screen.setPixel(x, y, 7);
  }
}

TEST_F(ScreenArea, BandsColumnsAndPinsOfTheThreeSizes) {
  for (const AreaCase& c : kAreaCases) {
    SCOPED_TRACE(c.name);
    // Removed before each size, so that the stream parsed below comes from this transfer alone.
    std::remove(printerFile().c_str());
    GraphicsScreen& screen = machine.graphics();
    lightWholeScreen(screen);
    const int rows = c.variant.rowsPerBand;
    // Two dark pixels mark the ends of band 1: the top row in column 1 and the last row in column
    // 2. Swapped pin order or a band shifted by one row would clear different pins.
    screen.setPixel(c.x1 + 1, 30, 0);
    screen.setPixel(c.x1 + 2, 30 + rows - 1, 0);
    const int16_t error = printScreenArea(machine, c.variant, c.x1, 30, 524, 454, 0.0f);
    EXPECT_EQ(error, 0);

    const test::AreaStream stream = test::parseAreaStream(printed());
    EXPECT_TRUE(stream.closed);
    ASSERT_EQ(static_cast<int>(stream.bands.size()), c.bands);
    for (size_t b = 0; b < stream.bands.size(); ++b) {
      const test::Band& band = stream.bands[b];
      EXPECT_EQ(band.mode, c.variant.mode);
      EXPECT_EQ(band.countLow, c.countLow);
      EXPECT_EQ(band.countHigh, c.countHigh);
      ASSERT_EQ(band.columns, c.columns);
      const bool last = b + 1 == stream.bands.size();
      // Starts at 3 because columns 1 and 2 contain the dark pixels; the first three columns of
      // band 1 are checked separately below.
      for (int col = 3; col < band.columns; ++col) {
        ASSERT_EQ(band.pins(col), last ? c.lastBandPins : 0xFFFFFFu)
            << "band " << b << " col " << col;
      }
    }
    EXPECT_EQ(stream.bands[0].pins(0), 0xFFFFFFu);
    EXPECT_EQ(stream.bands[0].pins(1), c.withoutTopRow);
    EXPECT_EQ(stream.bands[0].pins(2), c.withoutLastRow);
  }
}

// A dark screen with scattered lit pixels, some at the edges of the area and of groups of
// eight: every printed column has the pins of its lit pixels, as the screen shows them.
TEST_F(ScreenArea, PinsFollowTheLitPixelsOfAMostlyDarkScreen) {
  for (const AreaCase& c : kAreaCases) {
    SCOPED_TRACE(c.name);
    std::remove(printerFile().c_str());
    GraphicsScreen& screen = machine.graphics();
    screen.clear();
    // A fixed start value and wrapping unsigned arithmetic give the same pixels on each run, so a
    // failure can be repeated.
    uint32_t random = 12345;
    for (int k = 0; k < 400; ++k) {
      random = random * 1103515245u + 12345u;
      // The shifts leave at most 24 and 12 bits, so the casts cannot turn negative before the
      // remainder is taken. The colour runs from 1 to 15 and is never the dark 0.
      screen.setPixel(static_cast<int>(random >> 8) % GraphicsScreen::kWidth,
                      static_cast<int>(random >> 20) % GraphicsScreen::kHeight, 1 + k % 15);
    }
    for (const int x : {int{c.x1}, c.x1 + 7, c.x1 + 8, 516, 517, 523, 524}) {
      screen.setPixel(x, 31, 4);
    }
    ASSERT_EQ(printScreenArea(machine, c.variant, c.x1, 30, 524, 454, 0.0f), 0);

    const test::AreaStream stream = test::parseAreaStream(printed());
    ASSERT_EQ(static_cast<int>(stream.bands.size()), c.bands);
    const int rows = c.variant.rowsPerBand;
    for (size_t b = 0; b < stream.bands.size(); ++b) {
      for (int col = 0; col < stream.bands[b].columns; ++col) {
        uint32_t expected = 0;
        for (int row = 0; row < rows; ++row) {
          const int y = 30 + static_cast<int>(b) * rows + row;
          // Rows below y2 must stay blank even if the screen has lit pixels there, which the
          // random ones can be.
          if (y > 454 || screen.pixel(c.x1 + col, y) == 0) continue;
          for (int repeat = 0; repeat < c.variant.pinsPerRow; ++repeat) {
            // The top row of a band belongs to the highest bit. With two pins per row, row 1 sets
            // 0x200000 and 0x100000.
            expected |= 0x800000u >> (row * c.variant.pinsPerRow + repeat);
          }
        }
        ASSERT_EQ(stream.bands[b].pins(col), expected) << "band " << b << " col " << col;
      }
    }
  }
}

TEST_F(ScreenArea, MarginColumnsComeFirstAndCountInTheWidth) {
  struct MarginCase {
    HardcopyVariant variant;
    int16_t x1;
    int blankColumns;
  };
  // 5 mm: 900 / 25.4 = 35.43, 450 / 25.4 = 17.72, 300 / 25.4 = 11.81.
  const MarginCase cases[] = {
      {kHardcopySmall, 0, 35}, {kHardcopyMedium, 50, 18}, {kHardcopyLarge, 70, 12}};
  for (const MarginCase& c : cases) {
    SCOPED_TRACE(c.variant.mode);
    std::remove(printerFile().c_str());
    lightWholeScreen(machine.graphics());
    printScreenArea(machine, c.variant, c.x1, 30, 524, 454, 5.0f);
    const test::AreaStream stream = test::parseAreaStream(printed());
    ASSERT_FALSE(stream.bands.empty());
    for (const test::Band& band : stream.bands) {
      // The margin is part of the announced width, so a band must carry that many more columns;
      // otherwise the count sent would not match the data.
      ASSERT_EQ(band.columns, 524 - c.x1 + 1 + c.blankColumns);
      // Each column takes three bytes, one bit for each of the 24 pins.
      ASSERT_EQ(band.data.substr(0, 3 * c.blankColumns), std::string(3 * c.blankColumns, '\0'));
    }
    EXPECT_EQ(stream.bands[0].pins(c.blankColumns), 0xFFFFFFu);
  }
  // The small size's 35 columns: c = 560, low byte 48, high byte 2.
  std::remove(printerFile().c_str());
  printScreenArea(machine, kHardcopySmall, 0, 30, 524, 454, 5.0f);
  const test::Band first = test::parseAreaStream(printed()).bands.at(0);
  EXPECT_EQ(first.countLow, 48);
  EXPECT_EQ(first.countHigh, 2);
}

// The missing directory makes the printer unavailable. The transfer must report 1 without creating
// the directory and before its first look at the keyboard.
TEST_F(ScreenArea, NotReadyPrinterGetsNothing) {
  Machine offline{keys, dir.path(), dir.file("no-such-directory/drucker.prn")};
  lightWholeScreen(offline.graphics());
  const int16_t error = printScreenArea(offline, kHardcopySmall, 0, 30, 524, 454, 0.0f);
  EXPECT_EQ(error, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("no-such-directory")));
  EXPECT_EQ(keys.polls, 0);
}

// The keyboard is polled once per band. The x at the first poll has no effect, and the Esc at the
// third lets band 3 finish. Stopping this way is no error: the result is 0 and the closing
// sequence is still sent.
TEST_F(ScreenArea, EscEndsTheTransferAfterTheCurrentBandButClosesIt) {
  lightWholeScreen(machine.graphics());
  keys.keyAt(1, "x");  // dropped
  keys.keyAt(3, kEsc);
  const int16_t error = printScreenArea(machine, kHardcopyMedium, 50, 30, 524, 454, 0.0f);
  EXPECT_EQ(error, 0);
  const test::AreaStream stream = test::parseAreaStream(printed());
  EXPECT_EQ(stream.bands.size(), 3u);
  EXPECT_TRUE(stream.closed);
}

// In a child process whose files may not grow beyond `limit` bytes: the write after that
// fails as it would on a printer that has stopped. 0 when the transfer reported it.
int printWithFileLimit(Machine& machine, long limit) {
  // By default SIGXFSZ would kill the process at the limit. When it is ignored, the write fails
  // with an error that the transfer can report.
  std::signal(SIGXFSZ, SIG_IGN);
  // Lowering the hard limit as well cannot be undone by an ordinary process, which is one reason
  // to call this only in a child.
  const rlimit fileSize{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
  setrlimit(RLIMIT_FSIZE, &fileSize);
  const int16_t error = printScreenArea(machine, kHardcopySmall, 0, 30, 524, 454, 0.0f);
  const bool reported =
      error == 1 && machine.printer().readPrinterStatus() == PrinterPort::kNotReady;
  return reported ? 0 : 3;
}

TEST_F(ScreenArea, PrinterThatStopsTakingBytesEndsTheTransferWithNothingMore) {
  lightWholeScreen(machine.graphics());
  // 5 bytes of introduction, three bytes for each of 525 columns and 2 bytes at the end: 1582 per
  // band, so takes is 5 + 4 * 1582 = 6333.
  const long bandBytes = 5 + 3 * 525 + 2;
  const long takes = 5 + 4 * bandBytes;  // the opening and four bands
  // EXPECT_EXIT runs the statement in a child process, so the limit does not reach the other
  // tests. _Exit skips destructors and buffered output, which belong to the parent; the parent
  // then reads the file the child left.
  EXPECT_EXIT(std::_Exit(printWithFileLimit(machine, takes)), ::testing::ExitedWithCode(0), "");
  const std::string bytes = printed();
  EXPECT_EQ(static_cast<long>(bytes.size()), takes);
  const test::AreaStream stream = test::parseAreaStream(bytes);
  EXPECT_EQ(stream.bands.size(), 4u);
  // Once a write has failed nothing more may be sent, not even the closing sequence, unlike the
  // end by Esc.
  EXPECT_FALSE(stream.closed);
}

// The error flag is passed in and handed back, so a series of calls can run on after a failure
// without sending anything further.
TEST_F(ScreenArea, SendPrinterBytesOnlyWhileTheFlagIsClearAndThePrinterReady) {
  PrinterPort& printer = machine.printer();
  ASSERT_TRUE(printer.openRawChannel());
  int16_t error = sendPrinterBytes(printer, "dropped", 1);
  EXPECT_EQ(error, 1);
  // The explicit length keeps the zero byte, which a plain literal would lose. Both it and the
  // line feed must arrive unchanged.
  error = sendPrinterBytes(printer, std::string("a\nb\0", 4), 0);
  EXPECT_EQ(error, 0);
  printer.closeRawChannel();
  EXPECT_EQ(printed(), std::string("a\nb\0", 4));

  Machine offline{keys, dir.path(), dir.file("no-such-directory/drucker.prn")};
  // error is 0 again at this point, so the 1 returned comes from the printer and not from the flag
  // passed in.
  error = sendPrinterBytes(offline.printer(), "x", error);
  EXPECT_EQ(error, 1);
}

}  // namespace
}  // namespace pk
