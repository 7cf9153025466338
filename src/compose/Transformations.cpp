/*
 * Changes the slots of a song in place, one command at a time. A command pairs a walk from
 * compose/Walks.h, which picks the slots, with a small operation on one slot; MoveNote guards the
 * operations that move notes. The random commands draw from v.RandomState, so the same state and
 * song give the same result. The walks count with v.Pitch, so a command can leave the cursor
 * elsewhere.
 */
#include "compose/Transformations.h"

#include <array>
#include <cmath>

#include "compose/Beep.h"
#include "compose/Walks.h"
#include "core/PitchTable.h"

namespace varlo {

namespace {

struct PatternStep {
  int16_t note, duration;
};

constexpr std::array<PatternStep, 8> PatternSteps = {{
    {3, 300},
    {1, 100},
    {4, 400},
    {1, 1},
    {5, 50},
    {9, 90},
    {4, 400},
    {6, 600},
}};

constexpr BeepTone kQuickenBeep{1000, 1000};
constexpr BeepTone kRandomBeep{440, 440};
constexpr BeepTone kAddPatternBeep{4000, 440};
constexpr BeepTone kRemovePatternBeep{2000, 440};

// Moves a note (above 0 only) by `delta()`; rests, restart markers and other
// values below 1 are left alone and draw nothing.
template <typename Delta>
auto MoveNote(Delta delta) {
  return [delta](SongSlot& s) {
    if (s.Note > 0) s.Note = Wrap16(s.Note + delta());
  };
}

}  // namespace

// n must be above 0. From state 1 the next state is 134775814, whose high half is 2056, so n = 4
// gives 0.
int RandomBelow(Varlo& v, int n) {
  v.RandomState = v.RandomState * 134775813u + 1u;
  return static_cast<int>((v.RandomState >> 16) % static_cast<uint32_t>(n));
}

// Division drops the fraction: 401 becomes 200, and 1 becomes 0, which doubling cannot bring back.
void HalveDurations(Varlo& v) {
  walks::Full(v, [](SongSlot& s) { s.Duration = static_cast<int16_t>(s.Duration / 2); });
}

void DoubleDurations(Varlo& v) {
  walks::Full(v, [](SongSlot& s) { s.Duration = Wrap16(s.Duration * 2); });
}

void TransposeUp(Varlo& v) {
  walks::Full(v, MoveNote([] { return 1; }));
}

// A note of 1 becomes 0, a rest, and TransposeUp then no longer moves it.
void TransposeDown(Varlo& v) {
  walks::Full(v, MoveNote([] { return -1; }));
}

void RandomRaise(Varlo& v) {
  walks::Full(v, MoveNote([&v] { return 2 * RandomBelow(v, 2); }));
}

void Quicken(Varlo& v) {
  Beep(v, {kQuickenBeep});
  walks::Full(v,
              [](SongSlot& s) { s.Duration = Wrap16(std::lround(s.Duration / kSemitoneRatio)); });
}

// The factor is 2 or 4, never 1. Rests draw a number too, as this does not go through MoveNote.
void RandomStretch(Varlo& v) {
  Beep(v, {kRandomBeep});
  walks::Full(v,
              [&v](SongSlot& s) { s.Duration = Wrap16(s.Duration * 2 * (RandomBelow(v, 2) + 1)); });
}

// The draw of 0 to 3 less 2 moves a note by -2 to 1.
void JitterEven(Varlo& v) {
  Beep(v, {kRandomBeep});
  walks::Pairs(v, 0, MoveNote([&v] { return RandomBelow(v, 4) - 2; }));
}

void JitterOdd(Varlo& v) {
  Beep(v, {kRandomBeep});
  walks::Pairs(v, -1, MoveNote([&v] { return RandomBelow(v, 4) - 2; }));
}

void RaiseScattered(Varlo& v) {
  Beep(v, {kRandomBeep});
  walks::Sixes(v, MoveNote([&v] { return 2 * RandomBelow(v, 2); }));
}

void LowerScattered(Varlo& v) {
  Beep(v, {kRandomBeep});
  walks::Sixes(v, MoveNote([&v] { return -2 * RandomBelow(v, 2); }));
}

void WobbleDownUp(Varlo& v) {
  Beep(v, {kRandomBeep});
  walks::Fours(v, MoveNote([&v] { return -2 * RandomBelow(v, 2); }),
               MoveNote([&v] { return 2 * RandomBelow(v, 2); }));
}

void WobbleUpDown(Varlo& v) {
  Beep(v, {kRandomBeep});
  walks::Fours(v, MoveNote([&v] { return 2 * RandomBelow(v, 2); }),
               MoveNote([&v] { return -2 * RandomBelow(v, 2); }));
}

// MoveNote is not used, so rests change as well: a rest at step 0 becomes note 3, lasting 300
// longer.
void AddPattern(Varlo& v) {
  Beep(v, {kAddPatternBeep});
  walks::Eights(v, [](SongSlot& s, int step) {
    s.Note = Wrap16(s.Note + PatternSteps[step].note);
    s.Duration = Wrap16(s.Duration + PatternSteps[step].duration);
  });
}

// Run straight after AddPattern it restores the song, since the same SongLength picks the same
// groups.
void RemovePattern(Varlo& v) {
  Beep(v, {kRemovePatternBeep});
  walks::Eights(v, [](SongSlot& s, int step) {
    s.Note = Wrap16(s.Note - PatternSteps[step].note);
    s.Duration = Wrap16(s.Duration - PatternSteps[step].duration);
  });
}

}  // namespace varlo
