// Code page 437 as the terminal shows it: every byte is a glyph, the control
// bytes 0 to 31 and 127 included, so no byte of the console model can reach
// the terminal as a control sequence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varlo {

// The Unicode character of a CP437 byte.
char32_t Cp437ToUnicode(uint8_t byte);

// The CP437 byte that shows `ch`, if code page 437 has it. Printable ASCII
// maps to itself; the glyphs of the control bytes (U+263A for 1, ...) map to
// those bytes.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);

// Appends `ch` to `out` as UTF-8, for text meant for other programs (the
// window title, lyrics in a MIDI file).
void AppendUtf8(std::string& out, char32_t ch);
// The character of UTF-8 `text` at `at`, which moves past it; nothing (and
// one byte on) where no valid shortest form starts.
std::optional<char32_t> ReadUtf8(std::string_view text, std::size_t& at);
// The same with U+FFFD for what is not UTF-8, for text to show.
char32_t NextUtf8(std::string_view text, std::size_t& at);
// Whether `text` is UTF-8 throughout, each character in its shortest form.
bool IsUtf8(std::string_view text);

// A typed file name as it goes on disk: bytes 128 to 255 become their letters
// in UTF-8; bytes below 128 stay as they are (so a control byte still makes
// an invalid name).
std::string Cp437NameToUtf8(std::string_view name);
// The reverse, for a name given in UTF-8: its CP437 bytes, or nothing when
// the name is not UTF-8 or has a character code page 437 cannot type.
std::optional<std::string> Utf8NameToCp437(std::string_view name);

}  // namespace varlo
