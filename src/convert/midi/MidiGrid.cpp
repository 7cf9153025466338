/*
 * Writes a score as a one-track MIDI file whose ticks follow the written values, not the played
 * time. WriteGridMidi puts title, metre, key, tempo and program at tick 0, then walks the slots
 * with a running total of units that GridTick turns into ticks. Sounding slots become note-on and
 * note-off, rests and slots that get no tick become markers, and the grid mark and restart lines
 * follow at the end. Events have to go in by rising tick, so the metre after a pickup is held back
 * until its place comes.
 */
#include "convert/midi/MidiGrid.h"

#include <cmath>
#include <optional>

#include "convert/midi/MidiBytes.h"
#include "convert/midi/MidiRead.h"
#include "convert/midi/OwnEvents.h"
#include "convert/score/Syllables.h"
#include "convert/song/Nearest.h"
#include "core/PitchTable.h"

namespace varlo::convert {

namespace {

constexpr uint8_t kSquareLead = 80;  // General MIDI program 81, Lead 1 (square)

std::string TimeSignatureData(const TimeSignature& t) {
  // MIDI stores the lower number as a power of two: 3/4 becomes 3, 2, 24 clocks, 8.
  int power = 0;
  while ((1 << power) < t.beatType) ++power;
  // A click each beat; eight 32nd notes to the quarter.
  const int clocks = 96 / t.beatType;
  return {static_cast<char>(t.beats), static_cast<char>(power), static_cast<char>(clocks), 8};
}

// MIDI has no pickup: a first bar of its own length, in the time signature
// nearest to it with a power of two below (a quarter before 3/4 is 1/4).
std::optional<TimeSignature> PickupBar(const Score& s) {
  if (s.pickup <= 0) return std::nullopt;
  const int64_t ticks = std::max<int64_t>(1, GridTick(s.pickup, s.quarter));
  for (int type = 1; type <= 64; type *= 2) {
    const int64_t beat = kTicksPerQuarter * 4 / type;
    // The largest beat that divides the pickup wins: 1440 ticks fail at 3840, 1920 and 960 and fit
    // 480 three times, so 3/8. At 64 the count is rounded instead, to at least one.
    if (ticks % beat == 0 || type == 64)
      return TimeSignature{static_cast<int>(std::max<int64_t>(1, (ticks + beat / 2) / beat)), type};
  }
  return std::nullopt;
}

}  // namespace

int64_t GridTick(int64_t units, int quarter) {
  return Nearest(units * kTicksPerQuarter, quarter);
}

int64_t SoundingTicks(int64_t ticks, int64_t gap) {
  // The sixteenth is rounded up, so even a slot of one tick sounds for one. With a gap of 100, 960
  // ticks sound for 860, and 40 ticks for 3.
  return std::max<int64_t>(ticks - gap, (ticks + 15) / 16);
}

GridMidi WriteGridMidi(const Score& s) {
  GridMidi out;
  const auto gap = static_cast<int64_t>(std::lround(s.gapQuarters * kTicksPerQuarter));
  MidiTrackBytes t;
  t.Meta(0, MidiTrackBytes::kTrackName, s.title);
  const std::optional<TimeSignature> pickup = PickupBar(s);
  t.Meta(0, MidiTrackBytes::kTimeSignature, TimeSignatureData(pickup.value_or(s.time)));
  if (s.key) {
    const char data[] = {static_cast<char>(s.key->fifths), static_cast<char>(s.key->minor)};
    t.Meta(0, MidiTrackBytes::kKeySignature, std::string_view(data, 2));
  }
  t.Tempo(0, static_cast<uint32_t>(s.quarterUs));
  t.Channel(0, 0xC0, kSquareLead);

  // The song's own metre from the end of the pickup on, in its place among
  // the events.
  const int64_t metreTick = pickup ? GridTick(s.pickup, s.quarter) : -1;
  bool metre = !pickup;
  // Called with the tick of the event about to be written; it writes the metre once, as soon as
  // that tick reaches it. Written later, the metre would be moved to the last event's tick.
  auto putMetre = [&](int64_t before) {
    if (metre || before < metreTick) return;
    t.Meta(metreTick, MidiTrackBytes::kTimeSignature, TimeSignatureData(s.time));
    metre = true;
  };
  int offGrid = 0, empty = 0;
  int64_t units = 0;
  for (const WrittenSlot& w : s.slots) {
    // Both ends are rounded from the running total, so neighbouring slots share an edge. With a
    // quarter of 7, slots of 1 start at ticks 0, 137, 274, 411 and 549.
    const int64_t from = GridTick(units, s.quarter);
    units += w.value;
    const int64_t to = GridTick(units, s.quarter);
    if (w.value * kTicksPerQuarter % s.quarter != 0) ++offGrid;
    putMetre(from);
    if (w.key < 0) {
      t.Meta(from, MidiTrackBytes::kMarker, kRestMark);
      continue;
    }
    // A note-on and note-off at one tick would be no note, so a marker keeps the Note and
    // syllable. A slot of value 0 also lands here but is not counted as left out.
    if (to == from) {
      t.Meta(from, MidiTrackBytes::kMarker,
             std::string(kShortNoteMark) + std::to_string(w.key - kMidiKeyOffset) +
                 (w.words.empty() ? "" : " " + w.words));
      if (w.value > 0) ++empty;
      continue;
    }
    if (!w.words.empty()) t.Meta(from, MidiTrackBytes::kLyric, MidiLyric(w.words));
    t.Channel(from, 0x90, static_cast<uint8_t>(w.key), 100);
    const int64_t off = from + SoundingTicks(to - from, gap);
    // The metre may fall inside a held note and then goes between its note-on and note-off.
    putMetre(off);
    t.Channel(off, 0x80, static_cast<uint8_t>(w.key), 64);
  }
  const int64_t end = GridTick(units, s.quarter);
  putMetre(end);
  // At the end, where no note starts: a score editor takes a text at a
  // note's start for its lyric.
  t.Meta(end, MidiTrackBytes::kText,
         std::string(kGridMark) + "quarter " + std::to_string(s.quarter) + ", gap " +
             std::to_string(gap));
  if (s.repeats) t.Meta(end, MidiTrackBytes::kMarker, kRestartMarkerText);
  for (const std::string& line : s.fromMarker)
    t.Meta(end, MidiTrackBytes::kText, std::string(kLineText) + line);
  t.Meta(end, MidiTrackBytes::kEndOfTrack, {});
  out.bytes = t.File();

  if (s.tempoClamped)
    out.notices.push_back(
        std::string("the quarter note as played is ") + (s.quarterUs <= 1 ? "shorter" : "longer") +
        " than a MIDI tempo can be: written as " + std::to_string(s.quarterUs) + " us");
  if (offGrid)
    out.notices.push_back(std::to_string(offGrid) +
                          " durations that are no whole number of ticks (" +
                          std::to_string(kTicksPerQuarter) + " a quarter of " +
                          std::to_string(s.quarter) + ") written to the nearest tick");
  if (empty) out.notices.push_back(std::to_string(empty) + " notes too short for a tick left out");
  return out;
}

}  // namespace varlo::convert
