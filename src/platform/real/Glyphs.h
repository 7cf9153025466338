// How each code page 437 glyph is drawn in the terminal's character set: as
// itself where the locale's set has it (always in UTF-8), else from the
// terminal's line-drawing set, else as an ASCII stand-in.
#pragma once

#include <curses.h>

#include <array>
#include <cstdint>

namespace varlo {

struct Glyph {
  wchar_t ch;
  attr_t attr;  // A_ALTCHARSET for a line-drawing character
};

class GlyphTable {
 public:
  // After curses has started, in the locale the screen is drawn in.
  void Build(bool utf8);
  const Glyph& operator[](uint8_t byte) const { return glyphs_[byte]; }

 private:
  std::array<Glyph, 256> glyphs_{};
};

}  // namespace varlo
