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
  Change(hz);
}

void FakePlatform::ToneOff() {
  polling_ = false;
  Change(0);
}

void FakePlatform::Change(int hz) {
  const auto time = static_cast<int64_t>(now);
  if (auto stop = rule_.TakeDue(time)) Sound(*stop);
  if (auto change = rule_.Take(time, hz)) Sound(*change);
  // A stop held back is on the timeline at once; a tone before it shortens it.
  if (auto held = rule_.HeldUntil()) tones.back().end = static_cast<uint64_t>(*held);
}

void FakePlatform::Sound(const SoundedChange& change) {
  const auto time = static_cast<uint64_t>(change.time);
  if (!tones.empty() && tones.back().end > time) tones.back().end = time;
  if (change.hz > 0) tones.push_back(Tone{change.hz, time, kSounding});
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

void FakePlatform::WaitRepeated(int times, uint16_t n) {
  if (times <= 0) return;
  polling_ = false;
  Present();
  now += static_cast<uint64_t>(times) * n;
}

}  // namespace varlo
