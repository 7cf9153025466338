// The tones of a played song in the WAV output, against the schedule the
// song file asks for.
#pragma once

#include <string>

namespace varlo::bench {

struct TimingFigures {
  int notes = 0;
  double maxErrorMs = -1;    // the worst switch-on or switch-off against the schedule
  double driftMs = 0;        // last note's end against the sum of holds and gaps
  double worstResidual = 0;  // how far the file is from the synthesiser's own samples
  std::string error;
};

// The last tones of the WAV file are taken as the playback of the song file
// `songPath` with the settings `tempo` and `interNote`; the schedule is
// anchored at the first note's start. `unitUs` is the length of a Wait unit.
TimingFigures MeasureWavTiming(const std::string& wavPath, const std::string& songPath, int tempo,
                               int interNote, double unitUs);

}  // namespace varlo::bench
