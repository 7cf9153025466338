/*
 * Models the screen as a grid of coloured cells; written bytes go through WriteChar, and both
 * wrapping and line ends go through NewRow, which scrolls.
 */
#include "platform/Console.h"

namespace varlo {

Console::Console() {
  ClearScreen();
}

void Console::ClearScreen() {
  for (auto& r : cells_) r.fill(Cell{' ', fg_, bg_});
  col_ = row_ = 1;
  ++version_;
}

void Console::GotoCell(int col, int row) {
  if (col < 1 || col > kCols || row < 1 || row > kRows) return;
  col_ = col;
  row_ = row;
}

void Console::SetColours(int fg, int bg) {
  fg_ = static_cast<uint8_t>(fg & 15);
  bg_ = static_cast<uint8_t>(bg & 15);
}

void Console::NewRow() {
  col_ = 1;
  if (row_ < kRows) {
    ++row_;
    return;
  }
  for (int r = 1; r < kRows; ++r) cells_[r - 1] = cells_[r];
  cells_[kRows - 1].fill(Cell{' ', fg_, bg_});
}

void Console::WriteChar(uint8_t c) {
  cells_[row_ - 1][col_ - 1] = Cell{c, fg_, bg_};
  // The wrap comes at once, not at the next byte, so 80 bytes from column 1 and then WriteLn leave
  // a blank row.
  if (++col_ > kCols) NewRow();
  ++version_;
}

void Console::Write(std::string_view bytes) {
  for (char c : bytes) WriteChar(static_cast<uint8_t>(c));
}

void Console::WriteInt(long v) {
  Write(std::to_string(v));
}

void Console::WriteLn() {
  NewRow();
  ++version_;
}

std::string Console::Row(int row) const {
  std::string s;
  for (const Cell& c : cells_[row - 1]) s.push_back(static_cast<char>(c.ch));
  return s;
}

std::string Console::RowTrimmed(int row) const {
  std::string s = Row(row);
  // For an all-blank row npos + 1 wraps to 0, so the whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace varlo
