// The events of a Standard MIDI File that a melody is made of: notes, tempo
// changes, programs, track names, lyric and text events, track by track, read
// as players read them.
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
  enum Kind : uint8_t { kNoteOn, kNoteOff, kTempo, kLyric, kText, kMarker, kEnd, kProgram, kName };
  uint64_t tick = 0;
  Kind kind = kNoteOn;
  uint8_t channel = 0;   // 0 to 15
  uint8_t key = 0;       // the program of kProgram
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
  // What was read leniently, for a notice: data bytes above 127 in channel
  // messages (read as their low 7 bits), and how the file ended early
  // ("the file ends after track 2 of 3"), empty when whole.
  int highDataBytes = 0;
  std::string cut;
};

// Parses `bytes`, a Standard MIDI File or one wrapped in RIFF (RMID); throws
// ConvertError naming `path` for anything that is not one or is damaged. A
// file cut short keeps its whole tracks (see MidiFile::cut).
MidiFile ParseMidi(std::string_view bytes, const std::string& path);

// What was read leniently, one line each, for stderr.
std::vector<std::string> ReadingNotices(const MidiFile& file);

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
