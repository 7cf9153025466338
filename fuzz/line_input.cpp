// Arbitrary keys into the keyboard line reads. The first byte chooses the
// read: typed lines, or typed integers, each checked against the lines the
// same keys give and a reading of their number made here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Keyboard.h"

namespace varlo::fuzz {
namespace {

// The lines the keys give, up to the last complete one; nothing for a line
// that Escape left.
std::vector<std::optional<std::string>> TypedLines(std::string_view keys) {
  FakePlatform p;
  p.Type(keys);
  std::vector<std::optional<std::string>> lines;
  RunToEnd([&] {
    for (;;) {
      lines.push_back(ReadLine(p));
      if (!lines.back()) continue;
      const std::string& line = *lines.back();
      Require(line.size() <= kMaxLine, "a typed line of more than 126 characters");
      // Control bytes are text; the editing keys and the key prefix never are.
      for (char c : line)
        Require(c != '\0' && c != '\b' && c != '\n' && c != '\r' && c != '\x7f',
                "an editing key or a key prefix in a typed line");
      const Console& c = p.console;
      Require(line.find('\x1b') == std::string::npos, "an Escape in a typed line");
      Require(c.CursorCol() == 1, "a typed line did not end at column 1");
      Require(c.CursorRow() >= 1 && c.CursorRow() <= Console::kRows, "cursor off the screen");
    }
  });
  return lines;
}

// What a line answers to a number prompt, read here by the rules of the
// prompts: the first token, an optional sign, then decimal digits or "$" and
// hex digits, within the 32-bit signed range, as its low 16 bits; a blank
// line is no number.
struct Reading {
  enum Kind { kLeft, kInvalid, kNumber } kind;
  int16_t value = 0;
};

Reading Answer(const std::optional<std::string>& typed) {
  if (!typed) return {Reading::kLeft};
  std::string_view line = *typed;
  std::size_t i = 0;
  while (i < line.size() && static_cast<uint8_t>(line[i]) <= 32) ++i;
  if (i == line.size()) return {Reading::kInvalid};
  std::size_t end = i;
  while (end < line.size() && static_cast<uint8_t>(line[end]) > 32) ++end;
  std::string_view token = line.substr(i, end - i);
  bool negative = false;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  int base = 10;
  if (!token.empty() && token[0] == '$') {
    base = 16;
    token.remove_prefix(1);
  }
  if (token.empty()) return {Reading::kInvalid};
  int64_t value = 0;
  for (char c : token) {
    int d = c >= '0' && c <= '9'                 ? c - '0'
            : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
    if (d < 0) return {Reading::kInvalid};
    value = value * base + d;
    if (value > (int64_t{1} << 31)) return {Reading::kInvalid};
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return {Reading::kInvalid};
  return {Reading::kNumber, Wrap16(value)};
}

// Every answer the keys give, a left prompt as kLeft; the reads end at the
// first answer that is not a number.
void CheckIntegers(std::string_view keys) {
  std::vector<std::optional<std::string>> lines = TypedLines(keys);
  FakePlatform p;
  p.Type(keys);
  std::vector<IntAnswer> got;
  auto exit = RunToEnd([&] {
    for (;;) {
      got.push_back(ReadIntAnswer(p));
      if (got.back().kind == IntAnswer::kNotANumber)
        throw RunError(kInvalidNumber, "the fuzz target");
    }
  });
  RequireInvalidNumber(exit);
  // What the same lines give when read here.
  std::size_t answers = 0;
  for (const std::optional<std::string>& line : lines) {
    Reading answer = Answer(line);
    Require(answers < got.size(), "a typed answer not read");
    const IntAnswer& read = got[answers++];
    if (answer.kind == Reading::kInvalid) {
      Require(exit && answers == got.size(), "an invalid number was taken");
      return;
    }
    if (answer.kind == Reading::kLeft) {
      Require(read.kind == IntAnswer::kLeft, "Escape did not leave the answer");
      continue;
    }
    Require(read.kind == IntAnswer::kNumber && read.value == answer.value,
            "a typed number read wrongly");
  }
  Require(!exit && answers == got.size(), "a typed number not in the lines");
}

}  // namespace
}  // namespace varlo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view keys(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    varlo::fuzz::CheckIntegers(keys);
  } else {
    varlo::fuzz::TypedLines(keys);
  }
  return 0;
}
