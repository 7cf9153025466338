#include "platform/sound/DeviceClock.h"

#include <algorithm>

namespace varlo {

int64_t DeviceClock::Adjust(int64_t now, int64_t position, int64_t /*size*/,
                            std::optional<int64_t> firstQueued, bool silent) {
  if (!started_) {
    // Changes made before the device started are kept, not squashed.
    offset_ = position - std::min(now, firstQueued.value_or(now));
    started_ = true;
  }
  // Where the clock stands against the render position: 0 or more while
  // the device keeps its pace with ours.
  const int64_t lead = position - (now + offset_);
  if (paced_) return lead > 0 ? position - offset_ : now;
  if (lead > slack_) {
    offset_ = position - now;  // the device runs ahead of our clock
  } else if (lead < -maxLag_ && silent) {
    offset_ = position - now;  // it runs behind: this silence is shortened
  }
  return now;
}

}  // namespace varlo
