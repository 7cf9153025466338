// A song's timeline as an audio file: the speaker's voice (the synthesiser of
// the live outputs) encoded by libsndfile.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "convert/song/Timeline.h"

namespace varlo::convert {

struct AudioFormat {
  const char* extension;
  const char* name;
  int sndfileFormat;
};

// The formats this libsndfile build can write, by extension.
std::vector<AudioFormat> AudioFormats();
// The format for `extension`, or nullptr.
const AudioFormat* FindAudioFormat(const std::string& extension);
// True for an extension that names an audio format, written or not here.
bool IsAudioExtension(const std::string& extension);

// The timeline (in ns) with its times as sample indices at 48 kHz, and the
// shortest-tone rule applied in samples.
Timeline InSamples(const Timeline& ns);
// The mono samples (full scale 1) of the timeline, rendered to its end and
// then to the end of the last stop ramp, handed to `sink` piece by piece.
void Render(const Timeline& samples, const std::function<void(std::span<const float>)>& sink);
// The timeline encoded into `fd` (a new file open for reading and writing,
// which seeks; left open) as it is rendered, `title` (UTF-8) its title.
// Returns 0, or the errno of a write to the file that failed (a full disk,
// a size limit); throws ConvertError when the encoder fails otherwise.
int Encode(const Timeline& samples, const AudioFormat& format, const std::string& title, int fd);

}  // namespace varlo::convert
