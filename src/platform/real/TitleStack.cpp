#include "platform/real/TitleStack.h"

#include <string>

namespace varlo {

namespace {

struct ByName {
  std::string_view family;
  TitleStack stack;
};

// A name is a family or starts with it and a "-" or "."; the first that
// fits decides. Any other keeps the title alone.
constexpr ByName kNames[] = {
    {"xterm", TitleStack::kAsk},  // xterm, and the many that borrow its name
    {"tmux", TitleStack::kKept},  {"screen", TitleStack::kKept},    {"vte", TitleStack::kKept},
    {"gnome", TitleStack::kKept}, {"alacritty", TitleStack::kKept},
};

// XTVERSION's names of terminals that keep a title stack.
constexpr std::string_view kVersionNames[] = {"XTerm(", "tmux "};

// DA2's first number of terminals that keep one: xterm (as a VT420), VTE
// (65; xterm as a VT525 says so too), screen ("S") and tmux ("T"). urxvt
// ("U", 85), Konsole and the rest keep none.
constexpr int kKinds[] = {41, 65, 83, 84};

constexpr std::size_t kLongestAnswer = 256;

bool Fits(std::string_view term, std::string_view family) {
  if (!term.starts_with(family)) return false;
  return term.size() == family.size() || term[family.size()] == '-' || term[family.size()] == '.';
}

}  // namespace

TitleStack TitleStackByName(std::string_view term) {
  for (const ByName& name : kNames)
    if (Fits(term, name.family)) return name.stack;
  return TitleStack::kNone;
}

bool KeepsTitlesByAnswers(std::string_view answers) {
  if (std::size_t at = answers.find("\x1bP>|"); at != answers.npos) {
    const std::string_view name = answers.substr(at + 4);
    for (std::string_view known : kVersionNames)
      if (name.starts_with(known)) return true;
  }
  if (std::size_t at = answers.find("\x1b[>"); at != answers.npos) {
    int kind = 0;
    // Past four digits no kind is known: the count stops there, never overflows.
    for (at += 3; at < answers.size() && answers[at] >= '0' && answers[at] <= '9'; ++at)
      if (kind < 1000) kind = kind * 10 + (answers[at] - '0');
    for (int known : kKinds)
      if (kind == known) return true;
  }
  return false;
}

bool TakeAnswers(std::string& bytes, std::string& answers, std::string& typed) {
  bool done = false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Answers are short: a longer run is no answer, whatever its start.
    const std::string_view rest = std::string_view(bytes).substr(i, kLongestAnswer);
    std::size_t end = std::string_view::npos;  // past the answer at i
    bool cut = false;
    if (rest.starts_with("\x1b[?") || rest.starts_with("\x1b[>")) {
      std::size_t j = 3;
      while (j < rest.size() && ((rest[j] >= '0' && rest[j] <= '9') || rest[j] == ';')) ++j;
      if (j == rest.size()) {
        cut = true;
      } else if (rest[j] == 'c') {
        end = j + 1;
        done = done || rest[2] == '?';
      }
    } else if (rest.starts_with("\x1bP>|")) {
      const std::size_t st = rest.find("\x1b\\", 4);
      if (st == rest.npos) {
        cut = true;
      } else {
        end = st + 2;
      }
    } else if (rest.size() < 4) {
      // The start of an answer, the rest of which is still to come.
      for (std::string_view intro : {"\x1b[?", "\x1b[>", "\x1bP>|"})
        cut = cut || intro.starts_with(rest);
    }
    if (cut && rest.size() < kLongestAnswer) break;
    if (end == std::string_view::npos) {
      typed.push_back(bytes[i++]);
      continue;
    }
    answers.append(rest.substr(0, end));
    i += end;
  }
  bytes.erase(0, i);
  return done;
}

}  // namespace varlo
