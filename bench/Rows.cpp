/*
 * Turns the suite's figures into table rows and the notes printed below them. The row builders
 * here share one path: NewRow sets name and target, a flag tells whether the figure was taken, the
 * text is formatted, and Check makes the verdict from the flag and the comparison. The flag
 * matters because Quantile gives -1 for no samples, which would pass a "less than" test by itself.
 * MakeRows and MethodNotes gather the results, together with rows and notes built elsewhere for
 * the speaker and interrupt figures.
 */
#include "Rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace varlo::bench {

namespace {

// Picks a real sample and never interpolates: the index q * (n - 1) is rounded to the nearest. Ten
// values at q = 0.5 give 4.5 + 0.5 = 5, the sixth smallest; forty at q = 0.99 give 39.11, so index
// 39, the maximum. The vector is taken by value because it is sorted here, and callers' samples
// keep their order.
template <typename T>
double Quantile(std::vector<T> v, double q) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  auto at = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return static_cast<double>(v[std::min(at, v.size() - 1)]);
}

// Sums as double, so byte counts are neither truncated nor wrapped; -1 stands for no samples, as
// in Quantile.
template <typename T>
double Mean(const std::vector<T>& v) {
  if (v.empty()) return -1;
  double sum = 0;
  for (T x : v) sum += static_cast<double>(x);
  return sum / static_cast<double>(v.size());
}

// The format may hold only floating-point conversions, at most three, since a, b and c are passed
// as doubles; this is why callers append counts with std::to_string. Arguments the format does not
// use are ignored, and text beyond 255 characters is cut.
std::string Fmt(const char* format, double a, double b = 0, double c = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

std::string NotTaken(const std::string& why) {
  return "not taken: " + why;
}

Row MoveRow(const SuiteFigures& f) {
  const std::vector<std::size_t>& bytes = f.session.moveBytes;
  Row r = NewRow("bytes to the terminal per cursor move of one semitone", "< 150");
  bool ok = !bytes.empty();
  if (ok) {
    r.measured = Fmt("median %.0f, mean %.0f, max %.0f", Quantile(bytes, 0.5), Mean(bytes),
                     Quantile(bytes, 1.0)) +
                 " (" + std::to_string(bytes.size()) + " moves)";
  } else {
    r.measured = NotTaken(f.session.error);
  }
  // The median alone decides; the mean and maximum are shown for information, so one costly move
  // does not miss the target.
  r.verdict = Check(ok, Quantile(bytes, 0.5) < 150);
  return r;
}

Row NoteRow(const SuiteFigures& f) {
  const std::vector<std::size_t>& bytes = f.session.noteBytes;
  Row r = NewRow("bytes per played note of a demo song (Spangled.vlo), median", "< 150");
  bool ok = !bytes.empty();
  if (ok) {
    // The count is of frames rather than notes, since a note that leaves the screen unchanged adds
    // no entry.
    r.measured = Fmt("median %.0f, max %.0f", Quantile(bytes, 0.5), Quantile(bytes, 1.0)) + " (" +
                 std::to_string(bytes.size()) + " frames)";
  } else {
    r.measured = NotTaken(f.session.error);
  }
  r.verdict = Check(ok, Quantile(bytes, 0.5) < 150);
  return r;
}

Row LatencyRow(const SuiteFigures& f) {
  const std::vector<double>& ms = f.session.keyLatencyMs;
  Row r = NewRow("time from a key arriving to its frame written, p50 / p99", "< 2 ms / < 10 ms");
  bool ok = !ms.empty();
  double p50 = Quantile(ms, 0.5), p99 = Quantile(ms, 0.99);
  if (ok) {
    r.measured = Fmt("%.2f ms / %.2f ms (max %.2f ms, ", p50, p99, Quantile(ms, 1.0)) +
                 std::to_string(ms.size()) + " keys)";
  } else {
    r.measured = NotTaken(f.session.error);
  }
  // Both limits must hold: a p50 of 1.5 ms with a p99 of 12 ms is a miss.
  r.verdict = Check(ok, p50 < 2 && p99 < 10);
  return r;
}

Row WavRow(const SuiteFigures& f) {
  const TimingFigures& t = f.timing;
  Row r = NewRow("tone start and stop in the WAV output against the schedule, 300-line demo",
                 "max error < 0.5 ms; last note ends within 1 ms of the sum of holds and gaps");
  // An empty error is what marks this figure as taken, as there is no list of samples to look at.
  bool ok = t.error.empty();
  if (ok) {
    r.measured = Fmt("max error %.3f ms, last note end %+.3f ms", t.maxErrorMs, t.driftMs) + " (" +
                 std::to_string(t.notes) + " notes)";
  } else {
    r.measured = NotTaken(t.error);
  }
  // The drift is signed and shown with its sign, so the absolute value is tested: ending 1.2 ms
  // early misses just as ending 1.2 ms late does.
  r.verdict = Check(ok, t.maxErrorMs < 0.5 && std::fabs(t.driftMs) < 1);
  return r;
}

// Serves both SDL2 runs; path only completes the figure's name, and the target is the same for
// each.
Row PlacementRow(const PlacementFigures& p, const char* path) {
  Row r = NewRow(std::string("tone change placement through SDL2, ") + path,
                 "within 1 sample of the clock time");
  bool ok = p.error.empty();
  if (ok) {
    // The maximum error is measured from the first change, while moved counts neighbouring changes
    // whose distance is off. One lasting shift of 5 samples in mid-run therefore gives a maximum
    // error of 5 but only one moved distance. Dropouts are named only when there were some, and
    // neither count enters the verdict.
    r.measured = Fmt("max error %.0f samples", p.maxErrorSamples) + " (" +
                 std::to_string(p.changes) + " changes at 48 kHz" +
                 Fmt("; constant subtracted: %.0f samples", p.constantSamples) +
                 (p.dropouts > 0 ? "; " + std::to_string(p.dropouts) + " dropouts" : "") + "; " +
                 std::to_string(p.moved) + " distances more than a sample off)";
  } else {
    r.measured = NotTaken(p.error);
  }
  r.verdict = Check(ok, p.maxErrorSamples <= 1);
  return r;
}

Row StartRow(const SuiteFigures& f) {
  const StartFigures& s = f.starts;
  Row r = NewRow("time from start to the first frame", "< 50 ms");
  bool ok = !s.firstFrameMs.empty();
  if (ok) {
    // The bracket opened before the count is closed inside the last format, so these pieces have
    // to stay together.
    r.measured = Fmt("median %.1f ms, max %.1f ms", Quantile(s.firstFrameMs, 0.5),
                     Quantile(s.firstFrameMs, 1.0)) +
                 " (" + std::to_string(s.firstFrameMs.size()) + " starts" +
                 Fmt("; first run, writing the demo songs: %.1f ms)", s.firstRunMs);
  } else {
    r.measured = NotTaken(s.error);
  }
  // Judged by the slowest start, not the median; the first run's time is shown but not tested.
  r.verdict = Check(ok, Quantile(s.firstFrameMs, 1.0) < 50);
  return r;
}

Row DrawRow(const SuiteFigures& f) {
  Row r = NewRow("DrawStave + ShowNote into the console model, per call", "< 20 µs");
  // A time above zero is the sign that the benchmark ran. Otherwise the measured text stays empty,
  // which the table prints as a dash, and the verdict is "not measured".
  bool ok = f.draw.showNoteUs > 0;
  if (ok)
    r.measured = Fmt("%.2f µs (DrawStave alone: %.2f µs)", f.draw.showNoteUs, f.draw.drawStaveUs);
  r.verdict = Check(ok, f.draw.showNoteUs < 20);
  return r;
}

}  // namespace

// The order here is the order of the rows in the table.
std::vector<Row> MakeRows(const SuiteFigures& f) {
  return {MoveRow(f),
          NoteRow(f),
          LatencyRow(f),
          WavRow(f),
          PlacementRow(f.placement, "disk driver"),
          PlacementRow(f.pulsePlacement, "PulseAudio null sink, recorded by parec"),
          StartRow(f),
          DrawRow(f),
          PcspkrRow(f.pcspkr),
          InterruptRow(f.interrupt)};
}

// Each element becomes one bullet on the page. Neighbouring string literals join, so the commas
// alone separate the notes, and a lost one would merge two of them. The notes are returned even
// when a figure was not taken. The change count and RMS difference in the placement note come from
// the disk driver's run.
std::vector<std::string> MethodNotes(const SuiteFigures& f) {
  return {
      "Cursor moves: the up and down arrows typed into the pseudo-terminal, walking the cursor "
      "from middle C to the top of the marker's range, down to the bottom of the cursor's range "
      "and back, twice; the bytes of each move are counted until the terminal has been quiet "
      "for 15 ms. A move between two pitches whose markers look the same writes nothing.",
      "Played notes: the frames written while Spangled.vlo plays, told apart by the silence "
      "between notes; a note whose screen is the same as the one before writes no frame.",
      "Key latency: from just before the arrow key is written to the pseudo-terminal to the "
      "arrival of the last byte of its frame, for every move that writes a frame.",
      "WAV timing: Spangled.vlo loaded, \"@\" typed two seconds later, played with "
      "VARLO_WAIT_UNIT_US=" +
          Fmt("%g", f.waitUnitUs) +
          ". The switch-on sample of each tone is the one before its first non-zero sample; the "
          "switch-off sample is the one for which the program's synthesiser, rendered again, "
          "gives back the file's samples (worst RMS difference " +
          Fmt("%.1e", f.timing.worstResidual) +
          "). The schedule is Tempo x Duration, then InterNote, Wait units per slot of the song "
          "file, anchored at the first note's start.",
      "SDL2 placement: the program's SDL2 output opened in the suite's own process on "
      "SDL_AUDIODRIVER=disk (paced by our clock) and on pulseaudio (paced by the server, its "
      "null sink's monitor recorded by parec), " +
          std::to_string(f.placement.changes) +
          " tone changes made at chosen clock times, the driver's file read back and each change "
          "found as in the WAV file (worst RMS difference " +
          Fmt("%.1e", f.placement.worstResidual) +
          "), relative to the first change: the constant subtracted is where the first change (a "
          "live "
          "one, as a playback starts) landed against its clock time; the others are made the "
          "output's lead ahead of their time, as the program's waits make them.",
      "Start-up: from the fork to the arrival of the stave's status line, SDL2 output on its "
      "disk driver; each start then runs to a quit.",
      InterruptMethod(),
      "Drawing: Google Benchmark, ShowNote with the frequency of each pitch in turn (it draws the "
      "whole stave first), into the console model of the fake platform.",
      PcspkrMethodNote(f.pcspkr),
  };
}

}  // namespace varlo::bench
