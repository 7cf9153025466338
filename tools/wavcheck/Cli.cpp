/*
 * Parses the arguments, reads the recording and the optional list of expected tones, then prints
 * the analysis and judges it. Both files are read before anything goes to out, so a run that ends
 * with status 2 leaves out empty. The table of tones goes to out, while clicks and differences go
 * to err, so the table can be piped on its own. Either kind of complaint turns the status to 1.
 */
#include "Cli.h"

#include <cstdio>
#include <cstdlib>

#include "Analysis.h"
#include "Check.h"
#include "WavRead.h"

namespace wavcheck {

namespace {

constexpr const char* kUsage =
    "usage: wavcheck [--raw-f32] [--rate HZ] [--tolerance-ms MS] [--hz-tolerance PERCENT]\n"
    "                FILE [EXPECTED]\n"
    "Prints the tones in FILE (a WAV file, or with --raw-f32 raw 32-bit float mono samples\n"
    "at --rate, default 48000) as start_ms, end_ms, hz, and the clicks it finds on stderr.\n"
    "With EXPECTED (lines of start_ms end_ms hz), checks every frequency within\n"
    "--hz-tolerance (default 1) percent and every start, end, hold and gap within\n"
    "--tolerance-ms (default 1). Exit status: 0 when all is well, 1 when not, 2 on errors.\n";

// The whole text must be a number above 0: strtod stops at the first character it cannot use, so
// "10ms" leaves end on the m and is refused.
bool Number(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && value > 0;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool raw = false;
  double rate = 48000;
  Tolerances tolerances;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    double* value = a == "--rate"           ? &rate
                    : a == "--tolerance-ms" ? &tolerances.ms
                    : a == "--hz-tolerance" ? &tolerances.hzPercent
                                            : nullptr;
    if (a == "--raw-f32") {
      raw = true;
    } else if (value != nullptr) {
      // The size test comes first, so an option at the end of the line does not read past args.
      // The ++i consumes the value, but a still refers to the option, which the message names.
      if (i + 1 == args.size() || !Number(args[++i], *value)) {
        err << "wavcheck: " << a << " needs a positive number\n" << kUsage;
        return 2;
      }
    } else if (a.starts_with("--") || a == "-h") {
      err << kUsage;
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty() || files.size() > 2) {
    err << kUsage;
    return 2;
  }

  Audio audio;
  std::string error;
  std::vector<Segment> expected;
  const bool read = raw ? ReadRawF32(files[0], static_cast<int>(rate), audio, error)
                        : ReadWav(files[0], audio, error);
  // The list is opened only once the recording has been read, so error holds the first failure.
  if (!read || (files.size() == 2 && !ReadExpected(files[1], expected, error))) {
    err << "wavcheck: " << error << "\n";
    return 2;
  }

  const Analysis analysis = Analyse(audio);
  out << "start_ms\tend_ms\thz\n";
  for (const Segment& s : analysis.segments) {
    char line[96];
    std::snprintf(line, sizeof line, "%.3f\t%.3f\t%.2f\n", s.startMs, s.endMs, s.hz);
    out << line;
  }
  bool good = true;
  for (const std::string& click : analysis.clicks) {
    err << "wavcheck: click: " << click << "\n";
    good = false;
  }
  if (files.size() == 2) {
    for (const std::string& difference : Compare(expected, analysis.segments, tolerances)) {
      err << "wavcheck: " << difference << "\n";
      good = false;
    }
  }
  return good ? 0 : 1;
}

}  // namespace wavcheck
