#include "convert/song/SongInput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "convert/song/ConvertError.h"
#include "convert/song/DescriptorInput.h"
#include "convert/song/Utf8Text.h"
#include "platform/BytesIn.h"
#include "platform/Cp437.h"
#include "platform/Files.h"
#include "platform/ProgramExit.h"
#include "platform/TextIn.h"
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
                    const ProgramExit& e, uint64_t stoppedAt, const std::string& shown = {}) {
  const std::string path = shown.empty() ? Shown(folder, entry) : shown;
  if (e.status == kInvalidNumber) {
    TokenPlace place = TokenEndingAt(files, entry, stoppedAt);
    const bool cut = place.token.size() > kShownToken;
    if (cut) place.token.resize(kShownToken);
    return {kInvalidNumberStatus, path + ": line " + std::to_string(place.line) +
                                      ": invalid number \"" + Cp437ToUtf8(place.token) +
                                      (cut ? "...\"" : "\"")};
  }
  // The line after the report's "Runtime error N at Place." names the file.
  const std::size_t words = e.report.find(".\n");
  if (words != std::string::npos) {
    std::string why = e.report.substr(words + 2);
    if (!why.empty() && why.back() == '.') why.pop_back();
    return {1, Shown(folder, why)};
  }
  return {1, path + ": " + IoErrorText(e.status)};
}

// The words of a read's errno, the usual ones in the terms of a shell.
std::string ReadFailure(int err) {
  switch (err) {
    case EBADF:
      return "not open for reading (closed, or open for writing only)";
    case EISDIR:
      return "a folder, not a file";
    default:
      return std::strerror(err);
  }
}

}  // namespace

std::string ReadStandardInput(std::istream& in, std::size_t max) {
  std::string bytes;
  char buf[65536];
  while (bytes.size() <= max && in.read(buf, sizeof buf).gcount() > 0)
    bytes.append(buf, static_cast<std::size_t>(in.gcount()));
  const auto* fd = dynamic_cast<const DescriptorInput*>(in.rdbuf());
  if (fd && fd->Error() != 0)
    throw ConvertError{1, "standard input: cannot be read: " + ReadFailure(fd->Error())};
  if (in.bad()) throw ConvertError{1, "standard input: read error"};
  return bytes;
}

std::size_t LoadSongBytes(Varlo& v, std::string_view bytes) {
  // The bytes go into a file of memory, never on disk, which the file layer
  // reads by its name under /proc/self/fd like any song, reports included.
  const int fd = memfd_create("standard input", MFD_CLOEXEC);
  std::size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (fd < 0 || done < bytes.size()) {
    if (fd >= 0) ::close(fd);
    throw ConvertError{1, "standard input: cannot hold it in memory"};
  }
  const std::string folder = "/proc/self/fd";
  const std::string entry = std::to_string(fd);
  v.files().SetFolder(folder);
  TextIn in(v.files());
  in.Open(entry);
  const int e = v.files().TakeIoError();
  try {
    if (e) throw ConvertError{1, "standard input: " + IoErrorText(e)};
    LoadSlots(v, in);
  } catch (const ProgramExit& exit) {
    const ConvertError report = Report(v.files(), folder, entry, exit, in.Consumed(), "-");
    ::close(fd);
    throw report;
  } catch (...) {
    ::close(fd);
    throw;
  }
  in.Close();
  ::close(fd);
  v.SongName = "-";
  return in.Unmapped();
}

std::size_t LoadSong(Varlo& v, const Place& song) {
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
  // As Varlo's screen shows it: the name on disk is UTF-8, the screen's
  // bytes code page 437 (a name that is no UTF-8 is a PC's, in 437 already).
  v.SongName = Utf8NameToCp437(song.name).value_or(song.name);
  return in.Unmapped();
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
