// The song played as "@" plays it, on a platform of its own: a virtual clock
// and a recorded tone timeline, no terminal, no keys but the stop key at the
// restart marker. Play itself runs, so the timeline is the live one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Varlo.h"
#include "platform/sound/ShortestTone.h"

namespace varlo::convert {

struct ToneChange {
  int64_t time;  // ns from the start of playback (or samples, see InSamples)
  int hz;        // 0: silence
  int note;      // the slot's Note that sounds (meaningless for silence)
  int slot;      // the slot played
};

// What a note's redraw put on the stave: the marker at its row and the
// syllable after it (CP437), as ShowNote wrote them.
struct Shown {
  int64_t time;  // as ToneChange::time
  int slot;
  int row;  // MarkerRow
  std::string marker;
  std::string syllable;
};

struct Timeline {
  std::vector<ToneChange> changes;  // in time order, each a real change
  std::vector<Shown> shown;         // in time order, one per note played
  int64_t end = 0;                  // when playback ended
  bool endedAtMarker = false;       // at a restart marker (else after the last slot)
  std::vector<int> played;          // the slots in the order played, loops included
  std::vector<int64_t> playedEnds;  // when each of them ended
};

// Plays the song in `v` (its settings as they stand) with Wait units of
// `unitUs`; a restart marker is played through `loops` times in all, and
// playback ends at it the last time.
Timeline PlayTimeline(Varlo& v, double unitUs, int loops);

// The timeline as the speaker sounds it: the rule of the shortest tone
// (platform/sound/ShortestTone.h) applied to every change, with `shortest`
// in the timeline's own time unit.
Timeline KeepShortestTone(const Timeline& t, int64_t shortest);

}  // namespace varlo::convert
