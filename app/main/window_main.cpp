// polariskop: the interactive program in a window. It takes no arguments.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/program_state.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "platform/sdl/sdl_backend.h"

namespace {

constexpr const char* kNoWindowHint = "; use polariskop-cli for work without a window\n";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// The video drivers to try: the one chosen in SDL_VIDEODRIVER, else those of the displays
// named in the environment. SDL left to itself would fall back to drivers that show
// nothing on a desktop (the console, an offscreen window) when the display is not usable.
std::vector<std::string> videoDrivers() {
  const std::string chosen = environment("SDL_VIDEODRIVER");
  if (!chosen.empty()) return {chosen};
  std::vector<std::string> drivers;
  if (!environment("DISPLAY").empty()) drivers.push_back("x11");
  if (!environment("WAYLAND_DISPLAY").empty()) drivers.push_back("wayland");
  return drivers;
}

std::unique_ptr<pk::SdlBackend> openWindow(const std::vector<std::string>& drivers,
                                           std::string& failure) {
  pk::SdlBackend::Options options;
  options.renderDriver = environment("SDL_RENDER_DRIVER");
  for (const std::string& driver : drivers) {
    options.videoDriver = driver;
    try {
      return std::make_unique<pk::SdlBackend>(options);
    } catch (const pk::DisplayUnavailable& error) {
      failure += (failure.empty() ? "" : "; ") + driver + ": " + error.what();
    }
  }
  return nullptr;
}

// Files are written out first: the program has ended, only its last screen is left.
void showLastScreenUntilAKey(pk::Machine& machine, pk::SdlBackend& backend,
                             const std::string& recoveryFile) {
  machine.files().closeAll();
  const std::string kept =
      recoveryFile.empty() ? "" : ", geänderte Optikdaten gesichert in " + recoveryFile;
  backend.setTitle("polariskop: Programm beendet" + kept + ", weiter mit beliebiger Taste");
  try {
    backend.waitKey();
  } catch (const pk::ProgramExit&) {
    // the window was closed
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "polariskop " << POLARISKOP_VERSION << "\n";
    return 0;
  }
  if (argc > 1) {
    std::cerr << "polariskop: takes no arguments" << kNoWindowHint;
    return 2;
  }
  const std::vector<std::string> drivers = videoDrivers();
  if (drivers.empty()) {
    std::cerr << "polariskop: no display (DISPLAY is not set)" << kNoWindowHint;
    return 1;
  }
  std::string failure;
  const std::unique_ptr<pk::SdlBackend> backend = openWindow(drivers, failure);
  if (!backend) {
    std::cerr << "polariskop: no display (DISPLAY=" << environment("DISPLAY") << ", " << failure
              << ")" << kNoWindowHint;
    return 1;
  }
  std::error_code error;
  const std::string startDirectory = std::filesystem::current_path(error).string();
  if (error) {
    std::cerr << "polariskop: no current directory: " << error.message() << "\n";
    return 1;
  }
  int status = 0;
  {
    pk::Machine machine(*backend, startDirectory, pk::printerTargetFor(startDirectory));
    backend->setPictureDirectory([startDirectory] { return startDirectory; });
    pk::ProgramState state;
    try {
      pk::runProgram(machine, state);
    } catch (const pk::ProgramExit& exit) {
      status = exit.status;
      if (exit.lastScreenStays) showLastScreenUntilAKey(machine, *backend, state.recoveryFile);
    } catch (const std::exception& error) {
      std::cerr << "polariskop: " << error.what() << "\n";
      status = 1;
    }
    backend->setPictureDirectory({});
  }
  return status;
}
