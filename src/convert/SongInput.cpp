#include "convert/SongInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "convert/ConvertError.h"
#include "convert/Text.h"
#include "platform/Files.h"
#include "platform/ProgramExit.h"
#include "store/SongFile.h"

namespace varlo::convert {

namespace {

constexpr std::size_t kShownToken = 40;

// The line (from 1) and the token that ends at byte `end` of the file, read
// again byte by byte: the reader itself only knows that the number was bad.
ConvertError InvalidNumber(const std::string& path, const std::string& file, uint64_t end) {
  std::string before;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    char buf[65536];
    while (before.size() < end) {
      const ssize_t n = ::read(fd, buf, std::min<uint64_t>(sizeof buf, end - before.size()));
      if (n <= 0) break;
      before.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
  }
  std::size_t start = before.size();
  while (start > 0 && static_cast<unsigned char>(before[start - 1]) > 32) --start;
  long line = 1;
  for (std::size_t i = 0; i < start; ++i) {
    // A CR ends a line for the reader; an LF after it belongs to the same end.
    if (before[i] == '\r' || (before[i] == '\n' && (i == 0 || before[i - 1] != '\r'))) ++line;
  }
  std::string token = before.substr(start);
  const bool cut = token.size() > kShownToken;
  if (cut) token.resize(kShownToken);
  return {kInvalidNumberStatus, path + ": line " + std::to_string(line) + ": invalid number \"" +
                                    Cp437ToUtf8(token) + (cut ? "...\"" : "\"")};
}

// Runs one read through the program's checked reader, turning its run-time
// error into a report on `path`.
template <typename Read>
void Checked(Varlo& v, const std::string& path, const std::string& entry, TextIn& in, Read read) {
  try {
    read();
  } catch (const ProgramExit& e) {
    if (e.status == kInvalidNumber)
      throw InvalidNumber(path, v.files().PathOf(entry), in.Consumed());
    throw ConvertError{1, path + ": " + IoErrorText(e.status)};
  }
}

}  // namespace

void LoadSong(Varlo& v, const Place& song) {
  v.files().SetFolder(song.folder);
  TextIn in(v.files());
  in.Open(song.name);
  if (int e = v.files().TakeIoError()) throw ConvertError{1, song.path + ": " + IoErrorText(e)};
  const std::string entry = v.files().Match(song.name);
  Checked(v, song.path, entry, in, [&] { LoadSlots(v, in); });
  v.SongName = song.name;
}

void ReadSettings(Varlo& v, const std::string& folder) {
  v.Tempo = 30;
  v.InterNote = 100;
  v.QuarterNote = 400;
  Files files(folder);
  TextIn in(files);
  in.Open("tempo.cfg");
  if (files.TakeIoError() != 0) return;
  const std::string entry = files.Match("tempo.cfg");
  const std::string path = (folder == "." ? std::string() : folder + "/") + entry;
  try {
    // Each setting as GetConfig reads it: a token and the rest of its line.
    auto setting = [&] {
      int16_t value = in.ReadInt();
      in.SkipLine();
      files.Check("GetConfig");
      return value;
    };
    const int16_t tempo = setting();
    const int16_t gap = setting();
    const int16_t quarter = setting();
    v.Tempo = tempo;
    v.InterNote = gap;
    v.QuarterNote = quarter;
  } catch (const ProgramExit& e) {
    if (e.status == kInvalidNumber) throw InvalidNumber(path, files.PathOf(entry), in.Consumed());
    throw ConvertError{1, path + ": " + IoErrorText(e.status)};
  }
}

}  // namespace varlo::convert
