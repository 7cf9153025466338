// VARLO_AUDIO_TRACE=PATH: every change as the program made it and as the
// device took it (with its sample), every start of the device, every frame
// presented, every time the device ran dry in a note and what the user was
// told after the run, every time the sound server went away or came back, for the benchmarks.
// Filled without allocation, written when the output closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varlo {

struct AudioTrace {
  struct Made {
    int64_t madeNs, timeNs;
    int hz;
    bool live;
  };
  struct Took {
    int64_t callbackNs, frame;
    int hz;
    int64_t sample;  // the device's, from the first it played
  };
  struct Opened {
    int64_t requestNs, firstCallbackNs;
  };
  struct Presented {
    int64_t ns;  // a frame reached the screen
  };
  struct Dry {
    int64_t ns;  // the device ran out of samples while a note sounded
  };
  struct Server {
    int64_t ns;
    bool back;  // the sound server came back, or went away
  };
  static constexpr size_t kCapacity = 1 << 16;

  // Reads VARLO_AUDIO_TRACE; off when it is unset or empty.
  AudioTrace();
  bool on() const { return !path.empty(); }
  void Add(const Made& m) {
    if (made.size() < kCapacity) made.push_back(m);
  }
  void Add(const Took& t) {
    if (took.size() < kCapacity) took.push_back(t);
  }
  void Add(const Opened& o) {
    if (opened.size() < kCapacity) opened.push_back(o);
  }
  void Add(const Presented& p) {
    if (presented.size() < kCapacity) presented.push_back(p);
  }
  void Add(const Dry& d) {
    if (dry.size() < kCapacity) dry.push_back(d);
  }
  void Add(const Server& s) {
    if (server.size() < kCapacity) server.push_back(s);
  }
  // `said`: the lines the user is shown after the run.
  void Write(int frames, int64_t leadNs, const std::string& said) const;

  std::string path;
  std::vector<Made> made;
  std::vector<Took> took;
  std::vector<Opened> opened;
  std::vector<Presented> presented;
  std::vector<Dry> dry;
  std::vector<Server> server;
};

}  // namespace varlo
