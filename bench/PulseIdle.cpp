/*
 * Runs the program silent on a PulseAudio server of its own, samples the threads of both around an
 * idle window, then types keys and times their tones at the sink's monitor. A recording thread
 * notes tone onsets in a list under a mutex, and the measuring code searches that list after each
 * key. Recording starts only once the idle samples are taken, since it would itself wake the
 * server. The rest turns the collected figures into report rows and notes; a run that failed shows
 * its error text in place of numbers.
 */
#include "PulseIdle.h"

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "harness/PtySession.h"
#include "harness/PulseServer.h"
#include "platform/Monotonic.h"

namespace varlo::bench {

namespace {

constexpr int kRate = 48000;
constexpr int kFragment = 48;  // 1 ms: the time of a sample is known to within it
// A tone starts where a sample is heard after this much silence.
constexpr int kSilenceBefore = kRate / 100;

// The null sink's monitor, read 1 ms at a time on a thread of its own: the
// time at which each tone's first sample reached it.
class MonitorTap {
 public:
  explicit MonitorTap(const std::string& address) : address_(address) {}
  ~MonitorTap() { Stop(); }
  // On false there is neither a stream nor a thread, and Stop then has nothing to undo.
  bool Start() {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
    // The value -1 leaves a field to the server; only the last one, the record fragment, is set:
    // 48 samples of 4 bytes, 192 bytes.
    pa_buffer_attr attr{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                        static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                        kFragment * sizeof(float)};
    int error = 0;
    stream_ = pa_simple_new(address_.c_str(), "varlo-bench", PA_STREAM_RECORD, "varlo.monitor",
                            "monitor", &spec, nullptr, &attr, &error);
    if (stream_ == nullptr) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  // The order matters: Run may be inside a read on the stream, so it is joined before the stream
  // is freed. A second call, as from the destructor, finds nothing left to do.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (stream_ != nullptr) pa_simple_free(stream_);
    stream_ = nullptr;
  }
  // The first tone start at or after `fromNs`, or -1.
  int64_t OnsetAfter(int64_t fromNs) {
    // Run may be appending meanwhile. Onsets are stored in the order heard, so the first match is
    // the earliest tone.
    std::lock_guard<std::mutex> lock(mutex_);
    for (int64_t t : onsets_)
      if (t >= fromNs) return t;
    return -1;
  }

 private:
  void Run() {
    float buffer[kFragment];
    // Starts as if enough silence had passed, so a tone already in the first fragment counts as an
    // onset.
    int silent = kSilenceBefore;
    while (!stop_) {
      int error = 0;
      // A failed read ends the recording; onsets found so far stay available.
      if (pa_simple_read(stream_, buffer, sizeof buffer, &error) < 0) return;
      const int64_t now = MonotonicNowNs();
      for (int i = 0; i < kFragment; ++i) {
        // Samples near a tone's zero crossings count as silent too, but the next loud one resets
        // the count long before it reaches 480.
        if (std::fabs(buffer[i]) < 1e-4f) {
          ++silent;
          continue;
        }
        if (silent >= kSilenceBefore) {
          // Read back as the fragment's last sample arrived.
          std::lock_guard<std::mutex> lock(mutex_);
          // Sample 0 of a fragment is dated 48 samples, or 1 ms, before `now`; sample 47 about
          // 0.02 ms before it.
          onsets_.push_back(now - (int64_t{kFragment - i} * 1'000'000'000) / kRate);
        }
        silent = 0;
      }
    }
  }

  std::string address_;
  pa_simple* stream_ = nullptr;
  std::thread thread_;
  // Set by the owner's thread and polled by the recording one, hence atomic.
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<int64_t> onsets_;
};

// Adds up the threads' growth between two samples, per second of `wall`. A thread missing from
// `before` counts from zero; one that ended before `after` is left out. Going from 100 to 500
// switches in 5 s gives 80 wake-ups per second.
ThreadFigures Sum(const std::map<int, ThreadSample>& before,
                  const std::map<int, ThreadSample>& after, double wall) {
  ThreadFigures f;
  for (const auto& [tid, s] : after) {
    const auto was = before.find(tid);
    f.wakeupsPerSecond +=
        static_cast<double>(s.switches - (was != before.end() ? was->second.switches : 0)) / wall;
    f.cpuPercent += 100 * (s.cpu - (was != before.end() ? was->second.cpu : 0)) / wall;
  }
  return f;
}

// Waits while still reading the terminal, so that the program's output does not pile up and block
// it.
void Idle(PtySession& p, int ms) {
  const int64_t end = MonotonicNowNs() + int64_t{ms} * 1'000'000;
  while (MonotonicNowNs() < end) p.ReadFor(50);
}

}  // namespace

PulseIdleFigures MeasurePulseIdle(const Setup& setup, const std::string& program,
                                  const std::vector<std::string>& env, const std::string& folder,
                                  int idleSeconds, int presses) {
  PulseIdleFigures f;
  // Declared before the session and the tap, so it is destroyed after both of them.
  PulseServer server;
  if (!server.Start(folder, f.error)) return f;
  PtySession::Options o;
  o.program = program;
  o.folder = setup.folder;
  o.env = env;
  o.env.push_back("PULSE_SERVER=" + server.Address());
  o.env.push_back("VARLO_WAIT_UNIT_US=4");  // the greeting quick
  PtySession p(o);
  if (!ReachKeyLoop(p, f.error)) return f;
  Idle(p, 3000);  // past the 2 s after which a silent output rests
  const auto varloBefore = SampleThreads(p.Pid());
  const auto serverBefore = SampleThreads(server.Pid());
  const int64_t t0 = MonotonicNowNs();
  Idle(p, idleSeconds * 1000);
  // Measured rather than taken from `idleSeconds`, since Idle checks the time only between reads
  // and can run over.
  const double wall = static_cast<double>(MonotonicNowNs() - t0) / 1e9;
  const auto varloAfter = SampleThreads(p.Pid());
  f.server = Sum(serverBefore, SampleThreads(server.Pid()), wall);
  // Each thread goes through Sum alone, as a map of one entry, and the result is added under its
  // name; threads that share a name share one figure.
  for (const auto& [tid, s] : varloAfter) {
    std::map<int, ThreadSample> one, was;
    one[tid] = s;
    if (auto it = varloBefore.find(tid); it != varloBefore.end()) was[tid] = it->second;
    const ThreadFigures t = Sum(was, one, wall);
    f.threads[s.name].wakeupsPerSecond += t.wakeupsPerSecond;
    f.threads[s.name].cpuPercent += t.cpuPercent;
  }

  MonitorTap tap(server.Address());
  if (!tap.Start()) {
    f.error = "the sink's monitor could not be recorded";
    return f;
  }
  Idle(p, 500);
  const int64_t first = p.Send(" ");
  Idle(p, 300);
  p.Send("x");
  Idle(p, 300);
  // Without an onset the figure stays at -1, which is later shown as not heard.
  if (const int64_t at = tap.OnsetAfter(first); at >= 0) f.firstToneMs = (at - first) / 1e6;
  // Keys at times that fall anywhere within the server's requests.
  std::mt19937 random(18);
  // Both ends are included, so pauses last 120 to 160 ms. The generator's seed is fixed, so each
  // run draws the same pauses.
  std::uniform_int_distribution<int> jitter(0, 40);
  for (int i = 0; i < presses; ++i) {
    const int64_t sent = p.Send(" ");
    Idle(p, 120 + jitter(random));
    p.Send("x");
    Idle(p, 120 + jitter(random));
    // A press with no onset, or one 100 ms or more late, is left out, so `keyMs` can hold fewer
    // entries than `presses`.
    if (const int64_t at = tap.OnsetAfter(sent); at >= 0 && at < sent + 100'000'000)
      f.keyMs.push_back((at - sent) / 1e6);
  }
  tap.Stop();
  // An error stored here makes the cells show it in place of the figures already taken.
  Quit(p, f.error);
  return f;
}

namespace {

// The format may use up to three doubles; snprintf ignores arguments it does not use.
std::string Fixed(const char* format, double a, double b = 0, double c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// Takes a copy, so the caller's order survives the sort. `v` must not be empty, or size() - 1
// wraps round. Of 200 values, 0.99 picks index 197.
double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// "main 0.0/s, threaded-ml 0.0/s; server 80.1/s" or the CPU of the same.
std::string IdleCell(const PulseIdleFigures& f, bool cpu) {
  if (!f.error.empty()) return "not taken: " + f.error;
  std::string cell;
  double all = 0;
  for (const auto& [name, t] : f.threads) {
    cell += (cell.empty() ? "" : ", ") + name + " " +
            Fixed(cpu ? "%.3f%%" : "%.1f/s", cpu ? t.cpuPercent : t.wakeupsPerSecond);
    all += t.cpuPercent;
  }
  // The total goes in front of the parts, as in "0.030% (a 0.010%, b 0.020%)".
  if (cpu) cell = Fixed("%.3f%% (", all) + cell + ")";
  return cell + "; server " +
         Fixed(cpu ? "%.3f%%" : "%.1f/s", cpu ? f.server.cpuPercent : f.server.wakeupsPerSecond);
}

// The highest figure under one thread name, not the sum, because the target is set for every
// thread.
double MostWakeups(const PulseIdleFigures& f) {
  double most = 0;
  for (const auto& [name, t] : f.threads) most = std::max(most, t.wakeupsPerSecond);
  return most;
}

double VarloCpu(const PulseIdleFigures& f) {
  double all = 0;
  for (const auto& [name, t] : f.threads) all += t.cpuPercent;
  return all;
}

std::string KeyCell(const PulseIdleFigures& f) {
  if (!f.error.empty()) return "not taken: " + f.error;
  // Also guards the calls below, which need at least one value.
  if (f.keyMs.empty()) return "no tone heard";
  return Fixed("%.1f / %.1f / %.1f ms", Quantile(f.keyMs, 0.5), Quantile(f.keyMs, 0.99),
               *std::max_element(f.keyMs.begin(), f.keyMs.end())) +
         " (" + std::to_string(f.keyMs.size()) + " keys)";
}

std::string FirstCell(const PulseIdleFigures& f) {
  if (!f.error.empty()) return "not taken: " + f.error;
  return f.firstToneMs < 0 ? "not heard" : Fixed("%.1f ms", f.firstToneMs);
}

// Key-to-sound of one output; the default output is held to the target,
// another is reported beside it.
Row KeyRow(const std::string& output, const PulseIdleFigures& f, bool held) {
  Row r =
      NewRow("key-to-sound at the sink's monitor, " + output + ", default buffer: p50 / p99 / max",
             held ? "p50 < 5 ms, p99 < 8 ms" : "reported beside the target above");
  r.measured = KeyCell(f);
  const bool heard = f.error.empty() && !f.keyMs.empty();
  // `heard` is tested first, so Quantile never sees an empty list. An output that is not held
  // passes once a tone was heard.
  r.verdict =
      Check(heard, heard && (!held || (Quantile(f.keyMs, 0.5) < 5 && Quantile(f.keyMs, 0.99) < 8)));
  return r;
}

}  // namespace

std::vector<Row> PulseIdleRows(const PulseIdleSuite& s) {
  std::vector<Row> rows;
  const std::string window = std::to_string(s.idleSeconds) + " s";
  // Only the pulse run decides the first three verdicts; a failed sdl run just shows its error in
  // its cell.
  const bool ok = s.pulse.error.empty();
  {
    Row r = NewRow("wake-ups per second at idle on PulseAudio, a server of its own each, " +
                       window + " after 3 s of silence: pulse | sdl; the server beside",
                   "pulse: 0/s in every Varlo thread; sdl stays open here, shown without target");
    r.measured = "pulse: " + IdleCell(s.pulse, false) + " | sdl: " + IdleCell(s.sdl, false);
    if (s.haveBefore) r.before = "sdl: " + IdleCell(s.sdlBefore, false);
    // Zero is taken as under 0.05/s, which prints as 0.0/s: over 60 s, 2 switches pass and 4 do
    // not.
    r.verdict = Check(ok, ok && MostWakeups(s.pulse) < 0.05);
    rows.push_back(r);
  }
  {
    Row r = NewRow("CPU at idle on PulseAudio, the same windows: pulse | sdl; the server beside",
                   "pulse: Varlo 0%, the server < 0.5% of one core");
    r.measured = "pulse: " + IdleCell(s.pulse, true) + " | sdl: " + IdleCell(s.sdl, true);
    if (s.haveBefore) r.before = "sdl: " + IdleCell(s.sdlBefore, true);
    r.verdict = Check(ok, ok && VarloCpu(s.pulse) < 0.05 && s.pulse.server.cpuPercent < 0.5);
    rows.push_back(r);
  }
  {
    // The 3 added is the settling wait before the idle window: a 30 s window is labelled 33 s.
    Row r = NewRow("the first tone after " + std::to_string(s.idleSeconds + 3) +
                       " s of silence: Space to its first sample at the sink's monitor",
                   "pulse: < 10 ms");
    r.measured = "pulse " + FirstCell(s.pulse) + "; sdl " + FirstCell(s.sdl);
    if (s.haveBefore) r.before = "sdl " + FirstCell(s.sdlBefore);
    // An unheard tone is -1 and would pass as under 10 ms, so being heard is part of the first
    // argument.
    r.verdict = Check(ok && s.pulse.firstToneMs >= 0, s.pulse.firstToneMs < 10);
    rows.push_back(r);
  }
  rows.push_back(KeyRow("pulse output", s.pulse, true));
  rows.push_back(KeyRow("sdl output (SDL2's pulseaudio driver)", s.sdl, false));
  return rows;
}

// Only the window's length is filled in. The other times are fixed text and must be changed
// together with the waits in MeasurePulseIdle.
std::vector<std::string> PulseIdleNotes(const PulseIdleSuite& s) {
  return {
      "Idle on PulseAudio: each output on a server started for it alone "
      "(bench/harness/PulseServer.cpp, "
      "one command line: pulseaudio -n, a null sink at 48 kHz, no other client), Varlo at the "
      "key loop and silent for 3 s, then voluntary context switches and CPU of each Varlo thread "
      "and of all the server's threads over " +
          std::to_string(s.idleSeconds) +
          " s, with nothing recording the monitor. The pulse output has corked its stream by "
          "then; SDL2's pulseaudio driver keeps its stream open.",
      "First tone and key-to-sound at the monitor: after the idle window the suite records the "
      "sink's monitor itself (libpulse-simple, 1 ms fragments, so the sink then wakes every "
      "millisecond or so), waits 0.5 s, types Space, and takes the time at which the fragment "
      "holding the tone's first sample was read, less the samples after it; then Space and x "
      "alternate at 120 to 160 ms, and each Space is timed the same way.",
  };
}

}  // namespace varlo::bench
