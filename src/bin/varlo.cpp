// Varlo: the program a user starts.
#include "core/Varlo.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "app/CommandLine.h"
#include "app/Rescue.h"
#include "app/Startup.h"
#include "platform/ProgramExit.h"
#include "platform/real/RealPlatform.h"

int main(int argc, char** argv) {
  const varlo::CommandLine line = varlo::ReadCommandLine(argc, argv, stdout, stderr);
  if (line.status) return *line.status;
  // A file that outgrows a size limit is a failed write, not a killed program.
  std::signal(SIGXFSZ, SIG_IGN);
  varlo::RealPlatform platform;
  varlo::Varlo v(platform);
  varlo::ProgramExit exit;
  try {
    varlo::RunVarlo(v, line.song);
  } catch (varlo::ProgramExit& e) {
    exit = std::move(e);
  } catch (const std::exception& e) {
    // Not a run-time error of the program's own: still give the terminal back.
    exit = varlo::ProgramExit{70, std::string("varlo: internal error: ") + e.what(), true};
  }
  // Every end keeps a song with unsaved changes, a quit by Q too: Q sits
  // beside W, and a slip of the finger must not cost the song.
  std::string rescue;
  try {
    rescue = varlo::KeepUnsavedSong(v);
  } catch (const std::exception& e) {
    rescue = std::string("varlo: the unsaved song could not be kept: ") + e.what();
  }
  if (!exit.report.empty() && !exit.reportShown) {
    for (std::size_t at = 0; at < exit.report.size();) {
      std::size_t end = std::min(exit.report.find('\n', at), exit.report.size());
      platform.console.Write(std::string_view(exit.report).substr(at, end - at));
      platform.console.WriteLn();
      at = end + 1;
    }
  }
  // The song is on disk before the terminal is given back: a terminal that
  // stopped reading cannot cost it.
  std::string lastLines;
  for (const std::string& line : {exit.report, rescue})
    if (!line.empty()) lastLines += line + "\n";
  platform.Shutdown(lastLines);
  return exit.status;
}
