// How long Ctrl-C takes to end the program in the states where a key is not
// read for a long time: a note of duration -1 and the exit scroll.
#pragma once

#include <string>
#include <vector>

#include "TerminalBench.h"
#include "harness/Report.h"

namespace varlo::bench {

struct InterruptFigures {
  std::vector<double> noteMs;    // Ctrl-C typed to the program gone, mid-note
  std::vector<double> scrollMs;  // the same during the exit scroll at Tempo 300
  std::string error;
};

// `tries` runs of each, in folders of their own under the suite's folder.
InterruptFigures MeasureInterrupt(const Setup& setup, int tries);

Row InterruptRow(const InterruptFigures& f);
std::string InterruptMethod();

}  // namespace varlo::bench
