// The formats a song is written to, one row each: the extensions a file is
// taken by, its --format name, the Kind the option table's rows name for the
// options that apply, and its writer. A new format is a row here and its
// Kind in the option table.
#pragma once

#include <string>
#include <vector>

#include "convert/Options.h"
#include "convert/song/Place.h"
#include "convert/song/Timeline.h"
#include "core/Varlo.h"

namespace varlo::convert {

// A song as its writer is given it: read, its settings applied, played.
struct PlayedSong {
  Varlo& v;
  const Timeline& played;  // in ns, looped as the row asks
  const Options& options;
  const std::string& title;  // UTF-8
  const Place& in;
};

struct Written {
  std::string bytes;
  std::vector<std::string> notices;  // what had to change, one line each
};

struct Format {
  // Lower case, separated by blanks; nullptr for the audio formats, which
  // are the extensions libsndfile knows (Audio.h).
  const char* extensions;
  const char* name;  // of "-" with --format; nullptr when a file name is needed
  Kind kind;
  // Played once up to a restart marker (the format shows the repeat itself)
  // rather than as often as --loops says.
  bool once;
  // The writer of a whole file; nullptr for a song file, which only MIDI
  // is converted to.
  Written (*write)(const PlayedSong& song);
  // Or one that writes `out` itself as it renders.
  void (*stream)(const PlayedSong& song, const Place& out);
  // Throws ConvertError when this build cannot write `ext`; nullptr: it can.
  void (*check)(const std::string& ext, const Place& out);
};

// The row that takes a file of extension `ext`, or nullptr.
const Format* FormatFor(const std::string& ext);
// The row whose --format name is `name`, or nullptr.
const Format* FormatNamed(const std::string& name);

}  // namespace varlo::convert
