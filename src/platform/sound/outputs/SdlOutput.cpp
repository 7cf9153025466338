#include "platform/sound/outputs/SdlOutput.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

#include "platform/Monotonic.h"
#include "platform/sound/CloseWithin.h"
#include "platform/sound/QuietStderr.h"
#include "platform/sound/Synth.h"
#include "platform/sound/outputs/ClockedOutput.h"

namespace varlo {

namespace {

// With nothing sounding this long the device is closed: SDL2's paused
// device keeps its audio thread awake.
constexpr int64_t kIdleCloseNs = 2'000'000'000;
// How soon the idle program looks again for the silence after a stop.
constexpr int64_t kSilenceLookNs = 20'000'000;
constexpr int kSilentBuffers = 2;

// Whether a silent device is closed on this driver. Not a file (a reopened
// disk device starts its file anew), and not PulseAudio: a new stream there
// waits for the server's sink to come round, measured at 1.2 to 1.5 s on an
// idle sink (docs/PERFORMANCE.md), far more than a first tone can lose.
bool ClosesWhenIdle(std::string_view driver) {
  return driver != "disk" && driver != "pulseaudio";
}

class SdlOutput : public ClockedOutput {
 public:
  explicit SdlOutput(int64_t startNs) : ClockedOutput(startNs) {}
  ~SdlOutput() override { Shut(); }

  bool Open(std::string& reason) {
    QuietStderr quiet;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Varlo");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      reason = std::string("the sound system did not start (SDL: ") + SDL_GetError() + ")";
      return false;
    }
    initialised_ = true;
    // A file has no clock of its own: the callback paces it by ours, so the
    // driver's own approximate delay is not wanted.
    const char* driver = SDL_GetCurrentAudioDriver();
    paced_ = driver != nullptr && std::string_view(driver) == "disk";
    closesWhenIdle_ = driver != nullptr && ClosesWhenIdle(driver);
    behindServer_ = driver != nullptr && std::string_view(driver) == "pulseaudio";
    if (paced_) setenv("SDL_DISKAUDIODELAY", "0", 0);
    return OpenDevice(reason);
  }

  void Close(int64_t timeNs) override {
    if (device_ != 0) Drain(timeNs);
    // SDL's close joins its audio thread, which a stopped server holds: past
    // the bound the device is left to the process's end, and the close keeps
    // the feed that its callback uses.
    const SDL_AudioDeviceID device = device_;
    const bool initialised = initialised_;
    device_ = 0;
    initialised_ = false;
    if (initialised)
      CloseWithin([device, initialised, feed = sharedFeed_] {
        static_cast<void>(feed);
        Shut(device, initialised);
      });
    feed_.WriteTrace(!behindServer_);
  }

  // The device closes 2 s after the end of the last tone: from when the
  // audio thread first rendered nothing but silence.
  int64_t IdleDueNs() const override {
    if (device_ == 0 || !closesWhenIdle_) return -1;
    const int64_t silentSince = feed_.SilentSinceNs();
    if (silentSince >= 0) return silentSince + kIdleCloseNs;
    // A tone sounds until the program changes it; a stop has yet to be rendered.
    return lastHz_ > 0 ? -1 : MonotonicNowNs() + kSilenceLookNs;
  }

  void Idle(int64_t nowNs) override {
    const int64_t silentSince = feed_.SilentSinceNs();
    if (device_ == 0 || !feed_.Drained() || silentSince < 0 || nowNs - silentSince < kIdleCloseNs) {
      return;
    }
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

  int64_t UntilPlayedNs(int64_t timeNs, int64_t nowNs) override {
    return device_ == 0 ? timeNs - nowNs : feed_.UntilPlayedNs(timeNs, nowNs);
  }
  bool Running(int64_t nowNs) const override { return device_ != 0 && feed_.Running(nowNs); }

  // Behind SDL2's pulseaudio driver the server's own buffer lies between a
  // late callback and the speaker, and was measured to cover it: only a
  // card's driver runs dry with the callback.
  std::string Report() const override { return feed_.LateReport(!behindServer_); }

 private:
  // Signals are the program thread's business: the threads SDL starts
  // inherit a mask that blocks them all.
  bool OpenDevice(std::string& reason) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    // SDL's pulseaudio driver asks for a buffer as the stream is made, then
    // nothing until its server starts it, and the server dropped some of
    // what came first (a note 4 to 5 ms short, measured): two buffers of
    // silence go first.
    feed_.Restart(paced_, kSilentBuffers);
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(feed_.frames());
    want.callback = &SdlOutput::Callback;
    want.userdata = &feed_;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (device_ == 0)
      reason = std::string("no sound device could be opened (SDL: ") + SDL_GetError() + ")";
    return device_ != 0;
  }

  void Send(int hz, int64_t timeNs, bool live) override {
    if (!initialised_) return;
    lastHz_ = hz;
    if (device_ == 0) {
      // Closed while idle: the next tone opens it again. Silence needs no device.
      if (hz <= 0 && feed_.Drained()) return;
      std::string reason;
      if (!OpenDevice(reason)) return;
      live = true;
    }
    feed_.Send(hz, timeNs, live);
  }

  void Shut() {
    Shut(device_, initialised_);
    device_ = 0;
    initialised_ = false;
  }
  static void Shut(SDL_AudioDeviceID device, bool initialised) {
    if (device != 0) SDL_CloseAudioDevice(device);
    if (initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  static void Callback(void* feed, Uint8* stream, int len) {
    auto* floats = reinterpret_cast<float*>(stream);
    static_cast<DeviceFeed*>(feed)->Fill(
        std::span(floats, static_cast<size_t>(len) / sizeof(float)));
  }

  SDL_AudioDeviceID device_ = 0;
  bool initialised_ = false;
  bool paced_ = false;
  bool closesWhenIdle_ = false;
  bool behindServer_ = false;
  int lastHz_ = 0;  // the last change's
};

}  // namespace

std::unique_ptr<SoundOutput> OpenSdlOutput(std::string_view, int64_t nowNs, std::string& reason) {
  auto output = std::make_unique<SdlOutput>(nowNs);
  if (!output->Open(reason)) return nullptr;
  return output;
}

}  // namespace varlo
