// polariskop-cli image: a stored run's picture as the menu entry shows it, as a PNG file.
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/cli_commands.h"
#include "core/data_field.h"
#include "core/map_picture.h"
#include "core/phase_raster.h"
#include "core/raster_maps.h"
#include "core/run_directory.h"
#include "core/run_parameters.h"
#include "core/stored_run.h"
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
// A picture of 2048 cells scaled by 16 would take gigabytes.
constexpr int64_t kMostPicturePixels = 128'000'000;

struct ImageRequest {
  MapKind picture = MapKind::Intensity;
  std::string directory;
  std::string pngFile;
  int scale = 1;
  int32_t cells = 0;  // 0: the stored rasters
};

int usage(const std::string& why) {
  std::cerr << "polariskop-cli image: " << why << "\n"
            << "usage: polariskop-cli image (intensity | phase-total | phase-mod2pi) DIR "
               "--png FILE [--scale K] [--cells K]\n";
  return kBadArguments;
}

bool parseWhole(const std::string& text, int lowest, int highest, int& value) {
  size_t used = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == text.size() && value >= lowest && value <= highest;
}

// Empty when the arguments are fine, else what is wrong with them.
std::string parseRequest(const Arguments& args, ImageRequest& request) {
  if (args.size() < 2) return "a picture and a data directory are needed";
  const std::optional<MapKind> picture = mapKindOf(args[0]);
  if (!picture) return "unknown picture '" + args[0] + "'";
  request.picture = *picture;
  request.directory = args[1];
  for (size_t k = 2; k < args.size(); ++k) {
    const std::string& option = args[k];
    if (k + 1 >= args.size()) return "'" + option + "' needs a value";
    const std::string& value = args[++k];
    if (option == "--png") {
      request.pngFile = value;
    } else if (option == "--scale") {
      if (!parseWhole(value, 1, kLargestScale, request.scale)) {
        return "the scale must be a whole number from 1 to " + std::to_string(kLargestScale) +
               ", not '" + value + "'";
      }
    } else if (option == "--cells") {
      if (!parseWhole(value, kSmallestMapSize, kLargestMapSize, request.cells)) {
        return "--cells must be a whole number from " + std::to_string(kSmallestMapSize) + " to " +
               std::to_string(kLargestMapSize) + ", not '" + value + "'";
      }
    } else {
      return "unknown option '" + option + "'";
    }
  }
  if (request.pngFile.empty()) return "--png FILE is needed";
  const bool cellsAlone = request.cells != 0 && !rasterSizeFits(request.cells);
  const int64_t width = int64_t{cellsAlone ? kCellPixels * request.cells : 640} * request.scale;
  const int64_t height = int64_t{cellsAlone ? kCellPixels * request.cells : 480} * request.scale;
  if (width * height > kMostPicturePixels) {
    return "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels is more than " + std::to_string(kMostPicturePixels) +
           "; take a smaller --scale";
  }
  return {};
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

constexpr const char* kDamaged =
    "damaged data directory: paramet.dat does not fit a ray computation";

int32_t phaseModeOf(MapKind picture) {
  return picture == MapKind::PhaseTotal ? kTotalPhaseImage : kModuloPhaseImage;
}

// Draws the picture on the graphics screen; empty, or the reason why it cannot be drawn.
std::string drawPicture(Machine& machine, RunState& run, MapKind picture) {
  const FileSystem& files = machine.fileSystem();
  const MissingFields missing =
      picture == MapKind::Intensity ? missingRunFields(files, run) : missingPhaseFields(files, run);
  if (missing.any()) return "missing data fields in the directory: " + joined(missing.files);
  bool fits = false;
  if (picture == MapKind::Intensity) {
    openRunFields(machine.dataFields(), run);
    fits = drawStoredIntensityImage(machine, run);
  } else {
    fits = drawStoredPhaseImage(machine, run, phaseModeOf(picture)) !=
           PhaseImageResult::DamagedDirectory;
  }
  machine.files().closeAll();
  if (!fits) return kDamaged;
  return {};
}

// The picture of a K x K map of the stored rays: on the screen beside the summary while it
// fits there, else the cells alone. Empty, or the reason why it cannot be drawn.
std::string drawMapPicture(Machine& machine, RunState& run, const ImageRequest& request,
                           RgbImage& picture) {
  const MissingFields missing = missingRayFields(machine.fileSystem(), run);
  if (missing.any()) return "missing data fields in the directory: " + joined(missing.files);
  const std::optional<StoredRays> rays = readStoredRays(machine.dataFields(), run);
  machine.files().closeAll();
  if (!rays) return kDamaged;
  const RasterMap map = mapOfKind(request.picture, {rays->x, rays->y, rays->i0, rays->delta},
                                  rays->parameters.receiverHalfEdge, request.cells);
  if (!rasterSizeFits(request.cells)) {
    picture = mapPicture(map, request.picture);
    return {};
  }
  if (request.picture == MapKind::Intensity) {
    drawIntensityMap(machine, rays->parameters, map);
  } else {
    drawPhaseMap(machine, rays->parameters, phaseModeOf(request.picture), map);
  }
  picture = renderGraphics(machine.graphics());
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
  RgbImage drawn;
  try {
    if (request.cells == 0) {
      failure = drawPicture(machine, run, request.picture);
      drawn = renderGraphics(machine.graphics());
    } else {
      failure = drawMapPicture(machine, run, request, drawn);
    }
  } catch (const FieldError& error) {
    machine.files().closeAll();
    std::cerr << "polariskop-cli image: " << describeFieldError(error) << "\n";
    return kFieldFailed;
  }
  if (!failure.empty()) {
    std::cerr << "polariskop-cli image: " << request.directory << ": " << failure << "\n";
    return kBadArguments;
  }
  const RgbImage picture = scaleImage(drawn, request.scale);
  std::string error;
  if (!writePng(request.pngFile, picture, &error)) {
    std::cerr << "polariskop-cli image: cannot write " << request.pngFile << ": " << error << "\n";
    return kCannotWrite;
  }
  return 0;
}

}  // namespace pk
