// polariskop-cli image: a stored run's picture as the menu entry shows it, as a PNG file.
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "core/data_field.h"
#include "core/map_picture.h"
#include "core/phase_raster.h"
#include "core/png_file.h"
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

// Draws a stored run's intensity or phase picture without a real screen and writes it as a PNG
// file. requestOf turns the words into a checked ImageRequest, and cliImage then takes one of two
// ways: without --cells, drawPicture shows the stored rasters; with it, drawMapPicture makes a new
// map from the stored rays. Both return a reason as text, empty on success, and let field errors
// pass as exceptions to cliImage. The finished image is scaled and written last.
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

// The words of the command line, as given.
struct ImageWords {
  std::string picture;
  std::string directory;
  std::string pngFile;
  // The default is text as well, so it passes through the same conversion and range check as a
  // given value.
  std::string scale = "1";
  std::string cells;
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
  options
      .add_option("--cells", words.cells,
                  "draw from a K x K raster of the stored rays, K from " +
                      std::to_string(kSmallestMapSize) + " to " + std::to_string(kLargestMapSize) +
                      " (above " + std::to_string(kLargestRasterSize) +
                      " the cells alone, 2 x 2 pixels each)")
      ->type_name("K");
}

MapKind pictureOf(const std::string& word) {
  const std::optional<MapKind> picture = mapKindOf(word);
  if (!picture) {
    throw BadArgument("unknown picture '" + word + "' (intensity, phase-total or phase-mod2pi)");
  }
  return *picture;
}

// The picture's size in pixels must stay within memory.
void checkPictureSize(const ImageRequest& request) {
  // Must choose as drawMapPicture does: a map that does not fit the screen becomes a picture of
  // its own, and everything else is the 640 x 480 screen.
  const bool cellsAlone = request.cells != 0 && !rasterSizeFits(request.cells);
  const int64_t width = int64_t{cellsAlone ? kCellPixels * request.cells : 640} * request.scale;
  const int64_t height = int64_t{cellsAlone ? kCellPixels * request.cells : 480} * request.scale;
  // At 2 pixels a cell, 2048 cells at scale 16 make 65536 x 65536 = 4294967296 pixels, more than
  // 32 bits hold, hence int64_t. The screen at scale 16 makes 10240 x 7680 = 78643200 pixels and
  // passes, so only pictures of the cells alone can be refused.
  if (width * height > kMostPicturePixels) {
    throw BadArgument("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels is more than " + std::to_string(kMostPicturePixels) +
                      "; take a smaller --scale");
  }
}

ImageRequest requestOf(const ImageWords& words) {
  ImageRequest request;
  request.picture = pictureOf(words.picture);
  request.directory = words.directory;
  request.pngFile = words.pngFile;
  request.scale = wholeNumberIn("--scale", words.scale, 1, kLargestScale);
  // Empty text counts as --cells not given and leaves cells at 0, which selects the stored
  // rasters. kSmallestMapSize must therefore stay above 0, or a requested size of 0 would be taken
  // for that choice.
  if (!words.cells.empty()) {
    request.cells = wholeNumberIn("--cells", words.cells, kSmallestMapSize, kLargestMapSize);
  }
  // Needs both scale and cells, so it comes after their conversion.
  checkPictureSize(request);
  return request;
}

// An empty list gives an empty string; the callers ask missing.any() first, so their message has
// names to show.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

constexpr const char* kDamaged =
    "damaged data directory: paramet.dat does not fit a ray computation";

// Draws the picture on the graphics screen; empty, or the reason why it cannot be drawn.
std::string drawPicture(Machine& machine, RunState& run, MapKind picture) {
  const FileSystem& files = machine.fileSystem();
  // The two kinds of picture depend on different fields, so each is checked against its own list.
  const MissingFields missing =
      picture == MapKind::Intensity ? missingRunFields(files, run) : missingPhaseFields(files, run);
  if (missing.any()) return "missing data fields in the directory: " + joined(missing.files);
  bool fits = false;
  if (picture == MapKind::Intensity) {
    // The intensity picture needs its fields opened here first; the phase branch goes straight to
    // its drawing call.
    openRunFields(machine.dataFields(), run);
    fits = drawStoredIntensityImage(machine, run);
  } else {
    // Only DamagedDirectory counts as a failure; any other result is taken as a picture that can
    // be written.
    fits = drawStoredPhaseImage(machine, run, picture) != PhaseImageResult::DamagedDirectory;
  }
  // Comes before the test of fits, so that both outcomes leave the files closed. If drawing
  // throws, this line is skipped and cliImage closes them.
  machine.files().closeAll();
  if (!fits) return kDamaged;
  return {};
}

// The stored rasters are drawn as they are; per-ray fields that cannot hold the run's rays
// are told of all the same.
void warnOfShortRayFields(Machine& machine, RunState& run, const std::string& directory) {
  const std::optional<ShortField> shortField = shortRayField(machine.dataFields(), run);
  // Closed ahead of the early return, so that both ways out leave no field open. A short field
  // found here only adds a message; the picture is still written.
  machine.files().closeAll();
  if (!shortField) return;
  std::cerr << "polariskop-cli image: " << directory
            << ": damaged data directory: " << describeShortField(*shortField)
            << "; the picture is drawn from the stored raster\n";
}

// The picture of a K x K map of the stored rays: on the screen beside the summary while it
// fits there, else the cells alone. Empty, or the reason why it cannot be drawn.
std::string drawMapPicture(Machine& machine, RunState& run, const ImageRequest& request,
                           RgbImage& picture) {
  const MissingFields missing = missingRayFields(machine.fileSystem(), run);
  if (missing.any()) return "missing data fields in the directory: " + joined(missing.files);
  // An empty result means parameters that do not fit and becomes kDamaged, while a field that is
  // too short arrives in cliImage as a ShortField exception.
  const std::optional<StoredRays> rays = readStoredRays(machine.dataFields(), run);
  machine.files().closeAll();
  if (!rays) return kDamaged;
  const RasterMap map = mapOfKind(request.picture, {rays->x, rays->y, rays->i0, rays->delta},
                                  rays->parameters.receiverHalfEdge, request.cells);
  // The same test as cellsAlone in checkPictureSize, which has already limited the size of the
  // picture made here. Change both together.
  if (!rasterSizeFits(request.cells)) {
    picture = mapPicture(map, request.picture);
    return {};
  }
  if (request.picture == MapKind::Intensity) {
    drawIntensityMap(machine, rays->parameters, map);
  } else {
    drawPhaseMap(machine, rays->parameters, request.picture, map);
  }
  // The drawing calls above leave their result on the machine's graphics screen. It is rendered
  // here because cliImage renders the screen itself only for the stored rasters.
  picture = renderGraphics(machine.graphics());
  return {};
}

}  // namespace

const Command kImageCommand = {
    "image", "(intensity | phase-total | phase-mod2pi) DIR\n--png FILE [--scale K] [--cells K]",
    "a stored run's picture as the menu entry draws it, as a PNG file", cliImage};

int cliImage(const Arguments& args) {
  CommandLine line(kImageCommand);
  ImageWords words;
  declareOptions(line, words);
  ImageRequest request;
  try {
    if (line.parse(args) == Parsed::HelpAsked) return line.showHelp();
    // Converted inside the try block, so that a value out of range is refused in the same way as
    // an unknown option.
    request = requestOf(words);
  } catch (const BadArgument& bad) {
    return line.refuse(bad);
  }

  std::error_code ignored;
  // The machine works with the absolute path, while the messages show request.directory as the
  // user typed it.
  const std::string directory = std::filesystem::absolute(request.directory, ignored).string();
  NullBackend backend;                      // no keys: nothing interrupts the drawing
  Machine machine(backend, directory, "");  // no printer target: nothing is printed
  if (!machine.fileSystem().isDirectory(machine.fileSystem().currentDirectory())) {
    std::cerr << "polariskop-cli image: " << request.directory << " is not a directory\n";
    return kExitBadArguments;
  }
  RunState run;
  run.dataDirectory = dataDirectoryOf(machine.fileSystem().currentDirectory());

  // Stored pictures and maps that fit the screen are drawn on the graphics screen, so its mode is
  // set and the screen cleared once, before either way is taken.
  machine.setGraphicsMode();
  machine.clearScreen();
  std::string failure;
  RgbImage drawn;
  try {
    if (request.cells == 0) {
      failure = drawPicture(machine, run, request.picture);
      // Rendered even when drawPicture failed; the test of failure below then returns before drawn
      // is used.
      drawn = renderGraphics(machine.graphics());
      if (failure.empty()) warnOfShortRayFields(machine, run, request.directory);
    } else {
      failure = drawMapPicture(machine, run, request, drawn);
    }
  } catch (const FieldError& error) {
    // An exception passes over the closeAll() calls inside the drawing functions, so the files are
    // closed here.
    machine.files().closeAll();
    std::cerr << "polariskop-cli image: " << describeFieldError(error) << "\n";
    return kExitFailed;
  } catch (const ShortField& field) {
    machine.files().closeAll();
    std::cerr << "polariskop-cli image: " << request.directory
              << ": damaged data directory: " << describeShortField(field) << "\n";
    return kExitFailed;
  }
  // These reasons concern what the directory holds, missing files or parameters that do not fit,
  // and end with kExitBadArguments. The exceptions above end with kExitFailed.
  if (!failure.empty()) {
    std::cerr << "polariskop-cli image: " << request.directory << ": " << failure << "\n";
    return kExitBadArguments;
  }
  // Drawing is done at scale 1 and enlarged only here, so 640 x 480 at scale 2 becomes 1280 x 960.
  const RgbImage picture = scaleImage(drawn, request.scale);
  std::string error;
  if (!writePng(request.pngFile, picture, &error)) {
    std::cerr << "polariskop-cli image: cannot write " << request.pngFile << ": " << error << "\n";
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace pk
