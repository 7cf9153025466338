// Which terminals give a window title back, by name and by their answers.
#include <gtest/gtest.h>

#include "platform/real/TitleStack.h"

namespace varlo {
namespace {

// A name counts by how it begins, up to a separator or its end: xterm-256color goes with xterm but
// xtermish does not, and screen.xterm-256color goes with screen although xterm follows.
TEST(TitleStack, ByName) {
  const struct {
    const char* term;
    TitleStack stack;
  } cases[] = {
      {"xterm", TitleStack::kAsk},
      {"xterm-256color", TitleStack::kAsk},
      {"tmux-256color", TitleStack::kKept},
      {"screen", TitleStack::kKept},
      {"screen.xterm-256color", TitleStack::kKept},
      {"vte-256color", TitleStack::kKept},
      {"alacritty", TitleStack::kKept},
      {"rxvt-unicode-256color", TitleStack::kNone},
      {"st-256color", TitleStack::kNone},
      {"linux", TitleStack::kNone},
      {"konsole", TitleStack::kNone},
      {"vt220", TitleStack::kNone},
      {"xtermish", TitleStack::kNone},
      {"", TitleStack::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleStackByName(c.term), c.stack) << c.term;
}

// The first number after ESC [ > tells the kind, but 1 comes both from an xterm row that is kept
// and from the Konsole row that is not, so it cannot decide alone. It must be read whole: 4100
// begins with xterm's 41 and is still refused, and the number of many digits is too large for 64
// bits.
TEST(TitleStack, ByAnswers) {
  const struct {
    const char* what;
    const char* answers;
    bool kept;
  } cases[] = {
      {"xterm", "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?65;1;9c", true},
      {"xterm as a VT220", "\x1bP>|XTerm(379)\x1b\\\x1b[>1;379;0c\x1b[?62;c", true},
      {"VTE", "\x1b[>65;6800;1c\x1b[?65;1;9c", true},
      {"tmux", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c", true},
      {"screen", "\x1b[>83;40900;0c\x1b[?1;2c", true},
      {"urxvt", "\x1b[>85;95;0c\x1b[?1;2c", false},
      {"Konsole", "\x1b[>1;115;0c\x1b[?62;c", false},
      {"DA1 alone", "\x1b[?6c", false},
      {"nothing", "", false},
      {"a kind of many digits", "\x1b[>4166666666666666666666;3;9c", false},
      {"a known kind's digits and more", "\x1b[>4100;0;0c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(KeepsTitlesByAnswers(c.answers), c.kept) << c.what;
}

// The answers come in pieces, with keys typed before and between them.
TEST(TitleStack, AnswersAreTakenOutOfTheKeys) {
  std::string bytes = "q\x1bP>|XTe", answers, typed;
  EXPECT_FALSE(TakeAnswers(bytes, answers, typed));
  EXPECT_EQ(typed, "q");
  EXPECT_EQ(bytes, "\x1bP>|XTe");
  // Two answers are complete after this piece, yet the call still gives false, because the one
  // that starts with ESC [ ? has not come. The lone ESC at the end must not be taken for a key,
  // since the next piece makes it the start of that answer.
  bytes += "rm(379)\x1b\\\x1b[Aw\x1b[>41;379;0c\x1b";
  EXPECT_FALSE(TakeAnswers(bytes, answers, typed));
  bytes += "[?65;1;9cW";
  EXPECT_TRUE(TakeAnswers(bytes, answers, typed));
  EXPECT_EQ(answers, "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?65;1;9c");
  EXPECT_EQ(typed, "q\x1b[AwW");
  EXPECT_EQ(bytes, "");
  // A run too long for an answer is keys, however it starts.
  bytes = "\x1bP>|" + std::string(300, 'x');
  typed.clear();
  EXPECT_FALSE(TakeAnswers(bytes, answers, typed));
  EXPECT_EQ(typed, "\x1bP>|" + std::string(300, 'x'));
}

}  // namespace
}  // namespace varlo
