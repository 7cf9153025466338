// The sketch's text: the pin, its steps with their syllables, one pass or a
// loop from the restart marker. How it sounds is the simulator's test
// (sketch_sim.py).
#include <fstream>

#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

TEST_F(ConvertTest, ASketchHoldsTheStepsOfOnePass) {
  // At Tempo 30 and InterNote 100, a Wait unit of 33.333 us: 400 is
  // 399996 us, the gap 3333 us, a rest of 100 and its gap 103333; the
  // load's empty slot ends the song with another rest of 100.
  std::ofstream(dir / "bell.vlo", std::ios::binary)
      << "36 400  ding\\\r\n0 100\r\n48 400 \"dong\"\r\n";
  ASSERT_EQ(Convert({"--pin", "9", "bell.vlo", "bell.ino"}), 0) << err;
  const std::string sketch = Read("bell.ino");
  EXPECT_NE(sketch.find("// bell: a tune by Varlo"), std::string::npos);
  EXPECT_NE(sketch.find("const uint8_t kPin = 9;"), std::string::npos);
  EXPECT_NE(sketch.find("  {440, 399996}, {0, 106666},  // \"ding\\\"\n"), std::string::npos)
      << sketch;
  EXPECT_NE(sketch.find("  {880, 399996}, {0, 106665},  // \"\"dong\"\"\n"), std::string::npos)
      << sketch;
  EXPECT_NE(sketch.find("void loop() {}\n"), std::string::npos);
  EXPECT_EQ(err, "");

  // A table of steps stays small: a song that plays for more than a day is
  // refused.
  EXPECT_EQ(Convert({"--tempo", "1000", "--wait-unit-us", "1000000", "bell.vlo", "long.ino"}), 1);
  EXPECT_EQ(err, "varlo-convert: " + (dir / "bell.vlo").string() +
                     ": the song plays longer than 24 hours; too long for a sketch\n");
  EXPECT_FALSE(dir.Has("long.ino"));

  ASSERT_EQ(Convert({"willcirc.vlo", "w.ino"}), 0) << err;
  const std::string loop = Read("w.ino");
  EXPECT_NE(loop.find("void loop() {\n  play();\n}\n"), std::string::npos);
  EXPECT_NE(loop.find("const uint8_t kPin = 8;"), std::string::npos);
}

}  // namespace
}  // namespace varlo::test
