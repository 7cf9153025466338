/*
 * Turns the figures of the live sound suite into report rows and explanatory notes. LiveRows
 * builds each row in a block of its own: a measured text, the compared build's text if there is
 * one, and a verdict from whether the figure was taken and whether it met the target. Index 0 of
 * the latency and playback figures is the build under test and index 1 the one compared with. The
 * helpers above it format and reduce the samples; nothing is measured here.
 */
#include "LiveRows.h"

#include <algorithm>
#include <cstdio>

namespace varlo::bench {

namespace {

// Takes a copy because it sorts. An empty list gives -1, the same mark that untaken figures carry.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  // Rounds to the nearest rank: with 200 values, 0.99 gives 197.51, so index 197, the 198th
  // smallest, and 1 gives the last index.
  auto at = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

std::string Fmt(const char* format, double a = 0, double b = 0, double c = 0, double d = 0,
                double e = 0, double f = 0) {
  char buf[256];
  // All six values are passed whatever the format uses; printf ignores the surplus. Since they are
  // doubles, a format may hold floating conversions only, which is why counts are cast and printed
  // with %.0f. Longer text is cut at 255 characters.
  std::snprintf(buf, sizeof buf, format, a, b, c, d, e, f);
  return buf;
}

std::string Latencies(const KeyLatency& k) {
  if (!k.error.empty()) return "not taken: " + k.error;
  return Fmt("on %.1f / %.1f / %.1f ms, off %.1f / %.1f / %.1f ms", Quantile(k.onMs, 0.5),
             Quantile(k.onMs, 0.99), Quantile(k.onMs, 1), Quantile(k.offMs, 0.5),
             Quantile(k.offMs, 0.99), Quantile(k.offMs, 1)) +
         " (" + std::to_string(k.onMs.size()) + " keys)";
}

// An empty list yields -1 and so passes these limits. The callers therefore give Check the error
// state as well.
bool LatencyMet(const KeyLatency& k) {
  return Quantile(k.onMs, 0.5) < 4 && Quantile(k.offMs, 0.5) < 4 && Quantile(k.onMs, 0.99) < 8 &&
         Quantile(k.offMs, 0.99) < 8;
}

// Adds up one field over the main thread alone, or over the other threads together; the member
// pointer picks wake-ups or CPU.
double Thread(const LoadFigures& l, bool main, double ThreadFigures::*field) {
  double sum = 0;
  for (const auto& [name, t] : l.threads)
    if ((name == "main") == main) sum += t.*field;
  return sum;
}

std::string Wakeups(const LoadFigures& l) {
  if (!l.error.empty()) return "not taken: " + l.error;
  std::string s = Fmt("main %.1f/s", Thread(l, true, &ThreadFigures::wakeupsPerSecond));
  // Leaves out threads whose rate would round to 0.0.
  for (const auto& [name, t] : l.threads)
    if (name != "main" && t.wakeupsPerSecond >= 0.05)
      s += ", " + name + Fmt(" %.1f/s", t.wakeupsPerSecond);
  return s;
}

// The idle runs lie in threes: no output, SDL dummy, SDL PulseAudio, starting at 0 for this build
// and at 3 for the compared one. The caller picks the build with `from` and the figure with
// `cell`; a short list just ends the text early.
std::string IdleCells(const std::vector<LoadFigures>& idle, std::size_t from,
                      std::string (*cell)(const LoadFigures&)) {
  static const char* kNames[] = {"none: ", "SDL dummy: ", "SDL PulseAudio: "};
  std::string s;
  for (std::size_t i = 0; i < 3 && from + i < idle.size(); ++i)
    s += (i > 0 ? "; " : "") + std::string(kNames[i]) + cell(idle[from + i]);
  return s;
}

std::string Cpu(const LoadFigures& l) {
  if (!l.error.empty()) return "not taken";
  return Fmt("%.3f%%", l.cpuPercent);
}

std::string Playback(const LoadFigures& l) {
  if (!l.error.empty()) return "not taken: " + l.error;
  const double main = Thread(l, true, &ThreadFigures::wakeupsPerSecond);
  // Wake-ups per note is one rate over the other: 6 a second at 2.5 notes a second is 2.4.
  return Fmt("main thread %.1f wake-ups per note (%.1f/s, %.2f notes/s); ", main / l.notesPerSecond,
             main, l.notesPerSecond) +
         "threads: " + Wakeups(l) + Fmt("; CPU %.2f%%", l.cpuPercent);
}

}  // namespace

std::vector<Row> LiveRows(const LiveSuite& s) {
  std::vector<Row> rows;
  {
    Row r = NewRow("key-to-callback, SDL dummy driver: p50 / p99 / max",
                   "p50 < 4 ms, p99 < 8 ms, tone on and off");
    r.measured = Latencies(s.dummy[0]);
    if (s.haveBefore) r.before = Latencies(s.dummy[1]);
    r.verdict = Check(s.dummy[0].error.empty(), LatencyMet(s.dummy[0]));
    rows.push_back(r);
  }
  {
    Row r = NewRow("key-to-callback through PulseAudio (null sink): p50 / p99 / max",
                   "p50 < 4 ms, p99 < 8 ms, tone on and off");
    const KeyLatency& k = s.pulse[0];
    r.measured = s.pulseError.empty() ? Latencies(k) : "not taken: " + s.pulseError;
    if (s.haveBefore && s.pulseError.empty()) r.before = Latencies(s.pulse[1]);
    // Two things can keep this figure from being taken: the server's own failure, held in
    // pulseError, and that of the key run.
    r.verdict = Check(s.pulseError.empty() && k.error.empty(), LatencyMet(k));
    rows.push_back(r);
  }
  {
    Row r = NewRow(
        "key-to-sound through PulseAudio: key-to-callback p50 + the stream's latency "
        "(pactl)",
        "reported beside the target above");
    auto text = [](const KeyLatency& k) {
      // An estimate by addition, as the callback's time does not include what the server still
      // buffers: a median of 3 ms and a stream latency of 20 ms are shown as 23 ms.
      return Fmt("%.1f ms (stream latency %.1f ms)", Quantile(k.onMs, 0.5) + k.serverMs,
                 k.serverMs);
    };
    const bool ok = s.pulseError.empty() && s.pulse[0].error.empty() && s.pulse[0].serverMs >= 0;
    r.measured = ok ? text(s.pulse[0]) : "not taken";
    if (s.haveBefore && s.pulse[1].serverMs >= 0) r.before = text(s.pulse[1]);
    // The row has no limit of its own, so the second argument is fixed and only whether the figure
    // was taken matters.
    r.verdict = Check(ok, true);
    rows.push_back(r);
  }
  {
    Row r = NewRow("the first tone after 3 s of silence (key-to-callback)",
                   "a device reopened costs < 30 ms, else it stays open");
    auto text = [](const KeyLatency& d, const KeyLatency& p) {
      return Fmt("dummy %.1f ms, PulseAudio %.1f ms", d.afterIdleMs, p.afterIdleMs);
    };
    r.measured = text(s.dummy[0], s.pulse[0]);
    if (s.haveBefore) r.before = text(s.dummy[1], s.pulse[1]);
    // Only the dummy driver is judged; PulseAudio's time is shown beside it. A time never taken is
    // -1 and would pass the limit, so the first argument tests for it.
    r.verdict = Check(s.dummy[0].afterIdleMs >= 0, s.dummy[0].afterIdleMs < 30);
    rows.push_back(r);
  }
  {
    Row r = NewRow("late audio callbacks through PulseAudio (more than one period late)", "none");
    auto text = [](const KeyLatency& k) {
      return Fmt("%.0f of %.0f callbacks", static_cast<double>(k.late),
                 static_cast<double>(k.callbacks));
    };
    r.measured = text(s.pulse[0]);
    if (s.haveBefore) r.before = text(s.pulse[1]);
    // The late count starts at 0, so a run that logged no callbacks would look perfect without the
    // test for a callback count above zero.
    r.verdict = Check(s.pulseError.empty() && s.pulse[0].callbacks > 0, s.pulse[0].late == 0);
    rows.push_back(r);
  }
  {
    Row r = NewRow("wake-ups per second per thread at idle, " + std::to_string(s.idleSeconds) +
                       " s at the key loop",
                   "main 0/s; audio 0/s once the device is closed");
    r.measured = IdleCells(s.idle, 0, Wakeups);
    if (s.haveBefore) r.before = IdleCells(s.idle, 3, Wakeups);
    const bool ok = s.idle.size() >= 3 && s.idle[0].error.empty() && s.idle[1].error.empty();
    // The leading ok keeps the indexing from touching a list that is too short. Without output
    // only the main thread is judged; on the dummy driver the others, taken together, are too.
    // Below 0.05 a second means at most two switches in a 60 s window. PulseAudio's figures do not
    // count towards the verdict.
    r.verdict = Check(ok, ok && Thread(s.idle[0], true, &ThreadFigures::wakeupsPerSecond) < 0.05 &&
                              Thread(s.idle[1], true, &ThreadFigures::wakeupsPerSecond) < 0.05 &&
                              Thread(s.idle[1], false, &ThreadFigures::wakeupsPerSecond) < 0.05);
    rows.push_back(r);
  }
  {
    // The PulseAudio device stays open (a reopen costs over a second), so its
    // figure is shown but not held to the target.
    Row r = NewRow("CPU at idle, " + std::to_string(s.idleSeconds) + " s",
                   "< 0.05% of one core with no output and on the SDL dummy driver");
    r.measured = IdleCells(s.idle, 0, Cpu);
    if (s.haveBefore) r.before = IdleCells(s.idle, 3, Cpu);
    const bool ok = s.idle.size() >= 3 && s.idle[0].error.empty() && s.idle[1].error.empty();
    // Judges the whole process, where the row above looks at its threads, and again leaves
    // PulseAudio out.
    r.verdict = Check(ok, ok && s.idle[0].cpuPercent < 0.05 && s.idle[1].cpuPercent < 0.05);
    rows.push_back(r);
  }
  {
    Row r = NewRow("playback of Spangled.vlo at the default Wait unit, SDL dummy driver, " +
                       std::to_string(s.playSeconds) + " s",
                   "main thread at most 3 wake-ups per played slot");
    // The last condition also protects the division in the verdict, since a window without notes
    // has no figure per note.
    const bool ok = !s.play.empty() && s.play[0].error.empty() && s.play[0].notesPerSecond > 0;
    r.measured = s.play.empty() ? "not taken" : Playback(s.play[0]);
    if (s.haveBefore && s.play.size() > 1) r.before = Playback(s.play[1]);
    r.verdict = Check(ok, ok && Thread(s.play[0], true, &ThreadFigures::wakeupsPerSecond) /
                                        s.play[0].notesPerSecond <=
                                    3);
    rows.push_back(r);
  }
  {
    Row r = NewRow(
        "tone changes of that playback as the program reached them (its clock at each "
        "change) against the end of their waits: p50 / p99 / max",
        "p99 < 1 ms");
    const bool ok = !s.play.empty() && !s.play[0].reachedErrorMs.empty();
    if (ok) {
      const auto& e = s.play[0].reachedErrorMs;
      // The signs are kept: plus means the change was made after its wait was to end, minus
      // before. The last figure is the largest signed value, so it shows the latest change and not
      // the earliest.
      r.measured =
          Fmt("%+.3f / %+.3f / %+.3f ms", Quantile(e, 0.5), Quantile(e, 0.99), Quantile(e, 1)) +
          " (" + std::to_string(e.size()) +
          Fmt(" changes; each made %.2f ms before its time, the output's lead)", s.play[0].leadMs);
    } else {
      r.measured = "not taken";
    }
    r.verdict = Check(ok, ok && Quantile(s.play[0].reachedErrorMs, 0.99) < 1);
    rows.push_back(r);
  }
  {
    Row r = NewRow("peak resident memory (the process's own VmHWM, after playback)", "< 16 MiB");
    const bool ok = !s.play.empty() && s.play[0].hwmKiB > 0;
    // The figure is in KiB, so 8192 is shown as 8.0 MiB. The limit below is compared in KiB too,
    // before any rounding.
    r.measured = ok ? Fmt("%.1f MiB", static_cast<double>(s.play[0].hwmKiB) / 1024) : "not taken";
    if (s.haveBefore && s.play.size() > 1)
      r.before = Fmt("%.1f MiB", static_cast<double>(s.play[1].hwmKiB) / 1024);
    r.verdict = Check(ok, ok && s.play[0].hwmKiB < 16 * 1024);
    rows.push_back(r);
  }
  return rows;
}

std::vector<std::string> LiveNotes(const LiveSuite& s) {
  (void)s;
  // These texts repeat values set elsewhere, such as the 3 s of silence in MeasureKeys and the
  // song name in MeasureLoad. Nothing ties them together, so a change there has to be carried over
  // here by hand.
  return {
      "Key-to-callback: Space (tone on) and x (tone off) typed into the pseudo-terminal at the "
      "key loop, at times that fall anywhere within a buffer; a library loaded into the program "
      "(bench/harness/AudioTap.cpp, LD_PRELOAD) wraps its SDL2 audio callback and notes the "
      "callback's "
      "time and the place in its buffer of the first sample of each tone and of the first "
      "silent sample after it; the stop's own ramp and tail (computed from the synthesiser) are "
      "taken off the latter. The same library and keys measure the build compared with, in "
      "the same run.",
      "PulseAudio: a server started by the suite (pulseaudio -n, module-null-sink at 48 kHz, "
      "its own runtime folder), SDL_AUDIODRIVER=pulseaudio; the stream's latency is pactl's "
      "Buffer Latency plus Sink Latency while a tone sounds.",
      "The first tone after silence: Space after 3 s with nothing sounding; where the device "
      "closes after 2 s of silence (the dummy driver) this includes opening it again. On "
      "PulseAudio the device stays open: a new stream on an idle null sink was measured to wait "
      "1.2 to 1.5 s for the sink before its second callback.",
      "Wake-ups: voluntary context switches of each thread (/proc/PID/task/TID/status) over "
      "the window; CPU: utime + stime of every thread over the same window. All idle runs "
      "(both builds) run at the same time, reached the key loop and left 3 s to settle.",
      "Playback: Spangled.vlo loaded and played at the default Wait unit (33.333 us) on SDL's "
      "dummy driver; notes counted from the tones the audio callback handed out in the window; "
      "VmHWM read from /proc/PID/status before the quit.",
  };
}

}  // namespace varlo::bench
