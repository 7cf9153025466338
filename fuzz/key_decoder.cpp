// Arbitrary bytes from the terminal into the key decoder, cut into reads of
// arbitrary sizes, with a line typed or not. Whatever comes, the key
// characters keep the protocol, and none is a command character the bytes
// did not hold as a typed character.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/KeyBytes.h"
#include "platform/real/KeyDecoder.h"

namespace varlo::fuzz {
namespace {

// The key characters keep the protocol: after the prefix comes an arrow's
// code or a code of 128 or more; every printable ASCII character (what the
// key table reads as commands) is one of the bytes sent (the keypad's own
// characters aside).
void CheckKeys(std::string_view keys, std::string_view bytes) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto c = static_cast<uint8_t>(keys[i]);
    if (c == keys::kPrefix) {
      Require(i + 1 < keys.size(), "a prefix without its code");
      const auto code = static_cast<uint8_t>(keys[++i]);
      Require(code >= keys::kHighCode || code == keys::kUp || code == keys::kDown ||
                  code == keys::kLeft || code == keys::kRight,
              "a key without a character whose code is a command character");
    } else if (c >= 0x20 && c < 0x7F) {
      Require(bytes.find(static_cast<char>(c)) != std::string_view::npos ||
                  std::string_view("*+,-./0123456789=").find(static_cast<char>(c)) !=
                      std::string_view::npos,
              "a character that was never sent");
    }
  }
}

}  // namespace
}  // namespace varlo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace varlo;
  if (size < 1) return 0;
  // The first byte: whether a line is typed, and the size of each read.
  const bool lineInput = (data[0] & 1) != 0;
  const std::size_t chunk = 1 + (data[0] >> 1);
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  KeyDecoder d;
  std::string keys;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    d.Feed(bytes.substr(at, chunk), lineInput, keys);
  }
  d.Flush(keys);
  fuzz::Require(d.Waiting() == KeyDecoder::Pending::kNothing, "something left after a flush");
  fuzz::CheckKeys(keys, bytes);
  return 0;
}
