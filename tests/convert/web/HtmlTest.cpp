// The web page as a file: one self-contained page whose song data cannot end
// its own block. How it looks, plays and sounds is tested in a browser
// (tests/web).
#include <algorithm>
#include <cctype>
#include <cstdint>

#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ConvertTest, PageKeepsMarkupInTheSongAsText) {
  dir.Put("a<b>&.vlo", "36 100 </script>\r\n40 100 <!--x\r\n38 100 \"\\\x01\r\n");
  ASSERT_EQ(Convert({"a<b>&.vlo", "tune.html"}), 0) << err;
  const std::string page = Read("tune.html");
  const std::string lower = Lower(page);
  // The data block's end and the script's: no third.
  EXPECT_EQ(Count(lower, "</script"), 2u);
  EXPECT_EQ(Count(page, "<!--"), 0u);
  EXPECT_NE(page.find("\\u003c/script>"), std::string::npos);
  // Byte 1 is a glyph of the code page, not a control character.
  EXPECT_NE(page.find(R"(" \"\\☺")"), std::string::npos) << "quote, backslash, glyph";
  EXPECT_NE(page.find("<title>Varlo: a&lt;b&gt;&amp;.vlo</title>"), std::string::npos);
}

// The page without its scripts: the markup and the style.
std::string Markup(const std::string& page) {
  std::string out;
  size_t at = 0;
  for (size_t open; (open = page.find("<script", at)) != std::string::npos;) {
    out += page.substr(at, open - at);
    at = page.find("</script>", open) + 9;
  }
  return out + page.substr(at);
}

TEST_F(ConvertTest, PageFetchesNothingAndStaysSmall) {
  ASSERT_EQ(Convert({"Spangled.vlo", "Spangled.html"}), 0) << err;
  const std::string page = Read("Spangled.html");
  // The links to the files it offers get their addresses from the script,
  // which makes them in the page.
  const std::string lower = Lower(Markup(page));
  for (const char* reference : {"src=", "href", "url(", "@import", "http:", "https:"}) {
    SCOPED_TRACE(reference);
    EXPECT_EQ(lower.find(reference), std::string::npos);
  }
  for (const char* reference :
       {"fetch(", "xmlhttprequest", "import(", "websocket", "http:", "https:"}) {
    SCOPED_TRACE(reference);
    EXPECT_EQ(Lower(page).find(reference), std::string::npos);
  }
  // The policy comes before anything it governs, and allows no source.
  const auto policy = page.find("content=\"default-src 'none'; script-src 'sha256-");
  ASSERT_NE(policy, std::string::npos);
  EXPECT_LT(policy, page.find("<style>"));
  const auto data = page.find("<script id=\"song\"");
  const auto dataEnd = page.find("</script>", data);
  ASSERT_NE(data, std::string::npos);
  EXPECT_LT(page.size() - (dataEnd - data), 64u * 1024) << "the page less its song";
}

// 499 lines, the most a load reads, so 500 slots; with the song file and
// the MIDI file the page carries. The widest: every pitch of the table,
// durations of six characters and 12-character syllables of random letters,
// which deflate the least.
TEST_F(ConvertTest, PageOfTheLongestSongIsUnder64KB) {
  std::string shortSyllables, widest;
  uint32_t random = 1;
  for (int i = 1; i <= 499; ++i) {
    shortSyllables +=
        std::to_string(1 + i % 46) + (i == 499 ? " 600 s" : " 5 s") + std::to_string(i) + "\r\n";
    widest += std::to_string(1 + i % 60) + ' ' + std::to_string(-32768 + i) + ' ';
    for (int k = 0; k < 11; ++k) {
      random = random * 1103515245 + 12345;
      widest += static_cast<char>('a' + (random >> 16) % 26);
    }
    widest += "\r\n";
  }
  for (const std::string* song : {&shortSyllables, &widest}) {
    SCOPED_TRACE(song->substr(0, song->find('\r')));
    dir.Put("long.vlo", *song);
    ASSERT_EQ(Convert({"long.vlo", "long.html"}), 0) << err;
    EXPECT_LT(Read("long.html").size(), 65536u);
  }
}

// The name as Varlo's screen shows it: UTF-8 on disk, code page 437 on the
// screen, UTF-8 again in the page.
TEST_F(ConvertTest, PageShowsAUtf8NameAsItsLetters) {
  dir.Put("café.vlo", "36 100 x\r\n");
  ASSERT_EQ(Convert({"café.vlo", "cafe.html"}), 0) << err;
  const std::string page = Read("cafe.html");
  EXPECT_NE(page.find("<title>Varlo: café.vlo</title>"), std::string::npos);
  EXPECT_NE(page.find("Song: café.vlo Press"), std::string::npos) << "the status line";
  EXPECT_EQ(page.find("caf\u251c"), std::string::npos) << "no mojibake (├)";
}

TEST_F(ConvertTest, PageExtensions) {
  EXPECT_EQ(Convert({"Birthday.vlo", "b.htm"}), 0) << err;
  EXPECT_EQ(Convert({"Birthday.vlo", "B.HTML"}), 0) << err;
  EXPECT_TRUE(dir.Has("b.htm") && dir.Has("B.HTML"));
}

}  // namespace
}  // namespace varlo::test
