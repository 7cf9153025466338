// When each note of a song file should sound when it is played: the ideal
// schedule that the WAV output is measured against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varlo::bench {

struct Slot {
  int note, duration;
};

// The slots of a song file as the program loads them: two integer tokens a
// line, at most 499 lines, then the empty slot (a rest of 100) after them.
std::vector<Slot> ReadSongSlots(const std::string& path);

// A note's span, in Wait units from the start of playback.
struct Scheduled {
  int note;
  int64_t start, end;
};

struct Schedule {
  std::vector<Scheduled> notes;  // the slots with a Note other than 0
  int64_t total = 0;             // all holds and gaps
};

// Playback: each slot holds Tempo x Duration units, then InterNote units of
// silence. Stops at a restart marker, which makes playback endless.
Schedule PlaySchedule(const std::vector<Slot>& slots, int tempo, int interNote);

}  // namespace varlo::bench
