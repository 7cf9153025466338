/*
 * Runs the program on pseudo-terminals with a tap library preloaded into it and works out sound
 * latency and thread load from the logs and from /proc. MeasureKeys types keys at one session and
 * pairs each key's send time with the next matching tone event. MeasureLoad keeps several sessions
 * alive at once, samples their threads before and after a shared window, and reads the logs after
 * quitting. Key times, tap events and window bounds are compared directly, as nanoseconds on one
 * clock.
 */
#include "LiveBench.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness/PtySession.h"
#include "harness/PulseServer.h"
#include "platform/Monotonic.h"
#include "platform/sound/Synth.h"

namespace varlo::bench {

namespace {

constexpr double kNsPerSample = 1e9 / kSampleRate;

struct TapEvent {
  bool on;
  double ns;  // output time: the callback's time and the sample's place
};

// A line is either "callbacks", a count, a word and the late count, or a kind followed by a time
// and a frame. A kind other than "on" is stored as a switch-off. If the file cannot be opened, the
// list is empty and both counters keep the caller's values.
std::vector<TapEvent> ReadTap(const std::string& path, long long& callbacks, long long& late) {
  std::ifstream in(path);
  std::vector<TapEvent> events;
  std::string kind;
  while (in >> kind) {
    if (kind == "callbacks") {
      std::string word;
      in >> callbacks >> word >> late;
      continue;
    }
    long long ns = 0, frame = 0;
    in >> ns >> frame;
    // Adds the sample's place in the buffer to the callback's time: at 48 kHz, frame 480 lies 10
    // ms after the callback.
    events.push_back({kind == "on", static_cast<double>(ns) + frame * kNsPerSample});
  }
  return events;
}

// The first event of its kind at or after `fromNs`.
double FirstAfter(const std::vector<TapEvent>& events, bool on, double fromNs) {
  for (const TapEvent& e : events)
    if (e.on == on && e.ns >= fromNs) return e.ns;
  return -1;
}

PtySession::Options Options(const Setup& s, const std::string& program,
                            std::vector<std::string> env) {
  PtySession::Options o;
  o.program = program;
  o.folder = s.folder;
  o.env = std::move(env);
  return o;
}

long VmHwmKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The 6 skips "VmHWM:"; stol passes over the blanks and stops before the unit. The process
    // must still be running, as its /proc entry goes away with it.
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The trace's scheduled changes within [fromNs, toNs): the program's clock
// when it made each one against the end of the wait that came before it. A
// change at the same time as the one before it had no wait in between.
void ReadReached(const std::string& path, double fromNs, double toNs, LoadFigures& f) {
  std::ifstream in(path);
  std::string kind;
  long long leadNs = -1, previous = -1;
  while (in >> kind) {
    if (kind == "lead") {
      in >> leadNs;
      f.leadMs = static_cast<double>(leadNs) / 1e6;
    } else if (kind == "made") {
      long long made = 0, time = 0;
      int hz = 0, live = 0;
      in >> made >> time >> hz >> live;
      const auto at = static_cast<double>(made);
      // With a lead of 40 ms, a change carrying time 1050 ms was due to be made at 1010 ms; made
      // at 1010.2 ms, it counts as +0.2 ms. Changes marked live are left out, as are those before
      // a lead line has been read.
      if (live == 0 && leadNs >= 0 && time != previous && at >= fromNs && at < toNs)
        f.reachedErrorMs.push_back(static_cast<double>(made - (time - leadNs)) / 1e6);
      // Updated for skipped changes as well, so the test above compares with the line directly
      // before.
      previous = time;
    } else {
      std::string rest;
      // Drops the rest of an unknown line, so that its fields are not taken for kinds.
      std::getline(in, rest);
    }
  }
}

}  // namespace

std::map<int, ThreadSample> SampleThreads(pid_t pid) {
  std::map<int, ThreadSample> out;
  const std::string base = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(base.c_str());
  if (dir == nullptr) return out;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const int tid = std::atoi(e->d_name);
    ThreadSample s;
    std::ifstream comm(base + "/" + e->d_name + "/comm");
    std::getline(comm, s.name);
    // The main thread has the process's own id. A fixed name lets LiveRows find it whatever the
    // program is called.
    if (tid == pid) s.name = "main";
    std::ifstream status(base + "/" + e->d_name + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // 24 is the length of the label. Matching at the start of the line keeps the nonvoluntary
      // count out.
      if (line.starts_with("voluntary_ctxt_switches:")) s.switches = std::stoll(line.substr(24));
    }
    std::ifstream stat(base + "/" + e->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The thread name stands in parentheses and may itself hold blanks or parentheses, so fields
    // are counted from the last one. Two characters on begins field 3; 14 and 15 are user and
    // system time in clock ticks.
    const std::size_t paren = text.rfind(')');
    if (paren != std::string::npos) {
      std::istringstream fields(text.substr(paren + 2));
      std::string field;
      long utime = 0, stime = 0;
      for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) utime = std::stol(field);
        if (n == 15) stime = std::stol(field);
      }
      // At 100 ticks a second, 250 ticks are 2.5 s.
      s.cpu = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    out[tid] = s;
  }
  closedir(dir);
  return out;
}

int StopTailSamples() {
  Synth synth;
  synth.SetTone(440);
  // The first half holds the sounding tone, the second what follows the switch-off. The result is
  // an offset into the second half, or -1 if no sample there is exactly zero.
  std::vector<float> out(4800);
  synth.Render(std::span(out).first(2400));
  synth.SetTone(0);
  synth.Render(std::span(out).subspan(2400));
  for (std::size_t i = 2400; i < out.size(); ++i)
    if (out[i] == 0.0f) return static_cast<int>(i - 2400);
  return -1;
}

KeyLatency MeasureKeys(const Setup& setup, const std::string& program, const std::string& tap,
                       const std::vector<std::string>& env, int presses,
                       const PulseServer* server) {
  KeyLatency f;
  // The clock value gives each measurement its own log, so an earlier run's events are not read.
  const std::string log = setup.folder + "/tap-" + std::to_string(MonotonicNowNs()) + ".log";
  std::vector<std::string> all = env;
  all.push_back("LD_PRELOAD=" + tap);
  all.push_back("VARLO_TAP_LOG=" + log);
  all.push_back("VARLO_AUDIO=sdl");
  all.push_back("VARLO_WAIT_UNIT_US=4");
  PtySession p(Options(setup, program, all));
  if (!ReachKeyLoop(p, f.error)) return f;
  Sleep(500);
  std::vector<int64_t> onKeys, offKeys;
  for (int i = 0; i < presses; ++i) {
    // Keys at times that fall anywhere within an audio buffer.
    p.ReadFor(60 + (i * 7) % 23);
    onKeys.push_back(p.Send(" "));
    // The pause cycles through 80 to 108 ms (80, 91, 102, 84 and so on), so the switch-offs do not
    // keep step with the audio buffers.
    p.ReadFor(80 + (i * 11) % 29);
    // Asked between Space and x, while the tone sounds, halfway through the presses.
    if (i == presses / 2 && server != nullptr) f.serverMs = server->StreamLatencyMs();
    offKeys.push_back(p.Send("x"));
  }
  // The first tone after a silence long enough to close a device.
  p.ReadFor(3000);
  // Kept out of onKeys, so the time to reopen a device does not enter the ordinary latencies.
  const int64_t afterIdle = p.Send(" ");
  p.ReadFor(200);
  p.Send("x");
  p.ReadFor(200);
  if (!Quit(p, f.error)) return f;
  const std::vector<TapEvent> events = ReadTap(log, f.callbacks, f.late);
  const double tail = StopTailSamples() * kNsPerSample;
  for (int64_t k : onKeys) {
    const double at = FirstAfter(events, true, static_cast<double>(k));
    if (at > 0) f.onMs.push_back((at - static_cast<double>(k)) / 1e6);
  }
  for (int64_t k : offKeys) {
    const double at = FirstAfter(events, false, static_cast<double>(k));
    // The tap notes the first silent sample, which comes after the stop's ramp and tail. Taking
    // the tail off leaves the time to the start of the switch-off: 7 ms measured with a 2 ms tail
    // counts as 5 ms.
    if (at > 0) f.offMs.push_back((at - tail - static_cast<double>(k)) / 1e6);
  }
  const double idle = FirstAfter(events, true, static_cast<double>(afterIdle));
  if (idle > 0) f.afterIdleMs = (idle - static_cast<double>(afterIdle)) / 1e6;
  // Lost tones are tolerated up to half: of 200 presses, 100 found tones are enough and 99 set the
  // error.
  if (f.onMs.size() < static_cast<std::size_t>(presses) / 2)
    f.error = "only " + std::to_string(f.onMs.size()) + " of " + std::to_string(presses) +
              " tones found in the callbacks";
  return f;
}

std::vector<LoadFigures> MeasureLoad(const Setup& setup, const std::vector<LoadRun>& runs,
                                     const std::string& tap, bool play, int seconds) {
  std::vector<LoadFigures> out(runs.size());
  std::vector<std::unique_ptr<PtySession>> sessions;
  std::vector<std::string> logs;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::vector<std::string> env = runs[i].env;
    logs.push_back(setup.folder + (play ? "/play-" : "/idle-") + std::to_string(i) + ".log");
    env.push_back("LD_PRELOAD=" + tap);
    env.push_back("VARLO_TAP_LOG=" + logs.back());
    env.push_back("VARLO_AUDIO_TRACE=" + logs.back() + ".trace");
    // The greeting quick; playback at the default unit, as a user hears it.
    if (!play) env.push_back("VARLO_WAIT_UNIT_US=4");
    sessions.push_back(std::make_unique<PtySession>(Options(setup, runs[i].program, env)));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!ReachKeyLoop(*sessions[i], out[i].error)) return out;
    if (play) {
      sessions[i]->Send("?");
      sessions[i]->ReadUntilQuiet(100, 2000);
      sessions[i]->Send("Spangled\r");
      sessions[i]->ReadUntilQuiet(200, 3000);
      sessions[i]->Send("@");
    }
  }
  // Settled: a device closes after 2 s of silence; playback is under way.
  for (int t = 0; t < 30; ++t)
    for (auto& s : sessions) s->ReadFor(100 / static_cast<int>(sessions.size()) + 1);
  std::vector<std::map<int, ThreadSample>> before;
  for (auto& s : sessions) before.push_back(SampleThreads(s->Pid()));
  const int64_t t0 = MonotonicNowNs();
  // The terminals are read throughout the window, since a full terminal buffer would block the
  // program and distort its figures. A round may overrun the end, so rates use the measured wall
  // time, not seconds.
  while (MonotonicNowNs() < t0 + int64_t{seconds} * 1'000'000'000)
    for (auto& s : sessions) s->ReadFor(20);
  const double wall = static_cast<double>(MonotonicNowNs() - t0) / 1e9;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto after = SampleThreads(sessions[i]->Pid());
    double cpu = 0;
    for (const auto& [tid, s] : after) {
      const auto was = before[i].find(tid);
      // A thread born within the window has no earlier sample and counts from zero.
      const long long switches = s.switches - (was != before[i].end() ? was->second.switches : 0);
      const double used = s.cpu - (was != before[i].end() ? was->second.cpu : 0);
      // Threads sharing a name are added into one entry, hence the += below.
      ThreadFigures& t = out[i].threads[s.name];
      t.wakeupsPerSecond += static_cast<double>(switches) / wall;
      // Percent of one core: 0.5 s of CPU in a 10 s window is 5. Several busy threads can take the
      // process total above 100.
      t.cpuPercent += 100 * used / wall;
      cpu += used;
    }
    out[i].cpuPercent = 100 * cpu / wall;
    // Must be read before the quit further down.
    out[i].hwmKiB = VmHwmKiB(sessions[i]->Pid());
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    PtySession& s = *sessions[i];
    if (play) {
      s.Send("`");
      s.ReadUntilQuiet(300, 5000);
      s.Send("x");
      s.ReadUntilQuiet(200, 3000);
    }
    Quit(s, out[i].error);
    if (play) {
      long long callbacks = 0, late = 0;
      const auto events = ReadTap(logs[i], callbacks, late);
      const double from = static_cast<double>(t0), to = from + wall * 1e9;
      const auto notes = std::count_if(events.begin(), events.end(), [&](const TapEvent& e) {
        return e.on && e.ns >= from && e.ns < to;
      });
      out[i].notesPerSecond = static_cast<double>(notes) / wall;
      ReadReached(logs[i] + ".trace", from, to, out[i]);
    }
  }
  return out;
}

}  // namespace varlo::bench
