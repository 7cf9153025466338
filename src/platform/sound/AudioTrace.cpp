/*
 * Collects timing records in memory during a run and dumps them as text, one record per line
 * behind a keyword. The constructor reads the environment once; a non-empty path is what turns
 * tracing on, and Write returns at once without it.
 */
#include "platform/sound/AudioTrace.h"

#include <cstdio>
#include <cstdlib>

namespace varlo {

AudioTrace::AudioTrace() {
  const char* p = std::getenv("VARLO_AUDIO_TRACE");
  if (p == nullptr || *p == '\0') return;
  path = p;
  // Add drops records past kCapacity (65536), so after these reserves push_back never has to
  // reallocate.
  made.reserve(kCapacity);
  took.reserve(kCapacity);
  opened.reserve(kCapacity);
  presented.reserve(kCapacity);
  dry.reserve(kCapacity);
  server.reserve(kCapacity);
}

void AudioTrace::Write(int frames, int64_t leadNs, const std::string& said) const {
  if (!on()) return;
  // Mode "w" replaces an earlier trace; if the path cannot be opened, the records are dropped
  // silently.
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
  for (const Presented& p : presented)
    std::fprintf(f, "frame %lld\n", static_cast<long long>(p.ns));
  for (const Dry& d : dry) std::fprintf(f, "dry %lld\n", static_cast<long long>(d.ns));
  for (const Server& s : server)
    std::fprintf(f, "%s %lld\n", s.back ? "back" : "lost", static_cast<long long>(s.ns));
  // Each line gets its own "said": "a\nb" gives "said a" and "said b", while an empty text or a
  // final newline adds none.
  for (size_t at = 0; at < said.size();) {
    size_t end = said.find('\n', at);
    if (end == std::string::npos) end = said.size();
    std::fprintf(f, "said %s\n", said.substr(at, end - at).c_str());
    at = end + 1;
  }
  std::fclose(f);
}

}  // namespace varlo
