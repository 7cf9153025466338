#include "platform/sound/outputs/SdlOutput.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "platform/Monotonic.h"
#include "platform/sound/ChangeQueue.h"
#include "platform/sound/DeviceClock.h"
#include "platform/sound/Synth.h"

namespace varlo {

namespace {

constexpr int kBufferFrames = 512;
// How far ahead of the sample being rendered a change arriving now is
// placed: two buffers and a margin, so that it is always queued before its
// sample is rendered, and placed exactly rather than at a buffer's start.
constexpr int64_t kLead = 2 * kBufferFrames + 256;
// A device whose clock runs slower than ours falls behind; beyond this lag
// a silence is shortened to catch up.
constexpr int64_t kMaxLag = kSampleRate / 10;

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

class SdlOutput : public SoundOutput {
 public:
  explicit SdlOutput(int64_t startNs) : startNs_(startNs) {}
  ~SdlOutput() override { Shut(); }

  bool Open(std::string& reason) {
    // Signals are the program thread's business: the threads SDL starts
    // inherit a mask that blocks them all.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    const bool opened = OpenDevice(reason);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return opened;
  }

  void SetTone(int hz, int64_t timeNs) override {
    if (device_ == 0) return;
    const ToneChange change{SampleAt(timeNs - startNs_), hz};
    // A full ring (a stalled device) keeps only the latest change waiting.
    if (Flush() && queue_.Push(change)) return;
    overflow_ = change;
  }

  // Lets the last change and the stop ramp reach the device before it is
  // closed, unless the device has stalled.
  void Close(int64_t timeNs) override {
    if (device_ == 0) return;
    SetTone(0, timeNs);
    const int64_t until = SampleAt(timeNs - startNs_) + Synth::kRampSamples + 2 * kBufferFrames;
    const int64_t deadline = std::max(MonotonicNowNs(), timeNs) + 300'000'000;
    while ((!Flush() || rendered_.load(std::memory_order_acquire) < until) &&
           MonotonicNowNs() < deadline) {
      SleepFully(MonotonicNowNs() + 2'000'000);
    }
    Shut();
  }

 private:
  bool OpenDevice(std::string& reason) {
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
    if (paced) setenv("SDL_DISKAUDIODELAY", "0", 0);
    clock_.emplace(kLead, kMaxLag, paced);

    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kBufferFrames;
    want.callback = &SdlOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      reason = SDL_GetError();
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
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

  // On the audio thread.
  void Fill(std::span<float> out) {
    const int64_t now = SampleAt(MonotonicNowNs() - startNs_);
    const ToneChange* first = queue_.Front();
    const int64_t until = clock_->Adjust(now, position_, static_cast<int64_t>(out.size()),
                                         first ? std::optional(first->sample) : std::nullopt,
                                         first == nullptr && synth_.Silent());
    if (until > now) SleepFully(startNs_ + NsAt(until));
    RenderQueued(synth_, queue_, position_, clock_->offset(), out);
    position_ += static_cast<int64_t>(out.size());
    rendered_.store(position_ - clock_->offset(), std::memory_order_release);
  }

  // Program thread.
  const int64_t startNs_;
  SDL_AudioDeviceID device_ = 0;
  bool initialised_ = false;
  std::optional<ToneChange> overflow_;
  // Shared.
  ChangeQueue queue_;
  std::atomic<int64_t> rendered_{0};  // clock sample up to which output is rendered
  // Audio thread.
  Synth synth_;
  std::optional<DeviceClock> clock_;  // set before the device starts
  int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<SoundOutput> OpenSdlOutput(std::string_view, int64_t nowNs, std::string& reason) {
  auto output = std::make_unique<SdlOutput>(nowNs);
  if (!output->Open(reason)) return nullptr;
  return output;
}

}  // namespace varlo
