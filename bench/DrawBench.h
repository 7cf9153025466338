// The stave drawing into the console model, timed with Google Benchmark.
#pragma once

namespace varlo::bench {

struct DrawTimes {
  double showNoteUs = -1;   // ShowNote: the whole DrawStave, then the marker
  double drawStaveUs = -1;  // DrawStave alone
};

// Runs the Google Benchmark cases (their own report goes to stdout).
DrawTimes RunDrawBenchmarks();

}  // namespace varlo::bench
