#include "convert/devices/RtttlWrite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "convert/song/Counted.h"
#include "convert/song/Nearest.h"
#include "platform/Cp437.h"

namespace varlo::convert {

namespace {

// RTTTL's c4 is middle C, pitch index 27; its octaves 4 to 7 are 48 semitones.
constexpr int kC4 = 27;
constexpr int kSemitones = 48;
// What the original readers keep of a name.
constexpr std::size_t kNameChars = 10;
// The most rests one slot is split into, four minutes at a beat a second: a
// longer rest is the nearest value, so that a hand-edited song cannot make
// the string huge.
constexpr int kMostRests = 64;

struct Value {
  int denominator;  // 1, 2, 4, ... 32
  bool dotted;
  int sixtyFourths;  // its length
};
constexpr std::array<Value, 12> kValues = {{{1, false, 64},
                                            {1, true, 96},
                                            {2, false, 32},
                                            {2, true, 48},
                                            {4, false, 16},
                                            {4, true, 24},
                                            {8, false, 8},
                                            {8, true, 12},
                                            {16, false, 4},
                                            {16, true, 6},
                                            {32, false, 2},
                                            {32, true, 3}}};
constexpr const char* kNames[] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"};

struct Item {
  bool rest = true;
  int semitone = 0;  // above c4
  Value value;
};

// The value nearest `sixtyFourthsTimesQuarter` / `quarter` 64th notes;
// `exact` tells whether it is that value.
Value NearestValue(int64_t scaled, int64_t quarter, bool& exact) {
  const Value* best = &kValues[0];
  for (const Value& v : kValues)
    if (std::llabs(scaled - v.sixtyFourths * quarter) <
        std::llabs(scaled - best->sixtyFourths * quarter))
      best = &v;
  exact = scaled == best->sixtyFourths * quarter;
  return *best;
}

std::string Token(const Item& i, int d, int o) {
  std::string s;
  if (i.value.denominator != d) s += std::to_string(i.value.denominator);
  s += i.rest ? "p" : kNames[i.semitone % 12];
  // Before the octave, where ESPHome's and Arduino's players look for it.
  if (i.value.dotted) s += '.';
  if (!i.rest && 4 + i.semitone / 12 != o) s += std::to_string(4 + i.semitone / 12);
  return s;
}

// The title without the characters that end RTTTL's name, cut to what the
// readers take.
std::string NameOf(const std::string& title, bool& cut) {
  std::string name;
  std::size_t chars = 0;
  cut = false;
  for (std::size_t at = 0; at < title.size();) {
    const std::size_t from = at;
    const char32_t c = NextUtf8(title, at);
    if (c == U':' || c == U',' || c < 32 || c == 127) continue;
    if (chars == kNameChars) {
      cut = true;
      break;
    }
    name += title.substr(from, at - from);
    ++chars;
  }
  return name;
}

// The whole octaves that put most of `notes` into RTTTL's range, the
// fewest when several do.
int OctaveShift(const std::vector<int>& notes) {
  int best = 0, bestOut = -1;
  for (int k : {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8, 9, -9, 10, -10}) {
    int out = 0;
    for (int n : notes)
      if (n + 12 * k < 0 || n + 12 * k >= kSemitones) ++out;
    if (bestOut < 0 || out < bestOut) {
      best = k;
      bestOut = out;
    }
  }
  return best;
}

}  // namespace

Rtttl WriteRtttl(const Varlo& v, const Timeline& t, const std::string& title, int quarter,
                 int64_t quarterUs) {
  Rtttl r;
  std::vector<Item> items;
  std::vector<int> notes;  // semitones above c4, of the notes that sounded
  int rounded = 0, silent = 0;
  bool words = false;
  std::size_t at = 0;
  for (int slot : t.played) {
    const SongSlot& s = v.Song[slot];
    Item item;
    if (at < t.changes.size() && t.changes[at].hz > 0 && t.changes[at].slot == slot) {
      item.rest = false;
      item.semitone = t.changes[at].note - kC4;
      notes.push_back(item.semitone);
      ++at;
    } else if (s.Note != 0) {
      ++silent;
    }
    if (at < t.changes.size() && t.changes[at].hz == 0 && t.changes[at].slot == slot) ++at;
    if (s.Syllable.str().find_first_not_of(' ') != std::string::npos) words = true;
    // A rest longer than a dotted whole note is as many rests as it takes.
    int64_t scaled = 16 * static_cast<int64_t>(static_cast<uint16_t>(s.Duration));
    if (item.rest) {
      for (int n = 0; n < kMostRests && scaled > 96LL * quarter; ++n, scaled -= 64LL * quarter)
        items.push_back({true, 0, kValues[0]});
    }
    bool exact = false;
    item.value = NearestValue(scaled, quarter, exact);
    if (!exact) ++rounded;
    items.push_back(item);
  }

  const int shift = OctaveShift(notes);
  int moved = 0;
  for (Item& i : items) {
    if (i.rest) continue;
    i.semitone += 12 * shift;
    if (i.semitone >= 0 && i.semitone < kSemitones) continue;
    ++moved;
    while (i.semitone < 0) i.semitone += 12;
    while (i.semitone >= kSemitones) i.semitone -= 12;
  }

  // The defaults that make the string shortest.
  std::string best;
  for (int d : {4, 8, 16, 2, 1, 32}) {
    for (int o : {5, 6, 4, 7}) {
      std::string notesText;
      for (const Item& i : items) notesText += (notesText.empty() ? "" : ",") + Token(i, d, o);
      std::string head = "d=" + std::to_string(d) + ",o=" + std::to_string(o);
      if (best.empty() || head.size() + 1 + notesText.size() < best.size())
        best = head + ":" + notesText;
    }
  }
  const std::size_t colon = best.find(':');
  const int64_t bpm =
      std::clamp<int64_t>(Nearest(60'000'000, std::max<int64_t>(quarterUs, 1)), 1, 65535);
  bool cut = false;
  const std::string name = NameOf(title, cut);
  r.text =
      name + ":" + best.substr(0, colon) + ",b=" + std::to_string(bpm) + best.substr(colon) + "\n";

  if (cut) r.notices.push_back("the name cut to 10 characters, as RTTTL readers take it: " + name);
  if (shift)
    r.notices.push_back("the song moved " + std::string(shift > 0 ? "up " : "down ") +
                        Counted(static_cast<std::size_t>(std::abs(shift)), "octave") +
                        " into RTTTL's octaves 4 to 7");
  if (moved)
    r.notices.push_back(Counted(static_cast<std::size_t>(moved), shift ? "more note" : "note") +
                        " moved by octaves into RTTTL's octaves 4 to 7");
  if (silent)
    r.notices.push_back(Counted(static_cast<std::size_t>(silent), "note") +
                        " outside 20 Hz to 20 kHz written as rests");
  if (rounded)
    r.notices.push_back(Counted(static_cast<std::size_t>(rounded), "duration") +
                        " with no RTTTL value (1, 2, 4, 8, 16, 32, dotted or not) written as the "
                        "nearest");
  if (words) r.notices.push_back("the syllables left out: RTTTL has no lyrics");
  if (t.endedAtMarker)
    r.notices.push_back("the restart marker left out: RTTTL has no repeat, the string plays once");
  return r;
}

}  // namespace varlo::convert
