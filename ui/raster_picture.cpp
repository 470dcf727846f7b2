#include "ui/raster_picture.h"

#include "platform/machine.h"
#include "ui/dialogs.h"

namespace pk {
namespace {

constexpr int kLeft = 350;
constexpr int kTop = 200;
constexpr int kFrameColour = 15;

}  // namespace

void setUpRasterPicture(GraphicsScreen& graphics, int32_t n) {
  graphics.setViewport(kLeft, kTop, kLeft + 2 * n, kTop + 2 * n, kFrameColour);
  graphics.setWorld(0, 0, 2 * n, 2 * n);
}

void paintRasterCell(GraphicsScreen& graphics, int32_t i, int32_t j, int colour) {
  for (int32_t x = 2 * i - 1; x <= 2 * i; ++x) {
    for (int32_t y = 2 * j - 1; y <= 2 * j; ++y) graphics.plot(x, y, colour);
  }
}

bool escapeWhileDrawing(Machine& machine) {
  return machine.readKeyNoWait() == kEscape;
}

}  // namespace pk
