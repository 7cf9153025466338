// Which part of a MIDI file becomes the song: the tune, not the first part
// with notes; --list shows them all, and --track and --channel still choose.
#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

// A bass first (track 1, "Left", an electric bass on channel 1, with a
// lyric on each note) and the tune second (track 2, "Right", a piano on
// channel 2), eight quarter notes each at 500 ms, and a drum part on channel
// 10 that sounds longest.
constexpr const char* kMakeBassFirst = R"PY(/usr/bin/python3 -c '
import mido
f = mido.MidiFile(type=1, ticks_per_beat=480)
def part(name, channel, program, keys, length=480, words=False):
    t = mido.MidiTrack([mido.MetaMessage("track_name", name=name),
                        mido.Message("program_change", channel=channel, program=program)])
    for k in keys:
        if words: t.append(mido.MetaMessage("lyrics", text="la"))
        t += [mido.Message("note_on", channel=channel, note=k, velocity=80),
              mido.Message("note_off", channel=channel, note=k, time=length)]
    return t
f.tracks += [part("Left", 0, 33, [40, 43, 45, 43] * 2, words=True),
             part("Right", 1, 0, [72, 74, 76, 77, 79, 77, 76, 74]),
             part("Kit", 9, 0, [36] * 80, 48)]
f.save("two.mid")
')PY";

TEST_F(ConvertTest, TheTuneIsTakenOverTheBassBeforeIt) {
  Shell(kMakeBassFirst);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(Convert({"--timing", "exact", "two.mid", "two.vlo"}), 0) << err;
  // Keys 72.. (pitch index 39..), each 500 ms less its gap of 3.333 ms.
  EXPECT_EQ(Read("two.vlo").substr(0, 30), "39 497 \r\n41 496 \r\n43 497 \r\n44 ");
  EXPECT_EQ(err.substr(0, err.find('\n')),
            "varlo-convert: " + dir.path() +
                "/two.mid: the melody taken from track 2 \"Right\", channel 2 (Acoustic Grand "
                "Piano): the highest of the parts that play through the piece; --list shows "
                "every part, --track and --channel take another");

  // The bass when asked for, by its track or its channel.
  for (const std::vector<std::string>& pick :
       {std::vector<std::string>{"--track", "1"}, std::vector<std::string>{"--channel", "1"}}) {
    std::vector<std::string> args = pick;
    args.insert(args.end(), {"--timing", "exact", "two.mid", "bass.vlo"});
    ASSERT_EQ(Convert(args), 0) << err;
    EXPECT_EQ(Read("bass.vlo").substr(0, 11), "7 497 la\r\n1") << pick[0];
  }
}

TEST_F(ConvertTest, ListShowsEveryPartAndWritesNothing) {
  Shell(kMakeBassFirst);
  const std::vector<std::string> before = dir.Names();
  ASSERT_EQ(Convert({"--list", "two.mid"}), 0) << err;
  EXPECT_EQ(out,
            "Track Channel Notes Range     Lyrics Looks like Instrument               Name\n"
            "    1       1     8 E2-A2          8 bass       Electric Bass (finger)   \"Left\"\n"
            "    2       2     8 C5-G5          0 melody     Acoustic Grand Piano     \"Right\"\n"
            "    3      10    80 C2-C2          0 drums      Drums                    \"Kit\"\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(dir.Names(), before);
  EXPECT_EQ(Convert({"--list", "Birthday.vlo"}), 64);
  EXPECT_EQ(err, "varlo-convert: --list takes one MIDI or RTTTL file (see varlo-convert --help)\n");
  EXPECT_EQ(Convert({"--list", "--track", "3", "two.mid"}), 64);
  EXPECT_EQ(err,
            "varlo-convert: --track does not apply to --list on a MIDI file: it applies to a "
            "MIDI file or an RTTTL file converted to a song\n");
}

// Two pianos' worth of parts, a quarter note at 500 ms each step: track 1
// "Upper" and track 2 "Lower" (channels 1 and 2), each a Python list of
// steps, a step a list of keys struck together.
std::string MakeUpperLower(const std::string& upper, const std::string& lower) {
  return R"PY(/usr/bin/python3 -c '
import mido
f = mido.MidiFile(type=1, ticks_per_beat=480)
def part(name, channel, steps):
    t = mido.MidiTrack([mido.MetaMessage("track_name", name=name)])
    for keys in steps:
        t += [mido.Message("note_on", channel=channel, note=k, velocity=80) for k in keys]
        t += [mido.Message("note_off", channel=channel, note=k, time=480 if i == 0 else 0)
              for i, k in enumerate(keys)]
    return t
f.tracks += [part("Upper", 0, )PY" +
         upper + R"PY(), part("Lower", 1, )PY" + lower + R"PY()]
f.save("hands.mid")
')PY";
}

// Chords are set aside for a line, unless they are what a listener hums:
// a part a fifth above every other on average with more notes than any, as
// a piano's right hand in chords over its left, whose top line is taken.
TEST_F(ConvertTest, ChordsGiveTheTuneOnlyWellAboveTheRest) {
  const struct {
    const char* what;
    std::string upper, lower;
    int track;
    const char* why;
    const char* song;  // the first notes written
  } cases[] = {
      {"a right hand in chords over its left",
       "[[64, 67, 72], [65, 69, 74], [67, 72, 76], [65, 69, 77]] * 2",
       "[[52], [55], [57], [55]] * 2", 1,
       "the top line of its chords, above every other part and with the most notes",
       "39 497 \r\n41 496 \r\n43 497 \r\n44 "},
      {"chords under the tune", "[[72], [74], [76], [77]] * 2", "[[60, 64, 67]] * 8", 1,
       "the highest of the parts that play through the piece",
       "39 497 \r\n41 496 \r\n43 497 \r\n44 "},
      {"chords less than a fifth above a line", "[[62, 65, 69]] * 8",
       "[[58], [60], [62], [60]] * 2", 2, "the highest of the parts that play through the piece",
       "25 497 \r\n27 496 \r\n29 497 \r\n27 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Shell(MakeUpperLower(c.upper, c.lower));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(Convert({"--timing", "exact", "hands.mid", "hands.vlo"}), 0) << err;
    EXPECT_NE(err.find("the melody taken from track " + std::to_string(c.track) + " "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(std::string(c.why) + ";"), std::string::npos) << err;
    EXPECT_EQ(Read("hands.vlo").substr(0, 30), c.song);
  }
}

}  // namespace
}  // namespace varlo::test
