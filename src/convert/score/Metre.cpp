#include "convert/score/Metre.h"

#include <cctype>
#include <charconv>
#include <string>

namespace varlo::convert {

namespace {

constexpr std::string_view kSteps = "CDEFGAB";
constexpr int kNatural[] = {0, 2, 4, 5, 7, 9, 11};
// The fifths of the major key on each step, and of the minor key a minor
// third below it.
constexpr int kMajorFifths[] = {0, 2, 4, -1, 1, 3, 5};
// The order in which a signature adds sharps (flats go the other way).
constexpr std::string_view kSharpOrder = "FCGDAEB";

int Number(std::string_view text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size() ? n : -1;
}

// The accidental the signature puts on `step` (an index into kSteps).
int SignatureAlter(int step, int fifths) {
  const auto at = static_cast<int>(kSharpOrder.find(kSteps[static_cast<std::size_t>(step)]));
  if (fifths > 0) return at < fifths ? 1 : 0;
  return 6 - at < -fifths ? -1 : 0;
}

}  // namespace

std::optional<TimeSignature> ParseTime(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const int beats = Number(text.substr(0, slash));
  const int type = Number(text.substr(slash + 1));
  if (beats < 1 || beats > 99 || type < 1 || type > 64 || (type & (type - 1)) != 0)
    return std::nullopt;
  return TimeSignature{beats, type};
}

std::optional<KeySignature> ParseKey(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto step =
      kSteps.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
  if (step == std::string_view::npos) return std::nullopt;
  text.remove_prefix(1);
  int fifths = kMajorFifths[step];
  if (!text.empty() && (text[0] == 'b' || text[0] == '#')) {
    fifths += text[0] == 'b' ? -7 : 7;
    text.remove_prefix(1);
  }
  const bool minor = text == "m";
  if (!minor && !text.empty()) return std::nullopt;
  if (minor) fifths -= 3;
  if (fifths < -7 || fifths > 7) return std::nullopt;
  return KeySignature{fifths, minor};
}

Spelling Spell(int key, const std::optional<KeySignature>& signature) {
  const int fifths = signature ? signature->fifths : 0;
  const int pc = ((key % 12) + 12) % 12;
  // The key's own notes first, then a natural, then the flat or the sharp.
  for (int pass = 0; pass < 3; ++pass) {
    for (int step = 0; step < 7; ++step) {
      const int alter = pass == 0    ? SignatureAlter(step, fifths)
                        : pass == 1  ? 0
                        : fifths < 0 ? -1
                                     : 1;
      if ((kNatural[step] + alter + 12) % 12 != pc) continue;
      // B sharp belongs to the octave below its key, C flat to the one above.
      const int natural = key - alter;
      return {kSteps[static_cast<std::size_t>(step)], alter, natural / 12 - 1};
    }
  }
  return {'C', 0, key / 12 - 1};  // not reached: every class is a step or its neighbour
}

}  // namespace varlo::convert
