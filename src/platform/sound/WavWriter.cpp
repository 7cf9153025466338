#include "platform/sound/WavWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/TextOut.h"

namespace varlo {

namespace {

constexpr size_t kHeaderBytes = 44;
// Some readers take the sizes as signed: stop short of 2 GiB (about 6 hours).
constexpr uint32_t kMaxDataBytes = 0x7FFF0000;

void PutU16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* at, uint32_t v) {
  PutU16(at, v & 0xFFFF);
  PutU16(at + 2, v >> 16);
}

std::array<uint8_t, kHeaderBytes> Header(uint32_t dataBytes) {
  std::array<uint8_t, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  PutU32(&h[4], 36 + dataBytes);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  PutU32(&h[16], 16);  // fmt chunk size
  PutU16(&h[20], 1);   // PCM
  PutU16(&h[22], 1);   // mono
  PutU32(&h[24], kSampleRate);
  PutU32(&h[28], kSampleRate * 2);  // bytes per second
  PutU16(&h[32], 2);                // bytes per frame
  PutU16(&h[34], 16);               // bits per sample
  std::memcpy(&h[36], "data", 4);
  PutU32(&h[40], dataBytes);
  return h;
}

bool WriteAll(int fd, const uint8_t* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

int16_t ToS16(float x) {
  return static_cast<int16_t>(std::lround(std::clamp(x, -1.0f, 1.0f) * 32767));
}

}  // namespace

std::unique_ptr<WavWriter> WavWriter::Create(const std::string& path, std::string& reason) {
  const std::size_t slash = path.rfind('/');
  std::string folder = ".";
  std::string name = path;
  if (slash != std::string::npos) {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
  auto writer = std::make_unique<WavWriter>(path, folder);
  writer->out_.Create(name, NameMatch::kExact);
  if (writer->files_.Pending()) {
    reason = writer->PendingWords();
    return nullptr;
  }
  writer->fd_ = writer->out_.Descriptor();
  const auto header = Header(0);
  if (!WriteAll(writer->fd_, header.data(), header.size(), 0)) {
    reason = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;  // the temporary file goes with the writer
  }
  return writer;
}

std::string WavWriter::PendingWords() const {
  const std::string& why = files_.PendingWhy();
  if (why.empty()) {
    if (files_.Pending() == kPathNotFound) return "cannot write " + path_ + ": not a file name";
    return "cannot write " + path_ + " (error " + std::to_string(files_.Pending()) + ")";
  }
  // The words name the entry in its folder; the folder as given goes before.
  const std::size_t slash = path_.rfind('/');
  return (slash == std::string::npos ? std::string() : path_.substr(0, slash + 1)) + why;
}

void WavWriter::SetTone(int hz, int64_t sample) {
  if (fd_ < 0) return;
  if (auto stop = rule_.TakeDue(sample)) Sound(*stop);
  if (auto now = rule_.Take(sample, hz)) Sound(*now);
}

void WavWriter::Sound(const SoundedChange& change) {
  RenderTo(change.time);
  synth_.SetTone(change.hz);
}

void WavWriter::Finish(int64_t sample) {
  if (fd_ < 0) return;
  if (auto stop = rule_.TakeDue(ShortestTone::kForever)) Sound(*stop);
  RenderTo(sample);
  synth_.SetTone(0);
  RenderTo(rendered_ + Synth::kRampSamples);
  fd_ = -1;
  if (failed_) {
    problem_ = "cannot write " + path_ + ": " + std::strerror(failedErrno_);
    files_.SetPending(kDiskWriteError);  // abandoned: the old file stays
  }
  out_.Close();
  if (problem_.empty() && files_.Pending()) problem_ = PendingWords();
}

// Renders and writes the samples up to `end`, then fixes the sizes in the
// header once, so that a file cut short by a crash is still a valid WAV.
void WavWriter::RenderTo(int64_t end) {
  bool wrote = false;
  while (rendered_ < end) {
    const auto n = static_cast<size_t>(std::min<int64_t>(end - rendered_, kChunk));
    synth_.Render(std::span(floats_.data(), n));
    rendered_ += static_cast<int64_t>(n);
    if (failed_ || dataBytes_ + 2 * n > kMaxDataBytes) continue;
    for (size_t i = 0; i < n; ++i) PutU16(&bytes_[2 * i], static_cast<uint16_t>(ToS16(floats_[i])));
    if (!WriteAll(fd_, bytes_.data(), 2 * n, static_cast<off_t>(kHeaderBytes + dataBytes_))) {
      failed_ = true;  // the program goes on; the end of the run says so
      failedErrno_ = errno;
      continue;
    }
    dataBytes_ += static_cast<uint32_t>(2 * n);
    wrote = true;
  }
  const auto header = Header(dataBytes_);
  if (wrote && !WriteAll(fd_, header.data(), header.size(), 0)) {
    failed_ = true;
    failedErrno_ = errno;
  }
}

}  // namespace varlo
