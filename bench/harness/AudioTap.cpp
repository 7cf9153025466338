// Loaded into a run of any build of the program (LD_PRELOAD): wraps the SDL2
// audio callback and notes when a tone starts and stops in the samples it
// hands to the device, with the callback's time on the monotonic clock, so
// that the key-to-callback latency of two builds is taken the same way.
// VARLO_TAP_LOG names the file; lines "on NS FRAME", "zero NS FRAME" (the
// first silent sample after a tone), "callbacks N late L" at the end.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

struct Event {
  char kind;  // 'n' a tone starts, 'z' silence after a tone
  long long ns, frame;
};

constexpr int kCapacity = 1 << 16;
Event events[kCapacity];
std::atomic<int> count{0};
long long callbacks = 0, late = 0, lastNs = 0, periodNs = 0;
SDL_AudioCallback userCallback = nullptr;
void* userData = nullptr;
bool sounding = false;
int zeros = 1 << 20;

long long Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void Note(char kind, long long ns, long long frame) {
  const int i = count.load(std::memory_order_relaxed);
  if (i >= kCapacity) return;
  events[i] = Event{kind, ns, frame};
  count.store(i + 1, std::memory_order_release);
}

void Tap(void* data, Uint8* stream, int len) {
  const long long ns = Now();
  userCallback(data, stream, len);
  if (lastNs != 0 && periodNs > 0 && ns - lastNs > 2 * periodNs) ++late;
  lastNs = ns;
  ++callbacks;
  const float* f = reinterpret_cast<const float*>(stream);
  const int n = len / static_cast<int>(sizeof(float));
  for (int i = 0; i < n; ++i) {
    if (f[i] != 0.0f) {
      if (!sounding && zeros >= 8) Note('n', ns, i);
      sounding = true;
      zeros = 0;
    } else {
      if (sounding) Note('z', ns, i);
      sounding = false;
      ++zeros;
    }
  }
}

void Flush() {
  const char* path = std::getenv("VARLO_TAP_LOG");
  if (path == nullptr) return;
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return;
  const int n = count.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i)
    std::fprintf(out, "%s %lld %lld\n", events[i].kind == 'n' ? "on" : "zero", events[i].ns,
                 events[i].frame);
  std::fprintf(out, "callbacks %lld late %lld\n", callbacks, late);
  std::fclose(out);
}

__attribute__((destructor)) void AtExit() {
  Flush();
}

}  // namespace

extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                                 const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowed_changes) {
  using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
  static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
  SDL_AudioSpec wrapped = *desired;
  userCallback = desired->callback;
  userData = desired->userdata;
  wrapped.callback = &Tap;
  periodNs = static_cast<long long>(desired->samples) * 1'000'000'000 / desired->freq;
  lastNs = 0;
  return real(device, iscapture, &wrapped, obtained, allowed_changes);
}

extern "C" void SDL_CloseAudioDevice(SDL_AudioDeviceID id) {
  using Close = void (*)(SDL_AudioDeviceID);
  static Close real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "SDL_CloseAudioDevice"));
  real(id);
  Flush();
}
