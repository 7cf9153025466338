// The song as a score shows it: the slots in the order played, each with
// its written value (its Duration, whatever Tempo and InterNote make of it),
// and what the options say of metre, key and title.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/score/Metre.h"
#include "convert/song/Timeline.h"
#include "core/Varlo.h"

namespace varlo::convert {

struct WrittenSlot {
  int key = -1;       // MIDI key; -1 for a rest or a note the speaker cannot sound
  int64_t value = 0;  // the Duration as Play waits it
  std::string words;  // UTF-8, leading blanks trimmed; empty for a rest
};

struct ScoreOptions {
  int quarter = 0;  // Durations a quarter note; 0 or below: QuarterNote, else 400
  TimeSignature time;
  std::optional<KeySignature> key;
  int pickup = 0;     // Durations of the opening incomplete bar; 0 for none
  std::string title;  // UTF-8
};

struct Score {
  std::vector<WrittenSlot> slots;
  bool repeats = false;  // played up to a restart marker, which goes back to slot 1
  // The song's lines from that marker on, never played, as "Note Duration
  // Syllable" (UTF-8), for a file that keeps the whole song.
  std::vector<std::string> fromMarker;
  int quarter = kDefaultQuarterNote;
  int64_t quarterUs = 500000;  // as Varlo plays it, within MIDI's 24-bit tempo
  bool tempoClamped = false;
  double gapQuarters = 0;  // InterNote as a part of that quarter note
  TimeSignature time;
  std::optional<KeySignature> key;
  int pickup = 0;
  std::string title;
};

inline constexpr int64_t kMaxTempoUs = 0xFFFFFF;

// The quarter note of a score: `asked` when above 0, else QuarterNote when
// above 0, else 400.
int QuarterOf(const Varlo& v, int asked);

// The loaded song's lines from its restart marker (the first -1) to its
// last line, as "Note Duration Syllable" in UTF-8; empty without a marker.
std::vector<std::string> LinesFromMarker(const Varlo& v);

// The score of the song in `v` from its timeline (played with loops as
// asked): notes where the speaker sounded, rests elsewhere.
Score ScoreOf(const Varlo& v, const Timeline& played, const ScoreOptions& options, double unitUs);

}  // namespace varlo::convert
