/*
 * Turns command-line words into an Options record, driven by one table whose rows pair an option's
 * name with its help, the conversions it suits and a setter. ParseOptions finds the row for a
 * word, settles where its value comes from, lets the setter check and store it, then notes the row
 * in `given`. CheckApplies walks `given` afterwards, once the kinds of input and output are known,
 * so it needs a parsed record. OptionHelp prints the same rows, which keeps help and parsing in
 * step. A wrong command line ends in a ConvertError with kUsageStatus.
 */
#include "convert/Options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "convert/Formats.h"
#include "convert/song/ConvertError.h"
#include "platform/Cp437.h"
#include "platform/WaitUnit.h"

namespace varlo::convert {

namespace {

// The outputs a song is played into, and those on the beat grid (a web page
// carries the song's MIDI file).
constexpr unsigned kBuilt =
    kSongFile | kMidiFile | kAudioFile | kScoreFile | kWebPage | kRtttl | kSketch;
constexpr unsigned kWritten = kMidiFile | kScoreFile | kWebPage;
// The inputs a song is built from.
constexpr unsigned kMelodies = kMidiFile | kRtttl;

// All the Kinds together: as the outputs of --format, they leave that option limited by its input
// alone.
constexpr unsigned kAll =
    kSongFile | kMidiFile | kAudioFile | kListing | kWebPage | kScoreFile | kRtttl | kSketch;

// Being noreturn, it lets callers go on without an else, as ParseOptions does when it uses `row`
// right after the null test.
[[noreturn]] void Wrong(const std::string& what) {
  throw ConvertError{kUsageStatus, what + " (see varlo-convert --help)"};
}

// The callers' casts to int rely on the bounds checked here.
long Integer(const std::string& option, const std::string& text, long low, long high) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left from an
  // earlier call would refuse a good number.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test: strtol would stop at once on the final '\0' and give 0. The
  // test of *end refuses trailing characters, as in "12x".
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high)
    Wrong(option + " takes a whole number from " + std::to_string(low) + " to " +
          std::to_string(high) + ", not \"" + text + "\"");
  return v;
}

// Text a title field of every format can hold.
bool IsUtf8Text(const std::string& text) {
  // The bytes are read as unsigned: where char is signed, those of a multi-byte character would be
  // negative and fall under 32.
  for (unsigned char c : text)
    if (c < 32 || c == 127) return false;
  return IsUtf8(text);
}

int Value16(const char* option, const std::string& v) {
  return static_cast<int>(Integer(option, v, -32768, 32767));
}

// The setters capture nothing, so they convert to plain function pointers; each therefore spells
// its option's name again for its messages, and a renamed row needs both changed. A flag has
// nullptr as its value and its setter ignores the text passed. Options::given keeps pointers to
// these rows.
constexpr OptionRow kTable[] = {
    {"--list", nullptr, kMelodies, kListing,
     "list the parts of a MIDI file (track, channel, instrument, notes,\n"
     "range, lyrics, the melody marked), or the strings of an RTTTL file\n"
     "(name, notes, length); nothing is written",
     [](Options& o, const std::string&) { o.list = true; }},
    {"--loops", "N", kSongFile, kAudioFile | kMidiFile,
     "a song with a restart marker plays N times in all (default 1, up to 100)",
     [](Options& o, const std::string& v) {
       o.loops = static_cast<int>(Integer("--loops", v, 1, kMaxLoops));
     }},
    {"--tempo", "N", kSongFile | kMelodies, kBuilt,
     "Tempo instead of the one in tempo.cfg (default 30)",
     [](Options& o, const std::string& v) { o.tempo = Value16("--tempo", v); }},
    {"--gap", "N", kSongFile | kMelodies, kBuilt,
     "InterNote instead of the one in tempo.cfg (default 100)",
     [](Options& o, const std::string& v) { o.gap = Value16("--gap", v); }},
    {"--wait-unit-us", "US", kSongFile | kMelodies, kBuilt,
     "the length of one Wait unit (default VARLO_WAIT_UNIT_US, else 33.333)",
     [](Options& o, const std::string& v) {
       // A bad value typed here stops the run, whereas one from the environment falls back to the
       // default in ParseOptions.
       if (!ReadWaitUnitUs(v.c_str(), o.waitUnitUs))
         Wrong("--wait-unit-us takes microseconds above 0 (up to 1e9), not \"" + v + "\"");
     }},
    {"--quarter", "N", kSongFile, kWritten | kRtttl,
     "the Duration of a quarter note in MIDI, MusicXML and RTTTL (default\n"
     "QuarterNote, else 400)",
     [](Options& o, const std::string& v) { o.quarter = Value16("--quarter", v); }},
    {"--time", "N/D", kSongFile, kWritten, "the time signature (default 4/4)",
     [](Options& o, const std::string& v) {
       // Refused text throws, so after parsing an empty optional means that the option was not
       // given.
       o.time = ParseTime(v);
       if (!o.time) Wrong("--time takes a time signature such as 3/4 or 6/8, not \"" + v + "\"");
     }},
    {"--key", "K", kSongFile, kWritten,
     "the key, such as F, Bb, F# or Em (default none: sharps for black keys)",
     [](Options& o, const std::string& v) {
       o.key = ParseKey(v);
       if (!o.key)
         Wrong("--key takes a key such as F, Bb, F# or Em (up to seven sharps or flats), not \"" +
               v + "\"");
     }},
    {"--pickup", "D", kSongFile, kWritten,
     "the Duration of an opening incomplete bar (default none)",
     [](Options& o, const std::string& v) {
       // An explicit 0 is stored as a value, distinct from the empty optional of an option left
       // out.
       o.pickup = static_cast<int>(Integer("--pickup", v, 0, 65535));
     }},
    {"--timing", "T", kSongFile | kMidiFile, kMidiFile | kSongFile,
     "grid (default): the notes on the beat grid, for score editors;\n"
     "exact: as the speaker plays them, for sequencers; MIDI to song:\n"
     "grid reads the file's beat, exact its timing as it sounds",
     [](Options& o, const std::string& v) {
       if (v != "grid" && v != "exact") Wrong("--timing takes grid or exact, not \"" + v + "\"");
       // Assigned either way, so a later "--timing grid" undoes an earlier "--timing exact".
       o.exactTiming = v == "exact";
     }},
    {"--title", "TEXT", kSongFile, kAudioFile | kWritten | kRtttl | kSketch,
     "the title of the file written (default the song's name)",
     [](Options& o, const std::string& v) {
       if (!IsUtf8Text(v)) Wrong("--title takes UTF-8 text without control characters");
       o.title = v;
     }},
    {"--track", "N", kMelodies, kSongFile,
     "MIDI to song: the track to read, from 1 (default the melody's);\n"
     "RTTTL to song: the string, from 1 (default the first)",
     [](Options& o, const std::string& v) {
       // Starting at 1 keeps 0 free as the mark of an option not given; --channel does the same.
       o.track = static_cast<int>(Integer("--track", v, 1, 65535));
     }},
    {"--channel", "N", kMidiFile, kSongFile,
     "MIDI to song: the channel, 1 to 16 (default the melody's, never\n"
     "the drums on channel 10 unless asked for)",
     [](Options& o, const std::string& v) {
       o.channel = static_cast<int>(Integer("--channel", v, 1, 16));
     }},
    {"--trim", nullptr, kMidiFile, kSongFile,
     "MIDI to song: start the song at its first note, without the silence\n"
     "before it",
     [](Options& o, const std::string&) { o.trim = true; }},
    {"--pin", "N", kSongFile, kSketch, "the pin of an Arduino sketch's tone() (default 8)",
     [](Options& o, const std::string& v) {
       // 255 is the Arduino core's mark of no pin.
       o.pin = static_cast<int>(Integer("--pin", v, 0, 254));
     }},
    {"--format", "F", kSongFile | kMelodies, kAll,
     "the format of \"-\" (standard input or output): mid, rtttl or vlo",
     [](Options& o, const std::string& v) {
       if (!FormatNamed(v))
         Wrong("--format takes mid, rtttl or vlo, not \"" + v +
               "\" (audio, score, web page and sketch formats need a file name)");
       o.format = v;
     }},
};

// Names match exactly, with no abbreviations: "--loop" gives nullptr. The row found has static
// storage, so it may be kept.
const OptionRow* Find(const std::string& name) {
  for (const OptionRow& r : kTable)
    if (name == r.name) return &r;
  return nullptr;
}

// "a song or a MIDI file", "audio or MIDI": the words for a set of Kinds.
std::string KindNames(unsigned kinds, bool input) {
  // A Kind that can be both read and written has two entries, one with `in` and one with `out`,
  // because the wording and the order differ between the two lists.
  struct Name {
    Kind kind;
    const char* in;
    const char* out;
  };
  // Inputs as the song comes first in the help, outputs as they grow.
  static constexpr Name kNames[] = {{kSongFile, "a song (.vlo)", nullptr},
                                    {kMidiFile, "a MIDI file", nullptr},
                                    {kRtttl, "an RTTTL file", nullptr},
                                    {kAudioFile, nullptr, "audio"},
                                    {kMidiFile, nullptr, "MIDI"},
                                    {kScoreFile, nullptr, "MusicXML"},
                                    {kRtttl, nullptr, "RTTTL"},
                                    {kSketch, nullptr, "an Arduino sketch"},
                                    {kSongFile, nullptr, "a song"},
                                    {kWebPage, nullptr, "a web page"},
                                    {kListing, nullptr, "the list of parts (--list)"}};
  std::vector<std::string> names;
  for (const Name& n : kNames)
    if ((kinds & n.kind) && (input ? n.in : n.out)) names.push_back(input ? n.in : n.out);
  std::string s;
  // The first name is tested before the last, so a single name gets no " or ". Three outputs read
  // "audio, MIDI or a song".
  for (std::size_t i = 0; i < names.size(); ++i)
    s += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return s;
}

// "a MIDI file converted to a song", "--list on a MIDI file".
std::string Conversion(unsigned inputs, unsigned outputs) {
  // Equality, not a bit test: the outputs of --format include kListing among others and must take
  // the general wording.
  if (outputs == kListing) return "--list on " + KindNames(inputs, true);
  return KindNames(inputs, true) + " converted to " + KindNames(outputs, false);
}

}  // namespace

std::span<const OptionRow> OptionTable() {
  return kTable;
}

// Checks spelling and values only. --help and --version do not end the scan, so a wrong option
// after them still throws. When an option is repeated the last value stands, and `given` holds its
// row twice.
Options ParseOptions(const std::vector<std::string>& args, const char* waitUnitEnv) {
  Options o;
  // As the program itself: a setting it cannot use leaves the default.
  o.waitUnitUs = ParseWaitUnitUs(waitUnitEnv);
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // A lone "-" is too short for an option and counts as a file, as does an empty word; after
    // "--" so does every word, even "--list".
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      o.files.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a == "--version") {
      o.version = true;
      continue;
    }
    std::string value;
    bool inline_ = false;
    // The split is at the first '=', so "--title=a=b" gives the title "a=b". The value is taken
    // before resize cuts it off the name.
    if (const auto eq = a.find('='); eq != std::string::npos) {
      value = a.substr(eq + 1);
      a.resize(eq);
      inline_ = true;
    }
    const OptionRow* row = Find(a);
    if (!row) Wrong("unknown option " + a);
    if (!row->value && inline_) Wrong(a + " takes no value");
    // The next word is the value whatever it looks like, so "--tempo -5" works. Advancing i keeps
    // that word from being read again as a file. An inline value may be empty: "--title=" does not
    // take the next word.
    if (row->value && !inline_) {
      if (i + 1 == args.size()) Wrong(a + " needs a value");
      value = args[++i];
    }
    // The setter throws on a bad value, so `given` receives accepted options only.
    row->set(o, value);
    o.given.push_back(row);
  }
  return o;
}

// A row must share a bit with both the input and the output. For a song converted to RTTTL,
// --loops matches the input but not its outputs, audio and MIDI, so it is refused and the message
// names both conversions.
void CheckApplies(const Options& o, unsigned input, unsigned output) {
  for (const OptionRow* r : o.given) {
    if ((r->inputs & input) && (r->outputs & output)) continue;
    throw ConvertError{kUsageStatus, std::string(r->name) + " does not apply to " +
                                         Conversion(input, output) + ": it applies to " +
                                         Conversion(r->inputs, r->outputs)};
  }
  // An exact-timing file has no bars for a metre, key or pickup to stand on.
  if (!o.exactTiming) return;
  // The rows are searched, not the command line's order, so --key is caught before or after
  // "--timing exact". The loop above has already refused --timing for scores and web pages.
  for (const OptionRow* r : o.given) {
    // A string_view compares the text; comparing the row's char pointer with a literal would
    // compare addresses.
    const std::string_view name = r->name;
    if (name == "--time" || name == "--key" || name == "--pickup")
      throw ConvertError{kUsageStatus, std::string(name) +
                                           " does not apply to --timing exact: its file has no "
                                           "bars; leave it out or take the grid timing"};
  }
}

// Line breaks in a row's help count as spaces here, so where the table breaks its texts has no
// effect on the printed lines.
std::string OptionHelp() {
  // Each text is filled into the column after the names, within 80 columns.
  constexpr std::size_t kIndent = 21, kWidth = 80;
  std::string s;
  for (const OptionRow& r : kTable) {
    std::string line = std::string("  ") + r.name + (r.value ? std::string(" ") + r.value : "");
    // A longer name still gets one space before its text. "  --wait-unit-us US" has 19 characters
    // and is padded to 21.
    line.resize(std::max<std::size_t>(line.size() + 1, kIndent), ' ');
    // Counts the columns of the current output line; line.size() would not do once `line` holds a
    // line break.
    std::size_t filled = line.size();
    std::string_view help = r.help;
    for (std::size_t at = 0; at < help.size();) {
      std::size_t end = help.find_first_of(" \n", at);
      if (end == std::string_view::npos) end = help.size();
      std::string_view word = help.substr(at, end - at);
      at = end + 1;
      // Two separators in a row give an empty word, which would otherwise add a second space.
      if (word.empty()) continue;
      // Beyond kIndent the line already holds a word, so the new one needs a space: at column 70 a
      // word of 9 characters just fits (70 + 1 + 9 = 80), one of 10 wraps. A word at the start of
      // the column is placed even if it is too long.
      if (filled > kIndent && filled + 1 + word.size() > kWidth) {
        line += "\n" + std::string(kIndent, ' ');
        filled = kIndent;
      } else if (filled > kIndent) {
        line += ' ';
        ++filled;
      }
      line += word;
      filled += word.size();
    }
    s += line + '\n';
  }
  return s;
}

}  // namespace varlo::convert
