#include "platform/Keyboard.h"

#include "platform/Files.h"
#include "platform/KeyBytes.h"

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

std::string ReadLine(Platform& p) {
  std::string line;
  p.LineStarted();
  for (;;) {
    uint8_t k = p.ReadKeyChar();
    if (k == keys::kPrefix) {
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

std::optional<int16_t> ReadIntAnswer(Platform& p) {
  for (;;) {
    std::string line = ReadLine(p);
    std::size_t start = 0;
    while (start < line.size() && static_cast<uint8_t>(line[start]) <= 32) ++start;
    if (start == line.size()) continue;  // only blanks: wait for another line
    std::size_t end = start;
    while (end < line.size() && static_cast<uint8_t>(line[end]) > 32) ++end;
    int16_t value = 0;
    if (!ParseIntToken(std::string_view(line).substr(start, end - start), value)) return {};
    return value;
  }
}

}  // namespace varlo
