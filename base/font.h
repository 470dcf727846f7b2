#pragma once
// The 8 x 16 pixel glyphs of the 256 code page 437 codes (row 0 on top, bit 7 leftmost).
#include <array>
#include <cstdint>

namespace pk {

using Glyph = std::array<uint8_t, 16>;
using GlyphTable = std::array<Glyph, 256>;

const GlyphTable& glyphs();

}  // namespace pk
