#include "convert/midi/MidiWrite.h"

#include <cmath>

#include "convert/midi/MidiRead.h"
#include "convert/midi/OwnEvents.h"
#include "convert/score/Score.h"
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
  // Where each rest starts, among the notes' events in time order.
  std::vector<int64_t> rests;
  for (std::size_t i = 0; i < timeline.played.size(); ++i)
    if (v.Song[timeline.played[i]].Note == 0) rests.push_back(i ? timeline.playedEnds[i - 1] : 0);
  std::size_t rest = 0;
  auto putRests = [&](int64_t before) {
    for (; rest < rests.size() && rests[rest] <= before; ++rest)
      t.Meta(tick(rests[rest]), MidiTrackBytes::kMarker, kRestMark);
  };
  int sounding = -1;  // the key that sounds
  for (const ToneChange& c : timeline.changes) {
    putRests(c.time);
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
  putRests(timeline.end);
  const int64_t end = tick(timeline.end);
  if (sounding >= 0) t.Channel(end, 0x80, static_cast<uint8_t>(sounding), 64);
  t.Meta(end, MidiTrackBytes::kText, kExactText);
  if (timeline.endedAtMarker) {
    t.Meta(end, MidiTrackBytes::kMarker, kRestartMarkerText);
    for (const std::string& line : LinesFromMarker(v))
      t.Meta(end, MidiTrackBytes::kText, std::string(kLineText) + line);
  }
  t.Meta(end, MidiTrackBytes::kEndOfTrack, {});
  return t.File();
}

}  // namespace varlo::convert
