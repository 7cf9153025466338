// The rows of the live-sound figures: this build and, when given, the build
// it is compared with, measured side by side in one run.
#pragma once

#include <string>
#include <vector>

#include "LiveBench.h"
#include "harness/Report.h"

namespace varlo::bench {

struct LiveSuite {
  bool haveBefore = false;
  int idleSeconds = 0, playSeconds = 0;
  KeyLatency dummy[2], pulse[2];  // [0] this build, [1] the one compared with
  // Idle: none, SDL dummy, SDL PulseAudio; then the same for the build compared with.
  std::vector<LoadFigures> idle;
  std::vector<LoadFigures> play;  // this build, the one compared with
  std::string pulseError;
};

std::vector<Row> LiveRows(const LiveSuite& s);
std::vector<std::string> LiveNotes(const LiveSuite& s);

}  // namespace varlo::bench
