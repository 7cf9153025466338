#include "convert/midi/GridRead.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "convert/midi/MidiBytes.h"
#include "convert/midi/MidiGrid.h"
#include "convert/midi/OwnEvents.h"
#include "convert/song/SongInput.h"
#include "convert/song/Utf8Text.h"
#include "core/PitchTable.h"

namespace varlo::convert {

namespace {

struct Mark {
  int quarter = 0;
  int64_t gap = 0;
};

std::optional<Mark> MarkOf(const MidiTrack& t) {
  for (const MidiEvent& e : t.events) {
    if (e.kind != MidiEvent::kText || !e.text.starts_with(kGridMark)) continue;
    Mark m;
    long long gap = 0;
    char end = 0;
    const std::string rest = e.text.substr(kGridMark.size());
    if (std::sscanf(rest.c_str(), "quarter %d, gap %lld%c", &m.quarter, &gap, &end) == 2 &&
        m.quarter > 0 && gap >= 0) {
      m.gap = gap;
      return m;
    }
  }
  return std::nullopt;
}

struct Note {
  uint64_t on, off;
  int key;
};

struct Slot {
  int note;
  uint64_t from, to;
  std::string words;
};

// How long the slot of a note that sounds `sounding` ticks was: all the
// room up to the next note when that gives the same sound, else the
// shortest that does (the gap after it, or sixteen times the sound when
// that is less), and the rest of the room is a rest.
uint64_t SlotTicks(uint64_t sounding, uint64_t room, int64_t gap) {
  if (room <= static_cast<uint64_t>(INT64_MAX) &&
      static_cast<uint64_t>(SoundingTicks(static_cast<int64_t>(room), gap)) == sounding)
    return room;
  const __int128 s = sounding;
  const __int128 shortest = std::max(s, std::min(s + gap, 16 * (s - 1) + 1));
  return static_cast<uint64_t>(std::min<__int128>(shortest, room));
}

}  // namespace

std::optional<std::vector<std::string>> ReadGridSong(Varlo& v, const MidiFile& file) {
  const MidiTrack* track = nullptr;
  std::optional<Mark> mark;
  for (const MidiTrack& t : file.tracks)
    if (!mark && (mark = MarkOf(t))) track = &t;
  if (!mark || file.division != kTicksPerQuarter) return std::nullopt;

  std::vector<Note> notes;
  std::map<uint64_t, std::string> lyrics;
  uint64_t end = 0;
  bool restart = false;
  std::map<int, std::size_t> open;
  for (const MidiEvent& e : track->events) {
    end = std::max(end, e.tick);
    if (e.kind == MidiEvent::kLyric) lyrics[e.tick] += e.text;
    if (e.kind == MidiEvent::kMarker && e.text == kRestartMarkerText) restart = true;
    if (e.kind != MidiEvent::kNoteOn && e.kind != MidiEvent::kNoteOff) continue;
    if (auto it = open.find(e.key); it != open.end()) {
      notes[it->second].off = e.tick;
      open.erase(it);
    }
    if (e.kind == MidiEvent::kNoteOn) {
      open[e.key] = notes.size();
      notes.push_back({e.tick, e.tick, e.key});
    }
  }

  // Every slot's start: the notes', and the marks of the slots no note
  // starts (in file order among equal ticks, which is the song's).
  struct Start {
    uint64_t tick;
    const Note* note;  // or a mark's
    const SlotMark* marked;
  };
  std::vector<Start> starts;
  const std::vector<SlotMark> marks = SlotMarks(*track);
  std::size_t m = 0;
  for (const Note& n : notes) {
    for (; m < marks.size() && marks[m].tick <= n.on; ++m)
      starts.push_back({marks[m].tick, nullptr, &marks[m]});
    starts.push_back({n.on, &n, nullptr});
  }
  for (; m < marks.size(); ++m) starts.push_back({marks[m].tick, nullptr, &marks[m]});

  std::vector<Slot> slots;
  uint64_t at = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const Start& st = starts[i];
    if (st.tick > at) slots.push_back({0, at, st.tick, {}});
    const uint64_t next = i + 1 < starts.size() ? starts[i + 1].tick : end;
    const uint64_t room = next > st.tick ? next - st.tick : 0;
    if (!st.note) {
      // A rest lasts up to the next slot; a short note, no time at all.
      const std::optional<int>& note = st.marked->note;
      slots.push_back({note.value_or(0), st.tick, note ? st.tick : st.tick + room,
                       Utf8ToCp437(st.marked->words)});
      at = std::max(at, slots.back().to);
      continue;
    }
    const Note& n = *st.note;
    std::string words = lyrics.count(n.on) ? lyrics[n.on] : "";
    if (!words.empty() && words.back() == ' ') words.pop_back();  // the word's end
    slots.push_back({n.key - kMidiKeyOffset, n.on, n.on + SlotTicks(n.off - n.on, room, mark->gap),
                     Utf8ToCp437(words)});
    at = std::max(at, slots.back().to);
  }
  if (end > at) slots.push_back({0, at, end, {}});

  // Durations from the places on the grid, so that rounding never drifts.
  auto units = [&](uint64_t tick) {
    return static_cast<int64_t>(
        (static_cast<__int128>(tick) * mark->quarter * 2 + kTicksPerQuarter) /
        (2 * kTicksPerQuarter));
  };
  std::vector<std::pair<Slot, int64_t>> valued;
  for (Slot& s : slots) valued.emplace_back(std::move(s), units(s.to) - units(s.from));
  // The empty slot a load adds is played at the end, unless the song ended
  // at its restart marker.
  if (!restart && !valued.empty() && valued.back().first.note == 0) {
    valued.back().second -= SongSlot{}.Duration;
    if (valued.back().second <= 0) valued.pop_back();
  }

  std::vector<std::string> notices;
  if (valued.size() > static_cast<std::size_t>(kMaxLines)) {
    notices.push_back("the song cut to " + std::to_string(kMaxLines) + " lines (" +
                      std::to_string(valued.size() - kMaxLines) + " more left out)");
    valued.resize(kMaxLines);
  }
  int length = 0;
  for (const auto& [s, duration] : valued) {
    SongSlot& slot = v.Song[++length];
    slot.Note = Wrap16(s.note);
    slot.Duration = Wrap16(duration);
    slot.Syllable = s.words;
  }
  v.SongLength = static_cast<int16_t>(length);
  if (restart) {
    if (const int left = AppendLinesFromMarker(v, *track, kMaxLines))
      notices.push_back("the song cut to " + std::to_string(kMaxLines) + " lines (" +
                        std::to_string(left) + " after its restart marker left out)");
  }
  return notices;
}

}  // namespace varlo::convert
