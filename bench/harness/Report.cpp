#include "harness/Report.h"

#include <cstdio>

namespace varlo::bench {

Verdict Check(bool measured, bool met) {
  if (!measured) return Verdict::kNotMeasured;
  return met ? Verdict::kMet : Verdict::kMissed;
}

namespace {

const char* VerdictText(Verdict v) {
  switch (v) {
    case Verdict::kMet:
      return "met";
    case Verdict::kMissed:
      return "**missed**";
    case Verdict::kNotMeasured:
      return "not measured";
  }
  return "";
}

// A cell may not hold a bar or a line break.
std::string Cell(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '|') {
      out += "\\|";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out.empty() ? "–" : out;
}

}  // namespace

std::string MarkdownTable(const std::vector<Row>& rows) {
  std::string t =
      "| figure | target | Varlo | before (the build compared with), same run | verdict |\n"
      "|---|---|---|---|---|\n";
  for (const Row& r : rows) {
    t += "| " + Cell(r.figure) + " | " + Cell(r.target) + " | " + Cell(r.measured) + " | " +
         Cell(r.before) + " | " + VerdictText(r.verdict) + " |\n";
  }
  return t;
}

std::string PerformancePage(const std::vector<Row>& rows, const Machine& machine,
                            const std::vector<std::string>& notes, double suiteSeconds) {
  char took[64];
  std::snprintf(took, sizeof took, "%.0f s", suiteSeconds);
  std::string page =
      "# Performance\n\n"
      "Measured by `make bench` (bench/run.sh, which writes this page into the benchmark build "
      "folder; `make bench-docs` copies it here): the built `varlo` in a pseudo-terminal of the "
      "benchmark's own (TERM=xterm-256color, 80x25), its WAV output, its SDL2 output on SDL's "
      "dummy and disk drivers and through a PulseAudio server of the suite's own (a null sink), "
      "and the stave drawing into the console model with Google Benchmark. Where the before "
      "column is filled, an earlier build (VARLO_BENCH_BEFORE) was measured in the same run, the "
      "same way. This page is written by the suite; do not edit it by hand.\n\n"
      "## Machine\n\n";
  page += "- CPU: " + machine.cpu + "\n";
  page += "- cores: " + std::to_string(machine.cores);
  if (machine.online != machine.cores)
    page += " (of " + std::to_string(machine.online) + " online)";
  page += "\n";
  page += "- kernel: " + machine.kernel + "\n";
  page += "- date: " + machine.date + "\n";
  page += "- suite run time: " + std::string(took) + "\n\n";
  page += "## Results\n\n" + MarkdownTable(rows) + "\n";
  if (!notes.empty()) {
    page += "## How each figure is taken\n\n";
    for (const std::string& n : notes) page += "- " + n + "\n";
  }
  return page;
}

}  // namespace varlo::bench
