// polariskop-cli image: a stored run's picture as the menu entry shows it, as a PNG file.
#include <filesystem>
#include <iostream>
#include <string>

#include "app/cli_commands.h"
#include "app/program_state.h"
#include "fields/data_directory.h"
#include "images/intensity_image.h"
#include "images/phase_image.h"
#include "platform/cp437.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "platform/screen_render.h"

namespace pk {
namespace {

// Returned for bad arguments, and also when the directory is not one, lacks fields, is damaged or
// has a field that cannot be read. Only a PNG file that cannot be written gives kCannotWrite.
constexpr int kBadArguments = 2;
constexpr int kCannotWrite = 1;
constexpr int kLargestScale = 16;

enum class Picture { Intensity, PhaseTotal, PhaseModulo };

// parseRequest fills this over the defaults: an empty pngFile means that --png was not given,
// which is refused, while scale stays 1 without --scale.
struct ImageRequest {
  Picture picture = Picture::Intensity;
  std::string directory;
  std::string pngFile;
  int scale = 1;
};

int usage(const std::string& why) {
  std::cerr << "polariskop-cli image: " << why << "\n"
            << "usage: polariskop-cli image (intensity | phase-total | phase-mod2pi) DIR "
               "--png FILE [--scale K]\n";
  return kBadArguments;
}

bool parsePicture(const std::string& word, Picture& picture) {
  if (word == "intensity") {
    picture = Picture::Intensity;
  } else if (word == "phase-total") {
    picture = Picture::PhaseTotal;
  } else if (word == "phase-mod2pi") {
    picture = Picture::PhaseModulo;
  } else {
    return false;
  }
  return true;
}

// std::stoi throws for text that starts with no number and for a number too large for int, and
// both count as a bad scale. It stops at the first character that does not belong to the number,
// so used has to reach the end: "2x" uses 1 of its 2 characters and is refused, as are "0" and
// "17" by the range.
bool parseScale(const std::string& text, int& scale) {
  size_t used = 0;
  try {
    scale = std::stoi(text, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == text.size() && scale >= 1 && scale <= kLargestScale;
}

// Empty when the arguments are fine, else what is wrong with them.
std::string parseRequest(const Arguments& args, ImageRequest& request) {
  if (args.size() < 2) return "a picture and a data directory are needed";
  if (!parsePicture(args[0], request.picture)) return "unknown picture '" + args[0] + "'";
  request.directory = args[1];
  // Options come in pairs after the two positional words: the size test keeps args[++k] in range,
  // and the loop's own ++k then steps to the next option. A repeated option keeps its last value.
  for (size_t k = 2; k < args.size(); ++k) {
    const std::string& option = args[k];
    if (k + 1 >= args.size()) return "'" + option + "' needs a value";
    const std::string& value = args[++k];
    if (option == "--png") {
      request.pngFile = value;
    } else if (option == "--scale") {
      if (!parseScale(value, request.scale)) {
        return "the scale must be a whole number from 1 to " + std::to_string(kLargestScale) +
               ", not '" + value + "'";
      }
    } else {
      return "unknown option '" + option + "'";
    }
  }
  if (request.pngFile.empty()) return "--png FILE is needed";
  return {};
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// What the program wrote on the graphics screen before it ended, one line each.
std::string screenLines(const GraphicsScreen& graphics) {
  std::string text;
  for (int row = 1; row <= GraphicsScreen::kTextRows; ++row) {
    std::string line = cp437ToUtf8(graphics.textRowString(row));
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so erase empties the
    // line and the row is left out.
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) text += "\n  " + line;
  }
  return text;
}

// Draws the picture on the graphics screen; empty, or the reason why it cannot be drawn.
std::string drawPicture(Machine& machine, ProgramState& state, Picture picture) {
  const MissingFields missing = picture == Picture::Intensity ? missingRunFields(machine, state)
                                                              : missingPhaseFields(machine, state);
  if (missing.any()) return "missing data fields in the directory: " + joined(missing.files);
  bool fits = false;
  // The intensity drawing reads the file numbers in state.run, so openRunFields has to come first.
  // The phase drawing opens paramet.dat itself and, where phraster.dat is missing, creates that
  // file in the data directory.
  if (picture == Picture::Intensity) {
    openRunFields(machine, state);
    fits = drawStoredIntensityImage(machine, state);
  } else {
    const int32_t mode = picture == Picture::PhaseTotal ? kTotalPhaseImage : kModuloPhaseImage;
    fits = drawStoredPhaseImage(machine, state, mode) != PhaseImageResult::DamagedDirectory;
  }
  machine.files().closeAll();
  if (!fits) return "damaged data directory: paramet.dat does not fit a ray computation";
  return {};
}

}  // namespace

// Runs the menu's drawing code on a headless machine and turns its graphics screen into the PNG
// file. Nothing is written to that file until the drawing has succeeded, so a refused directory
// leaves an existing picture as it was.
int cliImage(const Arguments& args) {
  ImageRequest request;
  const std::string wrong = parseRequest(args, request);
  if (!wrong.empty()) return usage(wrong);

  std::error_code ignored;
  const std::string directory = std::filesystem::absolute(request.directory, ignored).string();
  HeadlessBackend backend;                  // no keys: nothing interrupts the drawing
  Machine machine(backend, directory, "");  // no printer target: nothing is printed
  if (!machine.fileSystem().isDirectory(machine.fileSystem().currentDirectory())) {
    std::cerr << "polariskop-cli image: " << request.directory << " is not a directory\n";
    return kBadArguments;
  }
  ProgramState state;
  takeCurrentDirectoryAsDataDirectory(machine, state);

  // The drawStored functions set the palette and paint the cells but do not switch the mode, so it
  // is set here, as showPhaseImage does before its own drawing.
  machine.setGraphicsMode();
  machine.clearScreen();
  std::string failure;
  try {
    failure = drawPicture(machine, state, request.picture);
  } catch (const ProgramExit&) {
    // The exception is not asked for a reason: the text already on the graphics screen is the
    // reason, so it is read before anything clears it.
    failure = "a data field could not be read:" + screenLines(machine.graphics());
  }
  if (!failure.empty()) {
    std::cerr << "polariskop-cli image: " << request.directory << ": " << failure << "\n";
    return kBadArguments;
  }
  const RgbImage picture = scaleImage(renderGraphics(machine.graphics()), request.scale);
  std::string error;
  if (!writePng(request.pngFile, picture, &error)) {
    std::cerr << "polariskop-cli image: cannot write " << request.pngFile << ": " << error << "\n";
    return kCannotWrite;
  }
  return 0;
}

}  // namespace pk
