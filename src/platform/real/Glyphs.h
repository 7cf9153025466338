// How each code page 437 glyph is drawn in the terminal's character set: as
// itself where the locale's set has it (always in UTF-8), else from the
// terminal's line-drawing set, else as an ASCII stand-in.
#pragma once

#include <curses.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
  // Printable UTF-8 text (a window title) in the screen's character set, "?"
  // for a character the set lacks.
  std::string Text(std::string_view utf8) const;

 private:
  std::array<Glyph, 256> glyphs_{};
  bool utf8_ = true;
};

}  // namespace varlo
