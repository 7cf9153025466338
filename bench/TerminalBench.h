// Whole-program measurements through a pseudo-terminal: start-up,
// the bytes and the latency of each frame, and playback.
#pragma once

#include <sys/types.h>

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
class PtySession;
// From the greeting to the key loop (the greeting stopped, both instructions
// screens dismissed); false with `error` set when the program did not get there.
bool ReachKeyLoop(PtySession& p, std::string& error);
// Types q and waits for a clean exit.
bool Quit(PtySession& p, std::string& error);
// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid);

bool ReadTimingSettings(const std::string& folder, int& tempo, int& interNote);

}  // namespace varlo::bench
