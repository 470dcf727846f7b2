#pragma once
// Shared pieces of the stored-run tests: data directories written through the data field
// operations, the menu keys that open a stored run, and reading cells of the picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "core/data_field.h"
#include "platform/graphics_screen.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/script_run.h"
#include "platform/machine.h"
#include "tests/support/scratch_directory.h"

namespace pk::test {

// The parameters a ray computation writes into paramet.dat.
struct StoredRun {
  int32_t bundleRadius = 2;
  std::vector<int32_t> pointsPerRing{16};
  int32_t outerRasterCount = 16;
  int32_t totalRays = 17;
  int32_t reflectingSurface = 9;
  int32_t halfEdge = 120;
  int32_t rasterSize = 101;
  int32_t systemNumber = 4711;
};

// Writes the fields of a small data directory with the program's own data field
// operations, on a machine of its own.
class FieldWriter {
 public:
  explicit FieldWriter(const std::string& directory) : machine_(backend_, directory, "") {}
  ~FieldWriter() { machine_.files().closeAll(); }

  void paramet(const StoredRun& run) {
    const auto rings = static_cast<int32_t>(run.pointsPerRing.size());
    const int16_t f = create("paramet.dat", "long", rings + 9, 1);
    long_(f, 1, run.bundleRadius);
    long_(f, 2, rings);
    long_(f, 3, run.outerRasterCount);
    for (int32_t k = 1; k <= rings; ++k) long_(f, 3 + k, run.pointsPerRing[k - 1]);
    long_(f, rings + 4, run.totalRays);
    long_(f, rings + 5, run.reflectingSurface);
    long_(f, rings + 6, run.halfEdge);
    long_(f, rings + 7, run.rasterSize);
    long_(f, rings + 8, run.systemNumber);
  }

  // An n x n single field whose cell (i, j) holds value(i, j).
  void raster(const std::string& name, int32_t n, const std::function<float(int, int)>& value) {
    const int16_t f = create(name, "!", n, n);
    for (int32_t i = 1; i <= n; ++i) {
      for (int32_t j = 1; j <= n; ++j) {
        const float v = value(i, j);
        if (v != 0) {
          ASSERT_EQ(writeFieldSingle2D(machine_.dataFields(), f, n, i, j, v), 0);
        }
      }
    }
  }

  void perRay(const std::string& name, const std::vector<float>& values) {
    const int16_t f = create(name, "single", static_cast<int32_t>(values.size()), 1);
    for (size_t r = 0; r < values.size(); ++r) {
      EXPECT_EQ(writeFieldSingle(machine_.dataFields(), f, static_cast<int32_t>(r + 1), values[r]),
                0);
    }
  }

  // Changes one element of an existing long field.
  void overwriteLong(const std::string& name, int32_t element, int32_t value) {
    long_(machine_.dataFields().open(name, 4), element, value);
  }

 private:
  int16_t create(const std::string& name, const std::string& type, int32_t d1, int32_t d2) {
    int16_t file = 0;
    EXPECT_EQ(createDataField(machine_.dataFields(), name, type, d1, d2, file), 0) << name;
    return file;
  }
  void long_(int16_t file, int32_t element, int32_t value) {
    EXPECT_EQ(writeFieldLong(machine_.dataFields(), file, element, value), 0);
  }

  HeadlessBackend backend_;
  Machine machine_;
};

// A stored run of the default parameters with one 101 x 101 field (raster.dat or
// phraster.dat) whose cell (i, j) holds value(i, j).
inline void writeStoredRun(const ScratchDirectory& dir, const std::string& name,
                           const std::function<float(int, int)>& value) {
  FieldWriter writer(dir.path());
  writer.paramet(StoredRun{});
  writer.raster(name, StoredRun{}.rasterSize, value);
}

// An n x n single field as read back: cells[i][j], 1-based.
inline std::vector<std::vector<float>> readRaster(const std::string& directory,
                                                  const std::string& name, int32_t n) {
  HeadlessBackend backend;
  Machine machine(backend, directory, "");
  const int16_t f = machine.dataFields().open(name, 4);
  std::vector<std::vector<float>> cells(n + 1, std::vector<float>(n + 1, 0));
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j)
      EXPECT_EQ(readFieldSingle2D(machine.dataFields(), f, n, i, j, cells[i][j]), 0);
  }
  machine.files().closeAll();
  return cells;
}

// Script lines through the boxes of the directory selection to Esc in the file selector,
// which starts in the directory the program was started in.
inline const std::string kLeaveSelector = "expect Aus welchem Verzeichnis\nwait 6\nkey esc\n";

// From the main menu to a Run menu entry (by its hot key) and through the directory
// selection.
inline std::string openStoredRun(const std::string& hotKey) {
  return "alt+a\ntype " + hotKey + "\n" + kLeaveSelector;
}

// Script lines that confirm the averaging and leave the directory selection.
inline const std::string kConfirmAndLeaveSelector =
    "expect Soll die Mittelung\ntype j\n" + kLeaveSelector;

// The drawing of a 101 x 101 picture polls the keyboard once per cell, and every idle poll
// of the headless machine lasts 1/100 s: script lines after it wait for its 102 seconds.
inline const std::string kWhileDrawing = "wait 103\n";

// Script lines through the directory selection and the drawing of a picture to its prompt.
inline const std::string kToThePrompt =
    kLeaveSelector + kWhileDrawing + "expect Bildschirm löscht\n";

// The palette entry of cell (i, j) of an n x n picture; -1 when its four pixels differ.
inline int cellColour(const GraphicsScreen& g, int32_t n, int32_t i, int32_t j) {
  const int x = 349 + 2 * i;
  const int y = 200 + 2 * n - 2 * j;
  const int c = g.pixel(x, y);
  if (g.pixel(x + 1, y) != c || g.pixel(x, y + 1) != c || g.pixel(x + 1, y + 1) != c) return -1;
  return c;
}

inline std::string textRow(const GraphicsScreen& g, int row) {
  std::string text = cp437ToUtf8(g.textRowString(row));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace pk::test
