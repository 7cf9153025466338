// What every output to a sound device with a clock of its own shares (SDL's
// callback, PulseAudio's write request): the tone changes on their way from
// the program's thread to the device's, the synthesiser that renders them
// when the device asks for samples, the device's clock against ours (which
// leads the program's waits: the output forwards SoundOutput's UntilPlayedNs,
// WakeFd, DrainWake, Running and MadeUntil here), the requests that came late
// and the trace.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/sound/AudioTrace.h"
#include "platform/sound/ChangeQueue.h"
#include "platform/sound/DeviceClock.h"

namespace varlo {

class DeviceFeed {
 public:
  // The output starts at `startNs`; the device asks for about `frames`
  // samples at a time.
  DeviceFeed(int64_t startNs, int frames) : startNs_(startNs), frames_(frames) {}

  // Before a device starts (again), on the thread that starts it, while the
  // device asks for nothing: its clock and its requests are counted anew; nothing sounds then, so
  // the synthesiser carries over. `paced`: the device has no clock of its own (a file) and waits
  // for ours. `silentBuffers`: the first buffers given silence (DeviceClock::Restart).
  void Restart(bool paced, int silentBuffers = 0);
  // Program thread: queues a change. A full ring (a stalled device) keeps
  // only the latest change waiting.
  void Send(int hz, int64_t timeNs, bool live);
  // Program thread: moves a change kept waiting into the ring; true when
  // none is left waiting.
  bool Flush();
  // Program thread: nothing is queued or waiting.
  bool Drained() const { return !overflow_ && queue_.Front() == nullptr; }
  // Device thread: nothing is queued (a change kept waiting means a full ring).
  bool Empty() const { return queue_.Front() == nullptr; }
  // How long before its clock time a scheduled change must be made.
  int64_t LeadNs() const;
  // Program thread: the device's clock, as SoundOutput's calls of the same
  // names describe (DeviceClock holds the rule).
  int64_t UntilPlayedNs(int64_t timeNs, int64_t nowNs) {
    return clock_ ? clock_->UntilPlayedNs(timeNs, nowNs) : timeNs - nowNs;
  }
  int WakeFd() const { return clock_ ? clock_->WakeFd() : -1; }
  void DrainWake() {
    if (clock_) clock_->DrainWake();
  }
  bool Running(int64_t nowNs) const { return clock_ && clock_->Started(nowNs); }
  void MadeUntil(int64_t timeNs) {
    if (clock_) clock_->MadeUntil(timeNs);
  }
  void FramePresented(int64_t nowNs) {
    if (trace_.on()) trace_.Add(AudioTrace::Presented{nowNs});
  }
  // When the device was first given only silence with nothing queued, since
  // the last sound; -1 while something sounds or waits.
  int64_t SilentSinceNs() const { return silentSinceNs_.load(std::memory_order_acquire); }
  int64_t startNs() const { return startNs_; }
  int frames() const { return frames_; }
  // What the user heard of the device, for after the run (a line each), or
  // empty: a late start and the stalls the song waited for, the changes that
  // came too late, and (`callbacks`: for a device that tells no underrun of
  // its own) the requests that came late while a note sounded.
  std::string LateReport(bool callbacks = true) const;
  void WriteTrace(bool callbacks = true) const;
  // A schedule of changes is under way: its rests are part of the song.
  bool SongPlays() const { return clock_ && clock_->SongPlays(); }
  // The device's thread: the device ran out of samples at `nowNs` (for the
  // trace).
  void RanDry(int64_t nowNs);
  // The device's thread: the sound server went away, or came back (the
  // trace).
  void ServerMoved(int64_t nowNs, bool back) {
    if (trace_.on()) trace_.Add(AudioTrace::Server{nowNs, back});
  }

  // Device thread: the next out.size() samples, asked for now.
  void Fill(std::span<float> out);

 private:
  static void Took(void* self, const ToneChange& change, int64_t frame);

  // Program thread.
  const int64_t startNs_;
  const int frames_;
  bool paced_ = false;
  std::optional<ToneChange> overflow_;
  int64_t openedNs_ = 0;  // set before the device starts
  // Shared.
  ChangeQueue queue_;
  std::atomic<int64_t> silentSinceNs_{-1};
  // Device thread; read by the program thread once the device is stopped.
  Voice voice_;
  std::optional<DeviceClock> clock_;  // set before the device first starts
  int64_t position_ = 0;
  int64_t callbackNs_ = 0, lastCallbackNs_ = 0;
  int64_t late_ = 0, worstGapNs_ = 0;
  AudioTrace trace_;
};

}  // namespace varlo
