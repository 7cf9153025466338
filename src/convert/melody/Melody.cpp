#include "convert/melody/Melody.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "convert/melody/GeneralMidi.h"
#include "convert/melody/Parts.h"
#include "convert/midi/OwnEvents.h"
#include "convert/song/ConvertError.h"
#include "convert/song/Counted.h"
#include "convert/song/Utf8Text.h"

namespace varlo::convert {

namespace {

constexpr int kDrums = 9;  // channel 10

// A leading "/" (a new line) or "\\" (a new page) of a karaoke syllable.
bool IsLineMark(char c) {
  return c == '/' || c == '\\';
}
bool IsBreak(char c) {
  return c == ' ' || c == '-';
}

// `next` after the syllables already on a note: as they are, with a blank
// only where a line mark parts two words, or where two syllables come at
// once (the verses of a song sung to the same notes), and nothing else
// parts them.
void Join(std::string& words, std::string_view next, bool atOnce) {
  bool mark = false;
  while (!next.empty() && IsLineMark(next.front())) {
    next.remove_prefix(1);
    mark = true;
  }
  if (next.empty()) return;
  if ((mark || atOnce) && !words.empty() && !IsBreak(words.back()) && !IsBreak(next.front()))
    words += ' ';
  words += next;
}

// Notes that start within 30 ms of a chord's first are that chord, struck
// at once (a strum, a rolled chord), and none outlasts its top note: the
// tune is the top, and the tails of a strum are no notes of their own.
void OneChordAtOnce(std::vector<Played>& notes, const TempoMap& tempo) {
  constexpr double kChordUs = 30'000;
  std::sort(notes.begin(), notes.end(), [](const Played& a, const Played& b) {
    return a.on < b.on || (a.on == b.on && a.order < b.order);
  });
  for (std::size_t i = 0; i < notes.size();) {
    const double first = tempo.UsAt(notes[i].on);
    std::size_t j = i + 1, top = i;
    for (; j < notes.size() && tempo.UsAt(notes[j].on) - first <= kChordUs; ++j)
      if (notes[j].key > notes[top].key) top = j;
    for (std::size_t k = i; k < j; ++k) {
      notes[k].on = notes[i].on;
      if (k != top) notes[k].off = std::max(notes[k].on, std::min(notes[k].off, notes[top].off));
    }
    i = j;
  }
  std::erase_if(notes, [](const Played& p) { return p.off <= p.on; });
}

std::string PartName(const Part& p) {
  std::string s = "track " + std::to_string(p.track);
  if (!p.name.empty()) s += " \"" + Cp437ToUtf8(Utf8ToCp437(p.name)) + "\"";
  s += ", channel " + std::to_string(p.channel);
  if (p.drums) return s + " (drums)";
  if (!ProgramName(p.program).empty()) s += " (" + std::string(ProgramName(p.program)) + ")";
  return s;
}

}  // namespace

Melody ExtractMelody(const MidiFile& file, int track, int channel, const std::string& path) {
  Melody m;
  if (track > static_cast<int>(file.tracks.size()))
    throw ConvertError{1, path + ": there is no track " + std::to_string(track) +
                              " (the file has " + std::to_string(file.tracks.size()) + ")"};
  const PartChoice choice = FindParts(file, track, channel);
  if (choice.melody < 0) {
    if (!file.cut.empty())
      throw ConvertError{
          1, path + ": damaged MIDI file: " + file.cut + ", and no whole track holds notes"};
    std::string where = track > 0 ? " in track " + std::to_string(track) : "";
    std::string which = channel > 0 ? " on channel " + std::to_string(channel)
                                    : " (other than drums on channel 10)";
    throw ConvertError{1, path + ": no notes" + which + where};
  }
  const Part& part = choice.parts[static_cast<std::size_t>(choice.melody)];
  const int ti = part.track - 1;
  m.channel = part.channel;
  m.track = ti + 1;
  const MidiTrack& t = file.tracks[static_cast<std::size_t>(ti)];

  const TempoMap tempo = TempoOf(file, t);

  const uint64_t end = TrackEnd(t);
  std::vector<Played> notes = PairNotes(t, m.channel - 1, end);
  OneChordAtOnce(notes, tempo);

  // The highest note sounding between each two consecutive note boundaries
  // (the latest begun among equals); a run of pieces of one note is one note.
  std::set<uint64_t> cuts;
  for (const Played& p : notes) {
    cuts.insert(p.on);
    cuts.insert(p.off);
  }
  std::sort(notes.begin(), notes.end(), [](const Played& a, const Played& b) {
    return a.on < b.on || (a.on == b.on && a.order < b.order);
  });
  std::set<std::size_t> hidden;  // notes some or all of which a higher one covered
  std::vector<std::pair<const Played*, std::pair<uint64_t, uint64_t>>> voice;
  std::size_t next = 0;
  std::vector<const Played*> sounding;
  for (auto it = cuts.begin(); it != cuts.end(); ++it) {
    const uint64_t from = *it;
    auto after = std::next(it);
    if (after == cuts.end()) break;
    const uint64_t to = *after;
    std::erase_if(sounding, [&](const Played* p) { return p->off <= from; });
    while (next < notes.size() && notes[next].on <= from) sounding.push_back(&notes[next++]);
    if (sounding.empty()) continue;
    const Played* top = sounding.front();
    for (const Played* p : sounding)
      if (p->key > top->key || (p->key == top->key && p->on >= top->on)) top = p;
    for (const Played* p : sounding)
      if (p != top) hidden.insert(p->order);
    if (!voice.empty() && voice.back().first == top && voice.back().second.second == from) {
      voice.back().second.second = to;
    } else {
      voice.push_back({top, {from, to}});
    }
  }

  for (const MidiEvent& e : t.events)
    if (e.kind == MidiEvent::kMarker && e.text == kRestartMarkerText) m.endsAtRestart = true;
  for (const SlotMark& mark : SlotMarks(t))
    if (!mark.note) m.restsUs.push_back(tempo.UsAt(mark.tick));
  // Each syllable of the track or of a words track on the kept note that
  // begins with it, else the one sounding, else the next, within a quarter
  // note of silence; the rest were sung to another part.
  std::vector<std::string> words(voice.size());
  std::vector<uint64_t> lastTick(voice.size());
  const uint64_t tolerance = OnsetTolerance(file);
  int unplaced = 0;
  // In a words track a syllable with no blank or line mark before it, after
  // one with no blank at its end, goes on with the word ("So", "uth").
  std::size_t wordAt = voice.size();
  std::string wordEnd;
  for (const Syllable& syl : Syllables(file)) {
    if (syl.track != m.track && !syl.wordsTrack) continue;
    auto next = std::partition_point(voice.begin(), voice.end(), [&](const auto& v) {
      return v.second.first + tolerance < syl.tick;
    });
    std::size_t at = voice.size();
    if (next != voice.end() && next->second.first <= syl.tick + tolerance) {
      // Of the notes near it, the last that starts by the syllable's time.
      while (std::next(next) != voice.end() && std::next(next)->second.first <= syl.tick) ++next;
      at = static_cast<std::size_t>(next - voice.begin());
    } else if (next != voice.begin() && std::prev(next)->second.second > syl.tick) {
      at = static_cast<std::size_t>(std::prev(next) - voice.begin());
    } else if (next != voice.end() && next->second.first <= syl.tick + file.division) {
      at = static_cast<std::size_t>(next - voice.begin());
    }
    if (at == voice.size()) {
      ++unplaced;
      wordAt = voice.size();
      continue;
    }
    if (syl.wordsTrack && !syl.text.empty()) {
      const char first = syl.text.front();
      if (wordAt < at && !IsBreak(first) && !IsLineMark(first) && !wordEnd.empty() &&
          !IsBreak(wordEnd.back()) && !words[wordAt].empty() && words[wordAt].back() != '-')
        words[wordAt] += '-';
      wordAt = at;
      wordEnd = syl.text;
    }
    Join(words[at], syl.text, !words[at].empty() && lastTick[at] == syl.tick);
    lastTick[at] = syl.tick;
  }
  for (std::size_t i = 0; i < voice.size(); ++i) {
    const auto& span = voice[i].second;
    m.notes.push_back({tempo.UsAt(span.first), tempo.UsAt(span.second), span.first, span.second,
                       voice[i].first->key, std::move(words[i])});
  }
  m.endUs = tempo.UsAt(end);
  m.endTick = end;
  m.division = file.division;
  if (!(file.division & 0x8000)) {
    m.quarterUs = tempo.UsAt(file.division) - tempo.UsAt(0);
    for (const MidiTrack& track : file.tracks)
      for (const MidiEvent& e : track.events)
        if (e.kind == MidiEvent::kTempo && std::abs(e.tempoUs - m.quarterUs) > 0.5) m.quarterUs = 0;
  }
  if (m.notes.empty()) throw ConvertError{1, path + ": no notes that last any time"};

  m.notices = ReadingNotices(file);
  if (track == 0 || channel == 0) {
    const std::size_t others = std::count_if(choice.parts.begin(), choice.parts.end(),
                                             [](const Part& p) { return !p.drums; });
    if (others > 1)
      m.notices.push_back("the melody taken from " + PartName(part) + ": " + choice.why +
                          "; --list shows every part, --track and --channel take another");
    else if (others == 1 && !IsOwnExact(file))
      m.notices.push_back("the melody taken from " + PartName(part) + ", the file's only part");
  }
  if (unplaced)
    m.notices.push_back(Counted(unplaced, "lyric") + " on no note of the melody left out");
  if (!hidden.empty())
    m.notices.push_back(Counted(hidden.size(), "note") +
                        " under a higher one (chords, overlaps) left out or cut: one voice kept");
  if (track == 0 || channel == 0) {
    std::size_t drums = 0, others = 0;
    for (std::size_t i = 0; i < file.tracks.size(); ++i)
      for (const MidiEvent& e : file.tracks[i].events) {
        if (e.kind != MidiEvent::kNoteOn) continue;
        if (e.channel == kDrums && e.channel != m.channel - 1) {
          ++drums;
        } else if (static_cast<int>(i) != ti || e.channel != m.channel - 1) {
          ++others;
        }
      }
    if (drums) m.notices.push_back(Counted(drums, "drum note") + " on channel 10 left out");
    if (others)
      m.notices.push_back(Counted(others, "note") + " of other tracks or channels left out");
  }
  return m;
}

void TrimLeadIn(Melody& m) {
  if (m.notes.empty()) return;
  // Whole quarter notes of ticks, so that every note keeps its place in the
  // beat.
  const uint64_t ticks =
      m.division && !(m.division & 0x8000) ? m.notes[0].onTick / m.division * m.division : 0;
  const double us = m.notes[0].onUs;
  for (MelodyNote& n : m.notes) {
    n.onUs -= us, n.offUs -= us;
    n.onTick -= ticks, n.offTick -= ticks;
  }
  for (double& r : m.restsUs) r -= us;
  std::erase_if(m.restsUs, [](double r) { return r < 0; });
  m.endUs -= us;
  m.endTick -= ticks;
}

}  // namespace varlo::convert
