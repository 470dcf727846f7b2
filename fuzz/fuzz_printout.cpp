// The printer-stream renderer: any byte stream gives whole pages of paper within the pages
// one printout may take, or a PrintoutError at an offset inside the stream.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/printout_render.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pk::fuzz::require;
  if (size == 0) return 0;
  // Low resolutions keep every page cheap: 60 to 90 dpi.
  const int dpi = 60 + 10 * (data[0] % 4);
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    // One paper for every input: the harness measures the printer, not the allocator.
    static pk::PrintoutPaper paper;
    pk::printOnto(paper, stream, dpi);
    const int width = static_cast<int>(std::nearbyint(pk::kPageWidthInches * dpi));
    const int page = static_cast<int>(std::nearbyint(pk::kPageHeightInches * dpi));
    require(paper.width == width, "the paper is one page wide");
    require(paper.height >= page && paper.height % page == 0, "the paper is whole pages long");
    require(paper.height / page <= pk::kMostPrintoutPages, "no more pages than allowed");
    require(paper.grey.size() == static_cast<size_t>(paper.width) * paper.height,
            "every pixel has its grey");
  } catch (const pk::PrintoutError& error) {
    require(error.offset() <= stream.size(), "a refusal points into the stream");
  }
  return 0;
}
