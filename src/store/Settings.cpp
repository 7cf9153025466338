#include "store/Settings.h"

#include "platform/ProgramExit.h"
#include "platform/TextIn.h"
#include "platform/TextOut.h"
#include "store/DemoSongs.h"

namespace varlo {

namespace {

// A checked operation on the settings file: the report says what is wrong
// with the file when the file layer knows ("tempo.cfg is a folder, not a
// file"), since the error number alone does not name it.
void Check(Varlo& v, std::string_view place) {
  Files& files = v.files();
  if (files.Pending() == 0) return;
  std::string why = files.PendingWhy();
  ProgramExit e = RunError(files.TakeIoError(), place);
  if (!why.empty()) e.report += "\n" + why + ".";
  throw e;
}

// One setting: an integer token and the rest of its line, checked together.
int16_t ReadSetting(Varlo& v, TextIn& file) {
  int16_t value = file.ReadInt();
  file.SkipLine();
  Check(v, "GetConfig");
  return value;
}

void WriteLine(Varlo& v, TextOut& file, std::string_view text) {
  file.Write(text);
  file.WriteLn();
  Check(v, "PutConfig");
}

void WriteSetting(Varlo& v, TextOut& file, int16_t value, std::string_view comment) {
  file.WriteInt(value);
  WriteLine(v, file, comment);
}

}  // namespace

bool ReadConfig(Varlo& v, uint64_t* stoppedAt) {
  TextIn file(v.files());
  file.Open(kSettingsFile);
  if (v.files().Pending() == kFileNotFound) {
    v.files().TakeIoError();
    v.Tempo = kDefaultTempo;
    v.InterNote = kDefaultInterNote;
    v.QuarterNote = kDefaultQuarterNote;
    return false;
  }
  Check(v, "GetConfig");
  try {
    const int16_t tempo = ReadSetting(v, file);
    const int16_t gap = ReadSetting(v, file);
    const int16_t quarter = ReadSetting(v, file);
    file.Close();
    Check(v, "GetConfig");
    v.Tempo = tempo;
    v.InterNote = gap;
    v.QuarterNote = quarter;
  } catch (const ProgramExit&) {
    if (stoppedAt) *stoppedAt = file.Consumed();
    throw;
  }
  return true;
}

void GetConfig(Varlo& v) {
  // Only a file that does not exist makes a first run; one that is there but
  // cannot be read stops the program before anything is written.
  if (!ReadConfig(v)) {
    // The settings file marks the first run as done, so it comes after the
    // demo songs: a first run cut short is a first run again.
    MakeDummy(v);
    PutConfig(v);
    return;
  }
  v.ConfigTempo = v.Tempo;
  v.ConfigInterNote = v.InterNote;
}

void PutConfig(Varlo& v) {
  TextOut file(v.files());
  file.Create(kSettingsFile);
  Check(v, "PutConfig");
  WriteSetting(v, file, v.Tempo, " (tempo adjustment - 300 for 2 Ghz)");
  WriteSetting(v, file, v.InterNote, " (microscopic internote timing)");
  WriteSetting(v, file, v.QuarterNote, " (400 is standard duration of a quarter note)");
  WriteLine(v, file, "Note: Adjust tempo and internote timing to suit your system!");
  WriteLine(v, file, "Encode Flats as the Sharp of the next lower note.");
  file.Close();
  Check(v, "PutConfig");
  v.ConfigTempo = v.Tempo;
  v.ConfigInterNote = v.InterNote;
}

}  // namespace varlo
