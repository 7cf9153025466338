#include "store/SongFile.h"

#include <string>

#include "core/SongStore.h"

namespace varlo {

namespace {

// A load stops when the counter reaches the last slot, so slot 500 is never
// read into.
constexpr int16_t kLoadCap = kSlots;

}  // namespace

void LoadSlots(Varlo& v, TextIn& file) {
  v.Pitch = 1;
  for (;;) {
    SongSlot& slot = v.Song[v.Pitch];
    slot.Note = file.ReadInt();
    slot.Duration = file.ReadInt();
    slot.Syllable = file.ReadText(SyllableText::kMax);
    file.SkipLine();
    v.files().Check("LoadSlots");
    ++v.Pitch;
    bool ended = file.Eof();
    v.files().Check("LoadSlots");
    if (ended || v.Pitch == kLoadCap) break;
  }
  file.Close();
  v.files().Check("LoadSlots");
  if (v.Pitch < kLoadCap) ResetSlots(v, v.Pitch);
  v.NotePos = v.Pitch;
  v.SongLength = v.Pitch;
}

void StartupLoad(Varlo& v) {
  v.SongName = "oratel.vlo";
  TextIn file(v.files());
  file.Open(v.SongName);
  v.files().Check("StartupLoad");
  LoadSlots(v, file);
}

void WriteSlotLine(Varlo& v, TextOut& file, int slot) {
  const SongSlot* s = v.Slot(slot);
  if (!s) return;
  file.WriteInt(s->Note);
  file.Write(" ");
  file.WriteInt(s->Duration);
  file.Write(" ");
  file.Write(s->Syllable);
  file.WriteLn();
}

void WriteSlots(Varlo& v, TextOut& file, SlotOrder order) {
  const int length = v.SongLength;
  switch (order) {
    case SlotOrder::kForward:
      for (int i = 1; i <= length; ++i) WriteSlotLine(v, file, i);
      break;
    case SlotOrder::kReversed:
      for (int i = length; i >= 1; --i) WriteSlotLine(v, file, i);
      break;
    case SlotOrder::kEvenThenOdd:
      for (int i = 2; i <= length; i += 2) WriteSlotLine(v, file, i);
      for (int i = 1; i <= length; i += 2) WriteSlotLine(v, file, i);
      break;
  }
}

}  // namespace varlo
