// The parts of a MIDI file (each channel of each track that has notes), what
// each looks like, and the one a listener would call the tune.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/midi/MidiRead.h"

namespace varlo::convert {

// One note of a channel: note-on and note-off paired per key.
struct Played {
  uint64_t on, off;
  int key;
  std::size_t order;  // in the track
};

// The notes of `channel` (0 to 15) in `t`: a new note-on of a sounding key
// ends the note before it; a note never ended lasts to `end`.
std::vector<Played> PairNotes(const MidiTrack& t, int channel, uint64_t end);

// The last tick of a track.
uint64_t TrackEnd(const MidiTrack& t);
bool HasNotes(const MidiTrack& t);
// The tempo that times `t`: every track's changes, or its own in format 2.
TempoMap TempoOf(const MidiFile& file, const MidiTrack& t);
// How far a syllable may stand from its note's onset: a 64th note.
uint64_t OnsetTolerance(const MidiFile& file);

struct Part {
  int track = 0;     // from 1
  int channel = 0;   // from 1
  std::string name;  // the track's name, as in the file
  int program = -1;  // General MIDI, -1 when never set
  int notes = 0;
  int low = 0, high = 0;  // keys
  double meanKey = 0;
  double soundingUs = 0;  // time with a note of the part sounding
  double chordShare = 0;  // of its notes, those begun while another sounds
  int lyrics = 0;         // syllables that fall on its notes' onsets
  bool drums = false;     // channel 10
  bool bass = false;      // named or programmed as a bass
  // What it looks like beside the others: "melody" (the one chosen),
  // "drums", "bass", "chords", "short" (it does not play through), or "".
  std::string look;
};

struct PartChoice {
  std::vector<Part> parts;  // in track and channel order
  int melody = -1;          // the index of the tune in `parts`, -1 for none
  std::string why;          // "the most lyrics on its notes", for the notice
};

// The syllables of a file: lyric events of every track, or, when there are
// none, the text events from the first note on that are not "@" headers nor,
// at the first note, more than one word (a title or a credit).
struct Syllable {
  uint64_t tick;
  int track;  // from 1
  std::string text;
  bool wordsTrack = false;  // its track has no notes (the .kar layout)
};
std::vector<Syllable> Syllables(const MidiFile& file);

// The parts of `file`, the melody chosen among those of `track` and
// `channel` (from 1; 0 for any; the drums only when `channel` is 10): the
// part with the most syllables on its onsets; else, among the parts that
// sound at least half as long as the longest, not a bass or chords where
// another remains, the highest in mean pitch; chords stay when well above
// every other part with more notes than any (their top line is the tune).
PartChoice FindParts(const MidiFile& file, int track = 0, int channel = 0);

// "C4" for key 60.
std::string KeyName(int key);

}  // namespace varlo::convert
