/*
 * Times ShowNote and DrawStave with Google Benchmark against a fake platform and hands the times
 * back as numbers. Each case builds its own Scene outside the timed loop, so the setup is not
 * measured. Capture sits in the reporter's place, prints as usual and copies the times into the
 * result by matching the registered names.
 */
#include "DrawBench.h"

#include <benchmark/benchmark.h>

#include <string>

#include "core/PitchTable.h"
#include "core/Varlo.h"
#include "display/Marker.h"
#include "display/Stave.h"
#include "platform/fake/FakePlatform.h"

namespace varlo::bench {

namespace {

// A song state like one in playback: a named song, a syllable on each slot.
struct Scene {
  // Must stay declared before v, which is constructed from it: members are initialised in order of
  // declaration.
  FakePlatform platform;
  Varlo v{platform};
  Scene() {
    v.console().SetColours(15, 1);
    BuildPitchTable(v);
    v.SongName = "Spangled.vlo";
    for (int i = 1; i <= 60; ++i) v.Song[i].Syllable = " syl-" + std::to_string(i);
  }
};

void BM_ShowNote(benchmark::State& state) {
  Scene s;
  int index = 1;
  for (auto _ : state) {
    // Walks slots 1 to 60, the ones Scene gave a syllable, then wraps: 60 % 60 + 1 is 1.
    s.v.NotePos = static_cast<int16_t>(index);
    ShowNote(s.v, static_cast<int16_t>(s.v.PitchHz[index]));
    benchmark::DoNotOptimize(s.v.console().Version());
    index = index % 60 + 1;
  }
}

void BM_DrawStave(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    DrawStave(s.v);
    benchmark::DoNotOptimize(s.v.console().Version());
  }
}

// Keeps the real time per iteration of each case while printing as usual.
class Capture : public benchmark::ConsoleReporter {
 public:
  explicit Capture(DrawTimes& t) : times_(t) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Aggregates such as means and failed runs are passed over; a case without a good run keeps
      // its -1.
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      // In the run's own time unit; turned into microseconds.
      double us = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e6;
      if (r.benchmark_name() == "ShowNote") times_.showNoteUs = us;
      if (r.benchmark_name() == "DrawStave") times_.drawStaveUs = us;
    }
  }

 private:
  DrawTimes& times_;
};

}  // namespace

DrawTimes RunDrawBenchmarks() {
  DrawTimes times;
  benchmark::RegisterBenchmark("ShowNote", BM_ShowNote)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("DrawStave", BM_DrawStave)->Unit(benchmark::kMicrosecond);
  int argc = 1;
  // Initialize takes a writable argv. With just a program name in it, no flags reach the
  // benchmarks from here.
  char name[] = "varlo_bench";
  char* argv[] = {name, nullptr};
  benchmark::Initialize(&argc, argv);
  Capture capture(times);
  benchmark::RunSpecifiedBenchmarks(&capture);
  // The registry is global, so without this a second call would run each case twice.
  benchmark::ClearRegisteredBenchmarks();
  return times;
}

}  // namespace varlo::bench
