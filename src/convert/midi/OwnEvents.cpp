/*
 * Recognises and reads back the marker and text events that carry what notes alone cannot.
 * SlotMarks returns the rests and too-short notes of a track with their ticks, for a caller to
 * merge with the notes; AppendLinesFromMarker adds slots after the current SongLength, so the
 * played slots must be in place first. Events that do not parse are passed over without an error.
 */
#include "convert/midi/OwnEvents.h"

#include <charconv>

#include "convert/song/Utf8Text.h"
#include "platform/Text.h"

namespace varlo::convert {

bool IsOwnExact(const MidiFile& file) {
  for (const MidiTrack& t : file.tracks)
    for (const MidiEvent& e : t.events)
      if (e.kind == MidiEvent::kText && e.text == kExactText) return true;
  return false;
}

std::vector<SlotMark> SlotMarks(const MidiTrack& t) {
  std::vector<SlotMark> marks;
  for (const MidiEvent& e : t.events) {
    if (e.kind != MidiEvent::kMarker) continue;
    if (e.text == kRestMark) {
      marks.push_back({e.tick, std::nullopt, {}});
    } else if (e.text.starts_with(kShortNoteMark)) {
      const std::string_view n = std::string_view(e.text).substr(kShortNoteMark.size());
      int note = 0;
      const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), note);
      if (ec != std::errc()) continue;
      // What follows the number is nothing or a blank and the syllable: "Varlo note 12 la" gives
      // 12 and "la", while "Varlo note 12x" gives no mark.
      const std::string_view words = n.substr(static_cast<std::size_t>(end - n.data()));
      if (words.empty()) {
        marks.push_back({e.tick, note, {}});
      } else if (words.front() == ' ') {
        marks.push_back({e.tick, note, std::string(words.substr(1))});
      }
    }
  }
  return marks;
}

int AppendLinesFromMarker(Varlo& v, const MidiTrack& t, int maxLines) {
  int left = 0;
  for (const MidiEvent& e : t.events) {
    if (e.kind != MidiEvent::kText || !e.text.starts_with(kLineText)) continue;
    // "Note Duration Syllable": the syllable is all after one blank.
    const std::string_view line = std::string_view(e.text).substr(kLineText.size());
    int note = 0, duration = 0;
    const auto a = std::from_chars(line.data(), line.data() + line.size(), note);
    // A blank must follow the Note, which also keeps `a.ptr + 1` within the line.
    if (a.ec != std::errc() || a.ptr == line.data() + line.size() || *a.ptr != ' ') continue;
    const auto b = std::from_chars(a.ptr + 1, line.data() + line.size(), duration);
    if (b.ec != std::errc()) continue;
    std::string_view syllable(b.ptr, static_cast<std::size_t>(line.data() + line.size() - b.ptr));
    if (!syllable.empty() && syllable.front() == ' ') syllable.remove_prefix(1);
    if (v.SongLength >= maxLines) {
      // Goes on counting when the song is full, so the result covers all the well-formed lines
      // left out.
      ++left;
      continue;
    }
    SongSlot& s = v.Song[++v.SongLength];
    s.Note = Wrap16(note);
    s.Duration = Wrap16(duration);
    s.Syllable = Utf8ToCp437(syllable);
  }
  return left;
}

}  // namespace varlo::convert
