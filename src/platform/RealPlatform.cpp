#include "platform/RealPlatform.h"

namespace varlo {

// Placeholder until the terminal backend is written.
struct RealPlatform::Impl {};
RealPlatform::RealPlatform() = default;
RealPlatform::~RealPlatform() = default;
bool RealPlatform::KeyWaiting() { return true; }
uint8_t RealPlatform::ReadKeyChar() { return 'q'; }
void RealPlatform::ToneOn(int) {}
void RealPlatform::ToneOff() {}
void RealPlatform::Wait(uint16_t) {}
void RealPlatform::Shutdown() {}

}  // namespace varlo
