#include "store/DemoSongs.h"

#include <string>

#include "platform/ProgramExit.h"
#include "store/SongFile.h"

namespace varlo {

void MakeDummy(Varlo& v) {
  for (const DemoSong& song : DemoSongs()) {
    // A song file of that name is the user's; one that is no song (a damaged
    // greeting) is mended.
    if (v.files().IsFile(song.name) && !HoldsNoSong(v.files(), song.name)) continue;
    TextOut file(v.files());
    file.Create(song.name);
    for (std::string_view line : song.lines) {
      file.Write(line);
      file.WriteLn();
    }
    file.Close();
    if (v.files().Pending() != 0) {
      std::string message = "Error in Opening File " + std::string(song.name);
      v.console().Write(message);
      v.console().WriteLn();
      std::string why = v.files().PendingWhy();
      v.files().TakeIoError();
      if (!why.empty()) {
        why += ".";
        v.console().Write(why);
        v.console().WriteLn();
        message += "\n" + why;
      }
      throw ProgramExit{4, message, true};
    }
  }
}

}  // namespace varlo
