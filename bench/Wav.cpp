/*
 * Turns a sound file into mono floats for the benchmarks to compare. Both readers load the whole
 * file with Slurp and end in Decode, which keeps the first channel. ReadWav walks the RIFF chunks
 * to learn the format, while ReadRaw has no header to go by and depends on the format, rate and
 * channel count its caller passes. Decode only appends, so each reader clears the samples before
 * calling it.
 */
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace varlo::bench {

namespace {

// A file that cannot be opened comes back as an empty string, which both readers turn into false.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le32(const std::string& b, std::size_t at) {
  uint32_t v = 0;
  // The cast to uint8_t stops a byte of 0x80 or more from being sign-extended over the others.
  // Bytes 44 AC 00 00 give 0xAC44, which is 44100.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}
uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// Frames of interleaved samples, the first channel kept.
void Decode(const char* data, std::size_t bytes, bool isFloat, int bits, int channels,
            std::vector<float>& out) {
  std::size_t frame = static_cast<std::size_t>(bits / 8 * channels);
  // A partial frame at the end is dropped: 10 bytes of 16-bit stereo (4-byte frames) give 2
  // samples. There must be at least one channel, or the step would be 0 and the loop would not
  // advance.
  for (std::size_t at = 0; at + frame <= bytes; at += frame) {
    if (isFloat) {
      float f;
      std::memcpy(&f, data + at, sizeof f);
      out.push_back(f);
    } else {
      int16_t s;
      std::memcpy(&s, data + at, sizeof s);
      // Maps -32768 to exactly -1.0 and 32767 to just under 1.0.
      out.push_back(static_cast<float>(s) / 32768.0f);
    }
  }
}

}  // namespace

bool ReadWav(const std::string& path, Audio& out) {
  std::string b = Slurp(path);
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
  int format = 0, channels = 0, bits = 0;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    std::string id = b.substr(at, 4);
    std::size_t size = Le32(b, at + 4);
    std::size_t body = at + 8;
    if (id == "fmt " && body + 16 <= b.size()) {
      format = Le16(b, body);
      channels = Le16(b, body + 2);
      out.rate = static_cast<int>(Le32(b, body + 4));
      bits = Le16(b, body + 14);
    } else if (id == "data") {
      // A file cut short (or still being written) keeps what is there.
      std::size_t have = std::min(size, b.size() - body);
      // Format 3 is IEEE float and 1 is integer PCM. A data chunk met before any fmt chunk finds
      // format still 0 and is refused.
      bool isFloat = format == 3 && bits == 32;
      if (!(isFloat || (format == 1 && bits == 16)) || channels < 1) return false;
      out.samples.clear();
      Decode(b.data() + body, have, isFloat, bits, channels, out.samples);
      return true;
    }
    // RIFF pads a chunk of odd size with one byte: a body at 20 with size 5 puts the next chunk at
    // 26.
    at = body + size + (size & 1);
  }
  return false;
}

bool ReadRaw(const std::string& path, RawFormat format, int rate, int channels, Audio& out) {
  std::string b = Slurp(path);
  if (b.empty()) return false;
  out.rate = rate;
  out.samples.clear();
  bool isFloat = format == RawFormat::kF32;
  Decode(b.data(), b.size(), isFloat, isFloat ? 32 : 16, channels, out.samples);
  return true;
}

}  // namespace varlo::bench
