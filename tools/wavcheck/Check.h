// The tones a recording should hold, and how the measured ones differ.
#pragma once

#include <string>
#include <vector>

#include "Analysis.h"

namespace wavcheck {

struct Tolerances {
  double ms = 1;         // every start, end, hold and gap
  double hzPercent = 1;  // every frequency
};

// Lines of start_ms, end_ms and hz, separated by tabs or blanks; blank
// lines, lines starting with "#" and a header line are skipped. A rest is a
// gap between lines (or a line with hz 0).
bool ReadExpected(const std::string& path, std::vector<Segment>& expected, std::string& error);

// One text for each difference; none when the tones match. The expected
// times are relative: they are aligned on the first tone's start, so every
// later start and end is also a check of drift. Where one tone follows
// another without a gap, the change waits for the next edge of the square:
// that boundary may lie up to half a period of the earlier tone late.
std::vector<std::string> Compare(std::vector<Segment> expected,
                                 const std::vector<Segment>& measured,
                                 const Tolerances& tolerances);

}  // namespace wavcheck
