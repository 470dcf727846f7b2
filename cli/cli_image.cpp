// polariskop-cli image: a stored run's picture as the menu entry shows it, as a PNG file.
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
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

constexpr int kLargestScale = 16;

enum class Picture { Intensity, PhaseTotal, PhaseModulo };

struct ImageRequest {
  Picture picture = Picture::Intensity;
  std::string directory;
  std::string pngFile;
  int scale = 1;
};

// The words of the command line, as given.
struct ImageWords {
  std::string picture;
  std::string directory;
  std::string pngFile;
  std::string scale = "1";
};

void declareOptions(CommandLine& line, ImageWords& words) {
  CLI::App& options = line.options();
  options.add_option("PICTURE", words.picture, "intensity, phase-total or phase-mod2pi")
      ->required();
  options.add_option("DIR", words.directory, "the run's data directory")->required();
  options.add_option("--png", words.pngFile, "the picture to write")->type_name("FILE")->required();
  options
      .add_option("--scale", words.scale,
                  "enlarge every pixel to K x K, K from 1 to " + std::to_string(kLargestScale) +
                      " (default 1)")
      ->type_name("K");
}

Picture pictureOf(const std::string& word) {
  if (word == "intensity") return Picture::Intensity;
  if (word == "phase-total") return Picture::PhaseTotal;
  if (word == "phase-mod2pi") return Picture::PhaseModulo;
  throw BadArgument("unknown picture '" + word + "' (intensity, phase-total or phase-mod2pi)");
}

ImageRequest requestOf(const ImageWords& words) {
  ImageRequest request;
  request.picture = pictureOf(words.picture);
  request.directory = words.directory;
  request.pngFile = words.pngFile;
  request.scale = wholeNumberIn("--scale", words.scale, 1, kLargestScale);
  return request;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Draws the picture on the graphics screen; empty, or the reason why it cannot be drawn.
std::string drawPicture(Machine& machine, RunState& run, Picture picture) {
  const FileSystem& files = machine.fileSystem();
  const MissingFields missing =
      picture == Picture::Intensity ? missingRunFields(files, run) : missingPhaseFields(files, run);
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

const Command kImageCommand = {
    "image", "(intensity | phase-total | phase-mod2pi) DIR\n--png FILE [--scale K]",
    "a stored run's picture as the menu entry draws it, as a PNG file", cliImage};

int cliImage(const Arguments& args) {
  CommandLine line(kImageCommand);
  ImageWords words;
  declareOptions(line, words);
  ImageRequest request;
  try {
    if (line.parse(args) == Parsed::HelpAsked) return line.showHelp();
    request = requestOf(words);
  } catch (const BadArgument& bad) {
    return line.refuse(bad);
  }

  std::error_code ignored;
  const std::string directory = std::filesystem::absolute(request.directory, ignored).string();
  NullBackend backend;                      // no keys: nothing interrupts the drawing
  Machine machine(backend, directory, "");  // no printer target: nothing is printed
  if (!machine.fileSystem().isDirectory(machine.fileSystem().currentDirectory())) {
    std::cerr << "polariskop-cli image: " << request.directory << " is not a directory\n";
    return kExitBadArguments;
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
    return kExitFailed;
  }
  if (!failure.empty()) {
    std::cerr << "polariskop-cli image: " << request.directory << ": " << failure << "\n";
    return kExitBadArguments;
  }
  const RgbImage picture = scaleImage(renderGraphics(machine.graphics()), request.scale);
  std::string error;
  if (!writePng(request.pngFile, picture, &error)) {
    std::cerr << "polariskop-cli image: cannot write " << request.pngFile << ": " << error << "\n";
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace pk
