#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "platform/Cp437.h"
#include "support/Fixtures.h"

namespace varlo {
namespace {

TEST(Cp437, TellingBytes) {
  struct Case {
    int byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x07, U'\u2022'},
      {0x08, U'\u25D8'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'},
      {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
      {0x80, U'\u00C7'}, {0x82, U'\u00E9'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xB1, U'\u2592'},
      {0xB2, U'\u2593'}, {0xB3, U'\u2502'}, {0xC5, U'\u253C'}, {0xCE, U'\u256C'}, {0xDB, U'\u2588'},
      {0xDC, U'\u2584'}, {0xDD, U'\u258C'}, {0xDE, U'\u2590'}, {0xDF, U'\u2580'}, {0xE0, U'\u03B1'},
      {0xE1, U'\u00DF'}, {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(c.byte)), c.glyph) << "byte " << c.byte;
  }
}

std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// glibc's own IBM437 converter: the accented letters, the box drawing and the
// Greek of the upper half, where one wrong glyph would pass by eye.
TEST(Cp437, UpperHalfAsGlibcConvertsIbm437) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "glibc has no IBM437 converter";
  for (int b = 0x80; b <= 0xFE; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<std::size_t>(-1)) << b;
    EXPECT_EQ(Utf8Of(Cp437ToUnicode(static_cast<uint8_t>(b))), std::string(out, outp))
        << "byte " << b;
  }
  iconv_close(cd);
}

// The whole table, the glyphs of the control bytes included, as cp437.txt.
TEST(Cp437, EveryByteAsTheFixture) {
  const std::vector<std::string> lines = test::FixtureLines("cp437.txt");
  ASSERT_EQ(lines.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    const char32_t g = Cp437ToUnicode(static_cast<uint8_t>(b));
    char head[16];
    std::snprintf(head, sizeof head, "%02X U+%04X ", b, static_cast<unsigned>(g));
    EXPECT_EQ(head + Utf8Of(g), lines[b]) << "byte " << b;
  }
}

// Every byte must take exactly one printable column, or the 80 columns of a
// row would not line up on the terminal.
TEST(Cp437, EveryByteIsOnePrintableColumnAndDistinct) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t g = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_FALSE(std::iswcntrl(static_cast<wint_t>(g))) << "byte " << b;
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(g)), 1) << "byte " << b;
    if (b != 0) {
      EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " repeats a glyph";
    }
  }
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << "byte " << b;
  }
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
  for (char32_t ch : {U'\u20AC', U'\u00E3', U'\u2603', U'\U0001F600', U'\n', U'\x1B', U'\x7F'}) {
    EXPECT_FALSE(UnicodeToCp437(ch).has_value()) << static_cast<uint32_t>(ch);
  }
}

// File names: every letter of the upper half goes to disk in UTF-8 and comes
// back as its byte; ASCII and control bytes stay as they are.
TEST(Cp437, NamesGoToUtf8AndBack) {
  for (int b = 0x80; b < 0x100; ++b) {
    const std::string name{'x', static_cast<char>(b)};
    const std::string onDisk = Cp437NameToUtf8(name);
    EXPECT_GT(onDisk.size(), 2u) << b;
    EXPECT_EQ(Utf8NameToCp437(onDisk), name) << b;
  }
  EXPECT_EQ(Cp437NameToUtf8("caf\x82 \x01/"), "caf\xc3\xa9 \x01/");
  struct Case {
    const char* utf8;
    std::optional<std::string> cp437;
  } cases[] = {
      {"tune", "tune"},
      {"caf\xc3\xa9", "caf\x82"},
      {"\xe2\x96\x88", "\xdb"},            // a block, byte 219
      {"\xe2\x82\xac", std::nullopt},      // the euro sign: no byte of its own
      {"\xe2\x98\xba", std::nullopt},      // the glyph of byte 1 is no letter
      {"caf\xe9", std::nullopt},           // Latin-1, not UTF-8
      {"caf\xc3", std::nullopt},           // cut short
      {"\xc1\xa9", std::nullopt},          // an overlong form
      {"\xf0\x9f\x8e\xb5", std::nullopt},  // beyond U+FFFF
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8NameToCp437(c.utf8), c.cp437) << testing::PrintToString(c.utf8);
}

// The one UTF-8 decoder: shortest forms up to U+10FFFF only; where a form
// fails, one byte is taken and the next character starts after it.
TEST(Cp437, Utf8DecodesShortestFormsOnly) {
  struct Case {
    std::string text;
    std::vector<char32_t> chars;  // as NextUtf8 reads them
  } cases[] = {
      {"a\xc3\xa9", {'a', 0xE9}},
      {"\xef\xbf\xbd", {0xFFFD}},  // the replacement character itself is UTF-8
      {"\xf4\x8f\xbf\xbf", {0x10FFFF}},
      {"\xc2\x80\xdf\xbf", {0x80, 0x7FF}},
      {"\xe0\xa0\x80", {0x800}},
      {"\xf0\x90\x80\x80", {0x10000}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> read;
    for (std::size_t at = 0; at < c.text.size();) read.push_back(NextUtf8(c.text, at));
    EXPECT_EQ(read, c.chars) << testing::PrintToString(c.text);
    EXPECT_TRUE(IsUtf8(c.text)) << testing::PrintToString(c.text);
  }
  const char* const invalid[] = {
      "\x80",              // a continuation byte alone
      "\xc0\xaf",          // overlong
      "\xe0\x9f\xbf",      // overlong, three bytes
      "\xf0\x8f\xbf\xbf",  // overlong, four bytes
      "\xed\xa0\x80",      // a surrogate
      "\xf4\x90\x80\x80",  // beyond U+10FFFF
      "\xe2\x82",          // cut short
      "\xc3\x41",          // a continuation missing ("A")
      "\xff",
  };
  for (const char* text : invalid) {
    EXPECT_FALSE(IsUtf8(text)) << testing::PrintToString(text);
    std::size_t at = 0;
    EXPECT_EQ(NextUtf8(text, at), 0xFFFDu) << testing::PrintToString(text);
    EXPECT_EQ(at, 1u) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace varlo
