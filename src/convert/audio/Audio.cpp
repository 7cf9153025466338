#include "convert/audio/Audio.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The encoder's file through our own calls, so that every write it makes,
// its last flush at close included, is checked: some encoders (MP3) let a
// short write pass. A failed write is kept and the encoder told it went
// well: the file is abandoned anyway, and an encoder that fails in the
// middle of its work (Ogg) leaks and writes on stderr of its own.
struct FileIo {
  int fd;
  int error = 0;  // the first write that failed, sticky
};

sf_count_t IoLength(void* user) {
  struct stat st {};
  return fstat(static_cast<FileIo*>(user)->fd, &st) == 0 ? st.st_size : -1;
}

sf_count_t IoSeek(sf_count_t offset, int whence, void* user) {
  return lseek(static_cast<FileIo*>(user)->fd, offset, whence);
}

sf_count_t IoTell(void* user) {
  return lseek(static_cast<FileIo*>(user)->fd, 0, SEEK_CUR);
}

sf_count_t IoRead(void* ptr, sf_count_t count, void* user) {
  auto& io = *static_cast<FileIo*>(user);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t n =
        read(io.fd, static_cast<char*>(ptr) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

sf_count_t IoWrite(const void* ptr, sf_count_t count, void* user) {
  auto& io = *static_cast<FileIo*>(user);
  for (sf_count_t done = 0; done < count && !io.error;) {
    const ssize_t n =
        write(io.fd, static_cast<const char*>(ptr) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) io.error = n < 0 ? errno : ENOSPC;
    if (n > 0) done += n;
  }
  return count;
}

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
  FileIo io{fd};
  SF_VIRTUAL_IO calls{IoLength, IoSeek, IoRead, IoWrite, IoTell};
  // The file stays open: the file layer completes it (flush, rename) or
  // removes it.
  SNDFILE* f = sf_open_virtual(&calls, SFM_WRITE, &info, &io);
  if (!f) {
    if (io.error) return io.error;
    throw ConvertError{1,
                       std::string("cannot encode ") + format.name + ": " + sf_strerror(nullptr)};
  }
  // Each format keeps it in its own tag: a WAV's INFO list, a Vorbis comment, ID3.
  sf_set_string(f, SF_STR_TITLE, title.c_str());
  bool ok = true;
  Render(samples, [&](std::span<const float> piece) {
    const auto n = static_cast<sf_count_t>(piece.size());
    if (ok && (sf_write_float(f, piece.data(), n) != n || io.error)) ok = false;
  });
  std::string why = ok ? "" : sf_strerror(f);
  if (sf_close(f) != 0 && ok) {
    ok = false;
    why = "cannot finish the file";
  }
  if (io.error) return io.error;
  if (!ok) throw ConvertError{1, std::string("cannot encode ") + format.name + ": " + why};
  return 0;
}

}  // namespace varlo::convert
