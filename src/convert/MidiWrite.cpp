/*
 * Writes a timeline of tone changes as a Standard MIDI File with one track. WriteMidi collects the
 * events in a Track first, because the track's header must state their length, then puts the
 * headers in front. Track turns absolute nanoseconds into ticks since the event before, so events
 * must be added in time order. The same quarter note sets both the tempo event and the tick
 * length; with two different values the song would play at the wrong speed.
 */
#include "convert/MidiWrite.h"

#include <cmath>

#include "convert/ConvertError.h"
#include "convert/MidiRead.h"
#include "convert/Text.h"
#include "core/PitchTable.h"

namespace varlo::convert {

namespace {

// A tick must stay within 1 ms (so rounding moves no event more than 0.5 ms)
// and long enough that a long hold fits a delta time.
constexpr int kMinQuarterUs = 48'000;
constexpr int kMaxQuarterUs = kTicksPerQuarter * 1000;
constexpr int kDefaultQuarterUs = 500'000;
// The most that four groups of 7 bits hold. At the shortest quarter note a tick lasts 50 us, so
// this is about 3.7 hours.
constexpr uint32_t kMaxDelta = 0x0FFFFFFF;
// General MIDI program 81, Lead 1 (square): the speaker's own timbre.
constexpr uint8_t kSquareLead = 80;

// Seven bits a byte, highest group first, with the top bit set on all but the last: 960 becomes
// 0x87 0x40. Zero still takes one byte, and `v` must not exceed kMaxDelta or `bytes` overflows.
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

class Track {
 public:
  Track(int64_t quarterNs) : quarterNs_(quarterNs) {}

  // The tick nearest to `ns`, from the exact time, so nothing drifts.
  int64_t TickAt(int64_t ns) const {
    // Adding half the divisor rounds to nearest: 1 ms at a quarter of 500 ms is 1.92 ticks and
    // gives 2. The 128 bits keep the product from overflowing.
    const __int128 num = static_cast<__int128>(ns) * kTicksPerQuarter * 2 + quarterNs_;
    return static_cast<int64_t>(num / (2 * static_cast<__int128>(quarterNs_)));
  }
  void At(int64_t ns) {
    const int64_t tick = TickAt(ns);
    const int64_t delta = tick - tick_;
    if (delta > kMaxDelta) throw ConvertError{1, "a wait of the song is too long for a MIDI file"};
    PutVarLen(bytes, static_cast<uint32_t>(std::max<int64_t>(0, delta)));
    // Never steps back, so a time before the last event is written with a delta of 0.
    tick_ = std::max(tick_, tick);
  }
  void Meta(int64_t ns, uint8_t type, std::string_view data) {
    At(ns);
    bytes.push_back(static_cast<char>(0xFF));
    bytes.push_back(static_cast<char>(type));
    PutVarLen(bytes, static_cast<uint32_t>(data.size()));
    bytes.append(data);
  }
  // A negative `b` leaves out the second data byte, which a program change does not have.
  void Channel(int64_t ns, uint8_t status, uint8_t a, int b = -1) {
    At(ns);
    bytes.push_back(static_cast<char>(status));
    bytes.push_back(static_cast<char>(a));
    if (b >= 0) bytes.push_back(static_cast<char>(b));
  }
  std::string bytes;

 private:
  int64_t quarterNs_;
  int64_t tick_ = 0;
};

// The leading blanks of a syllable are the line's spacing, not the word.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

}  // namespace

int QuarterUs(const Varlo& v, double unitUs) {
  const double us = (static_cast<double>(v.Tempo) * static_cast<uint16_t>(v.QuarterNote) +
                     static_cast<uint16_t>(v.InterNote)) *
                    unitUs;
  // Written as a negated range so that NaN also takes the default.
  if (!(us >= kMinQuarterUs && us <= kMaxQuarterUs)) return kDefaultQuarterUs;
  return static_cast<int>(std::lround(us));
}

std::string WriteMidi(const Varlo& v, const Timeline& timeline, std::string_view trackName,
                      int quarterUs) {
  Track t(static_cast<int64_t>(quarterUs) * 1000);
  t.Meta(0, 0x03, Cp437ToUtf8(trackName));
  // Three bytes, highest first: 500000 is 07 A1 20. kMaxQuarterUs fits in 24 bits.
  const char tempo[] = {static_cast<char>(quarterUs >> 16), static_cast<char>(quarterUs >> 8),
                        static_cast<char>(quarterUs)};
  t.Meta(0, 0x51, std::string_view(tempo, 3));
  t.Channel(0, 0xC0, kSquareLead);
  int sounding = -1;  // the key that sounds
  for (const ToneChange& c : timeline.changes) {
    // The old note ends before anything new begins, so at most one key is on.
    if (sounding >= 0) t.Channel(c.time, 0x80, static_cast<uint8_t>(sounding), 64);
    sounding = -1;
    const int key = c.note + kMidiKeyOffset;
    // Silence and tones outside MIDI's 128 keys leave a gap; the next change still carries the
    // right time.
    if (c.hz <= 0 || key < 0 || key > 127) continue;
    const SongSlot& slot = v.Song[c.slot];
    const std::string_view words = Trimmed(slot.Syllable);
    if (!words.empty()) t.Meta(c.time, 0x05, Cp437ToUtf8(words));
    t.Channel(c.time, 0x90, static_cast<uint8_t>(key), 100);
    sounding = key;
  }
  // No further change ends the last tone, so it is closed at the timeline's end.
  if (sounding >= 0) t.Channel(timeline.end, 0x80, static_cast<uint8_t>(sounding), 64);
  if (timeline.endedAtMarker) t.Meta(timeline.end, 0x06, kRestartMarkerText);
  t.Meta(timeline.end, 0x2F, {});

  std::string file = "MThd";
  PutU32(file, 6);
  file.append({0, 0, 0, 1});  // format 0, one track
  file.push_back(static_cast<char>(kTicksPerQuarter >> 8));
  file.push_back(static_cast<char>(kTicksPerQuarter & 0xFF));
  file += "MTrk";
  PutU32(file, static_cast<uint32_t>(t.bytes.size()));
  file += t.bytes;
  return file;
}

}  // namespace varlo::convert
