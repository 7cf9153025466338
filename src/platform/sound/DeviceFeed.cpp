#include "platform/sound/DeviceFeed.h"

#include <algorithm>
#include <cstdio>

#include "platform/Monotonic.h"
#include "platform/sound/Synth.h"

namespace varlo {

namespace {

// The program makes each scheduled change two buffers and this margin before
// its time, so that requests that come unevenly (a sound server asking for
// two buffers at once) still find it queued before its sample is rendered.
constexpr int64_t kMarginNs = 4'000'000;
// Sleeps to `ns` on the monotonic clock, through any signal.
void SleepFully(int64_t ns) {
  while (!SleepUntil(ns)) {
  }
}

}  // namespace

void DeviceFeed::Restart(bool paced, int silentBuffers) {
  paced_ = paced;
  openedNs_ = MonotonicNowNs();
  if (!clock_) clock_.emplace(startNs_, paced);
  clock_->Restart(openedNs_, silentBuffers);
  lastCallbackNs_ = 0;
  silentSinceNs_.store(-1, std::memory_order_release);
}

void DeviceFeed::Send(int hz, int64_t timeNs, bool live) {
  if (trace_.on()) trace_.Add(AudioTrace::Made{MonotonicNowNs(), timeNs, hz, live});
  const ToneChange change{SampleAt(timeNs - startNs_), hz, live};
  if (Flush() && queue_.Push(change)) return;
  overflow_ = change;
}

bool DeviceFeed::Flush() {
  if (overflow_ && queue_.Push(*overflow_)) overflow_.reset();
  return !overflow_;
}

int64_t DeviceFeed::LeadNs() const {
  return NsAt(2 * frames_) + kMarginNs;
}

std::string DeviceFeed::LateReport(bool callbacks) const {
  std::string clock = clock_ ? clock_->Report() : std::string();
  if (!callbacks || late_ == 0) return clock;
  char text[200];
  std::snprintf(text, sizeof text,
                "varlo: the sound may have run dry %lld time%s while a note sounded (an audio "
                "callback came late, the worst %.1f ms after the one before; buffer %d frames)",
                static_cast<long long>(late_), late_ == 1 ? "" : "s",
                static_cast<double>(worstGapNs_) / 1e6, frames_);
  return clock.empty() ? std::string(text) : text + ("\n" + clock);
}

void DeviceFeed::WriteTrace(bool callbacks) const {
  trace_.Write(frames_, LeadNs(), LateReport(callbacks));
}

void DeviceFeed::RanDry(int64_t nowNs) {
  if (trace_.on()) trace_.Add(AudioTrace::Dry{nowNs});
}

void DeviceFeed::Took(void* self, const ToneChange& change, int64_t frame) {
  auto* feed = static_cast<DeviceFeed*>(self);
  feed->trace_.Add(AudioTrace::Took{feed->callbackNs_, frame, change.hz, feed->position_ + frame});
}

void DeviceFeed::Fill(std::span<float> out) {
  callbackNs_ = MonotonicNowNs();
  if (lastCallbackNs_ == 0) {
    if (trace_.on()) trace_.Add(AudioTrace::Opened{openedNs_, callbackNs_});
  } else if (!paced_ && callbackNs_ - lastCallbackNs_ > 2 * NsAt(frames_) &&
             clock_->Started(lastCallbackNs_) &&
             silentSinceNs_.load(std::memory_order_relaxed) < 0) {
    // Later than one period past its time while a note sounded: the device
    // may have run dry. A stream's start is not late, and a silence loses
    // nothing.
    ++late_;
    worstGapNs_ = std::max(worstGapNs_, callbackNs_ - lastCallbackNs_);
    if (trace_.on()) trace_.Add(AudioTrace::Dry{callbackNs_});
  }
  const ToneChange* first = queue_.Front();
  const auto size = static_cast<int64_t>(out.size());
  if (!clock_->Begin(callbackNs_, position_, first ? std::optional(first->sample) : std::nullopt,
                     first == nullptr && voice_.synth.Silent() && !voice_.rule.HeldUntil())) {
    std::fill(out.begin(), out.end(), 0.0f);
    position_ += size;
    lastCallbackNs_ = 0;  // the stream starts with the next buffer
    return;
  }
  for (;;) {
    const int64_t wake = clock_->RenderAtNs(callbackNs_, position_, size);
    if (wake <= callbackNs_) break;
    SleepFully(wake);
    callbackNs_ = MonotonicNowNs();
  }
  RenderQueued(voice_, queue_, position_, clock_->offset(), out,
               trace_.on() ? &DeviceFeed::Took : nullptr, this);
  position_ += size;
  clock_->Rendered(position_);
  const bool silent =
      queue_.Front() == nullptr && voice_.synth.Silent() && !voice_.rule.HeldUntil();
  if (!silent) {
    silentSinceNs_.store(-1, std::memory_order_release);
  } else if (silentSinceNs_.load(std::memory_order_relaxed) < 0) {
    silentSinceNs_.store(callbackNs_, std::memory_order_release);
  }
  lastCallbackNs_ = callbackNs_;
}

}  // namespace varlo
