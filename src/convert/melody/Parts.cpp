#include "convert/melody/Parts.h"

#include <algorithm>
#include <initializer_list>
#include <map>

#include "convert/melody/GeneralMidi.h"

namespace varlo::convert {

namespace {

constexpr int kDrums = 9;  // channel 10
// A part sounding at least this share of the longest one's time plays
// through the piece; a shorter one is an intro, a fill or an ornament.
constexpr double kThrough = 0.5;
// A part this much of the longest one's time is more than an ornament.
constexpr double kFairShare = 0.25;
// A part with more than this share of its notes in chords accompanies.
constexpr double kChordal = 0.5;
// A chordal part this far above every other on average (a fifth) is its
// tune's part, as a piano's right hand is over its left.
constexpr double kAbove = 7;

// Fewer syllables than this on the best part are stray texts, not words.
constexpr int kSung = 8;
// Below C3 on average, a part is a bass whatever its name.
constexpr double kBassMean = 48;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

bool NamedAs(const std::string& name, std::initializer_list<const char*> words) {
  const std::string lower = Lower(name);
  for (const char* w : words)
    if (lower.find(w) != std::string::npos) return true;
  return false;
}

// What the author called the tune.
bool NamedMelody(const std::string& name) {
  return NamedAs(name, {"melod", "lead", "vocal", "voice", "solo", "sing", "tune", "theme"});
}

// Runs of characters other than blanks.
int WordCount(std::string_view text) {
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    n += text[i] != ' ' && (i == 0 || text[i - 1] == ' ');
  return n;
}

// Pads, effects and noises colour a piece; nobody hums them.
bool Colour(int program) {
  return (program >= 88 && program <= 103) || program >= 119;
}

int CountOnOnsets(const std::vector<Syllable>& syllables, const std::vector<Played>& notes,
                  uint64_t tolerance) {
  std::vector<uint64_t> onsets;
  for (const Played& p : notes) onsets.push_back(p.on);
  std::sort(onsets.begin(), onsets.end());
  int n = 0;
  for (const Syllable& s : syllables) {
    auto it =
        std::lower_bound(onsets.begin(), onsets.end(), s.tick > tolerance ? s.tick - tolerance : 0);
    n += it != onsets.end() && *it <= s.tick + tolerance;
  }
  return n;
}

Part Describe(const MidiFile& file, std::size_t ti, int channel,
              const std::vector<Syllable>& syllables) {
  const MidiTrack& t = file.tracks[ti];
  Part p;
  p.track = static_cast<int>(ti) + 1;
  p.channel = channel + 1;
  p.drums = channel == kDrums;
  std::vector<Played> notes = PairNotes(t, channel, TrackEnd(t));
  uint64_t first = UINT64_MAX;
  for (const Played& n : notes) first = std::min(first, n.on);
  for (const MidiEvent& e : t.events)
    if (e.kind == MidiEvent::kName && p.name.empty()) p.name = e.text;
  // The program that sounds the first note: the channel's last change up to
  // it, in its own track, else in any (a conductor track).
  for (int pass = 0; pass < 2 && p.program < 0; ++pass)
    for (std::size_t i = 0; i < file.tracks.size(); ++i) {
      if ((pass == 0) != (i == ti)) continue;
      for (const MidiEvent& e : file.tracks[i].events)
        if (e.kind == MidiEvent::kProgram && e.channel == channel && e.tick <= first)
          p.program = e.key;
    }
  std::sort(notes.begin(), notes.end(), [](const Played& a, const Played& b) {
    return a.on < b.on || (a.on == b.on && a.order < b.order);
  });
  p.notes = static_cast<int>(notes.size());
  if (notes.empty()) return p;
  const TempoMap tempo = TempoOf(file, t);
  const uint64_t tolerance = OnsetTolerance(file);
  p.low = 127;
  double keys = 0;
  int chorded = 0;
  uint64_t reach = 0, from = 0;  // the union of the notes so far: [from, reach)
  bool any = false;
  for (const Played& n : notes) {
    p.low = std::min(p.low, n.key);
    p.high = std::max(p.high, n.key);
    keys += n.key;
    if (any && n.on + tolerance < reach) ++chorded;
    if (!any || n.on > reach) {
      if (any) p.soundingUs += tempo.UsAt(reach) - tempo.UsAt(from);
      from = n.on;
      reach = n.off;
      any = true;
    } else {
      reach = std::max(reach, n.off);
    }
  }
  p.soundingUs += tempo.UsAt(reach) - tempo.UsAt(from);
  p.meanKey = keys / static_cast<double>(notes.size());
  p.chordShare = static_cast<double>(chorded) / static_cast<double>(notes.size());
  p.bass = NamedAs(p.name, {"bass"}) || IsBassProgram(p.program) || p.meanKey < kBassMean;
  std::vector<Syllable> own;
  for (const Syllable& s : syllables)
    if (s.track == p.track || s.wordsTrack) own.push_back(s);
  p.lyrics = CountOnOnsets(own, notes, tolerance);
  return p;
}

// Keeps the members of `among` for which `keep` holds, unless none would remain.
template <typename Keep>
void Prefer(std::vector<const Part*>& among, Keep keep) {
  std::vector<const Part*> kept;
  for (const Part* p : among)
    if (keep(*p)) kept.push_back(p);
  if (!kept.empty()) among = std::move(kept);
}

}  // namespace

std::vector<Played> PairNotes(const MidiTrack& t, int channel, uint64_t end) {
  std::vector<Played> notes;
  std::map<int, std::size_t> open;
  for (const MidiEvent& e : t.events) {
    if (e.channel != channel || (e.kind != MidiEvent::kNoteOn && e.kind != MidiEvent::kNoteOff))
      continue;
    auto it = open.find(e.key);
    if (it != open.end()) {
      notes[it->second].off = e.tick;
      open.erase(it);
    }
    if (e.kind == MidiEvent::kNoteOn) {
      open[e.key] = notes.size();
      notes.push_back({e.tick, end, e.key, notes.size()});
    }
  }
  std::erase_if(notes, [](const Played& p) { return p.off <= p.on; });
  return notes;
}

uint64_t OnsetTolerance(const MidiFile& f) {
  return (f.division & 0x8000) ? 0 : f.division / 16;
}

bool HasNotes(const MidiTrack& t) {
  return std::any_of(t.events.begin(), t.events.end(),
                     [](const MidiEvent& e) { return e.kind == MidiEvent::kNoteOn; });
}

TempoMap TempoOf(const MidiFile& file, const MidiTrack& t) {
  std::vector<const MidiTrack*> tracks;
  if (file.format == 2) {
    tracks.push_back(&t);
  } else {
    for (const MidiTrack& each : file.tracks) tracks.push_back(&each);
  }
  return TempoMap(file.division, tracks);
}

uint64_t TrackEnd(const MidiTrack& t) {
  uint64_t end = 0;
  for (const MidiEvent& e : t.events) end = std::max(end, e.tick);
  return end;
}

std::vector<Syllable> Syllables(const MidiFile& file) {
  std::vector<Syllable> lyrics, texts;
  uint64_t firstNote = UINT64_MAX;
  for (const MidiTrack& t : file.tracks)
    for (const MidiEvent& e : t.events)
      if (e.kind == MidiEvent::kNoteOn) firstNote = std::min(firstNote, e.tick);
  const uint64_t tolerance = OnsetTolerance(file);
  for (std::size_t i = 0; i < file.tracks.size(); ++i) {
    const bool words = !HasNotes(file.tracks[i]);
    for (const MidiEvent& e : file.tracks[i].events) {
      const Syllable s{e.tick, static_cast<int>(i) + 1, e.text, words};
      if (e.kind == MidiEvent::kLyric) lyrics.push_back(s);
      // Titles, credits and the "@" headers of karaoke files come before
      // the music or with its first note; they are not sung.
      const bool opening = e.tick <= firstNote + tolerance;
      if (e.kind == MidiEvent::kText && !e.text.starts_with("@") &&
          e.tick + tolerance >= firstNote && !(opening && WordCount(e.text) > 1))
        texts.push_back(s);
    }
  }
  return lyrics.empty() ? texts : lyrics;
}

PartChoice FindParts(const MidiFile& file, int track, int channel) {
  PartChoice c;
  const std::vector<Syllable> syllables = Syllables(file);
  for (std::size_t ti = 0; ti < file.tracks.size(); ++ti) {
    bool used[16] = {};
    for (const MidiEvent& e : file.tracks[ti].events)
      if (e.kind == MidiEvent::kNoteOn) used[e.channel] = true;
    for (int ch = 0; ch < 16; ++ch) {
      if (!used[ch]) continue;
      Part p = Describe(file, ti, ch, syllables);
      if (p.notes > 0) c.parts.push_back(std::move(p));
    }
  }
  double longestOfAll = 0;
  for (const Part& p : c.parts) longestOfAll = std::max(longestOfAll, p.drums ? 0 : p.soundingUs);
  for (Part& p : c.parts)
    p.look = p.drums                                  ? "drums"
             : p.bass                                 ? "bass"
             : p.chordShare > kChordal                ? "chords"
             : p.soundingUs < kThrough * longestOfAll ? "short"
                                                      : "";
  std::vector<const Part*> among;
  for (const Part& p : c.parts)
    if ((track == 0 || p.track == track) && (channel == 0 || p.channel == channel) &&
        (!p.drums || channel == kDrums + 1))
      among.push_back(&p);
  if (among.empty()) return c;
  auto pick = [&](const Part* p, std::string why) {
    c.melody = static_cast<int>(p - c.parts.data());
    c.parts[static_cast<std::size_t>(c.melody)].look = "melody";
    c.why = std::move(why);
    return c;
  };
  if (among.size() == 1) return pick(among.front(), "the only part");
  // A bass is never the tune while another part sounds as long, lyrics or not.
  Prefer(among, [&](const Part& b) {
    return !b.bass || std::none_of(among.begin(), among.end(), [&](const Part* p) {
      return !p->bass && p->soundingUs >= b.soundingUs;
    });
  });

  const int mostLyrics =
      (*std::max_element(among.begin(), among.end(), [](const Part* a, const Part* b) {
        return a->lyrics < b->lyrics;
      }))->lyrics;
  std::string why;
  if (mostLyrics >= kSung) {
    Prefer(among, [&](const Part& p) { return p.lyrics == mostLyrics; });
    if (among.size() == 1) return pick(among.front(), "the most lyrics on its notes");
    why = "the most lyrics on its notes, then ";
  }
  double longest = 0;
  for (const Part* p : among) longest = std::max(longest, p->soundingUs);
  const std::size_t before = among.size();
  Prefer(among,
         [&](const Part& p) { return NamedMelody(p.name) && p.soundingUs >= 0.1 * longest; });
  if (among.size() < before) why += "named as the tune, then ";
  // A bass goes first, as long as another part plays a fair share of the
  // time; pads and chords then, so that the longest left is a line.
  Prefer(among, [&](const Part& p) { return !p.bass && p.soundingUs >= kFairShare * longest; });
  Prefer(among, [](const Part& p) { return !Colour(p.program); });
  // Chords accompany, except those of the part a listener hums: one that
  // plays through, well above every other part and with more notes than
  // any, whose top line is the tune.
  const Part* hummed = nullptr;
  for (const Part* p : among)
    if (p->soundingUs >= kThrough * longest &&
        std::all_of(among.begin(), among.end(), [&](const Part* o) {
          return o == p || (p->meanKey >= o->meanKey + kAbove && p->notes > o->notes);
        }))
      hummed = p;
  Prefer(among, [&](const Part& p) { return p.chordShare <= kChordal || &p == hummed; });
  longest = 0;
  for (const Part* p : among) longest = std::max(longest, p->soundingUs);
  Prefer(among, [&](const Part& p) { return p.soundingUs >= kThrough * longest; });
  const Part* best = among.front();
  for (const Part* p : among)
    if (p->meanKey > best->meanKey) best = p;
  if (best == hummed && best->chordShare > kChordal)
    return pick(best,
                why + "the top line of its chords, above every other part and with the most notes");
  return pick(best, why + "the highest of the parts that play through the piece");
}

std::string KeyName(int key) {
  static constexpr const char* kNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
  return kNames[key % 12] + std::to_string(key / 12 - 1);
}

}  // namespace varlo::convert
