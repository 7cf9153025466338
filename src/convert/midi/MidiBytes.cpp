/*
 * Builds a one-track MIDI file in memory, each event appended as a delta time from the event
 * before it and then its message bytes. Meta and Channel both go through At, which writes the
 * delta and moves the current tick on, so events are added in time order. File puts the header and
 * the track's length in front and adds no end-of-track event: the caller writes that last.
 */
#include "convert/midi/MidiBytes.h"

#include <algorithm>

#include "convert/song/ConvertError.h"

namespace varlo::convert {

namespace {

constexpr int64_t kMaxDelta = 0x0FFFFFFF;

// Seven bits a byte, highest group first, the high bit set on all but the last: 960 is 7 * 128 +
// 64, written 0x87 0x40. The four bytes hold 28 bits, the limit kMaxDelta sets for deltas.
void PutVarLen(std::string& out, uint32_t v) {
  char bytes[4];
  int n = 0;
  do {
    bytes[n++] = static_cast<char>(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  while (n > 1) out.push_back(static_cast<char>(bytes[--n] | 0x80));
  out.push_back(bytes[0]);
}

void PutU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

}  // namespace

void MidiTrackBytes::At(int64_t tick) {
  const int64_t delta = std::max<int64_t>(0, tick - tick_);
  if (delta > kMaxDelta) throw ConvertError{1, "a wait of the song is too long for a MIDI file"};
  PutVarLen(bytes_, static_cast<uint32_t>(delta));
  tick_ = std::max(tick_, tick);
}

void MidiTrackBytes::Meta(int64_t tick, uint8_t type, std::string_view data) {
  At(tick);
  bytes_.push_back(static_cast<char>(0xFF));
  bytes_.push_back(static_cast<char>(type));
  PutVarLen(bytes_, static_cast<uint32_t>(data.size()));
  bytes_.append(data);
}

void MidiTrackBytes::Channel(int64_t tick, uint8_t status, uint8_t a, int b) {
  At(tick);
  bytes_.push_back(static_cast<char>(status));
  bytes_.push_back(static_cast<char>(a));
  if (b >= 0) bytes_.push_back(static_cast<char>(b));
}

void MidiTrackBytes::Tempo(int64_t tick, uint32_t us) {
  const char data[] = {static_cast<char>(us >> 16), static_cast<char>(us >> 8),
                       static_cast<char>(us)};
  Meta(tick, kTempo, std::string_view(data, 3));
}

std::string MidiTrackBytes::File() const {
  std::string file = "MThd";
  PutU32(file, 6);
  file.append({0, 0, 0, 1});  // format 0, one track
  file.push_back(static_cast<char>(kTicksPerQuarter >> 8));
  file.push_back(static_cast<char>(kTicksPerQuarter & 0xFF));
  file += "MTrk";
  PutU32(file, static_cast<uint32_t>(bytes_.size()));
  file += bytes_;
  return file;
}

}  // namespace varlo::convert
