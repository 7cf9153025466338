// The speaker's voice streamed into a 16-bit mono 48 kHz WAV file: the
// synthesiser rendered up to each tone change. The file is written as every
// file of the program is, to a temporary file renamed over the old one when
// the recording ends, so a recording cut short never replaces a file; the
// header's sizes are fixed after every write, so what a crash leaves behind
// is still a valid WAV.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Files.h"
#include "platform/TextOut.h"
#include "platform/sound/ShortestTone.h"
#include "platform/sound/Synth.h"

namespace varlo {

class WavWriter {
 public:
  // Starts a recording that Finish puts at `path`, creating it or replacing
  // the file there by the rules of a save (a link another user planted in a
  // shared folder, a link to nothing, a read-only file and anything but a
  // regular file are refused); on failure nullptr, and `reason` says why.
  static std::unique_ptr<WavWriter> Create(const std::string& path, std::string& reason);
  WavWriter(std::string path, std::string folder)
      : path_(std::move(path)), files_(std::move(folder)) {}
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  // Without Finish the recording is abandoned: the old file stays.
  ~WavWriter() = default;

  // The tone from sample `sample` on (samples before it are rendered first),
  // through the shortest-tone rule.
  void SetTone(int hz, int64_t sample);
  // Silence from `sample`, the stop ramp rendered, and the file put in
  // place; a recording whose write failed is dropped and the old file stays.
  void Finish(int64_t sample);
  // Why the recording was not kept, after Finish; empty when it was.
  const std::string& Problem() const { return problem_; }

 private:
  void RenderTo(int64_t end);
  void Sound(const SoundedChange& change);
  // The file layer's pending error in words, with the path as given.
  std::string PendingWords() const;

  static constexpr size_t kChunk = 4096;
  std::string path_;
  Files files_;
  TextOut out_{files_};
  int fd_ = -1;  // the temporary file, until Finish
  Synth synth_;
  ShortestTone rule_{ShortestToneIn(1e9 / kSampleRate)};
  int64_t rendered_ = 0;
  uint32_t dataBytes_ = 0;
  bool failed_ = false;
  int failedErrno_ = 0;
  std::string problem_;
  std::array<float, kChunk> floats_{};
  std::array<uint8_t, 2 * kChunk> bytes_{};
};

}  // namespace varlo
