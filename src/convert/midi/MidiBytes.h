// The bytes of a Standard MIDI File of one track: events at ticks, in order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varlo::convert {

// Ticks per quarter note of the files written.
inline constexpr int kTicksPerQuarter = 960;

class MidiTrackBytes {
 public:
  // Meta event types used here.
  static constexpr uint8_t kText = 0x01, kTrackName = 0x03, kLyric = 0x05, kMarker = 0x06,
                           kEndOfTrack = 0x2F, kTempo = 0x51, kTimeSignature = 0x58,
                           kKeySignature = 0x59;

  // An event at `tick`; an earlier tick than the last is taken as the last.
  // Throws ConvertError when the time since the last is too long for a delta.
  void Meta(int64_t tick, uint8_t type, std::string_view data);
  void Channel(int64_t tick, uint8_t status, uint8_t a, int b = -1);
  void Tempo(int64_t tick, uint32_t usPerQuarter);

  // The whole file: header (format 0, kTicksPerQuarter) and this track.
  std::string File() const;

 private:
  void At(int64_t tick);
  std::string bytes_;
  int64_t tick_ = 0;
};

}  // namespace varlo::convert
