#include "compose/SongDialogs.h"

#include <string>

#include "display/Stave.h"
#include "platform/Cp437.h"
#include "platform/Keyboard.h"
#include "store/SongFile.h"

namespace varlo {

namespace {

// How long a message that must be read stays on the screen, in real time.
constexpr int kMessageMs = 2000;

constexpr std::string_view kExtension = ".vlo";

// A name of blanks alone would make a hidden file ".vlo" or one no listing
// shows plainly.
bool Blank(std::string_view typed) {
  return typed.find_first_not_of(' ') == std::string_view::npos;
}

// Prompts for the name, writes the slots in `order` and reports a file that
// could not be made. The store is left as it was; Escape leaves the prompt
// with the song's name and Pitch as they were. Only the forward save holds
// the song as it stands, so only it clears the unsaved mark.
void SaveInOrder(Varlo& v, SlotOrder order) {
  Console& c = v.console();
  c.ClearScreen();
  c.Write("Eight Character Song name without extension :");
  std::optional<std::string> typed = ReadLine(v.platform);
  if (!typed) return;
  v.SongName = *typed;
  v.SongName = v.SongName.str() + std::string(kExtension);

  // A name cut into its extension would save over another song that
  // shares its first characters.
  bool failed = Blank(*typed) || !v.SongName.str().ends_with(kExtension);
  if (!failed) {
    TextOut file(v.files());
    file.Create(Cp437NameToUtf8(v.SongName));
    WriteSlots(v, file, order);
    file.Close();
    failed = v.files().TakeIoError() != 0;
  }
  if (failed) {
    c.Write("Error in Making File ");
    c.Write(v.SongName);
    c.WriteLn();
    // The stave is drawn again as soon as the command returns.
    v.platform.HoldMessage(kMessageMs);
  } else if (order == SlotOrder::kForward) {
    v.Unsaved = false;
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
  if (std::optional<std::string> typed = ReadLine(v.platform)) LoadSongNamed(v, *typed);
}

void LoadSongNamed(Varlo& v, std::string_view typed) {
  Console& c = v.console();
  // SongName takes the name only once the song is in: a file that does not
  // read leaves everything as it was.
  FixedText<20> name(typed);
  // A leading slash keeps the seven characters after it.
  if (!name.empty() && name[0] == '/') name = name.str().substr(1, 7);
  name = name.str() + std::string(kExtension);

  const std::string onDisk = Cp437NameToUtf8(name);
  TextIn file(v.files());
  // A name cut into its extension is no song's name: it would open a file
  // that shares its first characters, as a save would replace it.
  const bool cut = !name.str().ends_with(kExtension);
  if (!cut) file.Open(onDisk);
  if (cut || v.files().TakeIoError() != 0) {
    c.ClearScreen();
    c.Write("Can't find Song File named ");
    c.Write(name);
    c.Write(" !!!!!!!!!!");
    c.WriteLn();
    c.WriteLn();
    v.SongName = "Not Found!";
    v.platform.HoldMessage(kMessageMs);
    return;
  }
  if (std::optional<LoadFailure> failure = TryLoadSlots(v, file, onDisk)) {
    c.ClearScreen();
    c.Write("Can't read Song File named ");
    c.Write(name);
    if (failure->error == kInvalidNumber) {
      c.Write(": no number in line ");
    } else {
      c.Write(": error " + std::to_string(failure->error) + " in line ");
    }
    c.WriteInt(failure->line);
    c.WriteLn();
    c.WriteLn();
    c.Write("The song is as it was.");
    c.WriteLn();
    v.platform.HoldMessage(kMessageMs);
    return;
  }
  v.SongName = name;
  v.Unsaved = false;
  DrawStave(v);
  // A UTF-8 song may hold letters the screen cannot show: they read as "?".
  if (const std::size_t unmapped = file.Unmapped()) {
    c.GotoCell(1, Console::kRows);
    c.Write(std::to_string(unmapped) + (unmapped == 1 ? " letter has" : " letters have") +
            " no code page 437 form");
    v.platform.HoldMessage(kMessageMs);
  }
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
