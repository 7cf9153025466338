#include "store/SongFile.h"

#include <string>

#include "display/Stave.h"
#include "platform/Keyboard.h"
#include "store/SongStore.h"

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

void ReadSong(Varlo& v) {
  Console& c = v.console();
  c.ClearScreen();
  c.Write("Reading Song from Disk");
  c.WriteLn();
  c.Write("Eight Character Name of Song File (Without .vlo extension) :");
  v.SongName = ReadLine(v.platform);
  // A leading slash keeps the seven characters after it.
  if (!v.SongName.empty() && v.SongName[0] == '/') v.SongName = v.SongName.str().substr(1, 7);
  v.SongName = v.SongName.str() + ".vlo";

  TextIn file(v.files());
  file.Open(v.SongName);
  if (v.files().TakeIoError() != 0) {
    c.ClearScreen();
    c.Write("Can't find Song File named ");
    c.Write(v.SongName);
    c.Write(" !!!!!!!!!!");
    c.WriteLn();
    c.WriteLn();
    v.SongName = "Not Found!";
    v.platform.Wait(2000);
    return;
  }
  LoadSlots(v, file);
  DrawStave(v);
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

}  // namespace varlo
