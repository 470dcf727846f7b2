#pragma once
// Pictures of the screens: the active screen as 640 x 480 RGB (the 640 x 400 text screen
// centred in the frame, as the window shows it), integer scaling and PNG files.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace pk {

class GraphicsScreen;
class TextScreen;

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3, row by row
};

// A 6-bit palette channel as 8 bits: round(v * 255 / 63).
uint8_t channel8(uint8_t v6);

RgbImage renderText(const TextScreen& screen, bool cursorShown);
RgbImage renderGraphics(const GraphicsScreen& screen);
RgbImage renderDisplay(const Display& display, bool cursorShown);
RgbImage scaleImage(const RgbImage& image, int factor);

// The test pattern of all 256 characters in all 16 colours, with the frame styles and the
// box-drawing and shade characters side by side so that their joins can be checked.
void drawTestPattern(TextScreen& screen);
// The same cells on the graphics screen (rows 1 to 25), then colour bars and lines of text
// printed through the screen's own text output in rows 26 to 30.
void drawTestPattern(GraphicsScreen& screen);

// Writes the image as a PNG file; false (with errno-style reason in `error`) on failure,
// which leaves no file behind (or the file that was there, unchanged).
bool writePng(const std::string& path, const RgbImage& image, std::string* error = nullptr);

}  // namespace pk
