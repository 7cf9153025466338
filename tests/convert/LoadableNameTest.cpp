// A song is written only under a name Varlo's "?" opens: the name typed at
// its prompt, code page 437 characters, 16 of them before ".vlo".
#include "compose/SongDialogs.h"
#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

TEST_F(ConvertTest, ASongIsWrittenOnlyUnderANameVarloLoads) {
  ASSERT_EQ(Convert({"Birthday.vlo", "b.mid"}), 0) << err;
  struct Case {
    std::string name;   // UTF-8, as on disk
    std::string typed;  // CP437, as typed at Varlo's prompt; empty: refused
    std::string says;   // after the path and ": ", when refused
  };
  const Case cases[] = {
      {"sixteen_chars_ab.vlo", "sixteen_chars_ab", ""},
      {"Caf\u00e9 \u00e0 Z\u00fcrich.VLO", "Caf\x82 \x85 Z\x81rich", ""},
      {"seventeen_chars_a.vlo", "",
       "Varlo opens names of at most 16 characters before .vlo, and this one has 17; try "
       "seventeen_chars_.vlo"},
      // Each of these is one character in code page 437, two or three bytes here.
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
       "\u00e9\u00e9\u00e9.vlo",
       "",
       "Varlo opens names of at most 16 characters before .vlo, and this one has 17; try "
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
       "\u00e9\u00e9.vlo"},
      {"tune\u20ac.vlo", "",
       "Varlo cannot type every character of this name (code page 437 and no control "
       "characters); try tune_.vlo"},
      // The glyph of byte 14 is code page 437's, but the byte goes on disk as
      // a control character.
      {"\u266btune.vlo", "",
       "Varlo cannot type every character of this name (code page 437 and no control "
       "characters); try _tune.vlo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.typed.empty()) {
      EXPECT_EQ(Convert({"b.mid", dir.path() + "/" + c.name}), 64);
      // The shorter name is offered in the same folder.
      const std::string says = c.says.substr(0, c.says.find("try ") + 4) + dir.path() + "/" +
                               c.says.substr(c.says.find("try ") + 4);
      EXPECT_EQ(err, "varlo-convert: " + dir.path() + "/" + c.name + ": " + says + "\n");
      EXPECT_FALSE(dir.Has(c.name));
      continue;
    }
    ASSERT_EQ(Convert({"b.mid", dir.path() + "/" + c.name}), 0) << err;
    // Varlo itself finds it by the typed name.
    FakePlatform p;
    p.files.SetFolder(dir.path());
    Varlo v(p);
    LoadSongNamed(v, c.typed);
    EXPECT_EQ(v.SongName.str(), c.typed + ".vlo");
    EXPECT_GT(v.SongLength, 20);
  }
}

}  // namespace
}  // namespace varlo::test
