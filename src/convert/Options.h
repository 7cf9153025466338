// The options of a conversion, from the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varlo::convert {

struct Options {
  bool help = false;
  bool version = false;
  int loops = 1;
  std::optional<int> tempo;
  std::optional<int> gap;
  double waitUnitUs = 0;  // from VARLO_WAIT_UNIT_US or the default when not given
  int track = 0;          // 0: the first with notes
  int channel = 0;
  std::vector<std::string> files;
};

inline constexpr int kMaxLoops = 100;

// Throws ConvertError (status kUsageStatus) for a wrong command line.
Options ParseOptions(const std::vector<std::string>& args, const char* waitUnitEnv);

}  // namespace varlo::convert
