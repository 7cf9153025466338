#include "convert/SongInput.h"

#include <string>

#include "convert/ConvertError.h"
#include "convert/Text.h"
#include "platform/Files.h"
#include "platform/ProgramExit.h"
#include "store/Settings.h"
#include "store/SongFile.h"

namespace varlo::convert {

namespace {

constexpr std::size_t kShownToken = 40;

// The folder of `place` as typed, "" for the current one, so that a report
// names the file as the user would.
std::string Shown(const std::string& folder, const std::string& entry) {
  return (folder == "." ? std::string() : folder + "/") + entry;
}

// The run-time error of one of the program's checked readers as a report on
// the file `entry`: the line and token of a bad number, else the file
// layer's words for what is wrong with it.
ConvertError Report(Files& files, const std::string& folder, const std::string& entry,
                    const ProgramExit& e, uint64_t stoppedAt) {
  const std::string path = Shown(folder, entry);
  if (e.status == kInvalidNumber) {
    TokenPlace place = TokenEndingAt(files, entry, stoppedAt);
    const bool cut = place.token.size() > kShownToken;
    if (cut) place.token.resize(kShownToken);
    return {kInvalidNumberStatus, path + ": line " + std::to_string(place.line) +
                                      ": invalid number \"" + Cp437ToUtf8(place.token) +
                                      (cut ? "...\"" : "\"")};
  }
  // The words after the report's "Runtime error N at Place." name the file.
  const std::size_t words = e.report.find(". ");
  if (words != std::string::npos) {
    std::string why = e.report.substr(words + 2);
    if (!why.empty() && why.back() == '.') why.pop_back();
    return {1, Shown(folder, why)};
  }
  return {1, path + ": " + IoErrorText(e.status)};
}

}  // namespace

void LoadSong(Varlo& v, const Place& song) {
  v.files().SetFolder(song.folder);
  TextIn in(v.files());
  in.Open(song.name);
  if (!v.files().PendingWhy().empty()) {
    const std::string why = v.files().PendingWhy();
    v.files().TakeIoError();
    throw ConvertError{1, Shown(song.folder, why)};
  }
  if (int e = v.files().TakeIoError()) throw ConvertError{1, song.path + ": " + IoErrorText(e)};
  const std::string entry = v.files().Match(song.name);
  try {
    LoadSlots(v, in);
  } catch (const ProgramExit& e) {
    throw Report(v.files(), song.folder, entry, e, in.Consumed());
  }
  v.SongName = song.name;
}

void ReadSettings(Varlo& v, const std::string& folder) {
  v.files().SetFolder(folder);
  uint64_t stoppedAt = 0;
  try {
    ReadConfig(v, &stoppedAt);
  } catch (const ProgramExit& e) {
    const std::string entry = v.files().Match(kSettingsFile);
    throw Report(v.files(), folder, entry.empty() ? kSettingsFile : entry, e, stoppedAt);
  }
}

}  // namespace varlo::convert
