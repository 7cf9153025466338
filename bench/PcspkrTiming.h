// When each tone change of the greeting reaches the PC speaker output's
// device (a FIFO read by the suite), against the schedule of the song.
#pragma once

#include <string>

#include "TerminalBench.h"
#include "harness/Report.h"

namespace varlo::bench {

struct PcspkrFigures {
  double waitUnitUs = 0;
  int changes = 0;
  double maxErrorMs = -1;  // the worst arrival against the schedule
  double p50ErrorMs = -1;
  double p99ErrorMs = -1;
  double driftMs = 0;  // last change against the sum of holds and gaps
  std::string error;
};

// A first run in a folder of its own with VARLO_AUDIO=pcspkr:FIFO: the
// greeting (Oratel.vlo) plays, then the program quits.
PcspkrFigures MeasurePcspkrTiming(const Setup& setup);

Row PcspkrRow(const PcspkrFigures& f);
std::string PcspkrMethodNote(const PcspkrFigures& f);

}  // namespace varlo::bench
