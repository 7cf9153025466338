#include "platform/sound/outputs/SdlOutput.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Monotonic.h"
#include "platform/sound/ChangeQueue.h"
#include "platform/sound/DeviceClock.h"
#include "platform/sound/Synth.h"

namespace varlo {

namespace {

// 256 frames (5.3 ms) is what the PulseAudio path holds without gaps here;
// VARLO_AUDIO_FRAMES chooses another size.
constexpr int kDefaultFrames = 256;
constexpr int kMinFrames = 32, kMaxFrames = 8192;
// The program makes each scheduled change two buffers and this margin before
// its time, so that callbacks that come unevenly (a sound server asking for
// two buffers at once) still find it queued before its sample is rendered.
constexpr int64_t kMarginNs = 4'000'000;
// With nothing sounding this long the device is closed: SDL2's paused
// device keeps its audio thread awake.
constexpr int64_t kIdleCloseNs = 2'000'000'000;
// How soon the idle program looks again for the silence after a stop.
constexpr int64_t kSilenceLookNs = 20'000'000;

// Whether a silent device is closed on this driver. Not a file (a reopened
// disk device starts its file anew), and not PulseAudio: a new stream there
// waits for the server's sink to come round, measured at 1.2 to 1.5 s on an
// idle sink (docs/PERFORMANCE.md), far more than a first tone can lose.
bool ClosesWhenIdle(std::string_view driver) {
  return driver != "disk" && driver != "pulseaudio";
}
constexpr size_t kTraceCapacity = 1 << 16;

int BufferFrames() {
  const char* text = std::getenv("VARLO_AUDIO_FRAMES");
  if (text == nullptr || *text == '\0') return kDefaultFrames;
  char* end = nullptr;
  const long frames = std::strtol(text, &end, 10);
  if (*end != '\0' || frames < kMinFrames || frames > kMaxFrames) return kDefaultFrames;
  return static_cast<int>(frames);
}

// Sleeps to `ns` on the monotonic clock, through any signal.
void SleepFully(int64_t ns) {
  while (!SleepUntil(ns)) {
  }
}

// Sends what is written on stderr to /dev/null while it lives.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// VARLO_AUDIO_TRACE=PATH: every change as the program made it and as the
// device took it, and every opening of the device, for the benchmarks.
// Filled without allocation, written when the output closes.
struct Trace {
  struct Made {
    int64_t madeNs, timeNs;
    int hz;
    bool live;
  };
  struct Took {
    int64_t callbackNs, frame, sample;  // sample: the device's, from its first
    int hz;
  };
  struct Opened {
    int64_t requestNs, firstCallbackNs;
  };
  std::string path;
  std::vector<Made> made;
  std::vector<Took> took;
  std::vector<Opened> opened;
  std::vector<int64_t> presented;  // every frame shown on the screen

  bool on() const { return !path.empty(); }
  void Write(int frames, int64_t leadNs) const {
    if (!on()) return;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return;
    std::fprintf(f, "frames %d\nlead %lld\n", frames, static_cast<long long>(leadNs));
    for (const Made& m : made)
      std::fprintf(f, "made %lld %lld %d %d\n", static_cast<long long>(m.madeNs),
                   static_cast<long long>(m.timeNs), m.hz, m.live ? 1 : 0);
    for (const Took& t : took)
      std::fprintf(f, "took %lld %lld %d %lld\n", static_cast<long long>(t.callbackNs),
                   static_cast<long long>(t.frame), t.hz, static_cast<long long>(t.sample));
    for (const Opened& o : opened)
      std::fprintf(f, "opened %lld %lld\n", static_cast<long long>(o.requestNs),
                   static_cast<long long>(o.firstCallbackNs));
    for (int64_t ns : presented) std::fprintf(f, "frame %lld\n", static_cast<long long>(ns));
    std::fclose(f);
  }
};

class SdlOutput : public SoundOutput {
 public:
  explicit SdlOutput(int64_t startNs) : startNs_(startNs), frames_(BufferFrames()) {
    if (const char* path = std::getenv("VARLO_AUDIO_TRACE"); path != nullptr && *path != '\0') {
      trace_.path = path;
      trace_.made.reserve(kTraceCapacity);
      trace_.took.reserve(kTraceCapacity);
      trace_.opened.reserve(kTraceCapacity);
      trace_.presented.reserve(kTraceCapacity);
    }
  }
  ~SdlOutput() override { Shut(); }

  bool Open(std::string& reason) {
    // The sound libraries report a missing device in many lines of their own;
    // the one-line reason from SDL is what the user gets.
    QuietStderr quiet;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Varlo");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      reason = SDL_GetError();
      return false;
    }
    initialised_ = true;
    // A file has no clock of its own: the callback paces it by ours, so the
    // driver's own approximate delay is not wanted.
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool paced = driver != nullptr && std::string_view(driver) == "disk";
    closesWhenIdle_ = driver != nullptr && ClosesWhenIdle(driver);
    if (paced) setenv("SDL_DISKAUDIODELAY", "0", 0);
    clock_.emplace(startNs_, paced);
    paced_ = paced;
    return OpenDevice(reason);
  }

  void SetTone(int hz, int64_t timeNs) override { Send(hz, timeNs, false); }
  void SetLiveTone(int hz, int64_t timeNs) override { Send(hz, timeNs, true); }

  // Lets the last change and the stop ramp reach the device before it is
  // closed, unless the device has stalled.
  void Close(int64_t timeNs) override {
    if (device_ != 0) {
      clock_->MadeUntil(kAllMade);
      Send(0, timeNs, false);
      const int64_t untilNs = timeNs + NsAt(Synth::kRampSamples + 2 * frames_);
      const int64_t deadline = std::max(MonotonicNowNs(), timeNs) + 300'000'000;
      while ((!Flush() || clock_->UntilPlayedNs(untilNs, MonotonicNowNs()) > 0) &&
             MonotonicNowNs() < deadline) {
        SleepFully(MonotonicNowNs() + 2'000'000);
      }
    }
    Shut();
    trace_.Write(frames_, LeadNs());
  }

  int64_t LeadNs() const override { return NsAt(2 * frames_) + kMarginNs; }

  // The device closes 2 s after the end of the last tone: when the audio
  // thread first rendered nothing but silence.
  int64_t IdleDueNs() const override {
    if (device_ == 0 || !closesWhenIdle_) return -1;
    const int64_t silentSince = silentSinceNs_.load(std::memory_order_acquire);
    if (silentSince >= 0) return silentSince + kIdleCloseNs;
    // A tone sounds until the program changes it; a stop has yet to be rendered.
    return lastHz_ > 0 ? -1 : MonotonicNowNs() + kSilenceLookNs;
  }

  void Idle(int64_t nowNs) override {
    const int64_t silentSince = silentSinceNs_.load(std::memory_order_acquire);
    if (device_ == 0 || overflow_ || queue_.Front() != nullptr || silentSince < 0 ||
        nowNs - silentSince < kIdleCloseNs) {
      return;
    }
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

  int64_t UntilPlayedNs(int64_t timeNs, int64_t nowNs) override {
    if (device_ == 0) return timeNs - nowNs;
    return clock_->UntilPlayedNs(timeNs, nowNs);
  }
  int WakeFd() const override { return clock_ ? clock_->WakeFd() : -1; }
  void DrainWake() override {
    if (clock_) clock_->DrainWake();
  }
  bool Running(int64_t nowNs) const override { return device_ != 0 && clock_->Started(nowNs); }
  void MadeUntil(int64_t timeNs) override {
    if (clock_) clock_->MadeUntil(timeNs);
  }
  void FramePresented(int64_t nowNs) override {
    if (trace_.on() && trace_.presented.size() < kTraceCapacity) trace_.presented.push_back(nowNs);
  }

  std::string Report() const override {
    std::string clock = clock_ ? clock_->Report() : std::string();
    if (late_ == 0) return clock;
    char text[160];
    std::snprintf(text, sizeof text,
                  "varlo: %lld audio callbacks came late (the worst %.1f ms after the one before; "
                  "buffer %d frames)",
                  static_cast<long long>(late_), static_cast<double>(worstGapNs_) / 1e6, frames_);
    return clock.empty() ? std::string(text) : text + ("\n" + clock);
  }

 private:
  // Signals are the program thread's business: the threads SDL starts
  // inherit a mask that blocks them all.
  bool OpenDevice(std::string& reason) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    // The audio thread's state starts afresh; nothing sounds when a device
    // is closed, so the synthesiser carries over.
    clock_->Restart(MonotonicNowNs());
    lastCallbackNs_ = 0;
    openedNs_ = MonotonicNowNs();
    silentSinceNs_.store(-1, std::memory_order_release);
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(frames_);
    want.callback = &SdlOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (device_ == 0) reason = SDL_GetError();
    return device_ != 0;
  }

  void Send(int hz, int64_t timeNs, bool live) {
    if (!initialised_) return;
    lastChangeNs_ = MonotonicNowNs();
    lastHz_ = hz;
    if (device_ == 0) {
      // Closed while idle: the next tone opens it again. Silence needs no device.
      if (hz <= 0 && !overflow_) return;
      std::string reason;
      if (!OpenDevice(reason)) return;
      live = true;
    }
    if (trace_.on() && trace_.made.size() < kTraceCapacity)
      trace_.made.push_back({lastChangeNs_, timeNs, hz, live});
    const ToneChange change{SampleAt(timeNs - startNs_), hz, live};
    // A full ring (a stalled device) keeps only the latest change waiting.
    if (Flush() && queue_.Push(change)) return;
    overflow_ = change;
  }

  bool Flush() {
    if (overflow_ && queue_.Push(*overflow_)) overflow_.reset();
    return !overflow_;
  }

  void Shut() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialised_ = false;
  }

  static void Callback(void* self, Uint8* stream, int len) {
    auto* floats = reinterpret_cast<float*>(stream);
    static_cast<SdlOutput*>(self)->Fill(
        std::span(floats, static_cast<size_t>(len) / sizeof(float)));
  }

  static void Took(void* self, const ToneChange& change, int64_t frame) {
    auto* out = static_cast<SdlOutput*>(self);
    if (out->trace_.took.size() < kTraceCapacity)
      out->trace_.took.push_back({out->callbackNs_, frame, out->position_ + frame, change.hz});
  }

  // On the audio thread.
  void Fill(std::span<float> out) {
    callbackNs_ = MonotonicNowNs();
    if (lastCallbackNs_ == 0) {
      if (trace_.on() && trace_.opened.size() < kTraceCapacity)
        trace_.opened.push_back({openedNs_, callbackNs_});
    } else if (!paced_ && callbackNs_ - lastCallbackNs_ > 2 * NsAt(frames_)) {
      // Later than one period past its time: the device may have run dry.
      ++late_;
      worstGapNs_ = std::max(worstGapNs_, callbackNs_ - lastCallbackNs_);
    }
    const ToneChange* first = queue_.Front();
    const auto size = static_cast<int64_t>(out.size());
    clock_->Begin(callbackNs_, position_, first ? std::optional(first->sample) : std::nullopt,
                  first == nullptr && voice_.synth.Silent() && !voice_.rule.HeldUntil());
    for (;;) {
      const int64_t wake = clock_->PacedWakeNs(callbackNs_, position_, size);
      if (wake <= callbackNs_) break;
      SleepFully(wake);
      callbackNs_ = MonotonicNowNs();
    }
    RenderQueued(voice_, queue_, position_, clock_->offset(), out,
                 trace_.on() ? &SdlOutput::Took : nullptr, this);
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

  // Program thread.
  const int64_t startNs_;
  const int frames_;
  SDL_AudioDeviceID device_ = 0;
  bool initialised_ = false;
  bool paced_ = false;
  bool closesWhenIdle_ = false;
  std::optional<ToneChange> overflow_;
  int64_t lastChangeNs_ = 0;
  int lastHz_ = 0;
  int64_t openedNs_ = 0;  // set before the device starts
  // Shared.
  ChangeQueue queue_;
  std::atomic<int64_t> silentSinceNs_{-1};
  // Audio thread; read by the program thread once the device is closed.
  Voice voice_;
  std::optional<DeviceClock> clock_;  // set once, before the device first starts
  int64_t position_ = 0;
  int64_t callbackNs_ = 0, lastCallbackNs_ = 0;
  int64_t late_ = 0, worstGapNs_ = 0;
  Trace trace_;
};

}  // namespace

std::unique_ptr<SoundOutput> OpenSdlOutput(std::string_view, int64_t nowNs, std::string& reason) {
  auto output = std::make_unique<SdlOutput>(nowNs);
  if (!output->Open(reason)) return nullptr;
  return output;
}

}  // namespace varlo
