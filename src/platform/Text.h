// Small value types shared by every part of Varlo: bounded CP437 texts and
// 16-bit wrap-around arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varlo {

// Song values are 16-bit; arithmetic is done wider and narrowed here, so a
// wrap is modular and never undefined.
constexpr int16_t Wrap16(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// `text` as it may be shown on stderr: printable ASCII, every other byte a
// "?", so that no outside value can send a control sequence.
inline std::string ShownAscii(std::string_view text) {
  std::string shown;
  for (char c : text) shown += (c >= ' ' && c <= '~') ? c : '?';
  return shown;
}

// A text of at most N CP437 bytes; assigning a longer text keeps its first N.
template <std::size_t N>
class FixedText {
 public:
  static constexpr std::size_t kMax = N;
  FixedText() = default;
  FixedText(std::string_view s) { assign(s); }  // NOLINT: texts convert freely
  FixedText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  // A fresh string, not assign(): GCC 12 sees a false overlap in assign() at -O2.
  void assign(std::string_view s) { text_ = std::string(s.substr(0, N)); }
  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char operator[](std::size_t i) const { return text_[i]; }
  friend bool operator==(const FixedText& a, std::string_view b) { return a.text_ == b; }

 private:
  std::string text_;
};

}  // namespace varlo
