// polariskop in a browser: the interactive program on the page's canvas. Its start
// directory is the home directory, which the page keeps in the browser's storage.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/program_state.h"
#include "core/bundle_grid.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/png_file.h"
#include "core/printout_render.h"
#include "core/ray_run.h"
#include "core/worker_threads.h"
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

// The runs before the timed ones: the browser compiles the program quickly at first and
// well a little later.
constexpr int kWarmUpRuns = 2;

// The largest run of make bench (fixed data, mirror 9, R = 10, N = 400, M = 1024, the
// receiver resized), its fields created and computed into a fresh data directory of the
// page's memory (not the stored home): the milliseconds of each of `runs` runs after the
// warm-up ones.
std::vector<double> timesOfLargestRun(int threads, int runs) {
  const pk::OpticsDataSet optics = pk::fixedData();
  const pk::BundleGrid grid = pk::makeBundleGrid(10, 400, 1024);
  pk::RunOptions options;
  options.reflectingSurface = 9;
  options.outputForm = pk::OutputForm::Intensity;
  options.dimensioning = pk::Dimensioning::Resize;
  const pk::RunSetup setup{optics, grid, options, threads};
  const std::string directory = "/tmp/largest-run";
  std::vector<double> times;
  for (int r = 0; r < kWarmUpRuns + runs; ++r) {
    std::filesystem::create_directories(directory);
    pk::DataFields fields(directory);
    pk::RunState run;
    run.dataDirectory = pk::dataDirectoryOf(directory);
    pk::RunObserver quiet;
    const double start = emscripten_get_now();
    pk::createRunFields(fields, grid, run);
    pk::computeRun(fields, setup, run, quiet);
    fields.files().closeAll();
    if (r >= kWarmUpRuns) times.push_back(emscripten_get_now() - start);
    std::filesystem::remove_all(directory);
  }
  return times;
}

// The threads, the fastest and the median of the times, as JSON.
std::string timesJson(int threads, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::ostringstream json;
  json << "{\"threads\": " << threads << ", \"runs\": " << times.size()
       << ", \"fastest_ms\": " << times.front() << ", \"median_ms\": " << times[times.size() / 2]
       << "}";
  return json.str();
}

// The page's benchmark (?benchmark=RUNS): the largest run on one thread and, in the
// threaded build, on one per processor the browser offers; one line for the page.
int benchmark(int runs) {
  std::vector<int> threadCounts{1};
#ifdef __EMSCRIPTEN_PTHREADS__
  if (pk::threadsFor(0) > 1) threadCounts.push_back(pk::threadsFor(0));
#endif
  std::string results;
  for (const int threads : threadCounts) {
    results += (results.empty() ? "" : ", ") + timesJson(threads, timesOfLargestRun(threads, runs));
  }
  std::cout << "polariskop-benchmark [" << results << "]" << std::endl;
  return 0;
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

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--benchmark") {
    return benchmark(std::max(1, std::atoi(argv[2])));
  }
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
