// The machine a benchmark run took place on.
#pragma once

#include <string>

namespace varlo::bench {

struct Machine {
  std::string cpu;     // model name from /proc/cpuinfo
  int cores = 0;       // processors the run may use
  int online = 0;      // processors online
  std::string kernel;  // release and machine from uname
  std::string date;    // local date and time of the run
};

Machine DescribeMachine();

}  // namespace varlo::bench
