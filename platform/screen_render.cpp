// Placeholder until this piece is built.
#include "platform/screen_render.h"

namespace pk {

uint8_t channel8(uint8_t) { return 0; }
RgbImage renderText(const TextScreen&, bool) { return {}; }
RgbImage renderGraphics(const GraphicsScreen&) { return {}; }
RgbImage renderDisplay(const Display&, bool) { return {}; }
RgbImage scaleImage(const RgbImage& i, int) { return i; }
bool writePng(const std::string&, const RgbImage&, std::string*) { return false; }

}  // namespace pk
