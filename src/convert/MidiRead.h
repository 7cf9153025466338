// The events of a Standard MIDI File that a melody is made of: notes, tempo
// changes, lyric and text events, track by track.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varlo::convert {

// The marker event written where a song reaches its restart marker and
// playback ends.
inline constexpr std::string_view kRestartMarkerText = "restart";

struct MidiEvent {
  enum Kind : uint8_t { kNoteOn, kNoteOff, kTempo, kLyric, kText, kMarker, kEnd };
  uint64_t tick = 0;
  Kind kind = kNoteOn;
  uint8_t channel = 0;  // 0 to 15
  uint8_t key = 0;
  uint32_t tempoUs = 0;  // per quarter note
  std::string text;
};

struct MidiTrack {
  std::vector<MidiEvent> events;  // in file order, so in tick order
};

struct MidiFile {
  int format = 0;
  uint16_t division = 0;
  std::vector<MidiTrack> tracks;
};

// Parses `bytes`; throws ConvertError naming `path` for anything that is not
// a Standard MIDI File or is damaged.
MidiFile ParseMidi(std::string_view bytes, const std::string& path);

// Microseconds at each tick under the file's division and tempo changes.
class TempoMap {
 public:
  TempoMap(uint16_t division, const std::vector<const MidiTrack*>& tempoTracks);
  double UsAt(uint64_t tick) const;

 private:
  struct Change {
    uint64_t tick;
    double us;         // at that tick
    double usPerTick;  // from it on
  };
  std::vector<Change> changes_;
};

}  // namespace varlo::convert
