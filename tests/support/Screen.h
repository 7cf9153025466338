// Helpers for tests that read the console model.
#pragma once

#include <string>
#include <string_view>

#include "platform/Console.h"

namespace varlo::test {

// Test texts are written in UTF-8 with the three block glyphs of the stave;
// the console holds their CP437 bytes.
inline std::string Cp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::string_view rest = utf8.substr(i);
    if (rest.substr(0, 3) == "█") {
      out += '\xDB';
      i += 3;
    } else if (rest.substr(0, 3) == "▄") {
      out += '\xDC';
      i += 3;
    } else if (rest.substr(0, 3) == "▌") {
      out += '\xDD';
      i += 3;
    } else {
      out += utf8[i++];
    }
  }
  return out;
}

// Row `row` from column `col` on, trailing blanks dropped.
inline std::string RowFrom(const Console& c, int row, int col) {
  std::string s = c.Row(row).substr(col - 1);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace varlo::test
