#include "convert/audio/Audio.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "convert/song/ConvertError.h"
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

bool Writable(int format) {
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = format;
  return sf_format_check(&info) != 0;
}

}  // namespace

std::vector<AudioFormat> AudioFormats() {
  std::vector<AudioFormat> out;
  for (const AudioFormat& f : kFormats)
    if (Writable(f.sndfileFormat)) out.push_back(f);
  return out;
}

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
  for (ToneChange& c : s.changes) c.time = SampleAt(c.time);
  s.end = SampleAt(ns.end);
  return KeepShortestTone(s, SampleAt(kShortestToneNs));
}

void Render(const Timeline& samples, const std::function<void(std::span<const float>)>& sink) {
  Synth synth;
  std::vector<float> buffer(1 << 16);
  int64_t rendered = 0;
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

int Encode(const Timeline& samples, const AudioFormat& format, const std::string& title, int fd) {
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = format.sndfileFormat;
  // The file stays open: the file layer completes it (flush, rename) or
  // removes it.
  SNDFILE* f = sf_open_fd(fd, SFM_WRITE, &info, 0);
  if (!f)
    throw ConvertError{1,
                       std::string("cannot encode ") + format.name + ": " + sf_strerror(nullptr)};
  // Each format keeps it in its own tag: a WAV's INFO list, a Vorbis comment, ID3.
  sf_set_string(f, SF_STR_TITLE, title.c_str());
  bool ok = true;
  int writeErrno = 0;
  auto failed = [&] {
    ok = false;
    if (sf_error(f) == SF_ERR_SYSTEM) writeErrno = errno;
  };
  Render(samples, [&](std::span<const float> piece) {
    const auto n = static_cast<sf_count_t>(piece.size());
    if (ok && sf_write_float(f, piece.data(), n) != n) failed();
  });
  std::string why = ok ? "" : sf_strerror(f);
  errno = 0;
  if (sf_close(f) != 0 && ok) {
    ok = false;
    writeErrno = errno;
    why = "cannot finish the file";
  }
  if (writeErrno != 0) return writeErrno;
  if (!ok) throw ConvertError{1, std::string("cannot encode ") + format.name + ": " + why};
  return 0;
}

}  // namespace varlo::convert
