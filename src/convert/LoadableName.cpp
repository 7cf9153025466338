#include "convert/LoadableName.h"

#include <string_view>

#include "convert/song/ConvertError.h"
#include "core/Varlo.h"
#include "platform/Cp437.h"
#include "platform/Files.h"

namespace varlo::convert {

namespace {

constexpr std::string_view kExtension = ".vlo";
// The load keeps this much of the name with ".vlo" added.
constexpr std::size_t kLongestStem = decltype(Varlo::SongName)::kMax - kExtension.size();

// The name typed at Varlo's prompt that opens `stem` + ".vlo", if one does:
// its CP437 bytes go on disk as exactly `stem`.
bool Typeable(const std::string& stem, std::string& cp437) {
  const std::optional<std::string> typed = Utf8NameToCp437(stem);
  if (!typed || Cp437NameToUtf8(*typed) != stem || !ValidName(*typed + ".vlo")) return false;
  cp437 = *typed;
  return true;
}

// `stem` with what Varlo cannot type as "_", cut to the longest name.
std::string Suggestion(const std::string& stem) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < stem.size() && chars < kLongestStem;) {
    const std::size_t from = i;
    NextUtf8(stem, i);
    const std::string one = stem.substr(from, i - from);
    std::string cp437;
    out += Typeable(one, cp437) ? one : "_";
    ++chars;
  }
  return out.empty() ? "song" : out;
}

}  // namespace

void CheckLoadable(const Place& song) {
  const std::string stem = song.name.substr(0, song.name.size() - kExtension.size());
  std::string cp437;
  const bool typeable = Typeable(stem, cp437);
  if (typeable && cp437.size() <= kLongestStem) return;
  const std::string folder = song.path.substr(0, song.path.size() - song.name.size());
  const std::string better = folder + Suggestion(stem) + ".vlo";
  const std::string why =
      typeable ? "Varlo opens names of at most " + std::to_string(kLongestStem) +
                     " characters before .vlo, and this one has " + std::to_string(cp437.size())
               : "Varlo cannot type every character of this name (code page 437 and no control "
                 "characters)";
  throw ConvertError{kUsageStatus, song.path + ": " + why + "; try " + better};
}

}  // namespace varlo::convert
