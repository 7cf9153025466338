#include "platform/sound/BufferFrames.h"

#include <cstdlib>

#include "platform/Text.h"

namespace varlo {

namespace {
// What the PulseAudio path holds without gaps here.
constexpr int kDefaultFrames = 256;
constexpr int kMinFrames = 32, kMaxFrames = 8192;

// The frames VARLO_AUDIO_FRAMES asks for, or 0 when it is not such a number.
long FramesAsked(const char* text) {
  char* end = nullptr;
  const long frames = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || frames < kMinFrames || frames > kMaxFrames) return 0;
  return frames;
}

}  // namespace

int BufferFrames() {
  const char* text = std::getenv("VARLO_AUDIO_FRAMES");
  if (text == nullptr || *text == '\0') return kDefaultFrames;
  const long frames = FramesAsked(text);
  return frames == 0 ? kDefaultFrames : static_cast<int>(frames);
}

std::string BufferFramesWarning() {
  const char* text = std::getenv("VARLO_AUDIO_FRAMES");
  if (text == nullptr || *text == '\0' || FramesAsked(text) != 0) return {};
  return "VARLO_AUDIO_FRAMES \"" + ShownAscii(text) +
         "\" is not a whole number from 32 to 8192; 256 is used";
}

}  // namespace varlo
