#include "store/DemoSongs.h"

#include <algorithm>
#include <string>

#include "platform/ProgramExit.h"
#include "platform/TextOut.h"
#include "store/SongFile.h"

namespace varlo {

namespace {

constexpr std::string_view kWayOut = "Start Varlo in a folder you can write.";

}  // namespace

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
      if (!why.empty()) why += ".";
      // A folder no file can be made in has one way out.
      if (!v.files().FolderWritable()) why += (why.empty() ? "" : "\n") + std::string(kWayOut);
      for (std::size_t at = 0; at < why.size();) {
        const std::size_t end = std::min(why.find('\n', at), why.size());
        v.console().Write(std::string_view(why).substr(at, end - at));
        v.console().WriteLn();
        at = end + 1;
      }
      if (!why.empty()) message += "\n" + why;
      throw ProgramExit{4, message, true};
    }
  }
}

}  // namespace varlo
