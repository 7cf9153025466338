#include "app/Startup.h"

#include "app/Step.h"
#include "compose/Compose.h"
#include "compose/SongDialogs.h"
#include "core/Init.h"
#include "display/Instructions.h"
#include "display/Stave.h"
#include "platform/ProgramExit.h"
#include "store/Settings.h"
#include "store/SongFile.h"

namespace varlo {

void Roll(Varlo& v) {
  for (int line = 0; line < 24; ++line) {
    v.console().WriteLn();
    v.platform.WaitRepeated(v.Tempo, 100);
  }
}

void Callexit(Varlo& v) {
  static constexpr const char* kExitText[] = {
      "Varlo v. Beta 3.0",
      "Adjust Tempo.cfg file to suit your System speed!",
      "First, load up Tempo.cfg in WordPad.",
      "then change the 30 in line one to a larger number.",
      "then save the file as type text.",
      "then re-run varlo.exe",
  };
  v.platform.ToneOff();
  v.console().ClearScreen();
  // Tempo and InterNote go back as the file gave them, since "-" sets them
  // for this session only; QuarterNote as held ("n" sets it on purpose). The
  // scroll below still runs at the session's Tempo.
  const int16_t tempo = v.Tempo, interNote = v.InterNote;
  v.Tempo = v.ConfigTempo;
  v.InterNote = v.ConfigInterNote;
  PutConfig(v);
  v.Tempo = tempo;
  v.InterNote = interNote;
  for (const char* line : kExitText) {
    v.console().Write(line);
    v.console().WriteLn();
  }
  Roll(v);
  throw ProgramExit{0, {}, false};
}

void RunVarlo(Varlo& v, std::string_view song) {
  init(v);
  GetConfig(v);
  StartupLoad(v);
  DrawStave(v);
  Compose(v, Command::kPlay);  // the greeting
  init(v);
  GetConfig(v);
  ShowInstructions(v);
  DrawStave(v);
  if (!song.empty()) {
    LoadSongNamed(v, song);
    DrawStave(v);
  }
  Step(v);
  Callexit(v);
}

}  // namespace varlo
