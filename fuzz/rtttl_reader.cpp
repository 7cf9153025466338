// Arbitrary bytes as a file of RTTTL strings for varlo-convert: each string
// read by the grammar, and the file converted to a song as the command line
// converts it, the first string and one picked by the input's size. A
// string it cannot read is refused with its file, line and column; any other
// gives notes in RTTTL's four octaves, each of a length of a finite, positive
// time, and a song of 1 to 499 lines of Notes 0 or 1 to 60 and Durations 0
// to 32767.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "convert/Cli.h"
#include "convert/devices/RtttlRead.h"
#include "convert/song/ConvertError.h"
#include "convert/song/SongInput.h"

namespace varlo::fuzz {
namespace {

// Far beyond a ringtone, small enough that one input stays quick.
constexpr std::size_t kMaxInput = 16 << 10;

void CheckRefusal(const std::string& message, const std::string& place) {
  Require(message.starts_with(place), "a refusal without its place");
  Require(message.find('\n') == std::string::npos, "a refusal of more than one line");
}

void CheckSong(const std::string& text) {
  std::istringstream in(text);
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    ++lines;
    std::istringstream fields(line);
    long note = -2, duration = -1;
    fields >> note >> duration;
    Require(note == 0 || (note >= 1 && note <= 60), "a Note outside the 60 pitches");
    Require(duration >= 0 && duration <= 32767, "a Duration outside 0..32767");
  }
  Require(lines >= 1 && lines <= convert::kMaxLines,
          "a song of no lines or more than a load reads");
}

}  // namespace
}  // namespace varlo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace varlo;
  using namespace varlo::fuzz;
  const std::string bytes(reinterpret_cast<const char*>(data), std::min(size, kMaxInput));
  const std::string path = "in.rtttl";
  std::vector<convert::RtttlLine> lines;
  try {
    lines = convert::RtttlLines(bytes, path);
  } catch (const convert::ConvertError&) {
    Fail("a line of 16 KiB at most refused as too long");
  }
  for (const convert::RtttlLine& line : lines) {
    try {
      const convert::RtttlTune tune = convert::ReadRtttl(line, path);
      Require(!tune.notes.empty(), "a tune without notes");
      for (const convert::RtttlNote& n : tune.notes) {
        Require(n.semitone >= -1 && n.semitone < 48, "a note outside octaves 4 to 7");
        Require(std::isfinite(n.us) && n.us > 0, "a note of no finite length");
      }
    } catch (const convert::ConvertError& e) {
      Require(e.status == 1, "a refusal with another status");
      CheckRefusal(e.message, path + ": line " + std::to_string(line.number) + ", column ");
    }
  }

  Scratch& scratch = Scratch::Get();
  scratch.Empty();
  std::ofstream(std::filesystem::path(scratch.path()) / "in.rtttl", std::ios::binary) << bytes;
  const std::string in = scratch.path() + "/in.rtttl", out = scratch.path() + "/out.vlo";
  for (const std::string& track : {std::string("1"), std::to_string(1 + size % 4)}) {
    std::filesystem::remove(out);
    std::ostringstream standardOut, standardErr;
    const int status = convert::Run({"--track", track, in, out}, standardOut, standardErr);
    Require(status == 0 || status == 1, "an RTTTL file ends with another status");
    std::ifstream song(out, std::ios::binary);
    Require(status == 0 || !song, "a song written for a refused file");
    if (status == 0) {
      Require(static_cast<bool>(song), "no song written");
      CheckSong({std::istreambuf_iterator<char>(song), {}});
    }
  }
  return 0;
}
