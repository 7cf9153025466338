// The clock of a sound device against the program's, and the rule that the
// device leads: output sample = clock sample + offset, and the program's
// waits end by what the device has rendered, so a device that starts late,
// stalls, runs in bursts or drifts delays the song and never shortens or
// lengthens a note. The offset is set when a stream starts (the changes made
// before are kept, from its first sample on), where a live change lands, and
// otherwise only in silence while the program holds nothing back.
//
// Two threads use it. The device's, per buffer:
//   clock.Begin(nowNs, position, firstQueued, silent);
//   while ((wake = clock.RenderAtNs(nowNs, position, size)) > nowNs) sleep to wake;
//   RenderQueued(..., position, clock.offset(), ...);
//   clock.Rendered(position + size);
// The program's: UntilPlayedNs, Started, MadeUntil, WakeFd, and Report once
// the device has stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace varlo {

class DeviceClock {
 public:
  // How long a new stream may take to start, and a running one to stall,
  // before the program goes on by its own clock.
  static constexpr int64_t kBoundNs = 2'000'000'000;
  // A start or a pause this long is told to the user after the run.
  static constexpr int64_t kNoticedNs = 100'000'000;
  // How long a device that asks for buffers in a burst holds a buffer for a
  // change the program has yet to make. A device paced by our clock (a file)
  // holds it until the change is made: it has no time of its own to keep.
  static constexpr int64_t kBurstHoldBoundNs = 20'000'000;
  static constexpr int64_t kAllMade = std::numeric_limits<int64_t>::max();

  // Clock sample 0 is at `startNs`. `paced`: the device has no clock of its
  // own (a file) and waits for ours.
  DeviceClock(int64_t startNs, bool paced);
  ~DeviceClock();
  DeviceClock(const DeviceClock&) = delete;
  DeviceClock& operator=(const DeviceClock&) = delete;

  // Program thread, before a stream starts (again) at `nowNs`; nothing
  // plays. Its first `silentBuffers` buffers are given silence.
  void Restart(int64_t nowNs, int silentBuffers = 0);

  // Device thread, before rendering from output sample `position` at
  // `nowNs`. `firstQueued`: the clock sample of the earliest change waiting;
  // `silent`: nothing sounds and nothing waits. False for the silent
  // buffers Restart asked for (a sound server that asks for them when the
  // stream is made, long before it plays, may drop some of them); the stream
  // starts after them.
  bool Begin(int64_t nowNs, int64_t position, std::optional<int64_t> firstQueued, bool silent);
  // Device thread: when to render the buffer of `size` samples from
  // `position` (at or before `nowNs`: at once). A paced device waits for our
  // clock; it and a device asking for buffers in a burst (catching up after
  // a start or a stall) wait for the program to make the changes the buffer
  // holds: a paced device however long the program takes (a starved
  // program thread), one with a clock of its own up to kBurstHoldBoundNs.
  int64_t RenderAtNs(int64_t nowNs, int64_t position, int64_t size);
  // RenderQueued moves it where a live change lands.
  int64_t& offset() { return offset_; }
  // Device thread, after rendering up to output sample `end` (exclusive).
  void Rendered(int64_t end);

  // Program thread. Zero or less when the device has rendered up to clock
  // time `timeNs`; else how long to sleep at most, in poll on WakeFd(),
  // before asking again. Before a stream's first buffer and while it stalls
  // the answer waits with it, up to kBoundNs; past that it is our clock's.
  int64_t UntilPlayedNs(int64_t timeNs, int64_t nowNs);
  // Readable once the device has rendered up to the time last asked about.
  int WakeFd() const { return wakeFd_; }
  void DrainWake();
  // The stream plays (it has rendered a buffer after its first, which a
  // server may ask for long before it plays) and has not stalled past the
  // bound at `nowNs`.
  bool Started(int64_t nowNs) const;
  // A schedule of changes is under way (MadeUntil has not said kAllMade):
  // its rests are part of the song.
  bool SongPlays() const;
  // Every change before clock time `timeNs` has been made (kAllMade: any
  // change to come is live).
  void MadeUntil(int64_t timeNs);
  // What the user should hear of (late starts, stalls), or empty.
  std::string Report() const;

 private:
  static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
  static constexpr int64_t kNothing = std::numeric_limits<int64_t>::min();
  int64_t Sample(int64_t ns) const;
  // A start or a pause of `waitedNs` before rendering from `position`.
  void Noticed(int64_t waitedNs, int64_t position);

  const int64_t startNs_;
  const bool paced_;
  int wakeFd_ = -1;
  // Device thread; the program's before a stream starts.
  bool started_ = false;
  int silentLeft_ = 0;  // silent buffers still to give
  int64_t offset_ = 0;
  int64_t holdSinceNs_ = -1;
  int64_t gapNs_ = 0;           // since the buffer before
  int64_t startPosition_ = 0;   // the first output sample of this stream
  int64_t heldFor_ = kNothing;  // the last MadeUntil a hold gave up on
  // Shared.
  std::atomic<int64_t> openedNs_{0};
  std::atomic<int64_t> lastBufferNs_{-1};  // -1: the stream has not started
  std::atomic<bool> playing_{false};
  std::atomic<int64_t> rendered_{kNothing};   // clock sample rendered up to
  std::atomic<int64_t> target_{kNone};        // what the program waits for
  std::atomic<int64_t> madeUntil_{kAllMade};  // clock sample
  // Device thread; read by the program once the device has stopped.
  int64_t lateStarts_ = 0, worstStartNs_ = 0;
  bool startNoticed_ = false;
  int64_t stalls_ = 0, stalledNs_ = 0;
  int64_t changesLate_ = 0;  // holds given up: a change landed after its sample
  // Program thread.
  bool outwaited_ = false;  // a start or a stall passed the bound
};

}  // namespace varlo
