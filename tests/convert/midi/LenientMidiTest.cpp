// MIDI files read as players read them: data bytes with the high bit set,
// RIFF-wrapped files, and files cut between their tracks.
#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

// tune.mid at 1 ms a tick: a conductor track, then two notes in the second
// track and a short one in the third; from it high.mid (the second note-on's key
// and velocity with the high bit set), tune.rmi (in RIFF), and cut1.mid and
// cut2.mid (the file up to the end of its first and second track).
constexpr const char* kMakeFiles = R"PY(/usr/bin/python3 -c '
import mido, struct
f = mido.MidiFile(type=1, ticks_per_beat=480)
f.tracks.append(mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=480000)]))
for keys, length in (([60, 62], 400), ([55], 100)):
    t = mido.MidiTrack()
    for i, k in enumerate(keys):
        t += [mido.Message("note_on", note=k, velocity=80, time=100 if i else 0),
              mido.Message("note_off", note=k, time=length)]
    f.tracks.append(t)
f.save("tune.mid")
b = open("tune.mid", "rb").read()
assert b.count(bytes([0x90, 62, 80])) == 1
open("high.mid", "wb").write(b.replace(bytes([0x90, 62, 80]), bytes([0x90, 62 | 128, 80 | 128])))
pad = b"\0" if len(b) % 2 else b""
open("tune.rmi", "wb").write(b"RIFF" + struct.pack("<I", 12 + len(b) + len(pad)) + b"RMID" +
                             b"data" + struct.pack("<I", len(b)) + b + pad)
ends = []
at = 14
while at < len(b):
    at += 8 + struct.unpack(">I", b[at + 4:at + 8])[0]
    ends.append(at)
open("cut1.mid", "wb").write(b[:ends[0]])
open("cut2.mid", "wb").write(b[:ends[1]])
')PY";

TEST_F(ConvertTest, MidiIsReadAsPlayersReadIt) {
  Shell(kMakeFiles);
  ASSERT_EQ(status, 0);
  // The second track: two notes of 400 ms, 100 ms apart, then the load's
  // empty slot ends the song.
  const std::string tune = "27 400 \r\n0 93 \r\n29 400 \r\n";
  const std::string d = "varlo-convert: " + dir.path() + "/";
  const std::string taken =
      ": the melody taken from track 2, channel 1: the highest of the parts that play through "
      "the piece; --list shows every part, --track and --channel take another\n";
  struct Case {
    const char* file;
    int status;
    std::string song, says;
  };
  const Case cases[] = {
      {"tune.mid", 0, tune, ""},
      {"high.mid", 0, tune,
       d + "high.mid: 2 data bytes above 127 read as their low 7 bits, as players read them\n"},
      {"tune.rmi", 0, tune, ""},
      // Cut after the tune's track: its only part, said so.
      {"cut2.mid", 0, tune,
       d + "cut2.mid: the file ends after track 2 of 3: the whole tracks before it read\n" + d +
           "cut2.mid: the melody taken from track 2, channel 1, the file's only part\n"},
      {"cut1.mid", 1, "",
       d + "cut1.mid: damaged MIDI file: the file ends after track 1 of 3, and no whole track "
           "holds notes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove(dir / "x.vlo");
    EXPECT_EQ(Convert({"--timing", "exact", c.file, "x.vlo"}), c.status);
    if (c.status == 0) {
      EXPECT_EQ(Read("x.vlo"), c.song);
      const bool whole = std::string(c.file) != "cut2.mid";
      EXPECT_EQ(err, c.says + (whole ? d + c.file + taken + d + c.file +
                                           ": 1 note of other tracks or channels left out\n"
                                     : ""));
    } else {
      EXPECT_EQ(err, c.says);
      EXPECT_FALSE(dir.Has("x.vlo"));
    }
  }
}

}  // namespace
}  // namespace varlo::test
