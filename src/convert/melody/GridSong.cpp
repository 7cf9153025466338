#include "convert/melody/GridSong.h"

#include <algorithm>
#include <cmath>

#include "convert/song/Counted.h"
#include "convert/song/Nearest.h"
#include "convert/song/SongInput.h"
#include "convert/song/Utf8Text.h"
#include "core/PitchTable.h"

namespace varlo::convert {

namespace {

constexpr int kLowest = 1, kHighest = 60;
constexpr int64_t kMaxValue = 32767;
constexpr int64_t kParts = 8;  // 32nd notes a quarter note: the grid unless a finer one holds

}  // namespace

std::optional<std::vector<std::string>> BuildGridSong(Varlo& v, const Melody& melody,
                                                      double unitUs) {
  if (melody.quarterUs <= 0 || melody.division == 0 || v.Tempo < 1 || !(unitUs > 0))
    return std::nullopt;
  const int64_t division = melody.division;
  // The coarsest grid that holds all but one in 50 onsets within a few
  // ticks (abc2midi starts notes a tick late; a grace note is no reason to
  // write a tune in 128th notes), else 32nd notes; the triplet grids for
  // swung and triplet tunes.
  const int64_t slack = std::max<int64_t>(1, division / 120);
  auto distance = [&](uint64_t tick, int64_t parts) {
    const auto t = static_cast<int64_t>(tick);
    return std::abs(t * parts - Nearest(t * parts, division) * division) / parts;
  };
  int64_t parts = kParts;
  for (int64_t p : {8, 16, 12, 24, 32, 48, 64, 96}) {
    const auto off =
        std::count_if(melody.notes.begin(), melody.notes.end(),
                      [&](const MelodyNote& n) { return distance(n.onTick, p) > slack; });
    if (off * 50 <= static_cast<std::ptrdiff_t>(melody.notes.size())) {
      parts = p;
      break;
    }
  }
  const double units = melody.quarterUs / (unitUs * v.Tempo);
  const int64_t quarter =
      std::clamp<int64_t>(std::llround(units / parts), 1, kMaxValue / parts) * parts;
  const int64_t part = quarter / parts;
  int moved = 0, rounded = 0, capped = 0, lost = 0;
  int64_t cut = 0;
  auto at32 = [&](uint64_t tick) { return Nearest(static_cast<int64_t>(tick) * parts, division); };

  int length = 0;
  auto add = [&](int note, int64_t count, const std::string& words) {
    if (length >= kMaxLines) {
      ++cut;
      return;
    }
    SongSlot& s = v.Song[++length];
    s.Note = static_cast<int16_t>(note);
    s.Duration = static_cast<int16_t>(std::min(count * part, kMaxValue));
    std::string syllable = Utf8ToCp437(words);
    syllable.erase(0, std::min(syllable.find_first_not_of(' '), syllable.size()));
    s.Syllable = syllable;
  };
  // A silence longer than a Duration holds is as many rests as it takes,
  // made in one step: past the last line they are only counted.
  auto rest = [&](int64_t count) {
    const int64_t most = kMaxValue / part;
    const int64_t full = count > most ? (count - 1) / most : 0;
    const int64_t lines = std::min<int64_t>(full, kMaxLines - length);
    for (int64_t i = 0; i < lines; ++i) add(0, most, {});
    cut += full - lines;
    count -= full * most;
    if (count > 0) add(0, count, {});
  };

  const auto& notes = melody.notes;
  int64_t at = 0;  // in 32nd notes
  for (std::size_t i = 0; i < notes.size(); ++i) {
    rounded += distance(notes[i].onTick, parts) > slack;
    const int64_t on = std::max(at32(notes[i].onTick), at);
    int64_t off = at32(notes[i].offTick);
    if (i + 1 < notes.size()) off = std::min(off, at32(notes[i + 1].onTick));
    if (off <= on) {
      ++lost;
      continue;
    }
    rest(on - at);
    int index = notes[i].key - kMidiKeyOffset;
    if (index < kLowest || index > kHighest) ++moved;
    while (index < kLowest) index += 12;
    while (index > kHighest) index -= 12;
    if ((off - on) * part > kMaxValue) ++capped;
    add(index, off - on, notes[i].words);
    at = off;
  }
  // A load adds an empty slot, played as a rest at the end: the silence
  // after the last note holds it, unless the song loops at its marker.
  const int64_t after = (at32(melody.endTick) - at) * part - (melody.endsAtRestart ? 0 : 100);
  if (after > part / 2) rest(Nearest(after, part));
  v.SongLength = static_cast<int16_t>(length);

  std::vector<std::string> notices;
  const std::string unit = parts == 8    ? "a 32nd note"
                           : parts == 16 ? "a 64th note"
                                         : "1/" + std::to_string(parts) + " of a quarter note";
  notices.push_back("read on the file's beat: its quarter note (" + std::to_string(division) +
                    " ticks, " + std::to_string(std::lround(60e6 / melody.quarterUs)) +
                    " a minute) is Duration " + std::to_string(quarter) + " at Tempo " +
                    std::to_string(v.Tempo) + ", each Duration a whole number of " +
                    std::to_string(part) + " (" + unit + "); --timing exact reads it as it sounds");
  if (rounded) notices.push_back(Counted(rounded, "onset") + " moved to that grid");
  if (lost) notices.push_back(Counted(lost, "note") + " shorter than " + unit + " left out");
  if (moved)
    notices.push_back(Counted(moved, "note") +
                      " outside the 60 pitches moved by octaves into them");
  if (capped)
    notices.push_back(Counted(capped, "note") + " longer than Duration 32767 holds capped");
  if (cut)
    notices.push_back("the song cut to " + std::to_string(kMaxLines) + " lines (" +
                      std::to_string(cut) + " more left out)");
  return notices;
}

}  // namespace varlo::convert
