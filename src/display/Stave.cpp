/*
 * Unpacks the stave picture from its run-length form once, then draws it with the legend and
 * status line on a cleared screen.
 */
#include "display/Stave.h"

#include <string_view>

namespace varlo {

namespace {

// Each picture row as runs: a count and a kind, "s" blank, "u" underscore,
// "B" full block.
constexpr std::string_view kPictureRuns[23] = {
    "5s4B31s",       "5u1B2u1B31u",     "3s6B31s",   "2u2B1u1B34u",
    "1s2B2s1B34s",   "1B4u1B34u",       "1B2s6B31s", "1B2u1B1u1B3u1B30u",
    "3B2s1B2s2B30s", "2u7B31u",         "5s1B34s",   "4s2B34s",
    "40s",           "1s6B33u",         "1B5s2B32s", "4B3u2B2u2B27u",
    "4B5s1B30s",     "6u1s2u1B1u2B27u", "8s2B30s",   "3u1s2u2B32u",
    "4s2B34s",       "4B36u",           "40s",
};

// Digits add up to a decimal count that the next letter spends: "5s4B31s" becomes 5 blanks, 4
// blocks and 31 blanks, 40 columns in all.
std::string Expand(std::string_view runs) {
  std::string row;
  int count = 0;
  for (char c : runs) {
    if (c >= '0' && c <= '9') {
      count = count * 10 + (c - '0');
      continue;
    }
    row.append(count, c == 'B' ? '\xDB' : c == 'u' ? '_' : ' ');
    count = 0;
  }
  return row;
}

// The legend beside the upper stave, by picture row (1-based).
std::string Legend(int row) {
  switch (row) {
    case 1:
      return "!@#$%^&7*()|ZCcV<>";
    case 2:
      return "   press ~` to stop. ";
    case 4:
      return "  t= last note timeing ";
    case 5:
      return "  n= new standard timeing ";
    case 6:
      return "  I= reinitialize     ";
    default:
      return std::string(21, ' ');
  }
}

}  // namespace

const std::array<std::string, 23>& StavePicture() {
  // Built on the first call and kept to the end of the program, so the returned reference stays
  // valid.
  static const std::array<std::string, 23> rows = [] {
    std::array<std::string, 23> r;
    for (int i = 0; i < 23; ++i) r[i] = Expand(kPictureRuns[i]);
    return r;
  }();
  return rows;
}

void DrawStave(Varlo& v) {
  Console& c = v.console();
  c.ClearScreen();
  // Two rows are skipped because the line ends after picture row 23 and after the status line each
  // scroll the screen by one: picture row n ends on screen row n, where ShowNote puts its marker.
  c.WriteLn();
  c.WriteLn();
  const auto& picture = StavePicture();
  for (int row = 1; row <= 23; ++row) {
    c.Write(picture[row - 1]);
    c.Write(Legend(row));
    c.WriteLn();
  }
  c.Write("W D R S ?  Q=Quit.  Song: ");
  c.Write(v.SongName);
  c.Write(" Press @ to Play");
  c.WriteLn();
  v.platform.ShowSongName(v.SongName);
}

}  // namespace varlo
