/*
 * Reduces one channel of one MIDI track to a single voice with times in microseconds and words.
 * ExtractMelody picks the track and channel, has Pair join note-ons to note-offs, cuts time at
 * every note boundary and keeps the highest key of each piece. All of this is done in ticks; the
 * tempo map converts them when the result is filled. Notes left out are counted into notices, and
 * a choice without usable notes throws ConvertError.
 */
#include "convert/Melody.h"

#include <algorithm>
#include <map>
#include <set>

#include "convert/ConvertError.h"
#include "convert/Text.h"

namespace varlo::convert {

namespace {

// Events count channels from 0, while ExtractMelody's argument and Melody's channel count from 1.
constexpr int kDrums = 9;  // channel 10

// A negative channel matches notes on any channel.
bool HasNotes(const MidiTrack& t, int channel) {
  return std::any_of(t.events.begin(), t.events.end(), [&](const MidiEvent& e) {
    return e.kind == MidiEvent::kNoteOn && (channel < 0 || e.channel == channel);
  });
}

// The first channel of `t` with notes, the drums only when `drums`.
int FirstChannel(const MidiTrack& t, bool drums) {
  for (const MidiEvent& e : t.events)
    if (e.kind == MidiEvent::kNoteOn && (drums || e.channel != kDrums)) return e.channel;
  return -1;
}

// Times are in ticks, and the note no longer sounds at `off`. `order` is its place among the
// note-ons, which still identifies it after sorting.
struct Played {
  uint64_t on, off;
  int key;
  std::size_t order;
};

// Note-on and note-off paired per key: a new note-on of a sounding key ends
// the note before it; a note never ended lasts to the end of the track.
std::vector<Played> Pair(const MidiTrack& t, int channel, uint64_t end) {
  std::vector<Played> notes;
  // Holds indices by key, not pointers, because `notes` may move as it grows.
  std::map<int, std::size_t> open;
  for (const MidiEvent& e : t.events) {
    if (e.channel != channel || (e.kind != MidiEvent::kNoteOn && e.kind != MidiEvent::kNoteOff))
      continue;
    // A note-on and a note-off both end the sounding note of their key; a note-off for a silent
    // key changes nothing.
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
  // Left until the loop is over, since removing notes earlier would shift the indices in `open`.
  std::erase_if(notes, [](const Played& p) { return p.off <= p.on; });
  return notes;
}

}  // namespace

// `track` and `channel` count from 1, and 0 leaves the choice to the search: the first track with
// suitable notes. Drums are taken only when their channel is asked for.
Melody ExtractMelody(const MidiFile& file, int track, int channel, const std::string& path) {
  Melody m;
  const int wantChannel = channel - 1;
  int ti = -1;
  for (std::size_t i = 0; i < file.tracks.size() && ti < 0; ++i) {
    if (track > 0 && static_cast<int>(i) != track - 1) continue;
    const MidiTrack& t = file.tracks[i];
    const int c =
        channel > 0 ? (HasNotes(t, wantChannel) ? wantChannel : -1) : FirstChannel(t, false);
    if (c >= 0) {
      ti = static_cast<int>(i);
      m.channel = c + 1;
    }
  }
  // Comes before the test for notes, so that a track number too high gets its own message.
  if (track > static_cast<int>(file.tracks.size()))
    throw ConvertError{1, path + ": there is no track " + std::to_string(track) +
                              " (the file has " + std::to_string(file.tracks.size()) + ")"};
  if (ti < 0) {
    std::string where = track > 0 ? " in track " + std::to_string(track) : "";
    std::string which = channel > 0 ? " on channel " + std::to_string(channel)
                                    : " (other than drums on channel 10)";
    throw ConvertError{1, path + ": no notes" + which + where};
  }
  m.track = ti + 1;
  const MidiTrack& t = file.tracks[static_cast<std::size_t>(ti)];

  std::vector<const MidiTrack*> tempoTracks;
  // The tracks of a format 2 file are independent sequences, so only this track's tempo changes
  // count; otherwise they may stand in any track.
  if (file.format == 2) {
    tempoTracks.push_back(&t);
  } else {
    for (const MidiTrack& each : file.tracks) tempoTracks.push_back(&each);
  }
  const TempoMap tempo(file.division, tempoTracks);

  uint64_t end = 0;
  for (const MidiEvent& e : t.events) end = std::max(end, e.tick);
  std::vector<Played> notes = Pair(t, m.channel - 1, end);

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
  // `voice` and `sounding` point into `notes`, which must not be resized or sorted again from here
  // on.
  std::vector<std::pair<const Played*, std::pair<uint64_t, uint64_t>>> voice;
  std::size_t next = 0;
  std::vector<const Played*> sounding;
  // Key 60 from tick 0 to 960 with key 64 from 480 to 720 gives cuts at 0, 480, 720 and 960, and
  // the voice 60, 64, 60. Key 60 is then counted once as hidden.
  for (auto it = cuts.begin(); it != cuts.end(); ++it) {
    const uint64_t from = *it;
    auto after = std::next(it);
    if (after == cuts.end()) break;
    const uint64_t to = *after;
    // Ended notes go before new ones come in, so notes that merely touch never count as
    // overlapping.
    std::erase_if(sounding, [&](const Played* p) { return p->off <= from; });
    while (next < notes.size() && notes[next].on <= from) sounding.push_back(&notes[next++]);
    if (sounding.empty()) continue;
    const Played* top = sounding.front();
    for (const Played* p : sounding)
      if (p->key > top->key || (p->key == top->key && p->on >= top->on)) top = p;
    for (const Played* p : sounding)
      if (p != top) hidden.insert(p->order);
    // Compares the note itself, not its key, so a repeated key stays two notes.
    if (!voice.empty() && voice.back().first == top && voice.back().second.second == from) {
      voice.back().second.second = to;
    } else {
      voice.push_back({top, {from, to}});
    }
  }

  // Lyrics, else texts, at a note's onset.
  std::map<uint64_t, std::string> lyrics, texts;
  for (const MidiEvent& e : t.events) {
    if (e.kind == MidiEvent::kLyric) lyrics[e.tick] += e.text;
    if (e.kind == MidiEvent::kText) texts[e.tick] += e.text;
    if (e.kind == MidiEvent::kMarker && e.text == kRestartMarkerText) m.endsAtRestart = true;
  }
  // A single lyric in the track rules out all its text events.
  const auto& words = lyrics.empty() ? texts : lyrics;
  for (const auto& [p, span] : voice) {
    MelodyNote n{tempo.UsAt(span.first), tempo.UsAt(span.second), p->key, {}};
    // A piece that resumes after a higher note gets no words; otherwise its syllable would appear
    // twice.
    if (span.first == p->on) {
      auto w = words.find(span.first);
      if (w != words.end()) n.words = w->second;
    }
    m.notes.push_back(std::move(n));
  }
  m.endUs = tempo.UsAt(end);
  if (m.notes.empty()) throw ConvertError{1, path + ": no notes that last any time"};

  if (!hidden.empty())
    m.notices.push_back(Counted(hidden.size(), "note") +
                        " under a higher one (chords, overlaps) left out or cut: one voice kept");
  // With both track and channel given, the caller already knows what is left out, so nothing is
  // counted.
  if (track == 0 || channel == 0) {
    std::size_t drums = 0, others = 0;
    for (std::size_t i = 0; i < file.tracks.size(); ++i)
      for (const MidiEvent& e : file.tracks[i].events) {
        if (e.kind != MidiEvent::kNoteOn) continue;
        // When channel 10 is the melody's own, drum notes of other tracks fall through to
        // `others`.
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

}  // namespace varlo::convert
