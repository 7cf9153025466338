// Everything one run of the suite measured, and the table rows made from it.
#pragma once

#include <string>
#include <vector>

#include "AudioBench.h"
#include "DrawBench.h"
#include "InterruptBench.h"
#include "PcspkrTiming.h"
#include "SoundPlacement.h"
#include "TerminalBench.h"
#include "harness/Report.h"

namespace varlo::bench {

struct SuiteFigures {
  double waitUnitUs = 0;
  DrawTimes draw;
  StartFigures starts;
  PlacementFigures placement, pulsePlacement;
  SessionFigures session;
  TimingFigures timing;
  PcspkrFigures pcspkr;
  InterruptFigures interrupt;
};

std::vector<Row> MakeRows(const SuiteFigures& f);

// How each figure is taken, for the page.
std::vector<std::string> MethodNotes(const SuiteFigures& f);

}  // namespace varlo::bench
