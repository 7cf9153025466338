#include "store/SongSave.h"

#include "platform/Keyboard.h"
#include "store/SongFile.h"

namespace varlo {

namespace {

using Order = void (*)(Varlo& v, TextOut& file, int length);

// Prompts for the name, writes the slots in `order` and reports a file that
// could not be made. The store is left as it was.
void SaveInOrder(Varlo& v, Order order) {
  Console& c = v.console();
  c.ClearScreen();
  c.Write("Eight Character Song name without extension :");
  v.SongName = ReadLine(v.platform);
  v.SongName = v.SongName.str() + ".vlo";

  TextOut file(v.files());
  file.Create(v.SongName);
  order(v, file, v.SongLength);
  file.Close();
  if (v.files().TakeIoError() != 0) {
    c.Write("Error in Making File ");
    c.Write(v.SongName);
    c.WriteLn();
  }
  v.Pitch = 1;
}

void Forward(Varlo& v, TextOut& file, int length) {
  for (int i = 1; i <= length; ++i) WriteSlotLine(v, file, i);
}

void Backward(Varlo& v, TextOut& file, int length) {
  for (int i = length; i >= 1; --i) WriteSlotLine(v, file, i);
}

void EvenThenOdd(Varlo& v, TextOut& file, int length) {
  for (int i = 2; i <= length; i += 2) WriteSlotLine(v, file, i);
  for (int i = 1; i <= length; i += 2) WriteSlotLine(v, file, i);
}

}  // namespace

void SaveSong(Varlo& v) {
  SaveInOrder(v, Forward);
}
void SaveSongReversed(Varlo& v) {
  SaveInOrder(v, Backward);
}
void SaveSongEvenOdd(Varlo& v) {
  SaveInOrder(v, EvenThenOdd);
}

}  // namespace varlo
