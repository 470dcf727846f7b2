// The print menu on the headless machine: the whole printout of a stored run, the printer
// not ready at the start or refusing the text, Esc while the picture is drawn, and the
// printed page of the printout.
#include "operations/print_menu.h"

#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

#include "app/key_script.h"
#include "base/cp437.h"
#include "core/data_field.h"
#include "core/printout_render.h"
#include "operations/hardcopy.h"
#include "tests/support/print_test_support.h"

namespace pk {
namespace {

using test::ScratchDirectory;

constexpr int32_t kSize = 101;
constexpr int32_t kRings = 2;
constexpr int32_t kSystemNumber = 4711;
const std::string kEsc = "\x1B";

// A raster that runs through every level.
float rasterValue(int32_t i, int32_t j) {
  return static_cast<float>((i + 2 * j) % 18) / 17.0f;
}

// A stored run as a ray computation leaves it: raster.dat and paramet.dat.
void writeStoredRun(const std::string& directory, int32_t storedRasterSize = kSize) {
  test::ScriptedBackend keys;
  Machine machine(keys, directory, directory + "/unused.prn");
  int16_t raster = 0, paramet = 0;
  ASSERT_EQ(createDataField(machine.dataFields(), "raster.dat", "single", kSize, kSize, raster), 0);
  for (int32_t i = 1; i <= kSize; ++i) {
    for (int32_t j = 1; j <= kSize; ++j) {
      ASSERT_EQ(writeFieldSingle2D(machine.dataFields(), raster, kSize, i, j, rasterValue(i, j)),
                0);
    }
  }
  ASSERT_EQ(createDataField(machine.dataFields(), "paramet.dat", "long", kRings + 9, 1, paramet),
            0);
  // radius, N, outer, points of rings 1 and 2, rays, mirror, a, n, system number
  const int32_t elements[] = {3, kRings, 16, 8, 16, 25, 7, 120, storedRasterSize, kSystemNumber};
  for (int32_t e = 1; e <= 10; ++e) {
    ASSERT_EQ(writeFieldLong(machine.dataFields(), paramet, e, elements[e - 1]), 0);
  }
  machine.files().closeAll();
}

std::string heading() {
  return kEsc + "@\r\n" + kEsc + "E     " + kEsc + "-1" +
         "E R G R B N I S    D E R    B E R E C H N U N G" + kEsc + "-0" + kEsc + "F\r\n";
}

std::string parameterBlock() {
  return "\r\n     " + kEsc + "-1" +
         "S y s t e m -  u n d  B e r e c h n u n g s p a r a m e t e r :\r\n" + kEsc + "-0" +
         cp437(
             "     Kantenlänge der Empfängerfläche (mm): 240 \r\n"
             "     Nummer des optischen Systems: 4711 \r\n"
             "     Pupillenradius der Lichtbündels: 3 \r\n"
             "     Rasterungen des Radius: 2 \r\n"
             "     Rasterungen des äußeren Kreises: 16 \r\n"
             "     Anzahl der gerechneten Strahlen: 25 \r\n"
             "     Nummer der reflektierenden Fläche: 7 \r\n"
             "     Raster der Ausgabematrix: 101 * 101 \r\n") +
         "\r\r\r\r\r\r\n";
}

// Opens Drucken with Alt+R, takes the entry by its hot key, leaves the selector's file list
// in the start directory with Esc.
std::string printMenuScript(char hotKey) {
  return std::string("alt+r\ntype ") + hotKey + "\nexpect ┌────────────┬\nkey esc\n";
}

// The printScreenArea part of a printout between the heading and the parameter block.
std::string areaPart(const std::string& printout) {
  const size_t begin = heading().size();
  const size_t end = printout.size() - parameterBlock().size();
  return printout.substr(begin, end - begin);
}

struct SizeCase {
  char hotKey;
  PrintSize size;
  HardcopyVariant variant;
  int16_t x1;
  size_t bands;
};
const SizeCase kSizes[] = {{'k', PrintSize::Small, kHardcopySmall, 0, 18},
                           {'m', PrintSize::Medium, kHardcopyMedium, 50, 36},
                           {'g', PrintSize::Large, kHardcopyLarge, 70, 54}};

// Whether the screen pixel a printed dot stands for is lit; rows below y2 = 454 never are.
bool screenDot(size_t bandIndex, const SizeCase& c, int column, int pin,
               const GraphicsScreen& screen) {
  const int y =
      30 + static_cast<int>(bandIndex) * c.variant.rowsPerBand + pin / c.variant.pinsPerRow;
  return y <= 454 && screen.pixel(c.x1 + column, y) != 0;
}

class PrintMenu : public ::testing::Test {
 protected:
  void SetUp() override { writeStoredRun(dir.path()); }
  std::unique_ptr<ScriptSession> run(const std::string& script, const ProgramBody& body = {}) {
    ReplayOptions options;
    options.directory = dir.path();
    options.printerFile = printer.empty() ? dir.file("drucker.prn") : printer;
    auto session = runScript(script, options, body);
    EXPECT_EQ(session->result.status, 0) << session->result.message;
    return session;
  }
  std::string printed() const { return test::fileBytes(dir.file("drucker.prn")); }

  ScratchDirectory dir;
  std::string printer;
};

TEST_F(PrintMenu, EachSizePrintsHeadingPictureOfTheScreenAndParameterLines) {
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(c.hotKey);
    std::remove(dir.file("drucker.prn").c_str());
    const auto session = run(printMenuScript(c.hotKey));
    ASSERT_TRUE(session->result.programEnded);
    const std::string printout = printed();
    ASSERT_GT(printout.size(), heading().size() + parameterBlock().size());
    EXPECT_EQ(printout.substr(0, heading().size()), heading());
    EXPECT_EQ(printout.substr(printout.size() - parameterBlock().size()), parameterBlock());

    const test::AreaStream area = test::parseAreaStream(areaPart(printout));
    EXPECT_TRUE(area.closed);
    ASSERT_EQ(area.bands.size(), c.bands);
    const GraphicsScreen& screen = session->machine.graphics();
    for (size_t b = 0; b < area.bands.size(); ++b) {
      const test::Band& band = area.bands[b];
      ASSERT_EQ(band.mode, c.variant.mode);
      ASSERT_EQ(band.columns, 524 - c.x1 + 1);
      for (int column = 0; column < band.columns; ++column) {
        for (int pin = 0; pin < 24; ++pin) {
          const bool dot = band.pins(column) & (0x800000u >> pin);
          ASSERT_EQ(dot, screenDot(b, c, column, pin, screen))
              << "band " << b << " column " << column << " pin " << pin;
        }
      }
    }
    // The stored run's system number stays with the printout.
    EXPECT_EQ(session->state.optics.systemNumber, 0);
  }
}

TEST_F(PrintMenu, ScreenShowsTheDitherPictureOfTheRaster) {
  const auto session = run(printMenuScript('k'));
  const GraphicsScreen& screen = session->machine.graphics();
  for (int32_t i = 1; i <= kSize; ++i) {
    for (int32_t j = 1; j <= kSize; ++j) {
      const int level = dotLevel(rasterValue(i, j));
      for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
          ASSERT_EQ(screen.pixel(97 + 4 * i + col, 40 + 4 * kSize - 4 * j + r) != 0,
                    hasDot(level, r, col))
              << i << "," << j;
        }
      }
    }
  }
}

TEST_F(PrintMenu, PrinterNotReadyAtTheStartGivesOnlyTheBeepAndTheMessage) {
  printer = dir.file("switched-off/drucker.prn");
  const auto session =
      run("expect Drucker nicht bereit !\nscreen offline\n",
          [](Machine& m, ProgramState& s) { printIntensityImage(m, s.run, PrintSize::Small); });
  EXPECT_TRUE(session->result.programEnded);
  EXPECT_FALSE(session->result.scriptRanOut);  // it never waited for the file selector
  EXPECT_EQ(session->backend.bells().size(), 1u);
  EXPECT_NEAR(session->backend.elapsedSeconds(), 3.0, 0.2);
  const ScreenSnapshot& shown = session->snapshots.at("offline");
  EXPECT_EQ(shown.mode, DisplayMode::Text);
  EXPECT_FALSE(session->machine.inGraphicsMode());
  EXPECT_FALSE(std::filesystem::exists(dir.file("switched-off")));
}

TEST_F(PrintMenu, PrinterRefusingTheTextDropsTheRestAndSaysSoInTextMode) {
  printer = "/dev/full";
  const auto session =
      run(printMenuScript('k') + "expect Drucker nicht bereit !\nscreen refused\n");
  EXPECT_EQ(session->snapshots.at("refused").mode, DisplayMode::Text);
  EXPECT_EQ(session->backend.bells().size(), 1u);
  // Nothing of the picture was drawn after the heading failed.
  const auto& pixels = session->machine.graphics().pixels();
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), static_cast<long>(pixels.size()));
}

// In a child process whose files may not grow beyond `limit` bytes, so that the printer
// stops taking bytes part way through the picture: 0 when the printout ended with the
// message in text mode.
int printWithFileLimit(const std::string& directory, long limit) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit fileSize{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
  setrlimit(RLIMIT_FSIZE, &fileSize);
  ReplayOptions options;
  options.directory = directory;
  const auto session = runScript(
      printMenuScript('k') + "expect Drucker nicht bereit !\n", options,
      [](Machine& m, ProgramState& s) { printIntensityImage(m, s.run, PrintSize::Small); });
  const bool reported = session->result.status == 0 && !session->machine.inGraphicsMode() &&
                        session->backend.bells().size() == 1;
  return reported ? 0 : 3;
}

TEST_F(PrintMenu, PrinterStoppingInThePictureDropsTheParameterLinesAndSaysSo) {
  const long takes = static_cast<long>(heading().size()) + 5 + 3 * (5 + 3 * 525 + 2);
  EXPECT_EXIT(std::_Exit(printWithFileLimit(dir.path(), takes)), ::testing::ExitedWithCode(0), "");
  const std::string printout = printed();
  ASSERT_EQ(static_cast<long>(printout.size()), takes);
  EXPECT_EQ(printout.substr(0, heading().size()), heading());
  const test::AreaStream area = test::parseAreaStream(printout.substr(heading().size()));
  EXPECT_EQ(area.bands.size(), 3u);
  EXPECT_FALSE(area.closed);
}

TEST_F(PrintMenu, EscWhileThePictureIsDrawnPrintsOnlyTheHeading) {
  const auto session = run(printMenuScript('k') + "wait 0.05\nkey esc\n");
  EXPECT_EQ(printed(), heading());
  int lit = 0;
  for (int y = 40; y <= 444; ++y) {
    for (int x = 100; x <= 504; ++x) lit += session->machine.graphics().pixel(x, y) != 0;
  }
  int whole = 0;
  for (int32_t i = 1; i <= kSize; ++i) {
    for (int32_t j = 1; j <= kSize; ++j) whole += dotLevel(rasterValue(i, j));
  }
  EXPECT_GT(lit, 0);
  EXPECT_LT(lit, whole / 10);  // the picture stopped early
}

TEST_F(PrintMenu, DamagedParametDatIsReportedAndNothingPrinted) {
  writeStoredRun(dir.path(), 40000);  // no picture of that size fits the screen
  const auto session =
      run(printMenuScript('k') + "expect Datenverzeichnis beschädigt\nkey enter\n");
  EXPECT_EQ(session->backend.bells().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("drucker.prn")));
}

// The printed page of the small printout, as polariskop-cli printout renders it.
struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool inked(int x, int y) const { return rgb[(static_cast<size_t>(y) * width + x) * 3] < 128; }
};

Png readPng(const std::string& path) {
  Png out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
  }
  return out;
}

int runPrintout(const std::string& arguments, std::string& output) {
  const std::string command = std::string(POLARISKOP_CLI) + " printout " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[256];
  output.clear();
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PrintMenu, PrintedPageShowsThePictureDotForDot) {
  const auto session = run(printMenuScript('k'));
  const std::string page = dir.file("page.png");
  std::string output;
  ASSERT_EQ(runPrintout(dir.file("drucker.prn") + " --png " + page, output), 0) << output;
  const Png png = readPng(page);
  ASSERT_EQ(png.width, 1489);
  ASSERT_GE(png.height, 2104);

  // ESC "@" and the heading take two lines of 1/6 inch, the area's own CR LF a third; the
  // bands follow 24/180 inch apart, one dot per screen pixel at 180 dpi.
  const int left = kPageLeftUnits, top = kPageTopUnits + 3 * 30;
  const GraphicsScreen& screen = session->machine.graphics();
  int lit = 0;
  for (int y = 30; y <= 454; ++y) {
    for (int x = 0; x <= 524; ++x) {
      const bool dot = screen.pixel(x, y) != 0;
      lit += dot;
      ASSERT_EQ(png.inked(left + x, top + (y - 30)), dot) << x << "," << y;
    }
  }
  EXPECT_GT(lit, 10000);
  // Below the picture's rows the last band printed nothing, up to the parameter lines.
  for (int y = top + 425; y < top + 18 * 24; ++y) {
    for (int x = 0; x < png.width; ++x) ASSERT_FALSE(png.inked(x, y)) << x << "," << y;
  }
  // The heading and the parameter lines are printed: ink in their lines.
  const auto lineInk = [&](int lineTop) {
    int ink = 0;
    for (int y = lineTop; y < lineTop + 30; ++y) {
      for (int x = 0; x < png.width; ++x) ink += png.inked(x, y);
    }
    return ink;
  };
  EXPECT_GT(lineInk(kPageTopUnits + 30), 500);  // the heading
  const int afterBands = top + 18 * 24 + 30;    // CR LF after ESC "2", the empty line
  for (int line = 1; line <= 9; ++line) EXPECT_GT(lineInk(afterBands + line * 30), 300) << line;
}

TEST(PrintoutCommand, UnknownSequenceNamesTheByteOffsetAndExits2) {
  ScratchDirectory dir;
  {
    std::ofstream out(dir.file("bad.prn"), std::ios::binary);
    out << "ok\r\n\x1B"
           "E fine\x1B"
           "F\r\n\x1BQ";
  }
  std::string output;
  EXPECT_EQ(runPrintout(dir.file("bad.prn") + " --png " + dir.file("bad.png"), output), 2);
  EXPECT_NE(output.find("byte offset 15"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(dir.file("bad.png")));

  EXPECT_EQ(runPrintout(dir.file("bad.prn"), output), 2);  // no --png
  EXPECT_NE(output.find("usage"), std::string::npos) << output;
  EXPECT_EQ(runPrintout(dir.file("bad.prn") + " --png x.png --dpi 7", output), 2);
  EXPECT_EQ(runPrintout(dir.file("missing.prn") + " --png " + dir.file("m.png"), output), 1);
  EXPECT_NE(output.find("cannot read"), std::string::npos) << output;
}

TEST(PrintoutCommand, ReadsStreamsUpTo64MiBAndNoDirectory) {
  ScratchDirectory dir;
  const std::string larger = dir.file("larger.prn");
  std::ofstream(larger, std::ios::binary) << "ok\r\n";
  std::filesystem::resize_file(larger, (64 << 20) + 1);
  struct Case {
    std::string stream;
    std::string why;
  };
  const Case cases[] = {
      {dir.path(), "Is a directory"},
      {larger, "larger than 64 MiB"},
      {"/dev/zero", "larger than 64 MiB"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(runPrintout(c.stream + " --png " + dir.file("page.png"), output), 1) << c.stream;
    EXPECT_EQ(output, "polariskop-cli printout: cannot read " + c.stream + ": " + c.why + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("page.png")));
  }
}

}  // namespace
}  // namespace pk
