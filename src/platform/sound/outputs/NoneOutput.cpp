/*
 * Accepts tone changes and a close but does nothing with them, so a run needs no sound device.
 */
#include "platform/sound/outputs/NoneOutput.h"

namespace varlo {

namespace {

class Silent : public SoundOutput {
 public:
  void SetTone(int, int64_t) override {}
  void Close(int64_t) override {}
};

}  // namespace

std::unique_ptr<SoundOutput> MakeSilentOutput() {
  return std::make_unique<Silent>();
}

// The reason string stays as the caller left it.
std::unique_ptr<SoundOutput> OpenNoneOutput(std::string_view, int64_t, std::string&) {
  return MakeSilentOutput();
}

}  // namespace varlo
