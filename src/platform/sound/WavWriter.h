// The speaker's voice streamed into a 16-bit mono 48 kHz WAV file: the
// synthesiser rendered up to each tone change, the header's sizes fixed after
// every write, so that a file cut short by a crash is still a valid WAV.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/ShortestTone.h"
#include "platform/sound/Synth.h"

namespace varlo {

class WavWriter {
 public:
  // Creates (or replaces) the file at `path` with an empty WAV; on failure
  // nullptr, and `reason` says why.
  static std::unique_ptr<WavWriter> Create(const std::string& path, std::string& reason);
  explicit WavWriter(int fd) : fd_(fd) {}
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  // The tone from sample `sample` on (samples before it are rendered first),
  // through the shortest-tone rule.
  void SetTone(int hz, int64_t sample);
  // Silence from `sample`, the stop ramp rendered, and the file closed.
  void Finish(int64_t sample);
  // False once a write failed; the file keeps what was written.
  bool ok() const { return !failed_; }

 private:
  void RenderTo(int64_t end);
  void Sound(const SoundedChange& change);

  static constexpr size_t kChunk = 4096;
  int fd_;
  Synth synth_;
  ShortestTone rule_{ShortestToneIn(1e9 / kSampleRate)};
  int64_t rendered_ = 0;
  uint32_t dataBytes_ = 0;
  bool failed_ = false;
  std::array<float, kChunk> floats_{};
  std::array<uint8_t, 2 * kChunk> bytes_{};
};

}  // namespace varlo
