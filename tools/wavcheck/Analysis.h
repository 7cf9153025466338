// What a recording of Varlo's speaker holds: its tones, each with a start,
// an end and a frequency, and any click.
#pragma once

#include <string>
#include <vector>

#include "WavRead.h"

namespace wavcheck {

struct Segment {
  double startMs = 0, endMs = 0, hz = 0;
};

struct Analysis {
  double level = 0;  // the tones' steady amplitude, full scale 1
  std::vector<Segment> segments;
  std::vector<std::string> clicks;  // one text for each fault found
};

// A tone is where the amplitude stands above half the steady level. Its start
// and end are the switch instants: the half-level crossings of the 1 ms start
// and stop ramps, less half a ramp. Within a sounding stretch a new frequency
// begins at the zero crossing where the half periods change length.
// Clicks: a sample step steeper than a band-limited edge (Varlo's steepest
// is 0.975 of the level), a start or stop faster than 0.2 ms from a tenth to
// nine tenths of the level, or more than a hundredth of the level in a gap.
Analysis Analyse(const Audio& audio);

}  // namespace wavcheck
