// Sound files as wavcheck reads them: a WAV file (16-bit PCM or 32-bit float,
// the first channel of several), or raw 32-bit float mono samples as SDL's
// disk audio driver writes them.
#pragma once

#include <string>
#include <vector>

namespace wavcheck {

struct Audio {
  int rate = 0;
  std::vector<float> samples;  // -1 to 1
};

// A file cut short (its header claiming more than is there) gives what is
// there. False with `error` set when the file cannot be read as a WAV.
bool ReadWav(const std::string& path, Audio& audio, std::string& error);
bool ReadRawF32(const std::string& path, int rate, Audio& audio, std::string& error);

}  // namespace wavcheck
