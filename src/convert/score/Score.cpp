/*
 * Builds a score from a played song: ScoreOf walks the played slots with one cursor into the
 * timeline's tone changes, so both must run in the same order. A slot without a sounding change
 * stays a rest of its full written value. The length of a quarter note is then worked out from
 * Tempo, InterNote and the quarter that QuarterOf chose.
 */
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

std::vector<std::string> LinesFromMarker(const Varlo& v) {
  std::vector<std::string> lines;
  bool marked = false;
  // The last slot is the empty one a load adds, no line of the file.
  for (int slot = 1; slot < v.SongLength && slot <= kSlots; ++slot) {
    const SongSlot& s = v.Song[static_cast<std::size_t>(slot)];
    // Once set it stays set, so the lines after the marker are kept whatever their Note.
    marked = marked || s.Note == -1;
    if (marked)
      lines.push_back(std::to_string(s.Note) + " " + std::to_string(s.Duration) + " " +
                      Cp437ToUtf8(s.Syllable.str()));
  }
  return lines;
}

Score ScoreOf(const Varlo& v, const Timeline& t, const ScoreOptions& o, double unitUs) {
  Score s;
  s.quarter = QuarterOf(v, o.quarter);
  s.time = o.time;
  s.key = o.key;
  s.pickup = o.pickup;
  s.title = o.title;
  s.repeats = t.endedAtMarker;
  if (s.repeats) s.fromMarker = LinesFromMarker(v);

  // A slot that sounded has its tone change, and its stop, in the timeline.
  std::size_t at = 0;
  for (int slot : t.played) {
    const SongSlot& song = v.Song[slot];
    WrittenSlot w;
    // Read as unsigned 16 bits: a Duration of -1 is written as 65535.
    w.value = static_cast<uint16_t>(song.Duration);
    if (at < t.changes.size() && t.changes[at].hz > 0 && t.changes[at].slot == slot) {
      const int key = t.changes[at].note + kMidiKeyOffset;
      if (key >= 0 && key <= 127) {
        w.key = key;
        w.words = Trimmed(LyricText(song.Syllable));
      }
      // Passed even when the key is outside MIDI's range, else the cursor would stick here and
      // later slots would turn into rests.
      ++at;
    }
    if (at < t.changes.size() && t.changes[at].hz == 0 && t.changes[at].slot == slot) ++at;
    s.slots.push_back(std::move(w));
  }

  const int hold = std::max<int>(v.Tempo, 0);
  // Tempo 2, a quarter of 400 and InterNote 10 make 810 units, of which the gap is 10/810.
  const double quarterUnits =
      static_cast<double>(hold) * s.quarter + static_cast<uint16_t>(v.InterNote);
  const double us = std::round(quarterUnits * unitUs);
  s.quarterUs = static_cast<int64_t>(std::clamp(us, 1.0, static_cast<double>(kMaxTempoUs)));
  s.tempoClamped = us < 1 || us > kMaxTempoUs;
  s.gapQuarters = quarterUnits > 0 ? static_cast<uint16_t>(v.InterNote) / quarterUnits : 0;
  return s;
}

}  // namespace varlo::convert
