/*
 * Turns a timeline of tone changes into an encoded audio file held in memory. InSamples first
 * moves the times from nanoseconds to sample numbers, the form Render and Encode expect, since
 * Render compares them with its count of samples made. Encode opens libsndfile on a Memory buffer,
 * lets Render push pieces of sound into it, and gives back the bytes only after the library has
 * closed the file. The format table is offered to callers only as far as the library accepts each
 * entry.
 */
#include "convert/Audio.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "convert/ConvertError.h"
#include "platform/sound/Synth.h"

namespace varlo::convert {

namespace {

const AudioFormat kFormats[] = {
    {"wav", "WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"flac", "FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {"ogg", "Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"opus", "Ogg Opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
    {"mp3", "MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
};

// Asks with the same rate and single channel that Encode sets, so both judge a format on equal
// terms.
bool Writable(int format) {
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = format;
  return sf_format_check(&info) != 0;
}

// libsndfile writes into memory, which seeks back to finish a header; the
// file layer then writes the whole and renames it into place.
struct Memory {
  std::string bytes;
  sf_count_t at = 0;
};

sf_count_t Length(void* m) {
  return static_cast<sf_count_t>(static_cast<Memory*>(m)->bytes.size());
}
sf_count_t Seek(sf_count_t offset, int whence, void* m) {
  auto* mem = static_cast<Memory*>(m);
  const sf_count_t base = whence == SEEK_CUR ? mem->at : whence == SEEK_END ? Length(m) : 0;
  // A seek before the first byte is refused and leaves the position where it was; a seek past the
  // end is allowed.
  if (base + offset < 0) return -1;
  mem->at = base + offset;
  return mem->at;
}
sf_count_t Read(void* out, sf_count_t count, void* m) {
  auto* mem = static_cast<Memory*>(m);
  // After a seek past the end the difference is negative; taken as 0, it makes the read return no
  // bytes instead of copying from outside the buffer.
  const sf_count_t left = std::max<sf_count_t>(0, Length(m) - mem->at);
  const sf_count_t n = std::min(count, left);
  if (n > 0) std::memcpy(out, mem->bytes.data() + mem->at, static_cast<std::size_t>(n));
  mem->at += n;
  return n;
}
sf_count_t Write(const void* in, sf_count_t count, void* m) {
  auto* mem = static_cast<Memory*>(m);
  const auto end = static_cast<std::size_t>(mem->at + count);
  // Grows only when the write reaches past the end, so a header can be rewritten in place: with
  // 1000 bytes held, 4 bytes at position 4 end at 8 and the size stays 1000.
  if (end > mem->bytes.size()) mem->bytes.resize(end);
  std::memcpy(mem->bytes.data() + mem->at, in, static_cast<std::size_t>(count));
  mem->at += count;
  return count;
}
sf_count_t Tell(void* m) {
  return static_cast<Memory*>(m)->at;
}

}  // namespace

std::vector<AudioFormat> AudioFormats() {
  std::vector<AudioFormat> out;
  for (const AudioFormat& f : kFormats)
    if (Writable(f.sndfileFormat)) out.push_back(f);
  return out;
}

// Null has two meanings here, an unknown extension or a known one the library cannot write;
// IsAudioExtension tells them apart.
const AudioFormat* FindAudioFormat(const std::string& extension) {
  for (const AudioFormat& f : kFormats)
    if (extension == f.extension) return Writable(f.sndfileFormat) ? &f : nullptr;
  return nullptr;
}

bool IsAudioExtension(const std::string& extension) {
  return std::any_of(std::begin(kFormats), std::end(kFormats),
                     [&](const AudioFormat& f) { return extension == f.extension; });
}

Timeline InSamples(const Timeline& ns) {
  Timeline s = ns;
  // Each absolute time is converted by itself, not added up from lengths, so rounding does not
  // build up along the song.
  for (ToneChange& c : s.changes) c.time = SampleAt(c.time);
  s.end = SampleAt(ns.end);
  return KeepShortestTone(s, SampleAt(kShortestToneNs));
}

void Render(const Timeline& samples, const std::function<void(std::span<const float>)>& sink) {
  Synth synth;
  std::vector<float> buffer(1 << 16);
  int64_t rendered = 0;
  // Takes an absolute sample number, so a change at a time already reached renders nothing and
  // only sets the tone. A stretch of 150000 samples goes out as 65536, 65536 and 18928; the buffer
  // is reused, so the sink must use each piece before it returns.
  auto renderTo = [&](int64_t end) {
    while (rendered < end) {
      const auto n = static_cast<std::size_t>(std::min<int64_t>(end - rendered, buffer.size()));
      synth.Render(std::span(buffer.data(), n));
      sink(std::span<const float>(buffer.data(), n));
      rendered += static_cast<int64_t>(n);
    }
  };
  for (const ToneChange& c : samples.changes) {
    renderTo(c.time);
    synth.SetTone(c.hz);
  }
  renderTo(samples.end);
  synth.SetTone(0);
  // The stop ramp of a tone still sounding at the end.
  while (!synth.Silent()) renderTo(rendered + 1);
}

std::string Encode(const Timeline& samples, const AudioFormat& format, const std::string& title) {
  Memory mem;
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = format.sndfileFormat;
  SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &mem);
  if (!f)
    throw ConvertError{1,
                       std::string("cannot encode ") + format.name + ": " + sf_strerror(nullptr)};
  // Each format keeps it in its own tag: a WAV's INFO list, a Vorbis comment, ID3.
  sf_set_string(f, SF_STR_TITLE, title.c_str());
  // After a failed write the rest is still rendered but no longer handed to the library.
  bool ok = true;
  Render(samples, [&](std::span<const float> piece) {
    const auto n = static_cast<sf_count_t>(piece.size());
    if (ok) ok = sf_write_float(f, piece.data(), n) == n;
  });
  // The reason is read before sf_close, which frees the handle. Closing can still write through
  // the callbacks, so `mem` is complete only afterwards.
  std::string why = ok ? "" : sf_strerror(f);
  if (sf_close(f) != 0 && why.empty()) why = "cannot finish the file";
  if (!ok || !why.empty())
    throw ConvertError{1, std::string("cannot encode ") + format.name + ": " + why};
  return std::move(mem.bytes);
}

}  // namespace varlo::convert
