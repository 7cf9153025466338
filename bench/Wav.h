// Reading the speaker's output back: a WAV file or the raw stream of SDL2's
// disk driver, and the spans in which a tone sounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varlo::bench {

struct Audio {
  int rate = 0;                // frames per second
  std::vector<float> samples;  // mono, full scale 1.0
};

// A PCM WAV file of 16-bit integer or 32-bit float samples; the first
// channel is taken. False when the file is missing or not such a file.
bool ReadWav(const std::string& path, Audio& out);

// A headerless stream as SDL2's disk driver writes it.
enum class RawFormat { kS16, kF32 };
bool ReadRaw(const std::string& path, RawFormat format, int rate, int channels, Audio& out);

// A span of samples [start, end) in which a tone sounds.
struct Tone {
  int64_t start, end;
};

}  // namespace varlo::bench
