// The 80x25 text screen as the program sees it: cells of (CP437 byte,
// colour), a cursor, the current colours. All program output lands here; the
// terminal backend shows it, the tests read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace varlo {

class Console {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  struct Cell {
    uint8_t ch = ' ';
    uint8_t fg = 7;  // 0..15
    uint8_t bg = 0;  // 0..15
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  Console();

  void ClearScreen();
  // Columns and rows count from 1; a cell outside the screen leaves the cursor put.
  void GotoCell(int col, int row);
  void SetColours(int fg, int bg);
  // Writes CP437 bytes at the cursor; after column 80 output goes on at column
  // 1 of the next row (scrolling on row 25).
  void Write(std::string_view bytes);
  void WriteChar(uint8_t c);
  void WriteInt(long v);
  // Line end: column 1 of the next row; on row 25 the screen scrolls up one row.
  void WriteLn();

  int CursorCol() const { return col_; }
  int CursorRow() const { return row_; }
  const Cell& At(int col, int row) const { return cells_[row - 1][col - 1]; }
  // The 80 bytes of a row; RowTrimmed drops the trailing blanks.
  std::string Row(int row) const;
  std::string RowTrimmed(int row) const;
  // Bumped on every change, so a presenter can skip an unchanged screen.
  uint64_t Version() const { return version_; }

 private:
  void NewRow();
  using RowCells = std::array<Cell, kCols>;
  std::array<RowCells, kRows> cells_;
  int col_ = 1, row_ = 1;
  uint8_t fg_ = 7, bg_ = 0;
  uint64_t version_ = 0;
};

}  // namespace varlo
