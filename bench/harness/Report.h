// The results table: one row per figure, with its target and, where one
// applies, the same figure for an earlier build measured in the same run.
#pragma once

#include <string>
#include <vector>

#include "harness/Machine.h"

namespace varlo::bench {

enum class Verdict { kMet, kMissed, kNotMeasured };

struct Row {
  std::string figure;
  std::string target;
  std::string measured;  // the figure as shown, or why it could not be taken
  std::string before;    // the same figure for the build the run compares with, if any
  Verdict verdict = Verdict::kNotMeasured;
};

inline Row NewRow(std::string figure, std::string target) {
  Row r;
  r.figure = std::move(figure);
  r.target = std::move(target);
  return r;
}

// Met or missed from a comparison; kNotMeasured when the figure is absent.
Verdict Check(bool measured, bool met);

std::string MarkdownTable(const std::vector<Row>& rows);

// The whole docs/PERFORMANCE.md: machine, table, and the notes on each figure.
std::string PerformancePage(const std::vector<Row>& rows, const Machine& machine,
                            const std::vector<std::string>& notes, double suiteSeconds);

}  // namespace varlo::bench
