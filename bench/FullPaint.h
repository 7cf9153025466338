// The naive way to show the console: paint every cell of the 80x25 screen on
// every redraw. Its size is what a full repaint would send per frame.
#pragma once

#include <string>
#include <vector>

#include "platform/Console.h"

namespace varlo::bench {

// The bytes of a full-screen paint of `console` for an xterm-like terminal:
// each row placed with one cursor move, colours set where they change, each
// cell as the UTF-8 of its CP437 glyph, the cursor placed at the end.
std::string FullPaint(const Console& console);

// The bytes of one full paint after each cursor position of `pitches`, drawn
// by the program's own ShowNote on the fake platform.
std::vector<std::size_t> FullPaintSizes(const std::vector<int>& pitches);

}  // namespace varlo::bench
