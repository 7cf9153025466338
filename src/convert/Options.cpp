#include "convert/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "convert/Cli.h"
#include "convert/ConvertError.h"
#include "convert/Text.h"

namespace varlo::convert {

namespace {

// 65535 units of this length still fit an int64 count of nanoseconds.
constexpr double kMaxUnitUs = 1e9;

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

// Text a title field of every format can hold.
bool IsUtf8Text(const std::string& text) {
  for (unsigned char c : text)
    if (c < 32 || c == 127) return false;
  return IsUtf8(text);
}

bool UnitUs(const char* text, double& us) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0 || v > kMaxUnitUs) return false;
  us = v;
  return true;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args, const char* waitUnitEnv) {
  Options o;
  // As the program itself: a setting it cannot use leaves the default.
  if (!UnitUs(waitUnitEnv, o.waitUnitUs)) o.waitUnitUs = kDefaultWaitUnitUs;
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
                         a == "--wait-unit-us" || a == "--track" || a == "--channel" ||
                         a == "--quarter" || a == "--timing" || a == "--time" || a == "--key" ||
                         a == "--pickup" || a == "--title";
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
    } else if (a == "--quarter") {
      o.quarter = static_cast<int>(Integer(a, value, -32768, 32767));
    } else if (a == "--timing") {
      if (value != "grid" && value != "exact")
        Wrong("--timing takes grid or exact, not \"" + value + "\"");
      o.exactTiming = value == "exact";
    } else if (a == "--time") {
      o.time = ParseTime(value);
      if (!o.time) Wrong("--time takes a time signature such as 3/4 or 6/8, not \"" + value + "\"");
    } else if (a == "--key") {
      o.key = ParseKey(value);
      if (!o.key)
        Wrong("--key takes a key such as F, Bb, F# or Em (up to seven sharps or flats), not \"" +
              value + "\"");
    } else if (a == "--pickup") {
      o.pickup = static_cast<int>(Integer(a, value, 0, 65535));
    } else if (a == "--title") {
      if (!IsUtf8Text(value)) Wrong("--title takes UTF-8 text without control characters");
      o.title = value;
    } else if (a == "--wait-unit-us") {
      if (!UnitUs(value.c_str(), o.waitUnitUs))
        Wrong("--wait-unit-us takes microseconds above 0 (up to 1e9), not \"" + value + "\"");
    } else {
      Wrong("unknown option " + a);
    }
  }
  return o;
}

}  // namespace varlo::convert
