#include "store/DemoSongs.h"

#include <string>

#include "platform/ProgramExit.h"

namespace varlo {

void MakeDummy(Varlo& v) {
  for (const DemoSong& song : DemoSongs()) {
    // A song file of that name is the user's, whatever it holds.
    if (v.files().IsFile(song.name)) continue;
    TextOut file(v.files());
    file.Create(song.name);
    for (std::string_view line : song.lines) {
      file.Write(line);
      file.WriteLn();
    }
    file.Close();
    if (v.files().TakeIoError() != 0) {
      std::string message = "Error in Opening File " + std::string(song.name);
      v.console().Write(message);
      v.console().WriteLn();
      throw ProgramExit{4, message, true};
    }
  }
}

}  // namespace varlo
