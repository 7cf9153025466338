#include "app/Step.h"

#include "compose/Compose.h"
#include "display/Marker.h"
#include "sound/PitchTable.h"
#include "sound/Playback.h"

namespace varlo {

namespace {

// One row of the key table: a character, whether it is compared in either
// case, and either a cursor move or a command code.
struct KeyRow {
  uint8_t key;
  bool eitherCase;
  int16_t move;
  int16_t code;
};

constexpr KeyRow kKeyTable[] = {
    {'8', false, 1, 0},   {'2', false, -1, 0},  {'6', false, 2, 0},   {'4', false, -2, 0},
    {'H', false, 1, 0},   {'P', false, -1, 0},  {'M', false, 2, 0},   {'K', false, -2, 0},
    {'W', true, 0, 1},    {'D', true, 0, 2},    {'-', false, 0, 7},   {'^', false, 0, 8},
    {'*', false, 0, 9},   {'+', false, 0, 11},  {'!', false, 0, 12},  {'$', false, 0, 13},
    {'#', false, 0, 14},  {'|', false, 0, 15},  {')', false, 0, 16},  {'(', false, 0, 17},
    {'Z', false, 0, 18},  {'V', false, 0, 19},  {'C', false, 0, 20},  {'c', false, 0, 21},
    {'<', false, 0, 22},  {'>', false, 0, 23},  {'&', false, 0, 24},  {'7', false, 0, 25},
    {'t', false, 0, 26},  {'n', false, 0, 27},  {'I', false, 0, 28},  {'?', false, 0, 6},
    {'/', false, 0, 6},   {'S', true, 0, 5},    {'R', true, 0, 3},    {'@', false, 0, 4},
    {'2', false, 0, 4},
};

uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

}  // namespace

void Step(Varlo& v) {
  Platform& p = v.platform;
  v.Pitch = 27;
  p.ToneOff();
  for (;;) {
    while (!p.KeyWaiting()) {
    }
    v.LastKey = p.ReadKeyChar();
    // Each row is tested on its own with LastKey as it stands then: a command
    // may replace it, and later rows see the new key.
    for (const KeyRow& row : kKeyTable) {
      uint8_t key = row.eitherCase ? Upper(v.LastKey) : v.LastKey;
      if (key != row.key) continue;
      if (row.code == 0) {
        v.Pitch = Wrap16(v.Pitch + row.move);
      } else {
        Compose(v, row.code);
      }
    }
    if (v.LastKey != ' ') SoundOff(v);
    ShowNote(v, Hz(v, v.Pitch));
    if (v.LastKey == 'Q' || v.LastKey == 'q') return;
    if (v.LastKey == ' ') DoSound(v, Hz(v, v.Pitch));
    if (v.Pitch > 61) v.Pitch = 61;
    if (v.Pitch < 1) v.Pitch = 1;
  }
}

}  // namespace varlo
