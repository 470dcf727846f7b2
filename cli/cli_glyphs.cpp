// polariskop-cli glyphs --png FILE [--graphics]: the character test pattern as a picture.
#include <iostream>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "core/png_file.h"
#include "platform/backend.h"
#include "platform/graphics_screen.h"
#include "platform/screen_render.h"
#include "platform/text_screen.h"

namespace pk {
namespace {

// Draws the character test pattern on a screen held in memory and writes it as a PNG file.
// cliGlyphs parses the words into a GlyphsRequest, lets drawTestPattern fill the text or the
// graphics screen, and passes the image that renderDisplay makes of the Display to writePng.
struct GlyphsRequest {
  std::string pngFile;
  bool graphics = false;
};

void declareOptions(CommandLine& line, GlyphsRequest& request) {
  CLI::App& options = line.options();
  options.add_option("--png", request.pngFile, "the picture to write")
      ->type_name("FILE")
      ->required();
  options.add_flag("--graphics", request.graphics,
                   "the pattern on the graphics screen instead of the text screen");
}

}  // namespace

const Command kGlyphsCommand = {"glyphs", "--png FILE [--graphics]",
                                "the test pattern of all 256 characters in all 16 colours",
                                cliGlyphs};

int cliGlyphs(const Arguments& args) {
  CommandLine line(kGlyphsCommand);
  GlyphsRequest request;
  declareOptions(line, request);
  try {
    if (line.parse(args) == Parsed::HelpAsked) return line.showHelp();
  } catch (const BadArgument& bad) {
    return line.refuse(bad);
  }
  TextScreen text;
  GraphicsScreen graphics;
  // Display only points to the screens, so both must live until renderDisplay is done.
  Display display;
  display.text = &text;
  display.graphics = &graphics;
  if (request.graphics) {
    // The mode must go with the screen that is drawn on. The text branch leaves display.mode at
    // its default.
    display.mode = DisplayMode::Graphics;
    drawTestPattern(graphics);
  } else {
    drawTestPattern(text);
  }
  std::string error;
  if (!writePng(request.pngFile, renderDisplay(display, false), &error)) {
    std::cerr << "polariskop-cli glyphs: " << error << "\n";
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace pk
