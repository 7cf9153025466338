#include "platform/Keyboard.h"

#include "platform/KeyBytes.h"
#include "platform/TextIn.h"

namespace varlo {

namespace {

void EraseLastEcho(Console& c) {
  int col = c.CursorCol(), row = c.CursorRow();
  if (col > 1) {
    --col;
  } else if (row > 1) {
    col = Console::kCols;
    --row;
  }
  c.GotoCell(col, row);
  c.WriteChar(' ');
  c.GotoCell(col, row);
}

}  // namespace

std::optional<std::string> ReadLine(Platform& p) {
  std::string line;
  p.LineStarted();
  for (;;) {
    uint8_t k = p.ReadKeyChar();
    if (k == keys::kEscape) {
      p.LineEnded();
      return std::nullopt;
    } else if (k == keys::kPrefix) {
      p.ReadKeyChar();  // the code of a key without a character: no text
    } else if (k == keys::kEnter || k == keys::kLineFeed) {
      p.console.WriteLn();
      p.LineEnded();
      return line;
    } else if (k == keys::kBackspace || k == keys::kDelete) {
      if (!line.empty()) {
        line.pop_back();
        EraseLastEcho(p.console);
      }
    } else if (line.size() < kMaxLine) {
      // Every other byte is text, control bytes included: the console shows
      // each as its glyph, and the readers of the line decide what it means.
      line.push_back(static_cast<char>(k));
      p.console.WriteChar(k);
    }
  }
}

IntAnswer ReadIntAnswer(Platform& p) {
  std::optional<std::string> typed = ReadLine(p);
  if (!typed) return {IntAnswer::kLeft};
  std::string_view line = *typed;
  std::size_t start = 0;
  while (start < line.size() && static_cast<uint8_t>(line[start]) <= 32) ++start;
  std::size_t end = start;
  while (end < line.size() && static_cast<uint8_t>(line[end]) > 32) ++end;
  IntAnswer answer{IntAnswer::kNumber};
  // An empty token is no number.
  if (!ParseIntToken(line.substr(start, end - start), answer.value))
    return {IntAnswer::kNotANumber};
  return answer;
}

}  // namespace varlo
