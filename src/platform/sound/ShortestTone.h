// Every tone is heard: a tone switched off (or retuned to silence) less than
// kShortestToneNs after it started still sounds until then, unless the next
// change comes first and ends it at its own time. Nothing else moves. Every
// output applies this one rule to the stream of tone changes it is given (the
// SDL device, the WAV file, the fake platform's timeline, and any renderer of
// songs), each in its own time unit (samples, Wait units, nanoseconds).
//
//   ShortestTone rule(ShortestToneIn(unitNs));
//   for each change (time, hz), times never going back:
//     if (auto c = rule.TakeDue(time)) Sound(*c);    // a held-back stop, first
//     if (auto c = rule.Take(time, hz)) Sound(*c);
//   at the end: if (auto c = rule.TakeDue(kForever)) Sound(*c);
//
// While a stop is held back, HeldUntil() says when it falls due, so that an
// output rendering ahead of the next change can let it out in time.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace varlo {

inline constexpr int64_t kShortestToneNs = 2'000'000;

// kShortestToneNs in a time unit of `unitNs` nanoseconds, rounded to the
// nearest and at least 1.
int64_t ShortestToneIn(double unitNs);

struct SoundedChange {
  int64_t time;
  int hz;  // 0: silence
  friend bool operator==(const SoundedChange&, const SoundedChange&) = default;
};

class ShortestTone {
 public:
  static constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

  // `shortest`: the shortest tone, in the caller's time unit.
  explicit ShortestTone(int64_t shortest) : shortest_(shortest) {}

  // The held-back stop, if it falls due at or before `time`; it sounds at its
  // own time, not at `time`.
  std::optional<SoundedChange> TakeDue(int64_t time);
  // The change to `hz` (0 or less: silence) at `time`: what sounds now, or
  // nothing when it changes nothing or is a stop held back. A tone, a new
  // pitch included, ends a held-back stop that has not fallen due.
  std::optional<SoundedChange> Take(int64_t time, int hz);
  // When the held-back stop falls due, if there is one.
  std::optional<int64_t> HeldUntil() const { return held_; }

 private:
  int64_t shortest_;
  int hz_ = 0;         // what sounds (0: silence, or a stop held back)
  int64_t start_ = 0;  // when it began
  std::optional<int64_t> held_;
};

}  // namespace varlo
