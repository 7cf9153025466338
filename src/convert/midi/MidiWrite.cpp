#include "convert/midi/MidiWrite.h"

#include <cmath>

#include "convert/midi/MidiRead.h"
#include "convert/score/Syllables.h"
#include "convert/song/Utf8Text.h"
#include "core/PitchTable.h"

namespace varlo::convert {

namespace {

// A tick must stay within 1 ms (so rounding moves no event more than 0.5 ms)
// and long enough that a long hold fits a delta time.
constexpr int kMinQuarterUs = 48'000;
constexpr int kMaxQuarterUs = kTicksPerQuarter * 1000;
constexpr int kDefaultQuarterUs = 500'000;
// General MIDI program 81, Lead 1 (square): the speaker's own timbre.
constexpr uint8_t kSquareLead = 80;

// The tick nearest to `ns`, from the exact time, so nothing drifts.
int64_t TickAt(int64_t ns, int64_t quarterNs) {
  const __int128 num = static_cast<__int128>(ns) * kTicksPerQuarter * 2 + quarterNs;
  return static_cast<int64_t>(num / (2 * static_cast<__int128>(quarterNs)));
}

}  // namespace

int QuarterUs(const Varlo& v, double unitUs) {
  const double us = (static_cast<double>(v.Tempo) * static_cast<uint16_t>(v.QuarterNote) +
                     static_cast<uint16_t>(v.InterNote)) *
                    unitUs;
  if (!(us >= kMinQuarterUs && us <= kMaxQuarterUs)) return kDefaultQuarterUs;
  return static_cast<int>(std::lround(us));
}

std::string WriteMidi(const Varlo& v, const Timeline& timeline, std::string_view title,
                      int quarterUs) {
  const int64_t quarterNs = static_cast<int64_t>(quarterUs) * 1000;
  auto tick = [&](int64_t ns) { return TickAt(ns, quarterNs); };
  MidiTrackBytes t;
  t.Meta(0, MidiTrackBytes::kTrackName, title);
  t.Tempo(0, static_cast<uint32_t>(quarterUs));
  t.Channel(0, 0xC0, kSquareLead);
  int sounding = -1;  // the key that sounds
  for (const ToneChange& c : timeline.changes) {
    if (sounding >= 0) t.Channel(tick(c.time), 0x80, static_cast<uint8_t>(sounding), 64);
    sounding = -1;
    const int key = c.note + kMidiKeyOffset;
    if (c.hz <= 0 || key < 0 || key > 127) continue;
    const std::string lyric = LyricText(v.Song[c.slot].Syllable);
    const std::string_view words = Trimmed(lyric);
    if (!words.empty()) t.Meta(tick(c.time), MidiTrackBytes::kLyric, MidiLyric(words));
    t.Channel(tick(c.time), 0x90, static_cast<uint8_t>(key), 100);
    sounding = key;
  }
  const int64_t end = tick(timeline.end);
  if (sounding >= 0) t.Channel(end, 0x80, static_cast<uint8_t>(sounding), 64);
  if (timeline.endedAtMarker) t.Meta(end, MidiTrackBytes::kMarker, kRestartMarkerText);
  t.Meta(end, MidiTrackBytes::kEndOfTrack, {});
  return t.File();
}

}  // namespace varlo::convert
