// A silent Varlo on a PulseAudio server, with the server's own cost beside
// it, and how soon a key is heard there: each run has a server of its own
// (PulseServer's one command line), nothing records during the idle window,
// and the sink's monitor is recorded only for the tones after it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "LiveBench.h"
#include "TerminalBench.h"
#include "harness/Report.h"

namespace varlo::bench {

struct PulseIdleFigures {
  std::map<std::string, ThreadFigures> threads;  // Varlo's, by thread name
  ThreadFigures server;                          // every thread of the server
  double firstToneMs = -1;                       // Space after the idle window
  std::vector<double> keyMs;                     // Space to its tone at the monitor
  std::string error;
};

// `env`: the sound settings (VARLO_AUDIO=...); PULSE_SERVER is added.
PulseIdleFigures MeasurePulseIdle(const Setup& setup, const std::string& program,
                                  const std::vector<std::string>& env, const std::string& folder,
                                  int idleSeconds, int presses);

// The runs of one suite: `pulse` and `sdl` (SDL2's pulseaudio driver) of
// this build, and `sdl` of the build compared with, when there is one.
struct PulseIdleSuite {
  int idleSeconds = 0;
  bool haveBefore = false;
  PulseIdleFigures pulse, sdl, sdlBefore;
};

std::vector<Row> PulseIdleRows(const PulseIdleSuite& s);
std::vector<std::string> PulseIdleNotes(const PulseIdleSuite& s);

}  // namespace varlo::bench
