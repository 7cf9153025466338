#include <curses.h>
#include <gtest/gtest.h>

#include "platform/Cp437.h"
#include "platform/real/KeyDecoder.h"

namespace varlo {
namespace {

DecodedKey Keys(std::string bytes) {
  return DecodedKey{DecodedKey::kBytes, std::move(bytes)};
}
const DecodedKey kNothing{};

std::string Printable(const DecodedKey& k) {
  std::string s = std::to_string(k.kind) + ":";
  for (unsigned char c : k.bytes) {
    s += ' ';
    s += std::to_string(c);
  }
  return s;
}

TEST(KeyDecoder, KeyCodes) {
  struct Case {
    uint32_t code;
    DecodedKey want;
  };
  using std::string_literals::operator""s;
  const Case cases[] = {
      {KEY_UP, Keys("\0H"s)},
      {KEY_DOWN, Keys("\0P"s)},
      {KEY_RIGHT, Keys("\0M"s)},
      {KEY_LEFT, Keys("\0K"s)},
      {KEY_BACKSPACE, Keys("\b")},
      {KEY_ENTER, Keys("\r")},
      {KEY_F(1), Keys("\0\xBB"s)},
      {KEY_F(10), Keys("\0\xC4"s)},
      {KEY_F(12), Keys("\0\x86"s)},
      {KEY_HOME, Keys("\0\xC7"s)},
      {KEY_PPAGE, Keys("\0\xC9"s)},
      {KEY_IC, Keys("\0\xD2"s)},
      {KEY_DC, Keys("\0\xD3"s)},
      {KEY_SLEFT, Keys("\0\xFF"s)},
      {KEY_RESIZE, DecodedKey{DecodedKey::kResize, {}}},
      {KEY_MOUSE, kNothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeKey(true, c.code), c.want)
        << "key code " << c.code << " gave " << Printable(DecodeKey(true, c.code));
  }
}

// Every key command is a character below 128: no key without a character,
// other than the arrows, may give a code that could fire one.
TEST(KeyDecoder, OtherKeysNeverGiveACommandCharacter) {
  for (uint32_t code = KEY_MIN; code <= KEY_MAX; ++code) {
    if (code == KEY_UP || code == KEY_DOWN || code == KEY_LEFT || code == KEY_RIGHT ||
        code == KEY_BACKSPACE || code == KEY_ENTER || code == KEY_RESIZE || code == KEY_MOUSE) {
      continue;
    }
    DecodedKey k = DecodeKey(true, code);
    ASSERT_EQ(k.bytes.size(), 2u) << code;
    EXPECT_EQ(k.bytes[0], '\0') << code;
    EXPECT_GE(static_cast<uint8_t>(k.bytes[1]), 128) << code;
  }
}

TEST(KeyDecoder, TypedCharacters) {
  struct Case {
    char32_t ch;
    DecodedKey want;
  };
  using std::string_literals::operator""s;
  const Case cases[] = {
      {U'a', Keys("a")},
      {U'Q', Keys("Q")},
      {U' ', Keys(" ")},
      {U'`', Keys("`")},
      {U'\r', Keys("\r")},
      {U'\n', Keys("\r")},
      {0x7F, Keys("\b")},
      {0x08, Keys("\b")},
      {0x1B, Keys("\x1B")},
      {0x09, Keys("\t")},
      {0x1A, Keys("\x1A")},
      {0x00, Keys("\0\x83"s)},
      {0x03, DecodedKey{DecodedKey::kInterrupt, {}}},
      {U'\u00E9', Keys("\x82")},  // é
      {U'\u00C7', Keys("\x80")},  // Ç
      {U'\u2588', Keys("\xDB")},  // █
      {U'\u00B1', Keys("\xF1")},  // ±
      {U'\u263A', Keys("\x01")},  // ☺ is byte 1
      {U'\u00A0', Keys("\xFF")},  // no-break space
      {U'\u20AC', kNothing},      // € is not in code page 437
      {U'\U0001F3B5', kNothing},  // nor is a musical note emoji
      {0x85, kNothing},           // a C1 control
  };
  for (const Case& c : cases) {
    auto ch = static_cast<uint32_t>(c.ch);
    EXPECT_EQ(DecodeKey(false, ch), c.want)
        << "character " << ch << " gave " << Printable(DecodeKey(false, ch));
  }
}

// Whatever is typed, printable characters give at most one byte, and only
// the byte whose glyph is that character.
TEST(KeyDecoder, EveryTypedCharacterIsItsGlyphOrNothing) {
  for (uint32_t ch = 0x20; ch <= 0x10FFFF; ++ch) {
    if (ch == 0x7F) continue;
    DecodedKey k = DecodeKey(false, ch);
    if (k.kind == DecodedKey::kIgnored) continue;
    ASSERT_EQ(k.kind, DecodedKey::kBytes) << ch;
    ASSERT_EQ(k.bytes.size(), 1u) << ch;
    ASSERT_EQ(static_cast<uint32_t>(Cp437ToUnicode(static_cast<uint8_t>(k.bytes[0]))), ch) << ch;
  }
  for (uint32_t ch : {0x110000u, 0xD800u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    EXPECT_EQ(DecodeKey(false, ch), kNothing) << ch;
}

}  // namespace
}  // namespace varlo
