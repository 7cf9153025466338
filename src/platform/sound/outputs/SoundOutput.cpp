#include "platform/sound/outputs/SoundOutput.h"

#include "platform/sound/outputs/NoneOutput.h"
#include "platform/sound/outputs/SdlOutput.h"
#include "platform/sound/outputs/WavOutput.h"

namespace varlo {

namespace {

// One row per output: the name as VARLO_AUDIO spells it, whether an argument
// follows it after a colon, and its opener.
struct OutputEntry {
  std::string_view name;
  bool takesArgument;
  OutputOpener* open;
};

constexpr OutputEntry kOutputs[] = {
    {"sdl", false, OpenSdlOutput},
    {"wav", true, OpenWavOutput},
    {"none", false, OpenNoneOutput},
};

// The value as it may be shown on stderr: printable ASCII only.
std::string Shown(std::string_view text) {
  std::string shown;
  for (char c : text) shown += (c >= ' ' && c <= '~') ? c : '?';
  return shown;
}

// The row `spec` names and its argument, or nullptr.
const OutputEntry* Find(std::string_view spec, std::string_view& argument) {
  for (const OutputEntry& entry : kOutputs) {
    if (!entry.takesArgument && spec == entry.name) return &entry;
    if (entry.takesArgument && spec.size() > entry.name.size() + 1 &&
        spec.starts_with(entry.name) && spec[entry.name.size()] == ':') {
      argument = spec.substr(entry.name.size() + 1);
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<SoundOutput> OpenSoundOutput(std::string_view spec, int64_t nowNs,
                                             std::string& warning) {
  if (spec.empty()) spec = kOutputs[0].name;
  std::string_view argument;
  std::string reason;
  if (const OutputEntry* entry = Find(spec, argument)) {
    if (auto output = entry->open(argument, nowNs, reason)) return output;
  } else {
    reason = "VARLO_AUDIO \"" + Shown(spec) + "\" is not sdl, wav:PATH or none";
  }
  warning = "varlo: no sound: " + Shown(reason);
  return MakeSilentOutput();
}

}  // namespace varlo
