// polariskop: the interactive program in a window. It takes no arguments.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/program.h"
#include "app/program_state.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "platform/sdl/sdl_backend.h"

namespace {

constexpr const char* kNoWindowHint = "; use polariskop-cli for work without a window\n";

// An unset variable and an empty one both give "", so callers need only test for empty.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// Without an explicitly chosen video driver a window needs an X or Wayland display.
bool displayNamed() {
  return !environment("SDL_VIDEODRIVER").empty() || !environment("DISPLAY").empty() ||
         !environment("WAYLAND_DISPLAY").empty();
}

// A non-empty POLARISKOP_PRINTER is used as it stands; otherwise a start directory /home/u gives
// /home/u/drucker.prn.
std::string printerTarget(const std::string& startDirectory) {
  const std::string target = environment("POLARISKOP_PRINTER");
  return target.empty() ? (std::filesystem::path(startDirectory) / "drucker.prn").string() : target;
}

}  // namespace

int main(int argc, char**) {
  if (argc > 1) {
    std::cerr << "polariskop: takes no arguments" << kNoWindowHint;
    return 2;
  }
  // Checked before the backend is built, so that a missing display gives this message rather than
  // a driver's.
  if (!displayNamed()) {
    std::cerr << "polariskop: no display (DISPLAY is not set)" << kNoWindowHint;
    return 1;
  }
  pk::SdlBackend::Options options;
  options.videoDriver = environment("SDL_VIDEODRIVER");
  options.renderDriver = environment("SDL_RENDER_DRIVER");
  std::unique_ptr<pk::SdlBackend> backend;
  try {
    backend = std::make_unique<pk::SdlBackend>(options);
  } catch (const pk::DisplayUnavailable& error) {
    std::cerr << "polariskop: no display (DISPLAY=" << environment("DISPLAY") << ", "
              << error.what() << ")" << kNoWindowHint;
    return 1;
  }
  // With an error code, current_path reports a failure here instead of throwing.
  std::error_code error;
  const std::string startDirectory = std::filesystem::current_path(error).string();
  if (error) {
    std::cerr << "polariskop: no current directory: " << error.message() << "\n";
    return 1;
  }
  int status = 0;
  {
    // Machine uses the backend by reference, so the inner block ends its life first.
    pk::Machine machine(*backend, startDirectory, printerTarget(startDirectory));
    // Asks the machine at each call, so the answer follows later directory changes.
    backend->setPictureDirectory([&machine] { return machine.fileSystem().currentDirectory(); });
    pk::ProgramState state;
    try {
      pk::runProgram(machine, state);
    } catch (const pk::ProgramExit& exit) {
      // The normal way out, since runProgram ends by throwing; its status becomes the exit code.
      status = exit.status;
    }
    // The callback refers to machine, so it is removed before the block destroys machine.
    backend->setPictureDirectory({});
  }
  return status;
}
