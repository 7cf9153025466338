#include "app/Step.h"

#include "compose/Compose.h"
#include "core/PitchTable.h"
#include "display/Marker.h"
#include "platform/KeyBytes.h"
#include "playback/Playback.h"

namespace varlo {

namespace {

// One row of the key table: a character, whether it is compared in either
// case, and either a cursor move or a command.
struct KeyRow {
  uint8_t key;
  bool eitherCase;
  int16_t move;
  Command command;
};

constexpr Command kMove{0};

constexpr KeyRow Move(uint8_t key, int16_t semitones) {
  return {key, false, semitones, kMove};
}
constexpr KeyRow Run(uint8_t key, Command command, bool eitherCase = false) {
  return {key, eitherCase, 0, command};
}

// Tested in this order, every row against every key.
constexpr KeyRow kKeyTable[] = {
    Move('8', 1),
    Move('2', -1),
    Move('6', 2),
    Move('4', -2),
    Move(keys::kUp, 1),
    Move(keys::kDown, -1),
    Move(keys::kRight, 2),
    Move(keys::kLeft, -2),
    Run('W', Command::kWritenote, true),
    Run('D', Command::kDeleteNote, true),
    Run('-', Command::kClear),
    Run('^', Command::kHalveDurations),
    Run('*', Command::kDoubleDurations),
    Run('+', Command::kTransposeUp),
    Run('!', Command::kTransposeDown),
    Run('$', Command::kRandomRaise),
    Run('#', Command::kQuicken),
    Run('|', Command::kRandomStretch),
    Run(')', Command::kJitterEven),
    Run('(', Command::kJitterOdd),
    Run('Z', Command::kRaiseScattered),
    Run('V', Command::kLowerScattered),
    Run('C', Command::kWobbleDownUp),
    Run('c', Command::kWobbleUpDown),
    Run('<', Command::kSaveSongReversed),
    Run('>', Command::kSaveSongEvenOdd),
    Run('&', Command::kAddPattern),
    Run('7', Command::kRemovePattern),
    Run('t', Command::kTimeNote),
    Run('n', Command::kNewQuarter),
    Run('I', Command::kNewInit),
    Run('?', Command::kReadSong),
    Run('/', Command::kReadSong),
    Run('S', Command::kSaveSong, true),
    Run('R', Command::kRest, true),
    Run('@', Command::kPlay),
    Run('2', Command::kPlay),
};

uint8_t Upper(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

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
      if (row.command == kMove) {
        v.Pitch = Wrap16(v.Pitch + row.move);
      } else {
        Compose(v, row.command);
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
