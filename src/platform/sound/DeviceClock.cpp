#include "platform/sound/DeviceClock.h"

#include <algorithm>

namespace varlo {

int64_t DeviceClock::Adjust(int64_t now, int64_t position, int64_t size,
                            std::optional<int64_t> firstQueued, bool silent) {
  if (!started_) {
    // Changes made before the device started are kept, not squashed.
    offset_ = position + lead_ - std::min(now, firstQueued.value_or(now));
    started_ = true;
  }
  const int64_t lead = now + offset_ - position;
  if (paced_) return lead < lead_ ? position + lead_ - offset_ : now;
  if (lead < size + lead_ / 8) {
    offset_ += lead_ - lead;  // the device runs ahead of our clock
  } else if (lead > lead_ + maxLag_ && silent) {
    offset_ -= lead - lead_;  // it runs behind: this silence is shortened
  }
  return now;
}

}  // namespace varlo
