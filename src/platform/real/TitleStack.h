// Whether the terminal keeps a stack of window titles (xterm's CSI 22 t and
// CSI 23 t), so that a title Varlo sets can be taken back at the end. Where
// it does not (urxvt, st, the Linux console), the title is left alone: a
// title set there would stay behind after Varlo ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace varlo {

enum class TitleStack {
  kKept,
  kNone,
  kAsk,  // TERM names many terminals (xterm-256color): ask the terminal
};

// By TERM alone.
TitleStack TitleStackByName(std::string_view term);

// By the terminal's answers to XTVERSION (DCS > | name ST) and DA2
// (CSI > kind ; version ; ... c), as they came in.
bool KeepsTitlesByAnswers(std::string_view answers);

// The questions to send, the last one (DA1) answered by every terminal, so
// that its answer says the others have come if they ever will.
inline constexpr std::string_view kTerminalQuestions = "\x1b[>0q\x1b[>c\x1b[c";

// Takes the answers to kTerminalQuestions out of `bytes` read from the
// terminal, appending them to `answers`; the rest (keys typed meanwhile)
// goes to `typed`. True once the answer to DA1 has come. An answer cut by
// the end of `bytes` stays in `bytes` for more to come.
bool TakeAnswers(std::string& bytes, std::string& answers, std::string& typed);

}  // namespace varlo
