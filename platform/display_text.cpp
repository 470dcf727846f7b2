/*
 * Fetches the rows of the screen that the mode names, counting from 1, and ends each with a line
 * feed; that screen's pointer must be set.
 */
#include "platform/display_text.h"

#include "base/cp437.h"
#include "platform/graphics_screen.h"
#include "platform/text_screen.h"

namespace pk {

std::string displayText(const Display& display) {
  std::string out;
  if (display.mode == DisplayMode::Graphics) {
    for (int row = 1; row <= GraphicsScreen::kTextRows; ++row) {
      out += cp437ToUtf8(display.graphics->textRowString(row)) + "\n";
    }
  } else {
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      out += cp437ToUtf8(display.text->rowText(row)) + "\n";
    }
  }
  return out;
}

}  // namespace pk
