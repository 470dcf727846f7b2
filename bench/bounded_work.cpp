// Work that must stay bounded by what the user sees, not by the size of the input: F3 on a
// sparse file of 1 GiB in the file selector, a key script's wait of 10^9 seconds in the main
// menu, and a type line of 16 MiB. Each reports how much its run raised the peak of the
// resident set (peak_MiB).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/key_script.h"
#include "tests/support/memory_peak.h"
#include "ui/file_selector.h"

namespace pk {
namespace {

std::string makeDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bench-bounded-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

void requireDone(const ScriptSession& session) {
  if (session.result.status != 0 || !session.result.programEnded) std::abort();
}

// Runs the work once per iteration; the peak counter is that of the first run.
template <typename Work>
void measure(benchmark::State& state, const Work& work) {
  std::optional<int64_t> peak;
  for (auto _ : state) {
    if (!peak) {
      peak = test::peakMemoryGrowth(work);
    } else {
      work();
    }
  }
  if (peak) state.counters["peak_MiB"] = static_cast<double>(*peak) / (1 << 20);
}

void BM_ViewSparseGigabyteFile(benchmark::State& state) {
  const std::string dir = makeDirectory();
  const std::string file = dir + "/sparse.txt";
  { std::ofstream(file, std::ios::binary); }
  std::filesystem::resize_file(file, uint64_t{1} << 30);
  ReplayOptions options;
  options.directory = dir;
  measure(state, [&] {
    // Down to the file, F3, the first page, Esc from the view and from the selector.
    auto session = runScript("key down\nkey f3\nexpect Bytes\nkey esc\nkey esc\n", options,
                             [](Machine& m, ProgramState&) { selectFile(m, "*.txt"); });
    requireDone(*session);
  });
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ViewSparseGigabyteFile)->Unit(benchmark::kMillisecond);

void BM_WaitABillionSecondsInTheMainMenu(benchmark::State& state) {
  const std::string dir = makeDirectory();
  ReplayOptions options;
  options.directory = dir;
  measure(state, [&] { requireDone(*runScript("wait 1000000000\nalt\nkey esc\n", options)); });
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WaitABillionSecondsInTheMainMenu)->Unit(benchmark::kMillisecond);

void BM_TypeSixteenMebibytes(benchmark::State& state) {
  const std::string script = "type " + std::string(size_t{16} << 20, 'a') + "\n";
  measure(state, [&] {
    auto session = runScript(script, {}, [](Machine& m, ProgramState&) {
      for (;;) m.readKeyWait();
    });
    requireDone(*session);
  });
}
BENCHMARK(BM_TypeSixteenMebibytes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace pk
