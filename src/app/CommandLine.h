// The command line: --help and --version print their text and end the
// program before the screen starts or the folder is touched; one song name
// is loaded once the start sequence is done; anything else is a usage error.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace varlo {

struct CommandLine {
  // Set when the program ends here: 0 after --help or --version, 1 when
  // their text could not be written, 64 for a usage error (said on `err`).
  std::optional<int> status;
  // The song to load, in CP437 and without ".vlo"; empty for none.
  std::string song;
};

// --help (or -h) or --version (the first one given wins) prints its text on
// `out`. Otherwise an argument that starts with "-", more than one song name,
// a path to a song in another folder, or a name that is empty or holds a
// character code page 437 has not, is a usage error. A path to a song in the
// current folder names that song.
CommandLine ReadCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace varlo
