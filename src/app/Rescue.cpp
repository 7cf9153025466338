#include "app/Rescue.h"

#include "store/SongFile.h"

namespace varlo {

namespace {

// Names tried before giving up: a folder full of rescues is a folder to tidy.
constexpr int kNames = 1000;

std::string RescueName(int n) {
  return n == 0 ? "rescue.vlo" : "rescue" + std::to_string(n) + ".vlo";
}

// A song of empty slots alone holds nothing a user made.
bool OnlyEmptySlots(Varlo& v) {
  const SongSlot empty;
  for (int i = 1; i <= v.SongLength; ++i) {
    const SongSlot* slot = v.Slot(i);
    if (slot &&
        (slot->Note != empty.Note || slot->Duration != empty.Duration || !slot->Syllable.empty()))
      return false;
  }
  return true;
}

}  // namespace

std::string KeepUnsavedSong(Varlo& v) {
  if (!v.Unsaved || OnlyEmptySlots(v)) return {};
  Files& files = v.files();
  // Whatever stopped the run may have left an error pending.
  files.TakeIoError();
  for (int n = 0; n < kNames; ++n) {
    const std::string name = RescueName(n);
    if (!files.Match(name).empty()) continue;  // never over a file, whatever its case
    // Another Varlo ended by the same hang-up may be keeping its song in the
    // same folder at the same moment: a name it took meanwhile is passed by.
    TextOut file(files);
    file.Create(name, NameMatch::kNew);
    WriteSlots(v, file, SlotOrder::kForward);
    file.Close();
    if (file.Taken()) {
      files.TakeIoError();
      continue;
    }
    if (int error = files.TakeIoError())
      return "varlo: the unsaved song could not be kept: error " + std::to_string(error) +
             " writing " + name;
    v.Unsaved = false;
    return "varlo: the unsaved song is kept in " + name;
  }
  return "varlo: the unsaved song could not be kept: rescue.vlo to " + RescueName(kNames - 1) +
         " all exist";
}

}  // namespace varlo
