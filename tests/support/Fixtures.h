// The golden files of tests/fixtures, and the console read in their form.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"

namespace varlo::test {

// The bytes of a fixture; a missing file fails the test.
inline std::string Fixture(std::string_view name) {
  const std::string path = std::string(VARLO_FIXTURES) + "/" + std::string(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "no fixture " << path;
  return {std::istreambuf_iterator<char>(in), {}};
}

// The lines of a fixture, without their line ends.
inline std::vector<std::string> FixtureLines(std::string_view name) {
  std::vector<std::string> lines;
  const std::string text = Fixture(name);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The UTF-8 glyph of each byte as cp437.txt gives it: "C9 U+2554 ╔".
inline const std::array<std::string, 256>& FixtureGlyphs() {
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> g;
    const std::vector<std::string> lines = FixtureLines("cp437.txt");
    for (const std::string& line : lines) {
      const std::size_t glyph = line.find(' ', 3);
      if (line.size() < 4 || glyph == std::string::npos) {
        ADD_FAILURE() << "cp437.txt: bad line " << line;
        continue;
      }
      g[std::stoi(line.substr(0, 2), nullptr, 16)] = line.substr(glyph + 1);
    }
    return g;
  }();
  return glyphs;
}

// CP437 bytes in UTF-8, by the fixture's table.
inline std::string Utf8(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) out += FixtureGlyphs()[c];
  return out;
}

// Row `row` of the console in UTF-8, trailing blanks cut: a line of a screen fixture.
inline std::string ScreenLine(const Console& c, int row) {
  std::string s = c.Row(row);
  s.erase(s.find_last_not_of(' ') + 1);
  return Utf8(s);
}

// The console's 25 rows against a screen fixture, line by line.
inline void ExpectScreen(const Console& c, std::string_view fixture) {
  const std::vector<std::string> want = FixtureLines(fixture);
  ASSERT_EQ(want.size(), 25u) << fixture;
  for (int row = 1; row <= 25; ++row) {
    const std::string got = ScreenLine(c, row);
    // The lines again as text: gtest shows the values as escaped bytes.
    EXPECT_EQ(got, want[row - 1]) << fixture << ", row " << row << "\n  want: " << want[row - 1]
                                  << "\n  got:  " << got;
  }
}

// UTF-8 text in CP437 bytes, by the fixture's table (a blank is byte 32).
inline std::string Cp437Bytes(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view glyph = utf8.substr(i, n);
    int byte = -1;
    for (int b = 255; b >= 1 && byte < 0; --b)
      if (FixtureGlyphs()[b] == glyph) byte = b;
    if (byte < 0) ADD_FAILURE() << "no CP437 byte for " << glyph;
    out += static_cast<char>(byte < 0 ? '?' : byte);
    i += n;
  }
  return out;
}

// Row `row` (1 to 25) of a screen fixture as the console holds it: CP437
// bytes, 80 columns.
inline std::string FixtureRow(std::string_view fixture, int row) {
  std::string s = Cp437Bytes(FixtureLines(fixture).at(row - 1));
  s.resize(80, ' ');
  return s;
}

}  // namespace varlo::test
