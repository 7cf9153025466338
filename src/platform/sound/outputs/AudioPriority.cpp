#include "platform/sound/outputs/AudioPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace varlo {

namespace {

// As low as a sound server's clients ask for: above every ordinary thread,
// below the server itself.
constexpr int kRealtimePriority = 5;
constexpr int kNiceLevel = -11;

}  // namespace

const char* RaiseAudioThreadPriority() {
  sched_param param{};
  rlimit limit{};
  int priority = kRealtimePriority;
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur > 0) {
    priority = std::min(priority, static_cast<int>(limit.rlim_cur));
  }
  param.sched_priority = priority;
  // The audio thread's work per buffer is bounded (its longest hold is
  // DeviceClock's bound), so a real-time slot cannot starve the machine.
  if (sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0) return "realtime";
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNiceLevel) == 0) return "nice";
  return "none";
}

}  // namespace varlo
