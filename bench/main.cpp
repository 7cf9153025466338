// Runs the whole benchmark suite, prints one table and writes it, with the
// machine it ran on, to the page named by --out. With --before, the live
// sound figures of another build are measured beside this one's.
//
//   varlo_bench --varlo build-bench/varlo --tap build-bench/bench/libvarlo_audio_tap.so
//               [--before OLD/varlo] --out build-bench/PERFORMANCE.md
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "AudioBench.h"
#include "ConvertMemory.h"
#include "DrawBench.h"
#include "InterruptBench.h"
#include "LiveRows.h"
#include "PulseIdle.h"
#include "Rows.h"
#include "SoundPlacement.h"
#include "TerminalBench.h"
#include "harness/Machine.h"
#include "harness/PtySession.h"
#include "harness/PulseServer.h"
#include "harness/Report.h"
#include "platform/Monotonic.h"

namespace fs = std::filesystem;
using namespace varlo::bench;
using varlo::MonotonicNowNs;

namespace {

// Short enough that the 300-line demo plays in about half a minute, long
// enough that InterNote (100 units) outlasts the synthesiser's 1 ms stop
// ramp, so that every note starts from silence.
constexpr double kWaitUnitUs = 20;
// Used twice: for the idle runs of the live suite, and for the separate idle-on-PulseAudio part.
constexpr int kIdleSeconds = 10;
constexpr int kPlaySeconds = 10;
// Key presses in one key-to-callback measurement; the idle-on-PulseAudio part is given the same
// number.
constexpr int kPresses = 40;
constexpr int kStarts = 5;
constexpr int kInterruptTries = 3;

// The parsed command line. An empty path means the option was not given: ParseArgs insists on
// `varlo` and `tap`, while an empty `before` drops the comparison with an earlier build and an
// empty `out` writes no page.
struct Args {
  std::string varlo, out, tap, before, convert;
  bool keep = false;
  bool verbose = false;        // every move and every note's frame printed too
  bool onlyPulseIdle = false;  // the idle-on-PulseAudio part alone
  bool onlyConvert = false;    // the converter's rows alone
};

// Reads the arguments left to right; a repeated option keeps its last value. Each option that
// needs a value is matched only if another argument follows, so a trailing "--out" matches no
// branch, reaches the final else and gives false, which main answers with the usage text and
// status 2.
bool ParseArgs(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--varlo" && i + 1 < argc) {
      a.varlo = argv[++i];
    } else if (arg == "--tap" && i + 1 < argc) {
      a.tap = argv[++i];
    } else if (arg == "--before" && i + 1 < argc) {
      a.before = argv[++i];
    } else if (arg == "--convert" && i + 1 < argc) {
      a.convert = argv[++i];
    } else if (arg == "--out" && i + 1 < argc) {
      a.out = argv[++i];
    } else if (arg == "--keep") {
      a.keep = true;
    } else if (arg == "--verbose") {
      // The word after --only is compared before it is consumed, so an unknown word falls through
      // to the final else instead of being skipped.
      a.verbose = true;
    } else if (arg == "--only" && i + 1 < argc && std::string(argv[i + 1]) == "pulse-idle") {
      a.onlyPulseIdle = true;
      ++i;
    } else if (arg == "--only" && i + 1 < argc && std::string(argv[i + 1]) == "convert") {
      a.onlyConvert = true;
      ++i;
    } else {
      return false;
    }
  }
  // Both paths are required with --only too, whichever part is chosen.
  return !a.varlo.empty() && !a.tap.empty();
}

// Prints the cursor moves and note frames for --verbose. `movePitches` is read with the index of
// `moveBytes`, so it must be at least as long.
void PrintSession(const SessionFigures& s) {
  std::printf("cursor moves (pitch after the move, bytes, ms):\n");
  for (std::size_t i = 0, k = 0; i < s.moveBytes.size(); ++i) {
    // Latencies are held just for the moves that sent bytes, so `k` advances separately from `i`.
    // With moveBytes {12, 0, 9} and keyLatencyMs {1.5, 2.0} the printed times are 1.50, -1.00 and
    // 2.00; -1 marks a move without a latency.
    double ms = s.moveBytes[i] > 0 && k < s.keyLatencyMs.size() ? s.keyLatencyMs[k++] : -1;
    std::printf("  %2d %4zu %6.2f\n", s.movePitches[i], s.moveBytes[i], ms);
  }
  std::printf("frames of played notes (bytes):");
  for (std::size_t i = 0; i < s.noteBytes.size(); ++i)
    std::printf("%s%zu", i % 20 == 0 ? "\n  " : " ", s.noteBytes[i]);
  std::printf("\n");
}

// Measures key latency, then idle load, then playback load, for this build and, with --before, the
// earlier one. In the `dummy` and `pulse` results index 0 is this build and index 1 the earlier.
// The server is started here but belongs to the caller, which uses it again for the placement
// measurement.
LiveSuite MeasureLive(const Setup& setup, const Args& args, PulseServer& pulse) {
  LiveSuite live;
  live.haveBefore = !args.before.empty();
  live.idleSeconds = kIdleSeconds;
  live.playSeconds = kPlaySeconds;
  const std::string tap = fs::absolute(args.tap).string();
  const std::string before = live.haveBefore ? fs::absolute(args.before).string() : "";
  // A server that does not start does not end the suite: the message stays in `pulseError`, which
  // the key measurements below and the placement step in main test before they use the server.
  if (!pulse.Start(setup.folder + "/pulse", live.pulseError)) {
    std::printf("   %s\n", live.pulseError.c_str());
  }
  // SDL2 by name: where a server answers, the default is the pulse output.
  const std::vector<std::string> dummy = {"VARLO_AUDIO=sdl", "SDL_AUDIODRIVER=dummy"};
  // Built after Start because the address is copied into the string here.
  const std::vector<std::string> server = {"VARLO_AUDIO=sdl", "SDL_AUDIODRIVER=pulseaudio",
                                           "PULSE_SERVER=" + pulse.Address()};
  for (int b = 0; b < (live.haveBefore ? 2 : 1); ++b) {
    const std::string& program = b == 0 ? setup.program : before;
    std::printf("== key-to-callback, %s build: dummy driver\n", b == 0 ? "this" : "the earlier");
    // Redirected standard output is buffered in blocks, so without the flush the heading would not
    // appear until long after its measurement had begun.
    std::fflush(stdout);
    live.dummy[b] = MeasureKeys(setup, program, tap, dummy, kPresses, nullptr);
    if (live.pulseError.empty()) {
      std::printf("== key-to-callback, %s build: PulseAudio\n", b == 0 ? "this" : "the earlier");
      std::fflush(stdout);
      live.pulse[b] = MeasureKeys(setup, program, tap, server, kPresses, &pulse);
    }
  }
  // Three runs per build, this build's first: three entries in all, or six with --before. They go
  // to MeasureLoad in one call, so the builds are measured under the same conditions.
  std::vector<LoadRun> idle;
  for (int b = 0; b < (live.haveBefore ? 2 : 1); ++b) {
    const std::string& program = b == 0 ? setup.program : before;
    idle.push_back({program, {"VARLO_AUDIO=none"}});
    idle.push_back({program, {"VARLO_AUDIO=sdl", "SDL_AUDIODRIVER=dummy"}});
    idle.push_back({program, {"VARLO_AUDIO=sdl", server[0], server[1]}});
  }
  std::printf("== idle at the key loop (%d s), every run at once\n", kIdleSeconds);
  std::fflush(stdout);
  live.idle = MeasureLoad(setup, idle, tap, false, kIdleSeconds);
  std::vector<LoadRun> play = {{setup.program, {"VARLO_AUDIO=sdl", "SDL_AUDIODRIVER=dummy"}}};
  if (live.haveBefore) play.push_back({before, {"VARLO_AUDIO=sdl", "SDL_AUDIODRIVER=dummy"}});
  std::printf("== playback of the longest demo (%d s)\n", kPlaySeconds);
  std::fflush(stdout);
  live.play = MeasureLoad(setup, play, tap, true, kPlaySeconds);
  return live;
}

// Needs no result of MeasureLive, so --only pulse-idle can call it alone. Each measurement gets a
// folder of its own name, which keeps their server files apart.
PulseIdleSuite MeasurePulseIdleSuite(const Setup& setup, const Args& args) {
  PulseIdleSuite pulseIdle;
  pulseIdle.idleSeconds = kIdleSeconds;
  pulseIdle.haveBefore = !args.before.empty();
  std::printf("== idle on PulseAudio, a server of its own each: pulse, sdl\n");
  std::fflush(stdout);
  pulseIdle.pulse = MeasurePulseIdle(setup, setup.program, {"VARLO_AUDIO=pulse"},
                                     setup.folder + "/pulse-idle", kIdleSeconds, kPresses);
  const std::vector<std::string> sdlPulse = {"VARLO_AUDIO=sdl", "SDL_AUDIODRIVER=pulseaudio"};
  pulseIdle.sdl = MeasurePulseIdle(setup, setup.program, sdlPulse, setup.folder + "/sdl-idle",
                                   kIdleSeconds, kPresses);
  // The earlier build is measured through SDL2 alone, with the same environment as `sdl`, so those
  // two figures compare like with like.
  if (pulseIdle.haveBefore) {
    pulseIdle.sdlBefore =
        MeasurePulseIdle(setup, fs::absolute(args.before).string(), sdlPulse,
                         setup.folder + "/sdl-idle-before", kIdleSeconds, kPresses);
  }
  return pulseIdle;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    std::fprintf(stderr,
                 "usage: varlo_bench --varlo PATH --tap LIB [--convert PATH] [--before PATH] "
                 "[--out PAGE] [--keep] "
                 "[--verbose] [--only pulse-idle|convert]\n");
    return 2;
  }
  const int64_t suiteStart = MonotonicNowNs();
  char folderTemplate[] = "/tmp/varlo-bench-XXXXXX";
  // mkdtemp replaces the X's in place, so the template must be a writable array, and Setup may
  // copy the name only after the call succeeds.
  if (mkdtemp(folderTemplate) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  // Absolute, so the path still names the same program for a process started in another working
  // folder.
  const Setup setup{fs::absolute(args.varlo).string(), folderTemplate};

  if (args.onlyPulseIdle) {
    const PulseIdleSuite pulseIdle = MeasurePulseIdleSuite(setup, args);
    std::printf("\n%s\n", MarkdownTable(PulseIdleRows(pulseIdle)).c_str());
    if (!args.keep) fs::remove_all(setup.folder);
    return 0;
  }
  if (args.onlyConvert) {
    const ConvertMemoryFigures f =
        MeasureConvertMemory(fs::absolute(args.convert).string(), setup.folder);
    std::printf("\n%s\n", MarkdownTable({ConvertMemoryRow(f), ConvertTimeRow(f)}).c_str());
    if (!args.keep) fs::remove_all(setup.folder);
    return 0;
  }

  std::printf("== stave drawing (Google Benchmark)\n");
  std::fflush(stdout);
  const DrawTimes draw = RunDrawBenchmarks();

  std::printf("== start-up (%d starts)\n", kStarts);
  std::fflush(stdout);
  const StartFigures starts = MeasureStarts(setup, kStarts);

  // Declared in main rather than in MeasureLive so that its address is still valid for the
  // PulseAudio placement below.
  PulseServer pulse;
  LiveSuite live = MeasureLive(setup, args, pulse);

  const PulseIdleSuite pulseIdle = MeasurePulseIdleSuite(setup, args);

  std::printf("== SDL2 disk driver placement\n");
  std::fflush(stdout);
  const PlacementFigures placement = MeasureSdlPlacement(setup.folder + "/placement.raw", "");
  std::printf("== SDL2 placement through PulseAudio\n");
  std::fflush(stdout);
  PlacementFigures pulsePlacement;
  // An empty address must not reach MeasureSdlPlacement: it is what the disk driver call above
  // passes, so the disk figures would be repeated under the PulseAudio name.
  if (pulse.Address().empty() || !live.pulseError.empty()) {
    pulsePlacement.error = live.pulseError.empty() ? "no PulseAudio server" : live.pulseError;
  } else {
    pulsePlacement = MeasureSdlPlacement(setup.folder + "/placement-pulse.raw", pulse.Address());
  }

  std::printf("== a session: cursor walk, the 300-line demo played into a WAV file\n");
  std::fflush(stdout);
  const std::string wav = setup.folder + "/session.wav";
  // Must come before MeasureWavTiming, which reads the WAV file this session writes.
  const SessionFigures session = RunSession(setup, kWaitUnitUs, wav);

  if (args.verbose) PrintSession(session);

  int tempo = 0, interNote = 0;
  const bool haveSettings = ReadTimingSettings(setup.folder, tempo, interNote);
  TimingFigures timing;
  // Timing needs both the settings and a finished session. Whichever is missing is recorded as the
  // error, the settings first, and the suite carries on.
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
  std::printf("== Ctrl-C mid-note and in the exit scroll\n");
  std::fflush(stdout);
  const InterruptFigures interrupt = MeasureInterrupt(setup, kInterruptTries);

  // Filled by position. `placement` and `pulsePlacement` have the same type, so swapping them
  // would compile and exchange their figures unnoticed.
  SuiteFigures figures{kWaitUnitUs, draw,   starts, placement, pulsePlacement,
                       session,     timing, pcspkr, interrupt};
  ConvertMemoryFigures convertMemory;
  // Without a converter the error stands in for the figures, and both converter rows are still
  // added to the table.
  if (args.convert.empty()) {
    convertMemory.error = "no --convert given";
  } else {
    std::printf("== varlo-convert's memory: 1 h and 3 h of audio, beside sox\n");
    std::fflush(stdout);
    convertMemory = MeasureConvertMemory(fs::absolute(args.convert).string(), setup.folder);
  }
  // Rows appear in the table in the order they are appended here. The loops move them out of a
  // temporary vector, which lives until its loop ends.
  std::vector<Row> rows = LiveRows(live);
  for (Row& r : PulseIdleRows(pulseIdle)) rows.push_back(std::move(r));
  for (Row& r : MakeRows(figures)) rows.push_back(std::move(r));
  rows.push_back(ConvertMemoryRow(convertMemory));
  rows.push_back(ConvertTimeRow(convertMemory));
  std::vector<std::string> notes = LiveNotes(live);
  for (std::string& n : PulseIdleNotes(pulseIdle)) notes.push_back(std::move(n));
  for (std::string& n : MethodNotes(figures)) notes.push_back(std::move(n));
  notes.push_back(ConvertMemoryNote());

  // Taken once, so the printed summary and the page give the same run time.
  const double seconds = static_cast<double>(MonotonicNowNs() - suiteStart) / 1e9;
  const std::string table = MarkdownTable(rows);
  const Machine machine = DescribeMachine();
  std::printf("\n%s\n%s, %d cores, %s, %s; suite run time %.0f s\n", table.c_str(),
              machine.cpu.c_str(), machine.cores, machine.kernel.c_str(), machine.date.c_str(),
              seconds);
  if (!args.out.empty()) {
    std::ofstream(args.out) << PerformancePage(rows, machine, notes, seconds);
    std::printf("written to %s\n", args.out.c_str());
  }
  if (args.keep) {
    std::printf("working folder kept: %s\n", setup.folder.c_str());
  } else {
    // Last use of the folder: the WAV file, settings and raw recordings in it have been read by
    // now.
    fs::remove_all(setup.folder);
  }
  // A missed target is a finding, shown in the table; only a figure that
  // could not be taken at all makes the run fail.
  auto count = [&](Verdict v) {
    return std::count_if(rows.begin(), rows.end(), [v](const Row& r) { return r.verdict == v; });
  };
  // count_if gives a ptrdiff_t, hence %td, while rows.size() needs %zu. With 20 rows, 17 met, 2
  // missed and 1 not measured, the status is 1; had that one been missed instead, it would be 0.
  std::printf("%td of %zu targets met, %td missed, %td not measured\n", count(Verdict::kMet),
              rows.size(), count(Verdict::kMissed), count(Verdict::kNotMeasured));
  return count(Verdict::kNotMeasured) > 0 ? 1 : 0;
}
