/*
 * Loads a whole file into memory and turns its bytes into float samples. ReadWav walks the chunks
 * after the 12-byte header, keeps the format fields it meets and decodes the first data chunk, so
 * the fmt chunk must come before it. ReadRawF32 has no header to go by and takes the rate from its
 * caller.
 */
#include "WavRead.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace wavcheck {

namespace {

// Little-endian, read from the last byte down: 80 BB gives 0xBB80, or 48000. The uint8_t cast
// keeps bytes from 0x80 up from sign-extending over the others. The caller must check the bounds.
uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

bool Slurp(const std::string& path, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

}  // namespace

bool ReadWav(const std::string& path, Audio& audio, std::string& error) {
  std::string b;
  if (!Slurp(path, b, error)) return false;
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    error = path + ": not a WAV file";
    return false;
  }
  uint32_t format = 0, channels = 0, bits = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const size_t size = Le(b, at + 4, 4);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
      format = Le(b, body, 2);
      channels = Le(b, body + 2, 2);
      audio.rate = static_cast<int>(Le(b, body + 4, 4));
      bits = Le(b, body + 14, 2);
    } else if (id == "data") {
      const bool pcm16 = format == 1 && bits == 16, float32 = format == 3 && bits == 32;
      if (!(pcm16 || float32) || channels == 0 || audio.rate <= 0) {
        error = path + ": not 16-bit PCM or 32-bit float";
        return false;
      }
      const size_t frame = channels * bits / 8;
      const size_t end = body + std::min(size, b.size() - body);
      // Stepping by whole frames and decoding only the start of each picks the first channel; a
      // partial last frame is left out.
      for (size_t p = body; p + frame <= end; p += frame) {
        if (pcm16) {
          audio.samples.push_back(static_cast<int16_t>(Le(b, p, 2)) / 32768.0f);
        } else {
          float x;
          std::memcpy(&x, &b[p], 4);
          audio.samples.push_back(x);
        }
      }
      return true;
    }
    // Chunks are padded to an even length, and size does not count the pad byte.
    at = body + size + (size & 1);
  }
  error = path + ": no sound data";
  return false;
}

bool ReadRawF32(const std::string& path, int rate, Audio& audio, std::string& error) {
  std::string b;
  if (!Slurp(path, b, error)) return false;
  audio.rate = rate;
  // Up to three bytes after the last whole sample are dropped.
  audio.samples.resize(b.size() / 4);
  std::memcpy(audio.samples.data(), b.data(), audio.samples.size() * 4);
  return true;
}

}  // namespace wavcheck
