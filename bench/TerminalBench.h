// Whole-program measurements through a pseudo-terminal: start-up, idle CPU,
// the bytes and the latency of each frame, and playback.
#pragma once

#include <string>
#include <vector>

namespace varlo::bench {

struct Setup {
  std::string program;  // the built varlo
  std::string folder;   // a working folder of the suite's own
};

// The figures of a run that did not go as planned are left empty and
// `error` says what happened.
struct StartFigures {
  double firstRunMs = -1;            // a first run: settings and demo songs written
  std::vector<double> firstFrameMs;  // ordinary starts
  long peakRssKiB = -1;              // the largest of those runs, start to quit
  std::string error;
};

// The first run in the empty folder, then `count` ordinary starts, each taken
// from start to quit with the SDL2 output on its disk driver.
StartFigures MeasureStarts(const Setup& setup, int count);

struct IdleFigures {
  double varloPercent = -1;     // sound off (VARLO_AUDIO=none)
  double varloSdlPercent = -1;  // with the SDL2 output open (disk driver)
  double spinPercent = -1;      // a sleep-free busy wait, measured alongside
  std::string error;
};

// CPU of one core used while the program waits at the key loop.
IdleFigures MeasureIdle(const Setup& setup, int seconds);

struct SessionFigures {
  std::vector<int> movePitches;        // the cursor after each move
  std::vector<std::size_t> moveBytes;  // bytes sent for each move
  std::vector<double> keyLatencyMs;    // key written to frame written
  long resizeRepaintBytes = -1;        // curses' full redraw after a resize
  std::vector<std::size_t> noteBytes;  // bytes of each played note's frame
  long peakRssKiB = -1;
  std::string error;
};

// One run as a user works: the key loop (cursor walked over the stave, one
// semitone a key), then the 300-line demo loaded and played with its tones
// written to `wavPath`, then quit. `waitUnitUs` shortens the waits.
SessionFigures RunSession(const Setup& setup, double waitUnitUs, const std::string& wavPath);

// Tempo and InterNote from the folder's settings file.
bool ReadTimingSettings(const std::string& folder, int& tempo, int& interNote);

}  // namespace varlo::bench
