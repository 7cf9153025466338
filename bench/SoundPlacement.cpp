#include "SoundPlacement.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "WavRead.h"
#include "harness/ToneEdges.h"
#include "platform/Monotonic.h"
#include "platform/sound/Synth.h"
#include "platform/sound/outputs/Outputs.h"

namespace varlo::bench {

namespace {

constexpr int kTones = 40;
// A tone that stops without its ramp (its last sample still loud) was cut by
// the server running dry.
constexpr float kAbrupt = 0.05f;

struct Change {
  int hz;
  int64_t timeNs;
};

// Tones of 20 to 70 ms with gaps of 5 to 12 ms, at times that fall anywhere
// within an audio buffer.
std::vector<Change> Plan(int64_t startNs) {
  static constexpr int kHz[] = {262, 440, 1000, 131};
  std::vector<Change> plan;
  int64_t t = startNs;
  for (int i = 0; i < kTones; ++i) {
    plan.push_back(Change{kHz[i % 4], t});
    t += 20'000'000 + int64_t{i} * 1'234'567;
    plan.push_back(Change{0, t});
    t += 5'000'000 + int64_t{i % 9} * 777'777;
  }
  return plan;
}

// The worst distance between where the changes landed and where their clock
// times say, with the first change as the anchor.
double MaxError(const std::vector<int64_t>& landed, const std::vector<int64_t>& wanted) {
  double worst = 0;
  for (std::size_t i = 0; i < landed.size(); ++i) {
    double e = static_cast<double>((landed[i] - landed[0]) - (wanted[i] - wanted[0]));
    worst = std::max(worst, std::fabs(e));
  }
  return worst;
}

}  // namespace

PlacementFigures MeasureSdlPlacement(const std::string& rawPath, const std::string& pulseServer) {
  PlacementFigures f;
  pid_t recorder = -1;
  if (pulseServer.empty()) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", rawPath.c_str(), 1);
  } else {
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    setenv("PULSE_SERVER", pulseServer.c_str(), 1);
    recorder = fork();
    if (recorder == 0) {
      std::freopen(rawPath.c_str(), "w", stdout);
      execlp("parec", "parec", "--device=varlo.monitor", "--format=float32le", "--rate=48000",
             "--channels=1", "--latency-msec=10", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  std::string warning;
  int64_t openNs = MonotonicNowNs();
  std::unique_ptr<SoundOutput> out = OpenSoundOutput("sdl", openNs, warning);
  if (!warning.empty()) {
    f.error = warning;
    return f;
  }
  // A new stream on an idle null sink starts when the sink comes round.
  std::vector<Change> plan = Plan(openNs + (pulseServer.empty() ? 100'000'000 : 2'500'000'000));
  // As the program makes them: the first a live one (the start of a
  // playback), the others scheduled, made the output's lead ahead of time.
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const Change& c = plan[i];
    if (i == 0) {
      SleepUntil(c.timeNs);
      out->SetLiveTone(c.hz, c.timeNs);
    } else {
      SleepUntil(c.timeNs - out->LeadNs());
      out->SetTone(c.hz, c.timeNs);
    }
  }
  out->Close(MonotonicNowNs() + 20'000'000);
  out.reset();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("PULSE_SERVER");
  if (recorder > 0) {
    usleep(300'000);  // the tail through the server
    kill(recorder, SIGINT);
    waitpid(recorder, nullptr, 0);
  }

  Audio a;
  std::string readError;
  if (!wavcheck::ReadRawF32(rawPath, kSampleRate, a, readError) || a.samples.empty()) {
    f.error = "no output from the disk driver at " + rawPath;
    return f;
  }
  std::vector<Tone> rough;
  // A silence that begins abruptly is the server running dry (an underrun),
  // not a tone's end: counted, and the tone taken whole.
  for (const Tone& t : RoughTones(a)) {
    if (!rough.empty() &&
        std::fabs(a.samples[static_cast<std::size_t>(rough.back().end - 1)]) > kAbrupt) {
      rough.back().end = t.end;
      ++f.dropouts;
    } else {
      rough.push_back(t);
    }
  }
  // A recording may begin with what the server played before the plan.
  if (rough.size() > kTones) rough.erase(rough.begin(), rough.end() - kTones);
  if (rough.size() != kTones) {
    f.error = "the output holds " + std::to_string(rough.size()) + " tones, " +
              std::to_string(kTones) + " were played";
    return f;
  }
  std::vector<int> hz;
  for (std::size_t i = 0; i < plan.size(); i += 2) hz.push_back(plan[i].hz);
  std::vector<int64_t> landed;
  for (const Switched& s : SwitchingSamples(a, rough, hz)) {
    landed.push_back(s.on);
    landed.push_back(s.off);
    f.worstResidual = std::max(f.worstResidual, s.residual);
  }
  std::vector<int64_t> wanted;
  for (const Change& c : plan) wanted.push_back(SampleAt(c.timeNs - openNs));
  f.changes = static_cast<int>(plan.size());
  f.maxErrorSamples = MaxError(landed, wanted);
  for (std::size_t i = 1; i < landed.size(); ++i) {
    const int64_t step = (landed[i] - landed[i - 1]) - (wanted[i] - wanted[i - 1]);
    if (step > 1 || step < -1) ++f.moved;
  }
  f.constantSamples = static_cast<double>(landed[0] - wanted[0]);
  return f;
}

}  // namespace varlo::bench
