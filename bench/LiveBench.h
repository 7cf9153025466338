// The live sound as a musician meets it, measured on any build of the
// program (the current one and an earlier one side by side): key-to-callback
// latency through SDL's dummy driver and a PulseAudio server, and what the
// program's threads do at idle and during playback.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "TerminalBench.h"

namespace varlo::bench {

// Key byte written into the terminal to the output time of the tone change
// (the callback's time plus the change's place in its buffer).
struct KeyLatency {
  std::vector<double> onMs, offMs;
  long long callbacks = 0, late = 0;  // callbacks more than one period late
  double serverMs = -1;               // the stream's latency as pactl reports it
  double afterIdleMs = -1;            // the first tone after 3 s of silence
  std::string error;
};

// One thread as /proc shows it: its name ("main" for the process's own),
// voluntary context switches and CPU seconds.
struct ThreadSample {
  std::string name;
  long long switches = 0;
  double cpu = 0;
};
// Every thread of `pid`, by thread id.
std::map<int, ThreadSample> SampleThreads(pid_t pid);

struct ThreadFigures {
  double wakeupsPerSecond = 0;  // voluntary context switches
  double cpuPercent = 0;
};

struct LoadFigures {
  std::map<std::string, ThreadFigures> threads;  // by thread name; "main" for the program's
  double cpuPercent = -1;                        // the whole process
  double notesPerSecond = -1;                    // during playback
  long hwmKiB = -1;                              // VmHWM of the process
  // Playback: when the program made each scheduled tone change (its clock)
  // against the time the change carries less the output's lead, which is
  // when its wait was to end; from VARLO_AUDIO_TRACE, this build only.
  std::vector<double> reachedErrorMs;
  double leadMs = -1;
  std::string error;
};

// `tap`: the AudioTap library; `env`: the sound settings ("SDL_AUDIODRIVER=...").
// `server` (if any) is asked for the stream's latency while a tone sounds.
class PulseServer;
KeyLatency MeasureKeys(const Setup& setup, const std::string& program, const std::string& tap,
                       const std::vector<std::string>& env, int presses, const PulseServer* server);

// Each run of `runs` reaches the key loop (and starts the longest demo when
// `play`), then all are measured over the same `seconds`.
struct LoadRun {
  std::string program;
  std::vector<std::string> env;
};
std::vector<LoadFigures> MeasureLoad(const Setup& setup, const std::vector<LoadRun>& runs,
                                     const std::string& tap, bool play, int seconds);

// The samples from a tone's switch-off to its first silent sample in the
// synthesiser's output (its stop ramp and low-pass tail).
int StopTailSamples();

}  // namespace varlo::bench
