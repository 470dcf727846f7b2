#pragma once
// How much more memory a piece of work held at its peak than the process held before it: the
// kernel's high-water mark of the resident set, reset before the work (Linux).
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace pk::test {

namespace detail {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in bytes.
inline std::optional<int64_t> statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = field + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size())) * 1024;
  }
  return std::nullopt;
}

}  // namespace detail

// The growth of the resident set's peak while work runs; nothing where the kernel cannot
// reset the mark.
inline std::optional<int64_t> peakMemoryGrowth(const std::function<void()>& work) {
  if (!(std::ofstream("/proc/self/clear_refs") << "5" << std::flush)) return std::nullopt;
  const std::optional<int64_t> before = detail::statusBytes("VmRSS");
  work();
  const std::optional<int64_t> peak = detail::statusBytes("VmHWM");
  if (!before || !peak) return std::nullopt;
  return *peak - *before;
}

}  // namespace pk::test
