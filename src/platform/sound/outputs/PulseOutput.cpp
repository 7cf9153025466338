#include "platform/sound/outputs/PulseOutput.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <span>
#include <vector>

#include "platform/Monotonic.h"
#include "platform/sound/QuietStderr.h"
#include "platform/sound/Synth.h"
#include "platform/sound/outputs/ClockedOutput.h"

namespace varlo {

namespace {

// With nothing sounding this long after the last tone the stream is corked:
// the server stops asking for samples and the program's thread sleeps.
constexpr int64_t kCorkAfterNs = 2'000'000'000;
constexpr int kCorkedFrames = kSampleRate / 100;
constexpr int kStartSilenceFrames = kSampleRate / 250;
// A server that does not answer within this is taken as none.
constexpr pa_usec_t kConnectTimeoutUs = 500'000;
// A server that went away is tried again at a tone, at most this often.
constexpr int64_t kRetryEveryNs = 1'000'000'000;

constexpr uint32_t BytesOf(int frames) {
  return static_cast<uint32_t>(frames) * sizeof(float);
}

// An operation whose end nobody waits for; none when the stream has failed.
void Forget(pa_operation* operation) {
  if (operation != nullptr) pa_operation_unref(operation);
}

// The main loop locked while it lives: the loop's callbacks run locked, so
// the program's calls are never beside one.
class Lock {
 public:
  explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~Lock() { pa_threaded_mainloop_unlock(loop_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

class PulseOutput : public ClockedOutput {
 public:
  explicit PulseOutput(int64_t startNs) : ClockedOutput(startNs), startNs_(startNs) {}
  ~PulseOutput() override { Shut(); }

  bool Open(std::string& reason) {
    QuietStderr quiet;
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) return Fail(reason, "cannot start PulseAudio's main loop");
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Varlo");
    if (context_ == nullptr) return Fail(reason, "cannot make a PulseAudio context");
    pa_context_set_state_callback(context_, &PulseOutput::ContextMoved, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return Fail(reason, pa_context_errno(context_));
    }
    // Signals are the program thread's business: the loop's thread blocks them all.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    const int started = pa_threaded_mainloop_start(loop_);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (started < 0) return Fail(reason, "cannot start PulseAudio's main loop");
    running_ = true;

    Lock lock(loop_);
    if (!Connect(reason) || !StartStream(reason)) return false;
    connected_ = true;
    return true;
  }

  // Taking the stream down only sends to the server, so a stopped one
  // cannot hold the close.
  void Close(int64_t timeNs) override {
    if (!lost_.load()) Drain(timeNs);
    Shut();
    feed_.WriteTrace(false);
  }

  // A corked stream plays nothing: the program's own clock times a wait then
  // (a long rest of a song). None of these takes the loop's lock: a write
  // that waits for the program to make a change holds it, and a program
  // blocked on it would stall the stream until that wait gives up.
  int64_t UntilPlayedNs(int64_t timeNs, int64_t nowNs) override {
    return corked_ || lost_ ? timeNs - nowNs : feed_.UntilPlayedNs(timeNs, nowNs);
  }
  bool Running(int64_t nowNs) const override { return !corked_ && !lost_ && feed_.Running(nowNs); }
  // The server tells each underrun itself: a late request that cost nothing
  // is not said.
  std::string Report() const override {
    std::string report = feed_.LateReport(false);
    if (underflows_ > 0) {
      if (!report.empty()) report += "\n";
      report += "varlo: the sound server ran out of samples " + std::to_string(underflows_) +
                (underflows_ == 1 ? " time" : " times") + " while a note sounded (buffer " +
                std::to_string(feed_.frames()) + " frames)";
    }
    if (lostNs_ >= 0) {
      if (!report.empty()) report += "\n";
      report += "varlo: the sound server went away at " + Seconds(lostNs_) +
                (lost_ ? " and did not come back" : " and came back at " + Seconds(backNs_));
    }
    return report;
  }

 private:
  // A corked stream has nothing more to play.
  bool Played(int64_t untilNs) override {
    Lock lock(loop_);
    return corked_ || lost_ || ClockedOutput::Played(untilNs);
  }

  bool Fail(std::string& reason, const char* why) {
    reason = why;
    return false;
  }
  bool Fail(std::string& reason, int error) {
    return Fail(reason, (std::string("no PulseAudio server (") + pa_strerror(error) + ")").c_str());
  }

  std::string Seconds(int64_t atNs) const {
    const int64_t tenths = (atNs - startNs_ + 50'000'000) / 100'000'000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
  }

  // Loop thread: the context or the stream moved on; Open waits for that.
  // Once connected, a failure is a server gone: the program goes on by its
  // own clock, and a reconnect is made on this thread, never on the
  // program's.
  static void ContextMoved(pa_context* context, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    pa_threaded_mainloop_signal(out->loop_, 0);
    const pa_context_state_t state = pa_context_get_state(context);
    if (!PA_CONTEXT_IS_GOOD(state)) {
      out->EndTry();
      if (out->connected_) out->Lose();
    } else if (state == PA_CONTEXT_READY && out->trying_) {
      out->StartTriedStream();
    }
  }
  static void WakeStream(pa_stream* stream, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    pa_threaded_mainloop_signal(out->loop_, 0);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY && out->trying_) {
      out->EndTry();
      out->connected_ = true;
      out->backNs_ = MonotonicNowNs();
      out->feed_.ServerMoved(out->backNs_, true);
      out->lost_.store(false);
    } else if (!PA_STREAM_IS_GOOD(state)) {
      out->EndTry();
      if (out->connected_) out->Lose();
    }
  }

  // Loop thread.
  void Lose() {
    connected_ = false;
    lostNs_ = MonotonicNowNs();
    feed_.ServerMoved(lostNs_, false);
    if (corkArmed_) pa_context_rttime_restart(context_, corkTimer_, PA_USEC_INVALID);
    corkArmed_ = false;
    corked_.store(false);
    lost_.store(true);
  }

  // Loop thread, at a tone while the server is gone: a new context and
  // stream, each step answered by a callback. A server that has not given a
  // ready stream within the probe's bound is given up until the next try.
  void TryAgain() {
    if (trying_) return;
    DropConnection();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Varlo");
    if (context_ == nullptr) return;
    pa_context_set_state_callback(context_, &PulseOutput::ContextMoved, this);
    trying_ = true;
    tryTimer_ = pa_context_rttime_new(context_, pa_rtclock_now() + kConnectTimeoutUs,
                                      &PulseOutput::TryTimedOut, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) EndTry();
  }
  static void TryTimedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    if (out->trying_) {  // neither the context nor the stream is ready yet
      out->EndTry();
      out->DropConnection();
    }
  }
  void EndTry() {
    trying_ = false;
    if (tryTimer_ != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(tryTimer_);
    tryTimer_ = nullptr;
  }
  void StartTriedStream() {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kSampleRate, 1};
    stream_ = pa_stream_new(context_, "Varlo", &spec, nullptr);
    if (stream_ == nullptr) return EndTry();
    pa_stream_set_state_callback(stream_, &PulseOutput::WakeStream, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::Requested, this);
    pa_stream_set_underflow_callback(stream_, &PulseOutput::RanDry, this);
    feed_.Restart(false);
    const pa_buffer_attr attr = PlayingAttr();
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_UNMUTED);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) EndTry();
  }
  static void TimedOut(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    out->timedOut_ = true;
    pa_threaded_mainloop_signal(out->loop_, 0);
  }

  // With the loop locked: waits until the context is ready or has failed,
  // for a bounded time.
  bool Connect(std::string& reason) {
    pa_time_event* timer = pa_context_rttime_new(context_, pa_rtclock_now() + kConnectTimeoutUs,
                                                 &PulseOutput::TimedOut, this);
    pa_context_state_t state;
    while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY &&
           PA_CONTEXT_IS_GOOD(state) && !timedOut_) {
      pa_threaded_mainloop_wait(loop_);
    }
    pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    if (state == PA_CONTEXT_READY) return true;
    if (timedOut_) return Fail(reason, "the PulseAudio server did not answer");
    return Fail(reason, pa_context_errno(context_));
  }

  bool StartStream(std::string& reason) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kSampleRate, 1};
    stream_ = pa_stream_new(context_, "Varlo", &spec, nullptr);
    if (stream_ == nullptr) {
      reason = pa_strerror(pa_context_errno(context_));
      return false;
    }
    corkTimer_ = pa_context_rttime_new(context_, PA_USEC_INVALID, &PulseOutput::CorkDue, this);
    pokeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (pokeFd_ < 0) {
      reason = "cannot make an event descriptor";
      return false;
    }
    pokeEvent_ = pa_threaded_mainloop_get_api(loop_)->io_new(
        pa_threaded_mainloop_get_api(loop_), pokeFd_, PA_IO_EVENT_INPUT, &PulseOutput::Poked, this);
    pa_stream_set_state_callback(stream_, &PulseOutput::WakeStream, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::Requested, this);
    pa_stream_set_underflow_callback(stream_, &PulseOutput::RanDry, this);
    feed_.Restart(false);
    // A new stream on an idle sink waits for the sink to come round (1 to
    // 1.5 s measured on a null sink), corked or not: it starts at once, and
    // the program's first tones wait for it.
    const pa_buffer_attr attr = PlayingAttr();
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_UNMUTED);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
      reason = pa_strerror(pa_context_errno(context_));
      return false;
    }
    pa_stream_state_t state;
    while ((state = pa_stream_get_state(stream_)) == PA_STREAM_CREATING) {
      pa_threaded_mainloop_wait(loop_);
    }
    if (state == PA_STREAM_READY) {
      return true;
    }
    reason = pa_strerror(pa_context_errno(context_));
    return false;
  }

  // The latency a key needs: the server holds the buffer of VARLO_AUDIO_FRAMES
  // and asks for a quarter of it at a time, so a key waits little for the
  // next request.
  pa_buffer_attr PlayingAttr() const {
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = BytesOf(feed_.frames());
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = BytesOf(feed_.frames() / 4);
    attr.fragsize = static_cast<uint32_t>(-1);
    return attr;
  }

  // While corked the stream still sets how often the server's sink wakes,
  // and the first tone after it waits about 0.8 of this latency: measured on
  // a null sink, 10 ms gives 8 ms and some 400 wake-ups a second, 50 ms
  // 38 ms and 80 (docs/PERFORMANCE.md). The tone is what the user hears.
  pa_buffer_attr CorkedAttr() const {
    pa_buffer_attr attr = PlayingAttr();
    attr.tlength = BytesOf(kCorkedFrames);
    attr.minreq = attr.tlength / 4;
    return attr;
  }

  // Takes no lock: the loop's thread may be holding a buffer for this very
  // change. A corked stream is started again by the loop's thread, woken by
  // the change.
  void Send(int hz, int64_t timeNs, bool live) override {
    if (lost_.load()) {
      // Nothing plays the song meanwhile: its notes would all sound once the
      // server is back. A key's tone and the silences wait for it, at once.
      if (live || hz <= 0) feed_.Send(hz, timeNs, true);
      const int64_t nowNs = MonotonicNowNs();
      if (hz > 0 && nowNs >= nextTryNs_) {
        nextTryNs_ = nowNs + kRetryEveryNs;
        Poke();
      }
      return;
    }
    if (corked_.load() && hz <= 0 && feed_.Drained()) return;  // silence needs no stream
    feed_.Send(hz, timeNs, live);
    // Paired with the cork's look at the queue: one of the two sees the other.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (corked_.load()) Poke();
  }

  void Poke() {
    const uint64_t one = 1;
    if (write(pokeFd_, &one, sizeof one) < 0) {
      // Full: the loop's thread has yet to look, and will.
    }
  }

  // Loop thread: a change came while the stream was corked.
  static void Poked(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
    uint64_t count = 0;
    if (read(fd, &count, sizeof count) < 0) {
      // Nothing to drain.
    }
    auto* out = static_cast<PulseOutput*>(self);
    if (out->lost_.load()) {
      out->TryAgain();
    } else if (out->corked_.load() && !out->feed_.Empty()) {
      out->feed_.Restart(false);
      out->Uncork();
    }
  }

  // With the loop locked.
  void Cork() {
    Forget(pa_stream_cork(stream_, 1, nullptr, nullptr));
    const pa_buffer_attr attr = CorkedAttr();
    Forget(pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr));
    // What is queued is silence; the stream starts again empty, so that the
    // next tone is not behind it.
    Forget(pa_stream_flush(stream_, nullptr, nullptr));
  }
  void Uncork() {
    corked_ = false;
    const pa_buffer_attr attr = PlayingAttr();
    Forget(pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr));
    Forget(pa_stream_cork(stream_, 0, nullptr, nullptr));
    // The server asked for its buffer when it was flushed: it is written now
    // rather than on the next request. The start rewinds what the sink had
    // mixed ahead, and on a null sink the first 2.5 ms and a request written
    // were measured lost to it (the stream's start cut, a click): that much
    // silence goes first.
    size_t bytes = pa_stream_writable_size(stream_);
    const size_t lead = std::min(bytes, size_t{BytesOf(kStartSilenceFrames + feed_.frames() / 4)});
    if (lead > 0) {
      const std::vector<float> silence(lead / sizeof(float));
      pa_stream_write(stream_, silence.data(), lead, nullptr, 0, PA_SEEK_RELATIVE);
    }
    Write(bytes - lead);
  }

  // Loop thread: the server ran out of samples.
  static void RanDry(pa_stream*, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    if (out->feed_.SilentSinceNs() >= 0) return;  // a silence loses nothing
    ++out->underflows_;
    out->feed_.RanDry(MonotonicNowNs());
  }

  // Loop thread (or the program's, with the loop locked): the server wants
  // `bytes` more.
  static void Requested(pa_stream*, size_t bytes, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    if (!out->corked_) out->Write(bytes);
  }

  void Write(size_t bytes) {
    while (bytes >= sizeof(float)) {
      void* data = nullptr;
      size_t size = bytes;
      if (pa_stream_begin_write(stream_, &data, &size) < 0 || data == nullptr) return;
      size -= size % sizeof(float);
      feed_.Fill(std::span(static_cast<float*>(data), size / sizeof(float)));
      if (pa_stream_write(stream_, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      bytes -= std::min(bytes, size);
    }
    ArmCork();
  }

  // The cork falls due 2 s after the silence began, however often the
  // server asks meanwhile.
  void ArmCork() {
    const int64_t since = feed_.SilentSinceNs();
    if (since < 0) {
      if (corkArmed_) pa_context_rttime_restart(context_, corkTimer_, PA_USEC_INVALID);
      corkArmed_ = false;
    } else if (!corkArmed_) {
      pa_context_rttime_restart(context_, corkTimer_,
                                static_cast<pa_usec_t>((since + kCorkAfterNs) / 1000));
      corkArmed_ = true;
    }
  }

  // A rest of a song is part of it: the stream plays it out rather than
  // cork, so that the device's clock keeps leading and the rest keeps its
  // length.
  static void CorkDue(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    out->corkArmed_ = false;
    if (out->lost_ || out->corked_.load() || out->feed_.SilentSinceNs() < 0) return;
    if (out->feed_.SongPlays()) {
      pa_context_rttime_restart(out->context_, out->corkTimer_,
                                static_cast<pa_usec_t>((MonotonicNowNs() + kCorkAfterNs) / 1000));
      out->corkArmed_ = true;
      return;
    }
    out->corked_.store(true);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!out->feed_.Empty()) {
      out->corked_.store(false);  // a change came meanwhile
      return;
    }
    out->Cork();
  }

  void Shut() {
    if (loop_ == nullptr) return;
    if (running_) pa_threaded_mainloop_lock(loop_);
    EndTry();
    if (corkTimer_ != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(corkTimer_);
    corkTimer_ = nullptr;
    if (pokeEvent_ != nullptr) pa_threaded_mainloop_get_api(loop_)->io_free(pokeEvent_);
    pokeEvent_ = nullptr;
    DropConnection();
    if (running_) {
      pa_threaded_mainloop_unlock(loop_);
      pa_threaded_mainloop_stop(loop_);
    }
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    if (pokeFd_ >= 0) close(pokeFd_);
    pokeFd_ = -1;
  }

  // With the loop locked.
  void DropConnection() {
    if (stream_ != nullptr) {
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    if (context_ != nullptr) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
  }

  const int64_t startNs_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  bool running_ = false;
  // The loop's, or the program's with the loop locked.
  pa_time_event* corkTimer_ = nullptr;
  pa_io_event* pokeEvent_ = nullptr;
  int pokeFd_ = -1;  // a change came while corked
  bool timedOut_ = false;
  std::atomic<bool> corked_ = false;
  bool corkArmed_ = false;
  int64_t underflows_ = 0;
  // The server went away: the program's clock leads, and a tone tries the
  // server again. The loop's, read by the program's thread.
  std::atomic<bool> lost_ = false;
  bool connected_ = false, trying_ = false;
  pa_time_event* tryTimer_ = nullptr;
  int64_t lostNs_ = -1, backNs_ = -1;
  int64_t nextTryNs_ = 0;  // the program's
};

}  // namespace

std::unique_ptr<SoundOutput> OpenPulseOutput(std::string_view, int64_t nowNs, std::string& reason) {
  auto output = std::make_unique<PulseOutput>(nowNs);
  if (!output->Open(reason)) return nullptr;
  return output;
}

}  // namespace varlo
