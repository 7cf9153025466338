#include "convert/Options.h"

#include <cerrno>
#include <cstdlib>

#include "convert/Cli.h"
#include "convert/ConvertError.h"
#include "platform/WaitUnit.h"

namespace varlo::convert {

namespace {

[[noreturn]] void Wrong(const std::string& what) {
  throw ConvertError{kUsageStatus, what + " (see varlo-convert --help)"};
}

long Integer(const std::string& option, const std::string& text, long low, long high) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high)
    Wrong(option + " takes a whole number from " + std::to_string(low) + " to " +
          std::to_string(high) + ", not \"" + text + "\"");
  return v;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args, const char* waitUnitEnv) {
  Options o;
  // As the program itself: a setting it cannot use leaves the default.
  o.waitUnitUs = ParseWaitUnitUs(waitUnitEnv);
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      o.files.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a == "--version") {
      o.version = true;
      continue;
    }
    std::string value;
    const auto eq = a.find('=');
    if (eq != std::string::npos) {
      value = a.substr(eq + 1);
      a.resize(eq);
    } else {
      const bool known = a == "--loops" || a == "--tempo" || a == "--gap" ||
                         a == "--wait-unit-us" || a == "--track" || a == "--channel";
      if (!known) Wrong("unknown option " + a);
      if (i + 1 == args.size()) Wrong(a + " needs a value");
      value = args[++i];
    }
    if (a == "--loops") {
      o.loops = static_cast<int>(Integer(a, value, 1, kMaxLoops));
    } else if (a == "--tempo") {
      o.tempo = static_cast<int>(Integer(a, value, -32768, 32767));
    } else if (a == "--gap") {
      o.gap = static_cast<int>(Integer(a, value, -32768, 32767));
    } else if (a == "--track") {
      o.track = static_cast<int>(Integer(a, value, 1, 65535));
    } else if (a == "--channel") {
      o.channel = static_cast<int>(Integer(a, value, 1, 16));
    } else if (a == "--wait-unit-us") {
      if (!ReadWaitUnitUs(value.c_str(), o.waitUnitUs))
        Wrong("--wait-unit-us takes microseconds above 0 (up to 1e9), not \"" + value + "\"");
    } else {
      Wrong("unknown option " + a);
    }
  }
  return o;
}

}  // namespace varlo::convert
