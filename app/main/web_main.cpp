// polariskop in a browser: the interactive program on the page's canvas. Its start
// directory is the home directory, which the page keeps in the browser's storage.
#include <emscripten.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "app/program.h"
#include "app/program_state.h"
#include "core/png_file.h"
#include "core/printout_render.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "platform/web/web_backend.h"
#include "platform/whole_file.h"

namespace {

constexpr int kPrintoutDpi = 180;

std::string homeDirectory() {
  const char* home = std::getenv("HOME");
  return home == nullptr || *home == '\0' ? "/" : home;
}

std::string endNote(const std::string& recoveryFile) {
  return recoveryFile.empty() ? "" : "geänderte Optikdaten gesichert in " + recoveryFile;
}

}  // namespace

// For the page's download of the printout: the printer stream in streamPath rendered as the
// printed page into pngPath. An empty answer when written, else why not (a static buffer
// the page reads at once).
extern "C" EMSCRIPTEN_KEEPALIVE const char* polariskop_render_printout(const char* streamPath,
                                                                       const char* pngPath) {
  static std::string failure;
  failure.clear();
  const pk::WholeFile stream = pk::readWholeFile(streamPath, pk::kMostPrinterStreamBytes);
  if (!stream.read) {
    failure = "cannot read " + std::string(streamPath) + ": " + stream.failure;
    return failure.c_str();
  }
  try {
    std::string error;
    if (!pk::writePng(pngPath, pk::renderPrintout(stream.bytes, kPrintoutDpi), &error)) {
      failure = "cannot write " + std::string(pngPath) + ": " + error;
    }
  } catch (const pk::PrintoutError& e) {
    failure = e.what();
  }
  return failure.c_str();
}

int main() {
  const std::string startDirectory = homeDirectory();
  pk::WebBackend backend;
  int status = 0;
  std::string note;
  {
    pk::Machine machine(backend, startDirectory, pk::printerTargetFor(startDirectory));
    backend.setPictureDirectory([startDirectory] { return startDirectory; });
    pk::ProgramState state;
    try {
      pk::runProgram(machine, state);
    } catch (const pk::ProgramExit& exit) {
      status = exit.status;
      machine.files().closeAll();
      note = endNote(state.recoveryFile);
    } catch (const std::exception& error) {
      std::cerr << "polariskop: " << error.what() << "\n";
      status = 1;
      note = error.what();
    }
    backend.setPictureDirectory({});
    backend.programEnded(status, note);
  }
  return status;
}
