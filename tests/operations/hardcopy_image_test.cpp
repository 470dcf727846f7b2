// The dither picture of the intensity raster: level rule, dot patterns, cell places, frame,
// Esc and read errors.
#include <cmath>
#include <map>
#include <utility>

#include "core/data_field.h"
#include "operations/field_error_screen.h"
#include "operations/hardcopy.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "tests/support/print_test_support.h"

namespace pk {
namespace {

using test::ScratchDirectory;
using test::ScriptedBackend;

// Takes an intensity to its printed dots in two stages, first the pure functions and then a drawn
// screen. dotLevel turns a value into a level from 0 to 16, and hasDot tells which dots of a 4 by
// 4 block that level sets. The fixture creates a raster field, the tests fill some cells through
// setCell, call drawHardcopyImage and read the pixels back. A finished drawing returns the raster
// size, one stopped by Esc returns 0, and a failed read throws a FieldError.
constexpr int32_t kSize = 101;

TEST(DotLevel, SixteenTimesTheValueRoundedUpFromATenth) {
  // With g = 16 v, 0.07 gives 1.12 and so level 2, and 0.53 gives 8.48 and so level 9. Below g =
  // 0.1 no dot is set, and above g = 16 the level stays at 16.
  const std::pair<float, int> cases[] = {
      {0.0f, 0},  {0.005f, 0}, {-0.5f, 0},  {0.01f, 1}, {0.0625f, 1},  // g = 1
      {0.07f, 2}, {0.125f, 2}, {0.126f, 3}, {0.25f, 4}, {0.5f, 8},
      {0.53f, 9}, {0.99f, 16}, {1.0f, 16},  {1.7f, 16},
  };
  for (const auto& [v, level] : cases) EXPECT_EQ(dotLevel(v), level) << v;
  // g right at and just beside the bounds 0.1, 1 and 16.
  const std::pair<float, int> bounds[] = {{0.00625f, 1},
                                          {std::nextafter(0.00625f, 0.0f), 0},
                                          {std::nextafter(0.0625f, 1.0f), 2},
                                          {std::nextafter(1.0f, 2.0f), 16}};
  // Multiplying by 16 changes just the exponent of the float, so the next float beside v is also
  // the next one beside g, and a bound compared with the wrong sign shows here.
  for (const auto& [v, level] : bounds) EXPECT_EQ(dotLevel(v), level) << v;
}

int dotsOf(int level) {
  int dots = 0;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) dots += hasDot(level, r, c);
  }
  return dots;
}

// True when the dots of smaller are all set at level too; extra dots of level do not matter.
bool contains(int level, int smaller) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (hasDot(smaller, r, c) && !hasDot(level, r, c)) return false;
    }
  }
  return true;
}

TEST(DotPattern, LevelKHasKDotsAndFromLevel4OnEachAddsOne) {
  EXPECT_EQ(dotsOf(0), 0);
  for (int level = 1; level <= 16; ++level) {
    EXPECT_EQ(dotsOf(level), level);
    // Level 4 starts afresh with the four corners, while level 3 still holds the inner dot of
    // level 1 (row 2, column 1, counted from 0), so 4 cannot contain 3.
    if (level != 4 && level > 1) {
      EXPECT_TRUE(contains(level, level - 1)) << level;
    }
  }
  EXPECT_FALSE(contains(4, 3));
}

// The patterns of the printed levels, rows from the top.
const std::map<int, std::vector<std::string>> kPatterns = {
    {1, {"....", "....", ".X..", "...."}},
    {4, {"X..X", "....", "....", "X..X"}},
    {8, {"X..X", ".XX.", ".XX.", "X..X"}},
    {16, {"XXXX", "XXXX", "XXXX", "XXXX"}},
};

class HardcopyImage : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.setGraphicsMode();
    // A fatal failure in SetUp keeps the test body from running, so no test draws from a field
    // that was not created.
    ASSERT_EQ(
        createDataField(machine.dataFields(), "raster.dat", "single", kSize, kSize, rasterFile), 0);
  }
  void setCell(int32_t i, int32_t j, float v) {
    // ASSERT leaves just this helper: a failed write marks the test as failed, but the test goes
    // on.
    ASSERT_EQ(writeFieldSingle2D(machine.dataFields(), rasterFile, kSize, i, j, v), 0);
  }
  int litPixels(int x1, int y1, int x2, int y2) {
    int lit = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) lit += machine.graphics().pixel(x, y) != 0;
    }
    return lit;
  }
  // Cell (i, j): screen columns 97 + 4i .. 100 + 4i, rows 40 + 4n - 4j .. 43 + 4n - 4j.
  std::vector<std::string> cellDots(int32_t i, int32_t j) {
    std::vector<std::string> rows;
    for (int r = 0; r < 4; ++r) {
      std::string row;
      for (int c = 0; c < 4; ++c) {
        const int colour = machine.graphics().pixel(97 + 4 * i + c, 40 + 4 * kSize - 4 * j + r);
        EXPECT_TRUE(colour == 0 || colour == 15);
        row += colour ? 'X' : '.';
      }
      rows.push_back(row);
    }
    return rows;
  }

  ScratchDirectory dir;
  ScriptedBackend keys;
  // Takes keys and the paths of dir, so it must stay declared after both; members are built in
  // this order and destroyed in reverse.
  Machine machine{keys, dir.path(), dir.file("drucker.prn")};
  int16_t rasterFile = 0;
};

TEST_F(HardcopyImage, CellsGetTheirLevelsPatternInsideTheFrame) {
  struct Cell {
    int32_t i, j;
    float v;
    int level;
  };
  const Cell cells[] = {{1, 1, 1.0f, 16},   {2, 1, 0.5f, 8},          {3, 1, 0.005f, 0},
                        {50, 60, 0.25f, 4}, {kSize, kSize, 0.01f, 1}, {kSize, 1, 0.0f, 0}};
  for (const Cell& c : cells) setCell(c.i, c.j, c.v);
  const int32_t n = drawHardcopyImage(machine, rasterFile, kSize);
  EXPECT_EQ(n, kSize);
  int dots = 0;
  for (const Cell& c : cells) {
    SCOPED_TRACE(testing::Message() << "cell " << c.i << "," << c.j);
    // kPatterns has no entry for level 0, and at would throw.
    if (c.level == 0) {
      EXPECT_EQ(cellDots(c.i, c.j), std::vector<std::string>(4, "...."));
    } else {
      EXPECT_EQ(cellDots(c.i, c.j), kPatterns.at(c.level));
    }
    dots += c.level;
  }
  // The viewport (100, 40) .. (504, 444) holds these dots and nothing else; the frame in
  // colour 15 runs one pixel outside it, from (99, 39) to (505, 445).
  EXPECT_EQ(litPixels(100, 40, 504, 444), dots);
  // The frame is 505 - 99 + 1 = 407 pixels wide and high. The two sides are counted without the
  // corners, so 814 + 810 = 1624 pixels.
  const int frame = 2 * 407 + 2 * 405;
  EXPECT_EQ(litPixels(99, 39, 505, 445), dots + frame);
  EXPECT_EQ(litPixels(0, 0, 639, 479), dots + frame);
  for (const auto& [x, y] : {std::pair{99, 39}, {505, 39}, {99, 445}, {505, 445}, {300, 39}}) {
    EXPECT_EQ(machine.graphics().pixel(x, y), 15) << x << "," << y;
  }
}

TEST_F(HardcopyImage, EscStopsTheDrawingOtherKeysAreDropped) {
  for (int32_t i = 1; i <= 2; ++i) {
    for (int32_t j = 1; j <= kSize; ++j) setCell(i, j, 1.0f);
  }
  keys.keyAt(2, "a");
  keys.keyAt(5, "\x1B");
  const int32_t n = drawHardcopyImage(machine, rasterFile, kSize);
  EXPECT_EQ(n, 0);
  // One poll goes with each cell drawn, and the cell whose poll finds Esc is still drawn. The key
  // at poll 2 did not end the drawing.
  EXPECT_EQ(keys.polls, 5);
  EXPECT_EQ(litPixels(100, 40, 504, 444), 5 * 16);  // cells (1, 1) .. (1, 5)
  EXPECT_EQ(cellDots(1, 5), kPatterns.at(16));
  EXPECT_EQ(cellDots(1, 6), std::vector<std::string>(4, "...."));
}

TEST_F(HardcopyImage, ReadErrorEndsTheProgramWithSite10) {
  keys.keyAt(1, "\r");
  // The menu shows the error the picture throws.
  const auto drawThroughTheMenu = [&] {
    try {
      // The fixture did not create a field 9, so reading a cell fails.
      drawHardcopyImage(machine, 9, kSize);
    } catch (const FieldError& e) {
      showFieldError(machine, e);
    }
  };
  EXPECT_THROW(drawThroughTheMenu(), ProgramExit);
  EXPECT_EQ(machine.graphics().textRowString(2).substr(0, 44),
            "Fehler bei virtueller Datenfeldoperation 10 ");
}

}  // namespace
}  // namespace pk
