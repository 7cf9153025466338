/*
 * Gathers the facts about the host that the report page prints, each read straight from /proc, the
 * scheduler, uname or the clock.
 */
#include "harness/Machine.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

namespace varlo::bench {

Machine DescribeMachine() {
  Machine m;
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) != 0) continue;
    std::size_t colon = line.find(':');
    // The value starts at the first non-blank after the colon.
    if (colon != std::string::npos) m.cpu = line.substr(line.find_first_not_of(' ', colon + 1));
    break;
  }
  if (m.cpu.empty()) m.cpu = "unknown";
  m.online = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts only processors this process may run on: pinned to 4 of 16, cores is
  // 4 and online 16.
  m.cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : m.online;
  utsname u{};
  if (uname(&u) == 0) m.kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
  std::time_t now = std::time(nullptr);
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M %Z", std::localtime(&now));
  m.date = date;
  return m;
}

}  // namespace varlo::bench
