#include "compose/Recording.h"

#include "compose/Beep.h"
#include "core/Init.h"
#include "platform/Keyboard.h"
#include "store/Settings.h"

namespace varlo {

namespace {

constexpr BeepTone kWriteBeep{1000, 2000};
constexpr BeepTone kBackHigh{1000, 1000}, kBackLow{800, 1000};
constexpr BeepTone kInitHigh{2000, 1000}, kInitLow{400, 1000};

// Back one slot, never below slot 1; the song shortens with it when the
// recording position was its last slot.
void StepBack(Varlo& v) {
  if (v.NotePos == v.SongLength) v.SongLength = Wrap16(v.SongLength - 1);
  v.NotePos = Wrap16(v.NotePos - 1);
  if (v.NotePos < 1) v.NotePos = 1;
}

// On one slot, never past slot 500; the song grows with it.
void Advance(Varlo& v) {
  v.NotePos = Wrap16(v.NotePos + 1);
  if (v.NotePos > kSlots) v.NotePos = kSlots;
  if (v.NotePos > v.SongLength) v.SongLength = v.NotePos;
}

// How long the word on a typo stays on the screen, in real time.
constexpr int kTypoMs = 2000;

// Puts `saved` back on the screen. Its version is moved past the screen's
// own, so that the terminal never takes it for a frame it has shown.
void PutBack(Console& screen, const Console& saved) {
  Console back = saved;
  const int col = back.CursorCol(), row = back.CursorRow();
  while (back.Version() <= screen.Version()) {
    back.GotoCell(1, 1);
    back.WriteLn();
  }
  back.GotoCell(col, row);
  screen = back;
}

// Asks until the answer is a number: a typo or a blank line is said, held on
// the screen, and the question is asked again on the screen as it was.
// Nothing when Escape leaves the question; the screen is then as it was.
std::optional<int16_t> Ask(Varlo& v, std::string_view prompt) {
  Console& c = v.console();
  const Console before = c;
  for (;;) {
    c.Write(prompt);
    IntAnswer answer = ReadIntAnswer(v.platform);
    if (answer.kind == IntAnswer::kNumber) return answer.value;
    if (answer.kind == IntAnswer::kLeft) {
      PutBack(c, before);
      return std::nullopt;
    }
    c.Write(prompt.substr(0, prompt.find_first_not_of(' ')));
    c.Write("Not a number: type digits, then Enter.");
    v.platform.HoldMessage(kTypoMs);
    PutBack(c, before);
  }
}

}  // namespace

// With NotePos 0 (after playing an empty song) there is no slot to record
// into: the note or rest is lost, and the advance still moves to slot 1.
void Writenote(Varlo& v) {
  Beep(v, {kWriteBeep});
  if (SongSlot* slot = v.Slot(v.NotePos)) {
    slot->Note = v.Pitch;
    slot->Duration = v.QuarterNote;
  }
  Advance(v);
}

void DeleteNote(Varlo& v) {
  Beep(v, {kBackHigh, kBackLow});
  StepBack(v);
  // The duration stays: the note becomes a rest of the same length.
  if (SongSlot* slot = v.Slot(v.NotePos)) slot->Note = 0;
}

// R and t mark the song themselves: leaving the question gives back the song,
// the recording position and the mark as they were.
void Rest(Varlo& v) {
  SongSlot* slot = v.Slot(v.NotePos);
  const int16_t note = slot ? slot->Note : 0;
  const bool unsaved = v.Unsaved;
  v.Unsaved = true;
  if (slot) slot->Note = 0;
  std::optional<int16_t> duration = Ask(v, "                        Rest Duration? 100-800");
  if (!duration) {
    if (slot) slot->Note = note;
    v.Unsaved = unsaved;
    return;
  }
  if (slot) slot->Duration = *duration;
  Advance(v);
}

void TimeNote(Varlo& v) {
  Beep(v, {kBackHigh, kBackLow});
  const int16_t notePos = v.NotePos, songLength = v.SongLength;
  const bool unsaved = v.Unsaved;
  v.Unsaved = true;
  StepBack(v);
  std::optional<int16_t> duration = Ask(v, "                            Duration? 1/8=200 W=1600");
  if (!duration) {
    v.NotePos = notePos;
    v.SongLength = songLength;
    v.Unsaved = unsaved;
    return;
  }
  if (SongSlot* slot = v.Slot(v.NotePos)) slot->Duration = *duration;
  Advance(v);
}

void NewQuarter(Varlo& v) {
  if (std::optional<int16_t> duration =
          Ask(v, "                      NEW MELODY NOTE DURATION  400"))
    v.QuarterNote = *duration;
}

// Tempo and InterNote stay at the 1 that init gives them until NewInit or
// the next start.
void Clear(Varlo& v) {
  init(v);
  v.Unsaved = false;  // the song is given up on purpose
}

void NewInit(Varlo& v) {
  Beep(v, {kInitHigh, kInitLow, kInitHigh, kInitLow, kInitHigh, kInitLow});
  init(v);
  v.Unsaved = false;  // the song is given up on purpose
  GetConfig(v);
}

}  // namespace varlo
