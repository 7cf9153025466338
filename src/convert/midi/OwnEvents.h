// What a MIDI file of Varlo's own keeps of the song besides its notes, so
// that it reads back slot for slot: a marker where each rest starts (two
// rests in a row stay two) and where a note too short for the file stands,
// and the lines from the restart marker on (LinesFromMarker, Score.h), which
// are never played, as text events at the end. Score editors and players pass over both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/midi/MidiRead.h"
#include "core/Varlo.h"

namespace varlo::convert {

inline constexpr std::string_view kRestMark = "Varlo rest";
// And the Note, then a blank and the syllable if it has one.
inline constexpr std::string_view kShortNoteMark = "Varlo note ";
inline constexpr std::string_view kLineText = "Varlo line: ";  // and the song line

// The text event that ends a file of Varlo's own at the exact timing, which
// reads back as it sounds.
inline constexpr std::string_view kExactText = "Varlo exact timing";
bool IsOwnExact(const MidiFile& file);

// A marker of a slot no note starts.
struct SlotMark {
  uint64_t tick;
  std::optional<int> note;  // a note too short for the file; none: a rest
  std::string words;        // its syllable, UTF-8
};

// The slot marks of a track, in order.
std::vector<SlotMark> SlotMarks(const MidiTrack& t);

// Appends the track's lines from the restart marker on to the song in `v`
// (SongLength included, at most `maxLines` in all); returns how many were
// left out.
int AppendLinesFromMarker(Varlo& v, const MidiTrack& t, int maxLines);

}  // namespace varlo::convert
