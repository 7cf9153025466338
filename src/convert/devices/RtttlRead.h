// RTTTL strings read as the published grammar has them and as collections
// write them: blanks anywhere, either case, the dot before or after the
// octave, any tempo, missing or unknown control pairs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varlo::convert {

struct RtttlNote {
  int semitone = -1;  // above c4 (middle C, 262 Hz); -1 for a rest
  double us = 0;      // (60 / b) x (4 / duration) seconds, a dot adding half
};

struct RtttlTune {
  std::string name;  // as written
  int line = 0;      // from 1
  std::vector<RtttlNote> notes;
  double us = 0;  // all of them
};

// The strings of a file: each line that is not blank.
struct RtttlLine {
  int number;  // from 1
  std::string_view text;
};

inline constexpr std::size_t kMaxRtttlLine = 64 << 10;

// Throws ConvertError (status 1) naming `path`, the line and the column for
// a line longer than kMaxRtttlLine.
std::vector<RtttlLine> RtttlLines(std::string_view bytes, const std::string& path);

// Throws ConvertError (status 1, "path: line L, column C: what") for a
// string that breaks the grammar or has no notes.
RtttlTune ReadRtttl(const RtttlLine& line, const std::string& path);

}  // namespace varlo::convert
