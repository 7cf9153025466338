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
#include <string>

#include "AudioBench.h"
#include "DrawBench.h"
#include "FullPaint.h"
#include "InterruptBench.h"
#include "Machine.h"
#include "PtySession.h"
#include "Report.h"
#include "Rows.h"
#include "SoundPlacement.h"
#include "TerminalBench.h"
#include "platform/Monotonic.h"

namespace fs = std::filesystem;
using namespace varlo::bench;
using varlo::MonotonicNowNs;

namespace {

// Short enough that the 300-line demo plays in about half a minute, long
// enough that InterNote (100 units) outlasts the synthesiser's 1 ms stop
// ramp, so that every note starts from silence.
constexpr double kWaitUnitUs = 20;
constexpr int kIdleSeconds = 10;
constexpr int kStarts = 5;
constexpr int kInterruptTries = 3;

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
  const int64_t suiteStart = MonotonicNowNs();
  char folderTemplate[] = "/tmp/varlo-bench-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const Setup setup{fs::absolute(args.varlo).string(), folderTemplate};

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
  TimingFigures timing;
  if (!haveSettings) {
    timing.error = "no tempo.cfg in the working folder";
  } else if (!session.error.empty()) {
    timing.error = session.error;
  } else {
    timing = MeasureWavTiming(wav, setup.folder + "/Spangled.vlo", tempo, interNote, kWaitUnitUs);
  }

  std::printf("== the greeting on the PC speaker output (a FIFO)\n");
  std::fflush(stdout);
  const PcspkrFigures pcspkr = MeasurePcspkrTiming(setup);

  SuiteFigures figures{kIdleSeconds, kWaitUnitUs, draw,    starts,
                       idle,         placement,   session, FullPaintSizes(session.movePitches),
                       timing,       pcspkr,      {}};
  std::printf("== Ctrl-C mid-note and in the exit scroll\n");
  std::fflush(stdout);
  figures.interrupt = MeasureInterrupt(setup, kInterruptTries);
  const std::vector<Row> rows = MakeRows(figures);

  const double seconds = static_cast<double>(MonotonicNowNs() - suiteStart) / 1e9;
  const std::string table = MarkdownTable(rows);
  const Machine machine = DescribeMachine();
  std::printf("\n%s\n%s, %d cores, %s, %s; suite run time %.0f s\n", table.c_str(),
              machine.cpu.c_str(), machine.cores, machine.kernel.c_str(), machine.date.c_str(),
              seconds);
  if (!args.out.empty()) {
    std::ofstream(args.out) << PerformancePage(rows, machine, MethodNotes(figures), seconds);
    std::printf("written to %s\n", args.out.c_str());
  }
  if (args.keep) {
    std::printf("working folder kept: %s\n", setup.folder.c_str());
  } else {
    fs::remove_all(setup.folder);
  }
  // A missed target is a finding, shown in the table; only a figure that
  // could not be taken at all makes the run fail.
  auto count = [&](Verdict v) {
    return std::count_if(rows.begin(), rows.end(), [v](const Row& r) { return r.verdict == v; });
  };
  std::printf("%td of %zu targets met, %td missed, %td not measured\n", count(Verdict::kMet),
              rows.size(), count(Verdict::kMissed), count(Verdict::kNotMeasured));
  return count(Verdict::kNotMeasured) > 0 ? 1 : 0;
}
