// Reading a text file of the program's folder: tokens and lines as the
// system reads them, through the file layer (Files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Files.h"

namespace varlo {

// Parses one integer token: optional sign, then decimal digits or "$" and hex
// digits (either case), within the 32-bit signed range; gives the low 16 bits
// as signed. False for anything else.
bool ParseIntToken(std::string_view token, int16_t& value);

class TextIn {
 public:
  explicit TextIn(Files& files) : files_(files) {}
  ~TextIn();
  TextIn(const TextIn&) = delete;
  TextIn& operator=(const TextIn&) = delete;

  // Opens `name` in the files' folder for reading, matching its case loosely.
  // Its line end is CR, or LF when no CR comes before the end of its text;
  // a UTF-8 byte-order mark at its start is skipped. Its text is UTF-8 when
  // it starts with that mark, or when it has no CR and is valid UTF-8 with a
  // byte above 127: ReadText then gives each character as its CP437 byte.
  void Open(std::string_view name);
  // The text ends `bytes` into the file at the latest, as at a byte 26: what
  // lies beyond is never read. Before the first read, so that the line end
  // is judged within it too.
  void Reach(uint64_t bytes) { reach_ = bytes; }
  // Skips bytes 0..32 (across lines), then reads a token up to the next byte
  // of 32 or less; 0 at the end of the text; error 106 for a bad token.
  int16_t ReadInt();
  // Bytes up to the line end, byte 26 or the end, keeping at most `max` (the
  // rest of the line is left for SkipLine). In a UTF-8 text each character
  // is one byte: its CP437 byte, or "?" where code page 437 has none (or
  // only a byte that would end the line or the text).
  std::string ReadText(std::size_t max);
  // Past the next line end (a CR takes one LF right after it along); stops
  // at the end of text.
  void SkipLine();
  // No byte left, or the next byte is 26. Skips nothing.
  bool Eof();
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Bytes passed since Open: where a failed read stands, for a report.
  uint64_t Consumed() const { return base_ + pos_; }
  // The characters of a UTF-8 text that ReadText gave as "?" since Open.
  std::size_t Unmapped() const { return unmapped_; }

 private:
  int Peek();  // next byte, or -1 at the end of text (byte 26 included)
  void Next() { ++pos_; }
  char NextCharacter();
  bool Fill();
  void Prepare();
  Files& files_;
  int fd_ = -1;
  bool ended_ = false;
  int lineEnd_ = 13;
  bool prepared_ = false;
  uint64_t reach_ = UINT64_MAX;
  bool utf8_ = false;
  std::size_t unmapped_ = 0;
  std::string buf_;
  std::size_t pos_ = 0;
  uint64_t base_ = 0;  // bytes of the buffers before buf_
};

}  // namespace varlo
