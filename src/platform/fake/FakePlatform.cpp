#include "platform/fake/FakePlatform.h"

namespace varlo {

void FakePlatform::TypeAt(uint64_t time, std::string_view keys) {
  for (char c : keys) keys_.push_back(Key{time, static_cast<uint8_t>(c)});
}

void FakePlatform::Present() {
  ++presents;
  if (onPresent) onPresent(*this);
}

bool FakePlatform::KeyWaiting() {
  ++polls;
  Present();
  if (!keys_.empty() && keys_.front().time <= now) return true;
  // A single empty poll (playback looks once between slots) costs no time.
  // A loop that only polls waits: the clock runs on to the next key, and a
  // script with no key left has ended.
  if (polling_) {
    if (keys_.empty()) throw ScriptEnded{};
    now = keys_.front().time;
  }
  polling_ = true;
  return false;
}

uint8_t FakePlatform::ReadKeyChar() {
  polling_ = false;
  Present();
  if (keys_.empty()) throw ScriptEnded{};
  if (keys_.front().time > now) now = keys_.front().time;
  uint8_t c = keys_.front().ch;
  keys_.pop_front();
  return c;
}

void FakePlatform::ToneOn(int hz) {
  polling_ = false;
  if (!tones.empty() && tones.back().end == kSounding) {
    if (tones.back().hz == hz) return;
    tones.back().end = now;
  }
  tones.push_back(Tone{hz, now, kSounding});
}

void FakePlatform::ToneOff() {
  polling_ = false;
  if (!tones.empty() && tones.back().end == kSounding) tones.back().end = now;
}

void FakePlatform::HoldMessage(int ms) {
  polling_ = false;
  Present();
  Hold hold{now, ms, {}};
  for (int row = 1; row <= Console::kRows; ++row) hold.rows.push_back(console.RowTrimmed(row));
  holds.push_back(std::move(hold));
}

void FakePlatform::Wait(uint16_t n) {
  polling_ = false;
  Present();
  now += n;
}

}  // namespace varlo
