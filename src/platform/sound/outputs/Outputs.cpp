#include "platform/sound/outputs/Outputs.h"

#include <vector>

#include "platform/Text.h"
#include "platform/sound/outputs/NoneOutput.h"
#include "platform/sound/outputs/PcspkrOutput.h"
#include "platform/sound/outputs/PulseOutput.h"
#include "platform/sound/outputs/SdlOutput.h"
#include "platform/sound/outputs/WavOutput.h"

namespace varlo {

namespace {

// Whether an argument follows the name, after a colon.
enum class Argument { kNone, kRequired, kOptional };

// One row per output: the name as VARLO_AUDIO spells it, its argument and
// its opener.
struct OutputEntry {
  std::string_view name;
  Argument argument;
  OutputOpener* open;
};

constexpr OutputEntry kOutputs[] = {
    {"pulse", Argument::kNone, OpenPulseOutput}, {"sdl", Argument::kNone, OpenSdlOutput},
    {"wav", Argument::kRequired, OpenWavOutput}, {"pcspkr", Argument::kOptional, OpenPcspkrOutput},
    {"none", Argument::kNone, OpenNoneOutput},
};

// A PulseAudio server where one answers (most desktops), else SDL2's choice.
constexpr std::string_view kDefault = "pulse,sdl";
constexpr std::string_view kKnown = "pulse, sdl, wav:PATH, pcspkr[:DEVICE] or none";

// The row `spec` names and its argument, or nullptr.
const OutputEntry* Find(std::string_view spec, std::string_view& argument) {
  for (const OutputEntry& entry : kOutputs) {
    if (entry.argument != Argument::kRequired && spec == entry.name) {
      argument = {};
      return &entry;
    }
    if (entry.argument != Argument::kNone && spec.size() > entry.name.size() + 1 &&
        spec.starts_with(entry.name) && spec[entry.name.size()] == ':') {
      argument = spec.substr(entry.name.size() + 1);
      return &entry;
    }
  }
  return nullptr;
}

// Whether `text` begins with an output's name, as a list item does.
bool StartsWithName(std::string_view text) {
  for (const OutputEntry& entry : kOutputs) {
    if (!text.starts_with(entry.name)) continue;
    std::string_view rest = text.substr(entry.name.size());
    if (rest.empty() || rest[0] == ',' || rest[0] == ':') return true;
  }
  return false;
}

// "pcspkr,sdl": the outputs to try in order. A comma inside an argument (a
// path) stays part of it unless an output's name follows.
std::vector<std::string_view> Items(std::string_view spec) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  for (std::size_t i = 0; i < spec.size(); ++i) {
    if (spec[i] != ',') continue;
    std::string_view item = spec.substr(start, i - start);
    if (item.find(':') != std::string_view::npos && !StartsWithName(spec.substr(i + 1))) continue;
    items.push_back(item);
    start = i + 1;
  }
  items.push_back(spec.substr(start));
  return items;
}

}  // namespace

std::unique_ptr<SoundOutput> OpenSoundOutput(std::string_view spec, int64_t nowNs,
                                             std::string& warning) {
  if (spec.empty()) spec = kDefault;
  const std::vector<std::string_view> items = Items(spec);
  std::string reasons;
  bool triedFile = false;
  for (std::string_view item : items) {
    std::string_view argument;
    std::string reason;
    if (const OutputEntry* entry = Find(item, argument)) {
      if (auto output = entry->open(argument, nowNs, reason)) return output;
      // Each reason says which output it is about.
      reason = std::string(entry->name) + ": " + reason;
      triedFile = triedFile || entry->open == OpenWavOutput;
    } else {
      reason = "VARLO_AUDIO \"" + ShownAscii(item) + "\" is not " + std::string(kKnown);
    }
    reasons += (reasons.empty() ? "" : "; ") + reason;
  }
  warning = "varlo: no sound: " + ShownAscii(reasons);
  // Where no device plays, a file still can.
  if (!triedFile)
    warning += "\nvarlo: VARLO_AUDIO=wav:FILE records the sound in a WAV file instead";
  return MakeSilentOutput();
}

}  // namespace varlo
