/*
 * Collects the ray bundle and the run options through text boxes and repeats each question until
 * its answer passes the check. The radius is settled once; ring count, point count and drawing
 * choice are then asked as a group until the resulting grid stays within capacity. Only an
 * accepted grid is copied to the caller. Drawing switches to the graphics screen, so text mode and
 * the main screen have to be restored before another text box appears. The run options come last
 * and can also be asked on their own.
 */
#include "operations/bundle_dialog.h"

#include <cmath>

#include "base/cp437.h"
#include "base/number_text.h"
#include "base/text.h"
#include "core/bundle_grid.h"
#include "core/trace_plan.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "ui/main_screen.h"
#include "ui/menu_engine.h"

namespace pk {
namespace {

// Drawing scale: 6 pixels per millimetre around the screen centre.
constexpr int kCentreX = 320;
constexpr int kCentreY = 240;
constexpr double kPixelsPerMillimetre = 6;
// As a float this lies slightly above the exact 2 pi, and it is compared with an angle that is
// itself summed in float.
constexpr float kDrawingLoopBound = 6.2831854820251465f;  // 2 pi as a 32-bit float
constexpr int kColour = 15;
// A grid point this far from the centre (in pixels) lies off the screen.
constexpr double kOffScreen = 640;

// The default branch words every remaining verdict as too large; Accepted does not get here,
// because askBundleRadius returns first.
std::string radiusRefusal(RadiusVerdict verdict) {
  switch (verdict) {
    case RadiusVerdict::BelowMinimum:
      return cp437("Radius unterhalb des erlaubten Bereiches!");
    case RadiusVerdict::AboveFirstSurface:
      return cp437("Radius größer als Radius der ersten Fläche");
    default:
      return cp437("Radius oberhalb des erlaubten Bereiches!");
  }
}

float askBundleRadius(Machine& machine, const OpticsDataSet& optics) {
  for (;;) {
    // The answer is narrowed to float before the check, so the value tested is exactly the value
    // returned.
    const float radius = static_cast<float>(textToNumber(
        inputTextBox(machine, cp437("Radius des Ausgangsbündels in mm (mind. 0.1 )"), 3)));
    const RadiusVerdict verdict = checkBundleRadius(radius, optics);
    if (verdict == RadiusVerdict::Accepted) return radius;
    machine.bell();
    showMessageBox(machine, radiusRefusal(verdict), 1.0f);
    waitKeyOrTimeout(machine, 0.2f);
  }
}

int16_t askRingCount(Machine& machine) {
  for (;;) {
    int16_t rings = 0;
    const double typed =
        textToNumber(inputTextBox(machine, cp437("Anzahl der Rasterungen des Radius'"), 4));
    // A number that does not convert, or one below 1, brings the same question back without a
    // message.
    if (toInt16(typed, rings) && rings >= 1) return rings;
  }
}

int16_t askOuterRasterCount(Machine& machine) {
  for (;;) {
    showMessageBox(machine, cp437("Anzahl der Rasterungen der äußeren Kreises ?"), 1.0f);
    waitKeyOrTimeout(machine, 0.2f);
    // Rounding comes before the check, so 16.3 is taken as 16, while 17 is refused. The cast to 16
    // bits happens only for an accepted count.
    const double count = roundToInteger(textToNumber(
        inputTextBox(machine, cp437("nur Zweierpotenzen möglich:16,32,64,128,256,512,1024 :"), 4)));
    if (isOuterRasterCount(count)) return static_cast<int16_t>(count);
    machine.bell();
    showMessageBox(machine, cp437("falsche Eingabe (keine Zweierpotenz)"), 1.0f);
  }
}

bool askGridDrawing(Machine& machine) {
  const std::string answer = inputTextBox(
      machine, cp437("Grafische Ausgabe der Rasterung gewünscht (j/n), default=n ?"), 1);
  // Everything except j or J, including an empty answer, means no drawing.
  return lowerCase(answer) == "j";
}

// Steps round the circle from phi = 0, where x is 0 and y is the full radius: rk = 10 gives y =
// 60, the pixel (320, 300). The step is added up in float, so rounding decides whether a last
// point near 2 pi repeats the first.
void drawRing(GraphicsScreen& screen, float rk, int16_t points) {
  screen.setPixel(kCentreX, kCentreY, kColour);
  const float step = static_cast<float>(kTwoPi / points);
  for (float phi = 0; phi <= kDrawingLoopBound; phi += step) {
    // floor rounds towards minus infinity, so -0.5 becomes -1 while 0.5 becomes 0; the cast below
    // then has whole numbers to convert.
    const double x = std::floor(kPixelsPerMillimetre * rk * std::sin(phi));
    const double y = std::floor(kPixelsPerMillimetre * rk * std::cos(phi));
    // Written as a negation so that NaN is skipped too. It also keeps huge values away from the
    // int casts, which would be undefined for them.
    if (!(std::fabs(x) < kOffScreen && std::fabs(y) < kOffScreen)) continue;
    screen.setPixel(kCentreX + static_cast<int>(x), kCentreY + static_cast<int>(y), kColour);
  }
}

void drawBundleGrid(Machine& machine, const BundleGrid& grid) {
  machine.setGraphicsMode();
  GraphicsScreen& screen = machine.graphics();
  screen.locate(3, 1);
  screen.printText(cp437("Rasterung des Ausgangsbündels:"));
  // Rings count from 1 to ringCount, and pointsPerRing is indexed the same way.
  for (int k = 1; k <= grid.ringCount; ++k) {
    drawRing(screen, gridRingRadius(grid.bundleRadius, k, grid.ringCount), grid.pointsPerRing[k]);
  }
}

void backToMainScreen(Machine& machine, const OpticsDataSet& optics) {
  machine.setTextMode();
  redrawMainScreen(machine, optics.dataSetName);
}

}  // namespace

void setUpBundle(Machine& machine, const OpticsDataSet& optics, BundleGrid& bundle,
                 RunOptions& options) {
  const float radius = askBundleRadius(machine, optics);
  for (;;) {
    const int16_t rings = askRingCount(machine);
    const int16_t outer = askOuterRasterCount(machine);
    // Built in a local variable, so a grid that turns out too large never reaches the caller's
    // bundle.
    const BundleGrid grid = makeBundleGrid(radius, rings, outer);
    const bool drawing = askGridDrawing(machine);
    // Drawn before the capacity check, so the user also sees a grid that is then refused.
    if (drawing) drawBundleGrid(machine, grid);
    if (!withinCapacity(grid)) {
      machine.bell();
      // The message box belongs to the text screen, so graphics mode has to end first.
      if (drawing) backToMainScreen(machine, optics);
      showMessageBox(machine,
                     numberToText(grid.totalRays) +
                         cp437(" Strahlen sind zuviel, Rechenkapazität überschritten !"),
                     2.0f);
      // Asks again from the ring count; the accepted radius is kept.
      continue;
    }
    if (drawing) {
      machine.graphics().locate(28, 1);
      machine.graphics().printText(cp437("Bilschirm löscht nach 10 Sekunden oder <ENTER>"));
      waitKeyOrTimeout(machine, 10.0f);
      backToMainScreen(machine, optics);
    }
    bundle = grid;
    break;
  }
  askRunOptions(machine, optics, options);
}

void askRunOptions(Machine& machine, const OpticsDataSet& optics, RunOptions& options) {
  for (;;) {
    int16_t m = 0;
    const double typed =
        textToNumber(inputTextBox(machine, cp437("Nummer der reflektierenden Fläche"), 2));
    // m is stored only when it both fits 16 bits and is allowed for this optics data set.
    if (toInt16(typed, m) && isReflectingSurfaceAllowed(m, optics)) {
      options.reflectingSurface = m;
      break;
    }
  }
  for (;;) {
    const std::string form = lowerCase(inputTextBox(
        machine, cp437("Ausgabe als Kreisringe, Punkte, Intensitätsbild oder Radiale (K/P/I/R)"),
        1));
    // An answer that yields no output form leaves the optional empty, and the question is
    // repeated; the dimensioning below works the same way.
    if (const std::optional<OutputForm> chosen = outputFormOf(form)) {
      options.outputForm = *chosen;
      break;
    }
  }
  for (;;) {
    const std::string dimensioning = lowerCase(inputTextBox(
        machine, cp437("Ausgabe auf max. Randstrahl oder Empfängerfläche dimensionieren (R/E)"),
        1));
    if (const std::optional<Dimensioning> chosen = dimensioningOf(dimensioning)) {
      options.dimensioning = *chosen;
      break;
    }
  }
}

}  // namespace pk
