// What a score says besides its notes: the time signature, the key and the
// spelling of each key by it.
#pragma once

#include <optional>
#include <string_view>

namespace varlo::convert {

struct TimeSignature {
  int beats = 4;
  int beatType = 4;  // a power of two, 1 to 64
};

struct KeySignature {
  int fifths = 0;  // -7 (seven flats) to 7 (seven sharps)
  bool minor = false;
};

// "3/4", "6/8"; nullopt for anything else.
std::optional<TimeSignature> ParseTime(std::string_view text);
// "F", "Bb", "F#", "Em", "C#m"; nullopt for a key that has no signature.
std::optional<KeySignature> ParseKey(std::string_view text);

struct Spelling {
  char step;   // 'A' to 'G'
  int alter;   // -1, 0 or 1
  int octave;  // middle C (key 60) is in octave 4
};

// A MIDI key as the key spells it: the key's own notes with its accidentals,
// any other with a flat in a flat key, else with a sharp.
Spelling Spell(int key, const std::optional<KeySignature>& signature);

}  // namespace varlo::convert
