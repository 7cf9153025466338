#include "convert/score/Score.h"

#include <algorithm>
#include <cmath>

#include "convert/score/Syllables.h"
#include "convert/song/Utf8Text.h"
#include "core/PitchTable.h"

namespace varlo::convert {

int QuarterOf(const Varlo& v, int asked) {
  if (asked > 0) return asked;
  return v.QuarterNote > 0 ? v.QuarterNote : kDefaultQuarterNote;
}

Score ScoreOf(const Varlo& v, const Timeline& t, const ScoreOptions& o, double unitUs) {
  Score s;
  s.quarter = QuarterOf(v, o.quarter);
  s.time = o.time;
  s.key = o.key;
  s.pickup = o.pickup;
  s.title = o.title;
  s.repeats = t.endedAtMarker;

  // A slot that sounded has its tone change, and its stop, in the timeline.
  std::size_t at = 0;
  for (int slot : t.played) {
    const SongSlot& song = v.Song[slot];
    WrittenSlot w;
    w.value = static_cast<uint16_t>(song.Duration);
    if (at < t.changes.size() && t.changes[at].hz > 0 && t.changes[at].slot == slot) {
      const int key = t.changes[at].note + kMidiKeyOffset;
      if (key >= 0 && key <= 127) {
        w.key = key;
        w.words = Trimmed(LyricText(song.Syllable));
      }
      ++at;
    }
    if (at < t.changes.size() && t.changes[at].hz == 0 && t.changes[at].slot == slot) ++at;
    s.slots.push_back(std::move(w));
  }

  const int hold = std::max<int>(v.Tempo, 0);
  const double quarterUnits =
      static_cast<double>(hold) * s.quarter + static_cast<uint16_t>(v.InterNote);
  const double us = std::round(quarterUnits * unitUs);
  s.quarterUs = static_cast<int64_t>(std::clamp(us, 1.0, static_cast<double>(kMaxTempoUs)));
  s.tempoClamped = us < 1 || us > kMaxTempoUs;
  s.gapQuarters = quarterUnits > 0 ? static_cast<uint16_t>(v.InterNote) / quarterUnits : 0;
  return s;
}

}  // namespace varlo::convert
