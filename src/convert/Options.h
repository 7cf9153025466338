// The options of a conversion, from the command line, and the one table of
// them: each option's value, help line and the conversions it applies to.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/score/Metre.h"

namespace varlo::convert {

// What a conversion reads and writes, as bits of the table's rows.
enum Kind : unsigned {
  kSongFile = 1u << 0,   // .vlo
  kMidiFile = 1u << 1,   // .mid, .midi, .kar, .rmi
  kAudioFile = 1u << 2,  // .wav, .flac, .ogg, ...
  kListing = 1u << 3,    // --list: the parts of a MIDI file on standard output
  kWebPage = 1u << 4,    // .html, .htm
  kScoreFile = 1u << 5,  // .musicxml
  kRtttl = 1u << 6,      // .rtttl, .txt: one RTTTL string a line
  kSketch = 1u << 7,     // .ino: an Arduino sketch
};

struct Options;

struct OptionRow {
  const char* name;   // "--loops"
  const char* value;  // "N" in the help, or nullptr for a flag
  unsigned inputs;    // the Kinds of input it applies to
  unsigned outputs;   // and of output; it applies when both match
  const char* help;   // lines after the first are indented under it
  void (*set)(Options& o, const std::string& value);
};

// Every option but --help, --version and "--", in the order of the help.
std::span<const OptionRow> OptionTable();

struct Options {
  bool help = false;
  bool version = false;
  bool list = false;
  int loops = 1;
  std::optional<int> tempo;
  std::optional<int> gap;
  double waitUnitUs = 0;  // from VARLO_WAIT_UNIT_US or the default when not given
  int track = 0;          // 0: the melody's
  int channel = 0;
  int pin = 8;  // of an Arduino sketch's tone()
  // A song to a score or MIDI file.
  std::optional<int> quarter;  // Durations a quarter note (else QuarterNote)
  bool exactTiming = false;    // MIDI as the speaker plays it, not on the beat grid
  bool trim = false;           // MIDI to song: from the first note on
  std::optional<TimeSignature> time;
  std::optional<KeySignature> key;
  std::optional<int> pickup;  // Durations of the opening incomplete bar
  std::optional<std::string> title;
  std::string format;  // of "-": "mid" or "vlo", empty when not given
  std::vector<std::string> files;
  std::vector<const OptionRow*> given;  // in command-line order
};

inline constexpr int kMaxLoops = 100;

// Throws ConvertError (status kUsageStatus) for a wrong command line.
Options ParseOptions(const std::vector<std::string>& args, const char* waitUnitEnv);

// Throws ConvertError (status kUsageStatus) naming the first option given
// that does not apply to a conversion of `input` to `output` (one Kind each).
void CheckApplies(const Options& o, unsigned input, unsigned output);

// The help lines of the table's options.
std::string OptionHelp();

}  // namespace varlo::convert
