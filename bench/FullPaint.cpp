/*
 * Builds the byte string that repaints the whole console on a terminal, and measures how long that
 * string is for a series of notes. Nothing is compared with the previous frame, so every cell is
 * written each time; just the colour sequences are left out where the colours stay the same.
 */
#include "FullPaint.h"

#include <vector>

#include "core/Init.h"
#include "core/PitchTable.h"
#include "core/Varlo.h"
#include "display/Marker.h"
#include "platform/Cp437.h"
#include "platform/fake/FakePlatform.h"

namespace varlo::bench {

namespace {

// Three bytes reach up to U+FFFF, the highest code point this handles. U+2588 becomes E2 96 88.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// SGR for a text colour 0..15 on a background 0..15 (bright ones as 90..97).
std::string Sgr(int fg, int bg) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC order to ANSI order
  // Colour 12 is bright, with low bits 4, so it gives 90 + 1 = 91. A background keeps its low
  // three bits alone: 1 and 9 both give 44.
  int f = (fg < 8 ? 30 : 90) + kAnsi[fg & 7];
  int b = 40 + kAnsi[bg & 7];
  return "\x1b[" + std::to_string(f) + ";" + std::to_string(b) + "m";
}

}  // namespace

std::string FullPaint(const Console& console) {
  std::string out;
  // No colour pair equals -1, so the first cell sets its colours. After that they carry over from
  // row to row.
  int fg = -1, bg = -1;
  for (int row = 1; row <= Console::kRows; ++row) {
    out += "\x1b[" + std::to_string(row) + "H";
    for (int col = 1; col <= Console::kCols; ++col) {
      const Console::Cell& c = console.At(col, row);
      if (c.fg != fg || c.bg != bg) {
        fg = c.fg;
        bg = c.bg;
        out += Sgr(fg, bg);
      }
      AppendUtf8(out, Cp437ToUnicode(c.ch));
    }
  }
  out += "\x1b[" + std::to_string(console.CursorRow()) + ";" + std::to_string(console.CursorCol()) +
         "H";
  return out;
}

std::vector<std::size_t> FullPaintSizes(const std::vector<int>& pitches) {
  FakePlatform platform;
  Varlo v(platform);
  init(v);
  std::vector<std::size_t> sizes;
  for (int pitch : pitches) {
    // One Varlo serves the whole list, so each paint shows the state left by the notes before it.
    ShowNote(v, Hz(v, pitch));
    sizes.push_back(FullPaint(v.console()).size());
  }
  return sizes;
}

}  // namespace varlo::bench
