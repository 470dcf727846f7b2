// polariskop-cli image: a stored run's picture as the menu entry shows it, as a PNG file.
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/cli_commands.h"
#include "core/data_field.h"
#include "core/phase_raster.h"
#include "core/run_directory.h"
#include "operations/intensity_image.h"
#include "operations/phase_image.h"
#include "platform/machine.h"
#include "platform/null_backend.h"
#include "platform/screen_render.h"

namespace pk {
namespace {

constexpr int kBadArguments = 2;
constexpr int kCannotWrite = 1;
constexpr int kFieldFailed = 1;
constexpr int kLargestScale = 16;

enum class Picture { Intensity, PhaseTotal, PhaseModulo };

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

// Draws the picture on the graphics screen; empty, or the reason why it cannot be drawn.
std::string drawPicture(Machine& machine, RunState& run, Picture picture) {
  const FileSystem& files = machine.fileSystem();
  const MissingFields missing = picture == Picture::Intensity ? missingRunFields(files, run)
                                                              : missingPhaseFields(files, run);
  if (missing.any()) return "missing data fields in the directory: " + joined(missing.files);
  bool fits = false;
  if (picture == Picture::Intensity) {
    openRunFields(machine.dataFields(), run);
    fits = drawStoredIntensityImage(machine, run);
  } else {
    const int32_t mode = picture == Picture::PhaseTotal ? kTotalPhaseImage : kModuloPhaseImage;
    fits = drawStoredPhaseImage(machine, run, mode) != PhaseImageResult::DamagedDirectory;
  }
  machine.files().closeAll();
  if (!fits) return "damaged data directory: paramet.dat does not fit a ray computation";
  return {};
}

}  // namespace

int cliImage(const Arguments& args) {
  ImageRequest request;
  const std::string wrong = parseRequest(args, request);
  if (!wrong.empty()) return usage(wrong);

  std::error_code ignored;
  const std::string directory = std::filesystem::absolute(request.directory, ignored).string();
  NullBackend backend;                      // no keys: nothing interrupts the drawing
  Machine machine(backend, directory, "");  // no printer target: nothing is printed
  if (!machine.fileSystem().isDirectory(machine.fileSystem().currentDirectory())) {
    std::cerr << "polariskop-cli image: " << request.directory << " is not a directory\n";
    return kBadArguments;
  }
  RunState run;
  run.dataDirectory = dataDirectoryOf(machine.fileSystem().currentDirectory());

  machine.setGraphicsMode();
  machine.clearScreen();
  std::string failure;
  try {
    failure = drawPicture(machine, run, request.picture);
  } catch (const FieldError& error) {
    machine.files().closeAll();
    std::cerr << "polariskop-cli image: " << describeFieldError(error) << "\n";
    return kFieldFailed;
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
