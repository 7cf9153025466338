#include "platform/sound/SoundOutput.h"

namespace varlo {

namespace {
// Placeholder until the sound backends are written: always silent.
class Silent : public SoundOutput {
 public:
  void SetTone(int, int64_t) override {}
  void Close(int64_t) override {}
};
}  // namespace

std::unique_ptr<SoundOutput> OpenSoundOutput(std::string_view, int64_t, std::string&) {
  return std::make_unique<Silent>();
}

}  // namespace varlo
