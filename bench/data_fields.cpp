// Element-by-element work on the per-ray data fields of a large run: three "single" fields
// of 352034 elements, written ray by ray and read back, through the public operations.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/data_field.h"

namespace pk {
namespace {

constexpr int32_t kRays = 352034;

std::string makeDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bench-fields-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

struct RayFields {
  int16_t x = 0, y = 0, weight = 0;
};

RayFields createRayFields(DataFields& fields) {
  RayFields f;
  if (createDataField(fields, "xkoord_.dat", "single", kRays, 1, f.x) != 0 ||
      createDataField(fields, "ykoord_.dat", "single", kRays, 1, f.y) != 0 ||
      createDataField(fields, "inull__.dat", "single", kRays, 1, f.weight) != 0) {
    std::abort();
  }
  return f;
}

// One pass: every ray's three values written, then all read back. 6 element operations per ray.
void writeAndReadBack(DataFields& fields, const RayFields& f) {
  for (int32_t r = 1; r <= kRays; ++r) {
    const float v = static_cast<float>(r);
    if ((writeFieldSingle(fields, f.x, r, v) | writeFieldSingle(fields, f.y, r, -v) |
         writeFieldSingle(fields, f.weight, r, 0.5f)) != 0) {
      std::abort();
    }
  }
  float sum = 0;
  for (int32_t r = 1; r <= kRays; ++r) {
    float a = 0, b = 0, c = 0;
    if ((readFieldSingle(fields, f.x, r, a) | readFieldSingle(fields, f.y, r, b) |
         readFieldSingle(fields, f.weight, r, c)) != 0) {
      std::abort();
    }
    sum += a + b + c;
  }
  benchmark::DoNotOptimize(sum);
}

void setOperationCounter(benchmark::State& state) {
  state.counters["per_element_op"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 6 * kRays,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The element operations alone, on fields that are open already.
void BM_ElementOperations(benchmark::State& state) {
  const std::string dir = makeDirectory();
  {
    DataFields fields(dir);
    const RayFields f = createRayFields(fields);
    for (auto _ : state) writeAndReadBack(fields, f);
    setOperationCounter(state);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ElementOperations)->Unit(benchmark::kMillisecond);

// The whole life of the fields: creation with their zero content, the element operations,
// and closing, which writes back what the cache still holds.
void BM_CreateWriteReadClose(benchmark::State& state) {
  const std::string dir = makeDirectory();
  {
    DataFields fields(dir);
    for (auto _ : state) {
      const RayFields f = createRayFields(fields);
      writeAndReadBack(fields, f);
      fields.files().closeAll();
    }
    setOperationCounter(state);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CreateWriteReadClose)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pk
