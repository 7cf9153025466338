// Damaged MIDI files never crash the converter nor leave a song behind: every
// cut of a real file and every single byte of it set to each of a few values.
#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

TEST_F(ConvertTest, DamagedMidiFilesAreRefusedOrReadWhole) {
  // Small on purpose, since the converter runs once per cut and four times per byte, yet mixed:
  // tempo, lyric, pitch wheel, sysex, a program change, a drum track, and a note ended by a
  // note-on of velocity 0.
  Shell(R"(/usr/bin/python3 -c '
import mido
f = mido.MidiFile(type=1, ticks_per_beat=96)
a = mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=300000),
    mido.MetaMessage("lyrics", text="la"),
    mido.Message("note_on", note=60, velocity=70), mido.Message("note_on", note=64, velocity=70, time=10),
    mido.Message("pitchwheel", pitch=100, time=5), mido.Message("note_off", note=60, time=20),
    mido.Message("sysex", data=[1, 2, 3]), mido.Message("note_on", note=64, velocity=0, time=7)])
b = mido.MidiTrack([mido.Message("note_on", channel=9, note=36, velocity=70),
    mido.Message("program_change", program=5, time=3), mido.Message("note_off", channel=9, note=36, time=9)])
f.tracks += [a, b]
f.save("good.mid")')");
  ASSERT_EQ(status, 0);
  const std::string good = Read("good.mid");
  // The undamaged file has to convert, or the refusals below would say nothing about the damage.
  ASSERT_EQ(Convert({"good.mid", "good.vlo"}), 0) << err;
  int refused = 0, read = 0;
  auto attempt = [&](const std::string& bytes) {
    dir.Put("bad.mid", bytes);
    // A song left by the previous attempt would otherwise be taken for this one's.
    std::filesystem::remove(dir / "bad.vlo");
    const int s = Convert({"bad.mid", "bad.vlo"});
    if (s == 0) {
      ++read;
      EXPECT_TRUE(dir.Has("bad.vlo"));
    } else {
      ++refused;
      EXPECT_EQ(s, 1);
      EXPECT_FALSE(dir.Has("bad.vlo"));
      // A refusal is exactly one line on stderr.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
  };
  // From the empty file up to one byte short of the whole.
  for (std::size_t n = 0; n < good.size(); ++n) attempt(good.substr(0, n));
  for (std::size_t i = 0; i < good.size(); ++i)
    for (unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
      // A fresh copy each time, so damage never adds up.
      std::string bytes = good;
      bytes[i] = static_cast<char>(value);
      attempt(bytes);
    }
  // Both outcomes must occur, so that each branch of attempt has been checked.
  EXPECT_GT(refused, 0);
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace varlo::test
