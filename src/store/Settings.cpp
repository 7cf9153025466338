#include "store/Settings.h"

#include "store/DemoSongs.h"

namespace varlo {

namespace {

constexpr const char* kSettingsFile = "tempo.cfg";

// One setting: an integer token and the rest of its line, checked together.
int16_t ReadSetting(Varlo& v, TextIn& file) {
  int16_t value = file.ReadInt();
  file.SkipLine();
  v.files().Check("GetConfig");
  return value;
}

void WriteLine(Varlo& v, TextOut& file, std::string_view text) {
  file.Write(text);
  file.WriteLn();
  v.files().Check("PutConfig");
}

void WriteSetting(Varlo& v, TextOut& file, int16_t value, std::string_view comment) {
  file.WriteInt(value);
  WriteLine(v, file, comment);
}

}  // namespace

void GetConfig(Varlo& v) {
  TextIn file(v.files());
  file.Open(kSettingsFile);
  // Whatever keeps the file from opening, it counts as missing.
  if (v.files().TakeIoError() != 0) {
    v.Tempo = 30;
    v.InterNote = 100;
    v.QuarterNote = 400;
    PutConfig(v);
    MakeDummy(v);
    return;
  }
  v.Tempo = ReadSetting(v, file);
  v.InterNote = ReadSetting(v, file);
  v.QuarterNote = ReadSetting(v, file);
  file.Close();
  v.files().Check("GetConfig");
  v.ConfigTempo = v.Tempo;
  v.ConfigInterNote = v.InterNote;
}

void PutConfig(Varlo& v) {
  TextOut file(v.files());
  file.Create(kSettingsFile);
  v.files().Check("PutConfig");
  WriteSetting(v, file, v.Tempo, " (tempo adjustment - 300 for 2 Ghz)");
  WriteSetting(v, file, v.InterNote, " (microscopic internote timing)");
  WriteSetting(v, file, v.QuarterNote, " (400 is standard duration of a quarter note)");
  WriteLine(v, file, "Note: Adjust tempo and internote timing to suit your system!");
  WriteLine(v, file, "Encode Flats as the Sharp of the next lower note.");
  file.Close();
  v.files().Check("PutConfig");
  v.ConfigTempo = v.Tempo;
  v.ConfigInterNote = v.InterNote;
}

}  // namespace varlo
