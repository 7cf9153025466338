#include "app/CommandLine.h"

#include <cstring>
#include <string_view>

#include "platform/Cp437.h"
#include "platform/Files.h"

namespace varlo {

namespace {

constexpr char kHelp[] =
    "Usage: varlo [--help | --version | SONG]\n"
    "\n"
    "Varlo is a melody composer for the terminal, driven from the keyboard: move\n"
    "the note over a grand stave with the arrow keys, sound it with Space, record\n"
    "it with W, play the song with @, save it with S, load one with ?, quit with Q.\n"
    "It needs a terminal of at least 80 columns and 24 rows.\n"
    "\n"
    "Varlo works in the folder it is started in. There it reads tempo.cfg (three\n"
    "timing settings) and writes it again at every quit, and it loads and saves\n"
    "songs as NAME.vlo. In a folder without tempo.cfg it first writes five demo\n"
    "songs (Oratel.vlo, Sanctiva.vlo, Birthday.vlo, Spangled.vlo, willcirc.vlo),\n"
    "keeping any song of those names, and then tempo.cfg.\n"
    "\n"
    "Environment:\n"
    "  VARLO_AUDIO         sound: pulse (PulseAudio), sdl, wav:PATH, pcspkr[:DEVICE],\n"
    "                      none; a list: the first that opens (default pulse,sdl)\n"
    "  VARLO_AUDIO_FRAMES  the sound card's buffer in frames (default 256)\n"
    "  VARLO_WAIT_UNIT_US  one wait unit in microseconds (default 33.333)\n"
    "  TERM                the terminal; it must be able to place the cursor\n"
    "\n"
    "SONG (tune or tune.vlo, in this folder) is loaded after the greeting, as ?\n"
    "loads it. The manual: man varlo (docs/varlo.1 in the source tree).\n";

constexpr char kVersion[] =
    "varlo " VARLO_VERSION "\n" VARLO_COPYRIGHT
    "\nMIT License: free to use, copy, change and share, without warranty.\n";

constexpr int kUsageError = 64;

// One line on `err`: what is wrong, and the usage.
CommandLine UsageError(std::FILE* err, const std::string& what) {
  std::fprintf(err, "varlo: %s (usage: varlo [--help | --version | SONG])\n", what.c_str());
  return {kUsageError, {}};
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  for (int i = 1; i < argc; ++i) {
    const char* text = nullptr;
    if (std::strcmp(argv[i], "--help") == 0) {
      text = kHelp;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      text = kVersion;
    } else {
      continue;
    }
    // A text that did not reach its reader (a full disk, a closed pipe) is a
    // failure, as for any other command.
    bool written = std::fputs(text, out) >= 0 && std::fflush(out) == 0;
    if (!written) std::fputs("varlo: cannot write the text\n", err);
    return {written ? 0 : 1, {}};
  }
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    const std::string given(arg);
    if (arg.starts_with('-')) return UsageError(err, "unknown option " + given);
    if (!line.song.empty()) return UsageError(err, "one song at most: " + given + " is a second");
    if (arg.find('/') != arg.npos)
      return UsageError(err, given + ": a song is named without a folder (it is in this one)");
    if (arg.size() > 4 && SameLoosely(arg.substr(arg.size() - 4), ".vlo")) arg.remove_suffix(4);
    std::optional<std::string> typed = Utf8NameToCp437(arg);
    if (!typed || !ValidName(*typed))
      return UsageError(err, "\"" + given + "\" is not a name Varlo can type");
    line.song = *typed;
  }
  return line;
}

}  // namespace varlo
