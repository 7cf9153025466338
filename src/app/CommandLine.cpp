/*
 * Turns the arguments into either an exit status or a song name, which main reads before it builds
 * the platform. A first pass looks only for the help and version options, and a second judges each
 * argument as a song and stops at the first it refuses. Both kinds of refusal, the general usage
 * line and the one for a song in another folder, write to `err` and return kUsageError with no
 * song.
 */
#include "app/CommandLine.h"

#include <sys/stat.h>

#include <cstring>
#include <string_view>

#include "platform/Cp437.h"
#include "platform/Files.h"
#include "platform/Printable.h"

namespace varlo {

namespace {

constexpr char kHelp[] =
    "Usage: varlo [-h | --help | --version | SONG]\n"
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
    "SONG (tune, tune.vlo or ./tune.vlo, in this folder) is loaded after the\n"
    "greeting, as ? loads it. The manual: man varlo (docs/varlo.1 in the sources).\n";

// VARLO_VERSION and VARLO_COPYRIGHT must be macros that expand to string literals, since the
// pieces are joined at compile time.
constexpr char kVersion[] =
    "varlo " VARLO_VERSION "\n" VARLO_COPYRIGHT
    "\nMIT License: free to use, copy, change and share, without warranty.\n";

// The value of EX_USAGE in sysexits.h.
constexpr int kUsageError = 64;

// One line on `err`: what is wrong, and the usage.
CommandLine UsageError(std::FILE* err, const std::string& what) {
  std::fprintf(err, "varlo: %s (usage: varlo [-h | --help | --version | SONG])\n",
               Printable(what).c_str());
  return {kUsageError, {}};
}

// `text` as one word for the shell.
std::string ShellWord(std::string_view text) {
  // An empty text fails this test on purpose and comes out as '', which the shell still counts as
  // a word.
  if (!text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789_-+.,/:@%=") == text.npos)
    return std::string(text);
  std::string word = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the word, adds \' and opens it
  // again: it's becomes 'it'\''s'.
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// Whether `folder` is the folder Varlo works in, however it is written
// ("./", an absolute path, a link to it).
bool IsCurrentFolder(const std::string& folder) {
  struct stat here {
  }, there{};
  // Device and inode together identify a folder, and stat follows links. A folder that cannot be
  // examined counts as another one.
  return stat(".", &here) == 0 && stat(folder.c_str(), &there) == 0 &&
         here.st_dev == there.st_dev && here.st_ino == there.st_ino;
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  // Runs over the whole line before anything is refused, so `varlo --bad --help` prints the help
  // and ends with 0.
  for (int i = 1; i < argc; ++i) {
    const char* text = nullptr;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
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
    // A path to a song in this folder (./tune.vlo, the shell's completion)
    // names that song; Varlo works in one folder, so any other is refused.
    if (const std::size_t slash = arg.rfind('/'); slash != arg.npos) {
      // For "/tune.vlo" the part before the slash is empty, which stat would not find, so the root
      // is named outright.
      const std::string folder(slash == 0 ? "/" : arg.substr(0, slash));
      arg.remove_prefix(slash + 1);
      if (!IsCurrentFolder(folder)) {
        // A path that ends in a slash leaves no name, so SONG stands in. For "my songs/tune.vlo"
        // the hint reads: cd 'my songs' && varlo tune.vlo.
        const std::string song = arg.empty() ? "SONG" : ShellWord(arg);
        std::fprintf(err,
                     "varlo: %s is not in this folder: Varlo works in the folder it is started "
                     "in (cd %s && varlo %s)\n",
                     Printable(given).c_str(), Printable(ShellWord(folder)).c_str(),
                     Printable(song).c_str());
        return {kUsageError, {}};
      }
    }
    // One ending is dropped, so "tune.vlo" gives "tune"; a bare ".vlo" is kept whole, as nothing
    // would be left of it.
    if (arg.size() > 4 && SameLoosely(arg.substr(arg.size() - 4), ".vlo")) arg.remove_suffix(4);
    std::optional<std::string> typed = Utf8NameToCp437(arg);
    if (!typed || !ValidName(*typed))
      return UsageError(err, "\"" + given + "\" is not a name Varlo can type");
    line.song = *typed;
  }
  // `status` is still unset here, which tells main to go on; without arguments `song` is empty
  // too.
  return line;
}

}  // namespace varlo
