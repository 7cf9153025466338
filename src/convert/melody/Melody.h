// One voice out of a MIDI file: the notes of one track and channel, reduced
// to the highest sounding note at any time, with their lyrics, in time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/midi/MidiRead.h"

namespace varlo::convert {

struct MelodyNote {
  double onUs = 0, offUs = 0;
  uint64_t onTick = 0, offTick = 0;
  int key = 0;
  std::string words;  // the lyric or text at its onset, as in the file
};

struct Melody {
  std::vector<MelodyNote> notes;
  double endUs = 0;  // the end of the track
  uint64_t endTick = 0;
  uint16_t division = 0;             // the file's ticks a quarter note
  double quarterUs = 0;              // its quarter note when one tempo holds throughout, else 0
  bool endsAtRestart = false;        // a song played up to its restart marker
  std::vector<double> restsUs;       // where a rest starts, in a file of Varlo's own
  int track = 0;                     // from 1
  int channel = 0;                   // from 1
  std::vector<std::string> notices;  // what had to change, one line each
};

// `track` and `channel` from 1, or 0 for the first with notes (never channel
// 10, the drums, unless asked for). Throws ConvertError naming `path` when
// there is no such track or channel, or no notes.
Melody ExtractMelody(const MidiFile& file, int track, int channel, const std::string& path);

// Starts the melody at its first note: the silence before it left out (in
// ticks, whole quarter notes of it, so that the beat stays).
void TrimLeadIn(Melody& m);

}  // namespace varlo::convert
