// Arbitrary bytes from the terminal while Varlo waits for its answers to
// XTVERSION, DA2 and DA1, cut into reads of arbitrary sizes. Whatever comes,
// every byte is either an answer or a key, in the order it came, and none is
// lost or made up.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/real/TitleStack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace varlo;
  if (size < 1) return 0;
  // The first byte: the size of each read.
  const std::size_t chunk = 1 + data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string waiting, answers, typed;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    waiting.append(bytes.substr(at, chunk));
    TakeAnswers(waiting, answers, typed);
    fuzz::Require(waiting.empty() || (waiting[0] == '\x1b' && waiting.size() < 256),
                  "keys held back");
  }
  fuzz::Require(answers.size() + typed.size() + waiting.size() == bytes.size(),
                "bytes lost or made up");
  if (!answers.empty()) fuzz::Require(answers[0] == '\x1b', "an answer that is none");
  KeepsTitlesByAnswers(answers);
  return 0;
}
