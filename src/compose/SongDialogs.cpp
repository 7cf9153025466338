#include "compose/SongDialogs.h"

#include "display/Stave.h"
#include "platform/Keyboard.h"
#include "store/SongFile.h"

namespace varlo {

namespace {

// Prompts for the name, writes the slots in `order` and reports a file that
// could not be made. The store is left as it was.
void SaveInOrder(Varlo& v, SlotOrder order) {
  Console& c = v.console();
  c.ClearScreen();
  c.Write("Eight Character Song name without extension :");
  v.SongName = ReadLine(v.platform);
  v.SongName = v.SongName.str() + ".vlo";

  TextOut file(v.files());
  file.Create(v.SongName);
  WriteSlots(v, file, order);
  file.Close();
  if (v.files().TakeIoError() != 0) {
    c.Write("Error in Making File ");
    c.Write(v.SongName);
    c.WriteLn();
  }
  v.Pitch = 1;
}

}  // namespace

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

void SaveSong(Varlo& v) {
  SaveInOrder(v, SlotOrder::kForward);
}
void SaveSongReversed(Varlo& v) {
  SaveInOrder(v, SlotOrder::kReversed);
}
void SaveSongEvenOdd(Varlo& v) {
  SaveInOrder(v, SlotOrder::kEvenThenOdd);
}

}  // namespace varlo
