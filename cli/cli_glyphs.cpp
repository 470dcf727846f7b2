// polariskop-cli glyphs --png FILE [--graphics]: the character test pattern as a picture.
#include <iostream>

#include "cli/cli_commands.h"
#include "platform/backend.h"
#include "platform/graphics_screen.h"
#include "platform/screen_render.h"
#include "platform/text_screen.h"

namespace pk {
namespace {

constexpr const char* kUsage = "usage: polariskop-cli glyphs --png FILE [--graphics]\n";

struct GlyphsRequest {
  std::string pngFile;
  bool graphics = false;
};

bool parseGlyphsArguments(const Arguments& args, GlyphsRequest& request) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--png" && i + 1 < args.size() && request.pngFile.empty()) {
      request.pngFile = args[++i];
    } else if (args[i] == "--graphics" && !request.graphics) {
      request.graphics = true;
    } else {
      std::cerr << "polariskop-cli glyphs: unexpected argument '" << args[i] << "'\n";
      return false;
    }
  }
  if (request.pngFile.empty()) std::cerr << "polariskop-cli glyphs: --png FILE is missing\n";
  return !request.pngFile.empty();
}

}  // namespace

int cliGlyphs(const Arguments& args) {
  GlyphsRequest request;
  if (!parseGlyphsArguments(args, request)) {
    std::cerr << kUsage;
    return 2;
  }
  TextScreen text;
  GraphicsScreen graphics;
  Display display;
  display.text = &text;
  display.graphics = &graphics;
  if (request.graphics) {
    display.mode = DisplayMode::Graphics;
    drawTestPattern(graphics);
  } else {
    drawTestPattern(text);
  }
  std::string error;
  if (!writePng(request.pngFile, renderDisplay(display, false), &error)) {
    std::cerr << "polariskop-cli glyphs: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace pk
