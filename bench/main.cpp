// Runs the whole benchmark suite, prints one table and writes it, with the
// machine it ran on, to docs/PERFORMANCE.md.
//
//   varlo_bench --varlo build-bench/varlo --out docs/PERFORMANCE.md
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "AudioBench.h"
#include "DrawBench.h"
#include "FullPaint.h"
#include "Machine.h"
#include "PtySession.h"
#include "Report.h"
#include "SongSchedule.h"
#include "SoundPlacement.h"
#include "TerminalBench.h"
#include "Varlo.h"
#include "platform/fake/FakePlatform.h"
#include "sound/PitchTable.h"

namespace fs = std::filesystem;
using namespace varlo::bench;

namespace {

// Short enough that the 300-line demo plays in about half a minute, long
// enough that InterNote (100 units) outlasts the synthesiser's 1 ms stop
// ramp, so that every note starts from silence.
constexpr double kWaitUnitUs = 20;
constexpr int kIdleSeconds = 10;
constexpr int kStarts = 5;

template <typename T>
double Quantile(std::vector<T> v, double q) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  auto at = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return static_cast<double>(v[std::min(at, v.size() - 1)]);
}

template <typename T>
double Mean(const std::vector<T>& v) {
  if (v.empty()) return -1;
  double sum = 0;
  for (T x : v) sum += static_cast<double>(x);
  return sum / static_cast<double>(v.size());
}

std::string Fmt(const char* format, double a, double b = 0, double c = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

std::string Failed(const std::string& why) {
  return "not taken: " + why;
}

struct Args {
  std::string varlo, out;
  bool keep = false;
  bool verbose = false;  // every move and every note's frame printed too
};

bool ParseArgs(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--varlo" && i + 1 < argc) {
      a.varlo = argv[++i];
    } else if (arg == "--out" && i + 1 < argc) {
      a.out = argv[++i];
    } else if (arg == "--keep") {
      a.keep = true;
    } else if (arg == "--verbose") {
      a.verbose = true;
    } else {
      return false;
    }
  }
  return !a.varlo.empty();
}

// The frequency of each scheduled note, as the program's pitch table has it.
std::vector<int> NoteHz(const Schedule& s) {
  varlo::FakePlatform platform;
  varlo::Varlo v(platform);
  varlo::BuildPitchTable(v);
  std::vector<int> hz;
  for (const Scheduled& n : s.notes) hz.push_back(varlo::Hz(v, n.note));
  return hz;
}

void PrintSession(const SessionFigures& s) {
  std::printf("cursor moves (pitch after the move, bytes, ms):\n");
  for (std::size_t i = 0, k = 0; i < s.moveBytes.size(); ++i) {
    double ms = s.moveBytes[i] > 0 && k < s.keyLatencyMs.size() ? s.keyLatencyMs[k++] : -1;
    std::printf("  %2d %4zu %6.2f\n", s.movePitches[i], s.moveBytes[i], ms);
  }
  std::printf("frames of played notes (bytes):");
  for (std::size_t i = 0; i < s.noteBytes.size(); ++i)
    std::printf("%s%zu", i % 20 == 0 ? "\n  " : " ", s.noteBytes[i]);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    std::fprintf(stderr,
                 "usage: varlo_bench --varlo PATH [--out PERFORMANCE.md] [--keep] [--verbose]\n");
    return 2;
  }
  const int64_t suiteStart = NowNs();
  char folderTemplate[] = "/tmp/varlo-bench-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const Setup setup{fs::absolute(args.varlo).string(), folderTemplate};
  std::vector<Row> rows;
  std::vector<std::string> notes;

  std::printf("== stave drawing (Google Benchmark)\n");
  std::fflush(stdout);
  const DrawTimes draw = RunDrawBenchmarks();

  std::printf("== start-up (%d starts)\n", kStarts);
  std::fflush(stdout);
  const StartFigures starts = MeasureStarts(setup, kStarts);

  std::printf("== idle at the key loop (%d s)\n", kIdleSeconds);
  std::fflush(stdout);
  const IdleFigures idle = MeasureIdle(setup, kIdleSeconds);

  std::printf("== SDL2 disk driver placement\n");
  std::fflush(stdout);
  const PlacementFigures placement = MeasureSdlPlacement(setup.folder + "/placement.raw");

  std::printf("== a session: cursor walk, the 300-line demo played into a WAV file\n");
  std::fflush(stdout);
  const std::string wav = setup.folder + "/session.wav";
  const SessionFigures session = RunSession(setup, kWaitUnitUs, wav);

  if (args.verbose) PrintSession(session);

  int tempo = 0, interNote = 0;
  const bool haveSettings = ReadTimingSettings(setup.folder, tempo, interNote);
  const Schedule schedule =
      PlaySchedule(ReadSongSlots(setup.folder + "/Spangled.vlo"), tempo, interNote);
  TimingFigures timing;
  if (!haveSettings) {
    timing.error = "no tempo.cfg in the working folder";
  } else if (!session.error.empty()) {
    timing.error = session.error;
  } else {
    timing = MeasureWavTiming(wav, schedule, NoteHz(schedule), kWaitUnitUs);
  }

  // Idle CPU.
  {
    Row r = NewRow("CPU while idle at the key loop, " + std::to_string(kIdleSeconds) + " s",
                   "< 0.5% of one core");
    if (idle.error.empty()) {
      r.measured =
          Fmt("%.2f%% (SDL2 output open: %.2f%%)", idle.varloPercent, idle.varloSdlPercent);
      r.naive = Fmt("busy wait: %.1f%%", idle.spinPercent);
    } else {
      r.measured = Failed(idle.error);
    }
    r.verdict = Check(idle.error.empty(), idle.varloPercent < 0.5 && idle.varloSdlPercent < 0.5);
    rows.push_back(r);
  }
  // Bytes per cursor move.
  const std::vector<std::size_t> paints = FullPaintSizes(session.movePitches);
  {
    Row r = NewRow("bytes to the terminal per cursor move of one semitone", "< 150");
    bool ok = !session.moveBytes.empty();
    if (ok) {
      r.measured = Fmt("median %.0f, mean %.0f, max %.0f", Quantile(session.moveBytes, 0.5),
                       Mean(session.moveBytes), Quantile(session.moveBytes, 1.0));
      r.measured += " (" + std::to_string(session.moveBytes.size()) + " moves)";
      r.naive = Fmt("full repaint: median %.0f", Quantile(paints, 0.5));
      if (session.resizeRepaintBytes >= 0)
        r.naive += Fmt(" (curses' own full redraw: %.0f)",
                       static_cast<double>(session.resizeRepaintBytes));
    } else {
      r.measured = Failed(session.error);
    }
    r.verdict = Check(ok, Quantile(session.moveBytes, 0.5) < 150);
    rows.push_back(r);
  }
  // Bytes per played note.
  {
    Row r = NewRow("bytes per played note of a demo song (Spangled.vlo), median", "< 150");
    bool ok = !session.noteBytes.empty();
    if (ok) {
      r.measured = Fmt("median %.0f, max %.0f", Quantile(session.noteBytes, 0.5),
                       Quantile(session.noteBytes, 1.0));
      r.measured += " (" + std::to_string(session.noteBytes.size()) + " frames, " +
                    std::to_string(schedule.notes.size()) + " notes)";
      r.naive = Fmt("full repaint: median %.0f", Quantile(paints, 0.5));
    } else {
      r.measured = Failed(session.error);
    }
    r.verdict = Check(ok, Quantile(session.noteBytes, 0.5) < 150);
    rows.push_back(r);
  }
  // Key latency.
  {
    Row r = NewRow("time from a key arriving to its frame written, p50 / p99", "< 2 ms / < 10 ms");
    bool ok = !session.keyLatencyMs.empty();
    double p50 = Quantile(session.keyLatencyMs, 0.5), p99 = Quantile(session.keyLatencyMs, 0.99);
    if (ok) {
      r.measured = Fmt("%.2f ms / %.2f ms", p50, p99) +
                   Fmt(" (max %.2f ms, %.0f keys)", Quantile(session.keyLatencyMs, 1.0),
                       static_cast<double>(session.keyLatencyMs.size()));
    } else {
      r.measured = Failed(session.error);
    }
    r.verdict = Check(ok, p50 < 2 && p99 < 10);
    rows.push_back(r);
  }
  // WAV timing.
  {
    Row r =
        NewRow("tone start and stop in the WAV output against the schedule, over the 300-line demo",
               "max error < 0.5 ms; last note ends within 1 ms of the sum of holds and gaps");
    bool ok = timing.error.empty();
    if (ok) {
      r.measured =
          Fmt("max error %.3f ms, last note end %+.3f ms", timing.maxErrorMs, timing.driftMs) +
          " (" + std::to_string(timing.notes) + " notes)";
      r.naive = Fmt("change at the next 512-frame buffer: max error %.2f ms, end %+.2f ms",
                    timing.naiveMaxErrorMs, timing.naiveDriftMs);
    } else {
      r.measured = Failed(timing.error);
    }
    r.verdict = Check(ok, timing.maxErrorMs < 0.5 && std::abs(timing.driftMs) < 1);
    rows.push_back(r);
  }
  // SDL placement.
  {
    Row r = NewRow("tone change placement through SDL2 (disk driver)",
                   "within 1 sample of the clock time");
    bool ok = placement.error.empty();
    if (ok) {
      r.measured = Fmt("max error %.0f samples", placement.maxErrorSamples) + " (" +
                   std::to_string(placement.changes) + " changes at 48 kHz)";
      r.naive = Fmt("change at the next 512-frame buffer: max error %.0f samples",
                    placement.naiveMaxErrorSamples);
    } else {
      r.measured = Failed(placement.error);
    }
    r.verdict = Check(ok, placement.maxErrorSamples <= 1);
    rows.push_back(r);
  }
  // Start-up.
  {
    Row r = NewRow("time from start to the first frame", "< 50 ms");
    bool ok = !starts.firstFrameMs.empty();
    if (ok) {
      r.measured = Fmt("median %.1f ms, max %.1f ms", Quantile(starts.firstFrameMs, 0.5),
                       Quantile(starts.firstFrameMs, 1.0)) +
                   " (" + std::to_string(starts.firstFrameMs.size()) + " starts" +
                   Fmt("; first run, writing the demo songs: %.1f ms)", starts.firstRunMs);
    } else {
      r.measured = Failed(starts.error);
    }
    r.verdict = Check(ok, Quantile(starts.firstFrameMs, 1.0) < 50);
    rows.push_back(r);
  }
  // Memory.
  {
    Row r = NewRow("peak resident memory", "< 16 MiB");
    long peak = std::max(starts.peakRssKiB, session.peakRssKiB);
    bool ok = peak > 0;
    if (ok) {
      r.measured = Fmt("%.1f MiB (SDL2 output: %.1f MiB, WAV output: %.1f MiB)", peak / 1024.0,
                       starts.peakRssKiB / 1024.0, session.peakRssKiB / 1024.0);
    } else {
      r.measured = Failed(starts.error.empty() ? session.error : starts.error);
    }
    r.verdict = Check(ok, peak < 16 * 1024);
    rows.push_back(r);
  }
  // Drawing.
  {
    Row r = NewRow("DrawStave + ShowNote into the console model, per call", "< 20 µs");
    bool ok = draw.showNoteUs > 0;
    if (ok) {
      r.measured = Fmt("%.2f µs (DrawStave alone: %.2f µs)", draw.showNoteUs, draw.drawStaveUs);
    }
    r.verdict = Check(ok, draw.showNoteUs < 20);
    rows.push_back(r);
  }

  notes = {
      "Idle CPU: utime + stime from /proc/PID/stat over " + std::to_string(kIdleSeconds) +
          " s at the key loop, once with VARLO_AUDIO=none and once with the SDL2 output "
          "open on SDL's disk driver (its audio thread included); the busy wait is a child "
          "that spins on the monotonic clock, measured the same way at the same time.",
      "Cursor moves: the up and down arrows typed into the pseudo-terminal, walking the cursor "
      "from middle C to the top of the marker's range, down to the bottom of the cursor's "
      "range and back, twice; the bytes of each move are counted until the terminal has been "
      "quiet for 15 ms. The full repaint is every cell of the same screens (each row placed "
      "once, colours set once, each glyph in UTF-8), computed from the console model; "
      "curses' own full redraw is measured after a resize.",
      "Played notes: the frames written while Spangled.vlo plays, told apart by the silence "
      "between notes; a note whose screen is the same as the one before writes no frame.",
      "Key latency: from just before the arrow key is written to the pseudo-terminal to the "
      "arrival of the last byte of its frame.",
      "WAV timing: the switch-on sample of each tone is the one before its first non-zero "
      "sample; the switch-off sample is the one for which the program's synthesiser, rendered "
      "again, reproduces the file (worst RMS difference " +
          Fmt("%.1e", timing.worstResidual) +
          "). The schedule is Tempo x Duration and InterNote Wait units per slot from the song "
          "file, anchored at the first note; VARLO_WAIT_UNIT_US=" +
          Fmt("%g", kWaitUnitUs) + ".",
      "SDL2 placement: the program's SDL2 output opened in-process on SDL_AUDIODRIVER=disk, " +
          std::to_string(placement.changes) +
          " tone changes made at chosen clock times, the driver's file read back and each "
          "change found as for the WAV file (worst RMS difference " +
          Fmt("%.1e", placement.worstResidual) + "), relative to the first change.",
      "Start-up: from the fork to the arrival of the stave's status line; each start then runs "
      "to a quit, and the peak resident memory is ru_maxrss of the child.",
      "Drawing: Google Benchmark, ShowNote with the frequency of each pitch in turn (it draws "
      "the whole stave first), into the console model of the fake platform.",
  };

  const double seconds = static_cast<double>(NowNs() - suiteStart) / 1e9;
  const std::string table = MarkdownTable(rows);
  std::printf("\n%s\nsuite run time %.0f s\n", table.c_str(), seconds);
  if (!args.out.empty()) {
    std::ofstream(args.out) << PerformancePage(rows, DescribeMachine(), notes, seconds);
    std::printf("written to %s\n", args.out.c_str());
  }
  if (args.keep) {
    std::printf("working folder kept: %s\n", setup.folder.c_str());
  } else {
    fs::remove_all(setup.folder);
  }
  bool missed = std::any_of(rows.begin(), rows.end(),
                            [](const Row& r) { return r.verdict != Verdict::kMet; });
  return missed ? 1 : 0;
}
