/*
 * Turns a spec string into an output, and falls back to a silent one with a warning when the spec
 * is unknown or the opening fails, so the caller never gets a null pointer.
 */
#include "platform/sound/SoundOutput.h"

#include "platform/sound/SdlOutput.h"
#include "platform/sound/WavOutput.h"

namespace varlo {

namespace {

class Silent : public SoundOutput {
 public:
  void SetTone(int, int64_t) override {}
  void Close(int64_t) override {}
};

// The value as it may be shown on stderr: printable ASCII only.
std::string Shown(std::string_view text) {
  std::string shown;
  // Works for signed and unsigned char alike: a byte above 126 fails one of the two bounds.
  for (char c : text) shown += (c >= ' ' && c <= '~') ? c : '?';
  return shown;
}

}  // namespace

std::unique_ptr<SoundOutput> OpenSoundOutput(std::string_view spec, int64_t nowNs,
                                             std::string& warning) {
  std::unique_ptr<SoundOutput> output;
  std::string reason;
  if (spec.empty() || spec == "sdl") {
    output = OpenSdlOutput(nowNs, reason);
  } else if (spec == "none") {
    // Returns at once, since silence that was asked for needs no warning.
    return std::make_unique<Silent>();
  } else if (spec.starts_with("wav:") && spec.size() > 4) {
    output = OpenWavOutput(std::string(spec.substr(4)), nowNs, reason);
  } else {
    reason = "VARLO_AUDIO \"" + Shown(spec) + "\" is not sdl, wav:PATH or none";
  }
  if (output) return output;
  warning = "varlo: no sound: " + Shown(reason);
  return std::make_unique<Silent>();
}

}  // namespace varlo
