#include "platform/sound/DeviceClock.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/sound/Synth.h"

namespace varlo {

namespace {

// How often a buffer held for a change looks again whether it was made.
constexpr int64_t kHoldLookNs = 200'000;

}  // namespace

DeviceClock::DeviceClock(int64_t startNs, bool paced)
    : startNs_(startNs), paced_(paced), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DeviceClock::~DeviceClock() {
  if (wakeFd_ >= 0) close(wakeFd_);
}

int64_t DeviceClock::Sample(int64_t ns) const {
  return SampleAt(ns - startNs_);
}

void DeviceClock::Restart(int64_t nowNs, int silentBuffers) {
  started_ = false;
  silentLeft_ = paced_ ? 0 : silentBuffers;
  holdSinceNs_ = -1;
  openedNs_.store(nowNs, std::memory_order_relaxed);
  lastBufferNs_.store(-1, std::memory_order_relaxed);
  playing_.store(false, std::memory_order_relaxed);
  rendered_.store(kNothing, std::memory_order_release);
}

bool DeviceClock::Begin(int64_t nowNs, int64_t position, std::optional<int64_t> firstQueued,
                        bool silent) {
  const int64_t now = Sample(nowNs);
  // What a start or a pause costs is heard only while something sounds or a
  // song plays.
  const bool heard = !silent || madeUntil_.load(std::memory_order_acquire) != kAllMade;
  if (silentLeft_ > 0) {
    --silentLeft_;
    return false;
  }
  if (!started_) {
    // Changes made before the stream started are kept, from its first sample.
    offset_ = position - std::min(now, firstQueued.value_or(now));
    started_ = true;
    startPosition_ = position;
    gapNs_ = 0;
    startNoticed_ = false;
    if (heard) Noticed(nowNs - openedNs_.load(std::memory_order_relaxed), position);
  } else if (!paced_) {
    gapNs_ = nowNs - lastBufferNs_.load(std::memory_order_relaxed);
    if (heard) Noticed(gapNs_, position);
    // The first buffer may be asked for as the stream is made, long before
    // it plays: the stream plays from its second.
    playing_.store(true, std::memory_order_release);
    // Nothing sounds, nothing waits and nothing is held back: the device may
    // be set to our clock again, so that the next wait starts from now.
    if (silent && madeUntil_.load(std::memory_order_acquire) == kAllMade) offset_ = position - now;
  }
  if (paced_ && started_) playing_.store(true, std::memory_order_release);
  lastBufferNs_.store(nowNs, std::memory_order_release);
  return true;
}

void DeviceClock::Noticed(int64_t waitedNs, int64_t position) {
  if (waitedNs < kNoticedNs) return;
  // A stream that gives its first buffers and then waits for its server
  // has started late, not stalled.
  if (position - startPosition_ < kSampleRate / 10) {
    worstStartNs_ = std::max(worstStartNs_, waitedNs);
    if (!startNoticed_) ++lateStarts_;
    startNoticed_ = true;
  } else {
    ++stalls_;
    stalledNs_ += waitedNs;
  }
}

int64_t DeviceClock::RenderAtNs(int64_t nowNs, int64_t position, int64_t size) {
  const int64_t from = position - offset_;
  if (paced_) {
    const int64_t dueNs = startNs_ + NsAt(from);
    if (dueNs > nowNs) return dueNs;
  } else if (gapNs_ >= NsAt(size) / 2) {
    return nowNs;  // at the device's own pace: the program has its lead
  }
  // A program woken late (a busy machine), or a device catching up, would
  // play past the sample of a change not yet made: wait for it. Unless the
  // program is waiting for this device: then no change comes before the
  // buffer is played (a rest makes none).
  const int64_t made = madeUntil_.load(std::memory_order_acquire);
  const int64_t target = target_.load(std::memory_order_acquire);
  if (made >= from + size || made == heldFor_ || target != kNone) {
    holdSinceNs_ = -1;
    return nowNs;
  }
  if (holdSinceNs_ < 0) holdSinceNs_ = nowNs;
  if (!paced_ && nowNs - holdSinceNs_ >= kBurstHoldBoundNs) {
    heldFor_ = made;  // the program is doing something else: not held again for it
    holdSinceNs_ = -1;
    ++changesLate_;
    return nowNs;
  }
  return nowNs + kHoldLookNs;
}

void DeviceClock::Rendered(int64_t end) {
  const int64_t rendered = end - offset_;
  rendered_.store(rendered, std::memory_order_release);
  int64_t target = target_.load(std::memory_order_acquire);
  if (target != kNone && rendered >= target &&
      target_.compare_exchange_strong(target, kNone, std::memory_order_acq_rel)) {
    const uint64_t one = 1;
    if (wakeFd_ >= 0 && write(wakeFd_, &one, sizeof one) < 0) {
      // Full or closed: the program asks again when its poll times out.
    }
  }
}

int64_t DeviceClock::UntilPlayedNs(int64_t timeNs, int64_t nowNs) {
  const int64_t target = Sample(timeNs);
  int64_t rendered = rendered_.load(std::memory_order_acquire);
  if (rendered >= target) return 0;
  const int64_t lastNs = lastBufferNs_.load(std::memory_order_acquire);
  const int64_t sinceNs = lastNs < 0 ? openedNs_.load(std::memory_order_relaxed) : lastNs;
  if (nowNs - sinceNs >= kBoundNs) {
    // Not started, or stalled, for too long: go on at the device's pace from
    // where it stopped, by our clock.
    outwaited_ = true;
    if (lastNs < 0 || rendered == kNothing) return timeNs - nowNs;
    return lastNs + NsAt(target - rendered) - nowNs;
  }
  target_.store(target, std::memory_order_release);
  // The device may have passed it while the target was set.
  rendered = rendered_.load(std::memory_order_acquire);
  if (rendered >= target) return 0;
  return sinceNs + kBoundNs - nowNs;
}

void DeviceClock::DrainWake() {
  uint64_t count = 0;
  if (wakeFd_ >= 0 && read(wakeFd_, &count, sizeof count) < 0) {
    // Nothing to drain.
  }
}

bool DeviceClock::Started(int64_t nowNs) const {
  const int64_t lastNs = lastBufferNs_.load(std::memory_order_acquire);
  return playing_.load(std::memory_order_acquire) && lastNs >= 0 && nowNs - lastNs < kBoundNs;
}

bool DeviceClock::SongPlays() const {
  return madeUntil_.load(std::memory_order_acquire) != kAllMade;
}

void DeviceClock::MadeUntil(int64_t timeNs) {
  madeUntil_.store(timeNs == kAllMade ? kAllMade : Sample(timeNs), std::memory_order_release);
}

std::string DeviceClock::Report() const {
  std::string late;
  if (changesLate_ > 0) {
    late = "varlo: " + std::to_string(changesLate_) + " tone change" +
           (changesLate_ == 1 ? " was" : "s were") +
           " made too late for the sound device and sounded late (the program was held up)";
  }
  if (lateStarts_ == 0 && stalls_ == 0 && !outwaited_) return late;
  std::string text = "varlo: the sound device";
  char part[120];
  if (lateStarts_ > 0) {
    std::snprintf(part, sizeof part, " started late %lld time%s (at worst %.2f s)",
                  static_cast<long long>(lateStarts_), lateStarts_ == 1 ? "" : "s",
                  static_cast<double>(worstStartNs_) / 1e9);
    text += part;
  }
  if (stalls_ > 0) {
    std::snprintf(part, sizeof part, "%s stalled %lld time%s (%.2f s in all)",
                  lateStarts_ > 0 ? " and" : "", static_cast<long long>(stalls_),
                  stalls_ == 1 ? "" : "s", static_cast<double>(stalledNs_) / 1e9);
    text += part;
  }
  if (outwaited_) {
    text += lateStarts_ + stalls_ > 0 ? "; " : " ";
    text += "kept the song waiting past 2 s, after which it went on without it (late, not cut)";
  } else {
    text += "; the song waited for it";
  }
  return late.empty() ? text : late + "\n" + text;
}

}  // namespace varlo
