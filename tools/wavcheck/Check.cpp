/*
 * Turns a text list of tones into segments and tells how the tones measured in a recording differ
 * from it. ReadExpected merges lines as it goes, so its list has one entry for each sounding tone,
 * the shape that Compare needs to pair it by index with the measured segments. Compare gives up
 * early when the counts differ; otherwise it shifts the expected times onto the recording's clock
 * and checks tone by tone.
 */
#include "Check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace wavcheck {

namespace {

constexpr size_t kMaxReports = 20;

// Times read as decimals and then shifted may differ in their last bits, so exact equality could
// miss a shared boundary.
bool Touch(const Segment& a, const Segment& b) {
  return std::abs(a.endMs - b.startMs) < 1e-6;
}
// 1000 ms over hz, halved: 440 Hz gives 1.136 ms. hz must not be 0, which ReadExpected ensures by
// dropping such lines.
double HalfPeriodMs(const Segment& s) {
  return 500 / s.hz;
}

std::string Text(const char* format, size_t i, double measured, double expected) {
  char text[128];
  std::snprintf(text, sizeof text, format, i + 1, measured, expected);
  return text;
}

}  // namespace

bool ReadExpected(const std::string& path, std::vector<Segment>& expected, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    Segment s;
    if (!(fields >> s.startMs >> s.endMs >> s.hz)) {
      if (number == 1) continue;  // a header
      error = path + ":" + std::to_string(number) + ": not start_ms end_ms hz";
      return false;
    }
    if (s.hz <= 0) continue;
    if (!expected.empty() && Touch(expected.back(), s) && expected.back().hz == s.hz) {
      expected.back().endMs = s.endMs;  // one tone, as it sounds
    } else {
      expected.push_back(s);
    }
  }
  return true;
}

std::vector<std::string> Compare(std::vector<Segment> expected,
                                 const std::vector<Segment>& measured,
                                 const Tolerances& tolerances) {
  std::vector<std::string> out;
  // With a tone too many or too few the indexes no longer pair up, so only the counts and the
  // first differing frequency are told.
  if (expected.size() != measured.size()) {
    out.push_back("tones: found " + std::to_string(measured.size()) + ", expected " +
                  std::to_string(expected.size()));
    for (size_t i = 0; i < std::min(expected.size(), measured.size()); ++i) {
      if (std::abs(measured[i].hz - expected[i].hz) > expected[i].hz * tolerances.hzPercent / 100) {
        out.push_back(Text("first difference: tone %zu is %.2f Hz, expected %.2f Hz", i,
                           measured[i].hz, expected[i].hz));
        break;
      }
    }
    return out;
  }
  if (expected.empty()) return out;
  const double shift = measured[0].startMs - expected[0].startMs;
  for (Segment& e : expected) {
    e.startMs += shift;
    e.endMs += shift;
  }
  auto check = [&](const char* format, size_t i, double got, double want, double allowed) {
    if (std::abs(got - want) > allowed && out.size() < kMaxReports) {
      out.push_back(Text(format, i, got, want));
    }
  };
  const double tol = tolerances.ms;
  for (size_t i = 0; i < expected.size(); ++i) {
    const Segment &e = expected[i], &m = measured[i];
    const double before = i > 0 && Touch(expected[i - 1], e) ? HalfPeriodMs(expected[i - 1]) : 0;
    // The slack comes from the earlier tone at each boundary: a change from 262 Hz may be 1.908 ms
    // off on top of the tolerance. Zero here also means that no tone touches the end, which the
    // gap check below relies on.
    const double after = i + 1 < expected.size() && Touch(e, expected[i + 1]) ? HalfPeriodMs(e) : 0;
    check("tone %zu: %.2f Hz, expected %.2f Hz", i, m.hz, e.hz, e.hz * tolerances.hzPercent / 100);
    check("tone %zu: starts at %.3f ms, expected %.3f ms", i, m.startMs, e.startMs, tol + before);
    check("tone %zu: ends at %.3f ms, expected %.3f ms", i, m.endMs, e.endMs, tol + after);
    check("tone %zu: holds %.3f ms, expected %.3f ms", i, m.endMs - m.startMs, e.endMs - e.startMs,
          tol + before + after);
    if (i + 1 < expected.size() && after == 0) {
      check("gap after tone %zu: %.3f ms, expected %.3f ms", i, measured[i + 1].startMs - m.endMs,
            expected[i + 1].startMs - e.endMs, tol);
    }
  }
  return out;
}

}  // namespace wavcheck
