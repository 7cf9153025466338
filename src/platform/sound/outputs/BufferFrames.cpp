#include "platform/sound/outputs/BufferFrames.h"

#include <cstdlib>

namespace varlo {

namespace {
// What the PulseAudio path holds without gaps here.
constexpr int kDefaultFrames = 256;
constexpr int kMinFrames = 32, kMaxFrames = 8192;
}  // namespace

int BufferFrames() {
  const char* text = std::getenv("VARLO_AUDIO_FRAMES");
  if (text == nullptr || *text == '\0') return kDefaultFrames;
  char* end = nullptr;
  const long frames = std::strtol(text, &end, 10);
  if (*end != '\0' || frames < kMinFrames || frames > kMaxFrames) return kDefaultFrames;
  return static_cast<int>(frames);
}

}  // namespace varlo
