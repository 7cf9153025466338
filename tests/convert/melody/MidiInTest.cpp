// MIDI files made by python3-mido brought in as songs: one voice, keys moved
// into range, tempo changes, the 499-line cut, and what had to change said.
#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

// Format 1 at 480 ticks a quarter: a conductor track (480000 us a quarter,
// so a tick is 1 ms, then 2 ms from tick 2000), drums on channel 10, and the
// melody on channel 1 with a note on channel 3 beside it: a chord, a key too
// low, two notes that overlap, a key too high, a note across the tempo
// change, then 600 notes of 100 ticks without a gap.
constexpr const char* kMakeBusy = R"PY(/usr/bin/python3 -c '
import mido
f = mido.MidiFile(type=1, ticks_per_beat=480)
conductor = mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=480000, time=0),
                            mido.MetaMessage("set_tempo", tempo=960000, time=2000)])
drums = mido.MidiTrack()
for i in range(8):
    drums += [mido.Message("note_on", channel=9, note=36, velocity=90, time=0 if i == 0 else 50),
              mido.Message("note_off", channel=9, note=36, time=50)]
events = []
def note(start, length, key, channel=0, words=None):
    if words: events.append((start, 0, mido.MetaMessage("lyrics", text=words)))
    events.append((start, 2, mido.Message("note_on", channel=channel, note=key, velocity=80)))
    events.append((start + length, 1, mido.Message("note_off", channel=channel, note=key)))
for key in (60, 64, 67): note(0, 400, key, words="Chord" if key == 60 else None)
note(500, 200, 20)
note(700, 400, 72, words="o-ver")
note(900, 400, 74)
note(1300, 200, 100)
note(1350, 50, 50, channel=2)
note(1900, 200, 69)
for i in range(600): note(2200 + 100 * i, 100, 62)
melody = mido.MidiTrack()
now = 0
for t, _, m in sorted(events, key=lambda e: (e[0], e[1])):
    melody.append(m.copy(time=t - now))
    now = t
f.tracks += [conductor, drums, melody]
f.save("busy.mid")
')PY";

TEST_F(ConvertTest, BusyMidiBecomesOneVoiceOf499Lines) {
  Shell(kMakeBusy);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(Convert({"--timing", "exact", "busy.mid", "busy.vlo"}), 0) << err;
  // At Tempo 30 a Duration unit holds 1 ms (0.99999); every slot is followed
  // by the gap of 3.333 ms. The chord keeps its top (67, index 34); the
  // rest after it fills to the next onset; key 20 moves up two octaves and
  // key 100 down one; 72 sounds until 74 covers it; a note followed at once
  // gives its gap to the next onset; ticks count 2 ms from tick 2000.
  const std::string want =
      "34 400 Chord\r\n"
      "0 93 \r\n"
      "11 197 \r\n"
      "39 197 o-ver\r\n"
      "41 396 \r\n"
      "55 200 \r\n"
      "0 394 \r\n"
      "36 300 \r\n"
      "0 193 \r\n"
      "29 197 \r\n"
      "29 196 \r\n";
  const std::string song = Read("busy.vlo");
  EXPECT_EQ(song.substr(0, want.size()), want);
  std::size_t lines = 0;
  for (char c : song) lines += c == '\n';
  EXPECT_EQ(lines, 499u);
  EXPECT_EQ(err, "varlo-convert: " + dir.path() +
                     "/busy.mid: the melody taken from track 3, channel 1: the highest of the "
                     "parts that play through the piece; --list shows every part, --track and "
                     "--channel take another\n"
                     "varlo-convert: " +
                     dir.path() +
                     "/busy.mid: 3 notes under a higher one (chords, overlaps) left out or cut: "
                     "one voice kept\n"
                     "varlo-convert: " +
                     dir.path() +
                     "/busy.mid: 8 drum notes on channel 10 left out\n"
                     "varlo-convert: " +
                     dir.path() +
                     "/busy.mid: 1 note of other tracks or channels left out\n"
                     "varlo-convert: " +
                     dir.path() +
                     "/busy.mid: 2 notes outside the 60 pitches moved by octaves into them\n"
                     "varlo-convert: " +
                     dir.path() + "/busy.mid: the song cut to 499 lines (110 more left out)\n");
}

TEST_F(ConvertTest, ChosenTrackAndChannel) {
  Shell(kMakeBusy);
  ASSERT_EQ(Convert({"--channel", "3", "busy.mid", "one.vlo"}), 0) << err;
  // Key 50 (index 17) from 1350 ms for 50 ms, after a rest from the start;
  // the track goes on for two minutes more: rests as long as a slot holds,
  // and the last one the remainder, so that the song lasts as long.
  EXPECT_EQ(Read("one.vlo"),
            "0 1347 \r\n17 50 \r\n0 32767 \r\n0 32767 \r\n0 32767 \r\n0 22580 \r\n");
  ASSERT_EQ(Convert({"--track", "2", "--channel", "10", "busy.mid", "drums.vlo"}), 0) << err;
  // Each rest gives up one gap for the note before and one for its own.
  EXPECT_EQ(Read("drums.vlo").substr(0, 21), "3 50 \r\n0 43 \r\n3 50 \r\n");
  EXPECT_EQ(Convert({"--track", "2", "busy.mid", "none.vlo"}), 1);
  EXPECT_EQ(err, "varlo-convert: " + dir.path() +
                     "/busy.mid: no notes (other than drums on channel 10) in track 2\n");
  EXPECT_FALSE(dir.Has("none.vlo"));
}

TEST_F(ConvertTest, MidiSettingsComeFromTheOutputsFolderOrTheOptions) {
  Shell(R"(/usr/bin/python3 -c '
import mido
t = mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=480000),
    mido.MetaMessage("text", text="by someone"),
    mido.MetaMessage("lyrics", text=" caf\u00e9 au lait \u266b!"),
    mido.Message("note_on", note=69, velocity=80),
    mido.Message("note_off", note=69, time=900),
    mido.MetaMessage("end_of_track", time=300)])
f = mido.MidiFile(ticks_per_beat=480, charset="utf-8"); f.tracks.append(t); f.save("one.mid")
')");
  ASSERT_EQ(status, 0);
  // Tempo 3 and no gap: a Duration unit is 0.1 ms; the trailing silence of
  // 300 ms, less the empty slot a load adds (100 units, 10 ms), is a rest.
  dir.Put("tempo.cfg", "3 (t)\r\n0 (g)\r\n400 (q)\r\n");
  ASSERT_EQ(Convert({"--timing", "exact", "one.mid", "one.vlo"}), 0) << err;
  EXPECT_EQ(Read("one.vlo"), "36 9000 caf\x82 au lait\r\n0 2900 \r\n");
  // Capped: 900 ms at Tempo 1 in units of 10 us is 90000 units; what the
  // note cannot hold is silent, with the 300 ms after it less the empty
  // slot's 1 ms: 871.33 ms of rests, two full and the remainder.
  ASSERT_EQ(Convert({"--timing", "exact", "--tempo", "1", "--gap", "0", "--wait-unit-us", "10",
                     "one.mid", "one.vlo"}),
            0);
  EXPECT_EQ(Read("one.vlo"), "36 32767 caf\x82 au lait\r\n0 32767 \r\n0 32767 \r\n0 21599 \r\n");
  EXPECT_NE(err.find(": line 1: a note longer than Duration 32767 holds, capped (its end is "
                     "silent)\n"),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace varlo::test

namespace varlo::test {
namespace {

TEST_F(ConvertTest, ALongSilenceStaysSilent) {
  // At 1 ms a tick: a note of 250 ms, 40 s of silence, a note of 250 ms.
  Shell(R"(/usr/bin/python3 -c '
import mido
t = mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=480000),
    mido.Message("note_on", note=60, velocity=80), mido.Message("note_off", note=60, time=250),
    mido.Message("note_on", note=62, velocity=80, time=40000),
    mido.Message("note_off", note=62, time=250)])
f = mido.MidiFile(ticks_per_beat=480); f.tracks.append(t); f.save("gap.mid")
')");
  ASSERT_EQ(status, 0);
  ASSERT_EQ(Convert({"--timing", "exact", "gap.mid", "gap.vlo"}), 0) << err;
  // The silence is a full rest (32767 units and its gap, 32770 ms) and the
  // remainder (7223 units): the second note starts on time and keeps its
  // length.
  EXPECT_EQ(Read("gap.vlo"), "27 250 \r\n0 32767 \r\n0 7223 \r\n29 250 \r\n");
  EXPECT_EQ(err, "varlo-convert: " + dir.path() +
                     "/gap.mid: the melody taken from track 1, channel 1, the file's only part\n");
}

// On the file's beat by default: at 125 a minute a quarter note is 480
// Durations at Tempo 30, each value a whole number of 32nd notes of it with
// no gap taken off (the staccato eighth's slot is a whole eighth). A lead-in
// of 17 quarter notes is said, and --trim leaves it out.
TEST_F(ConvertTest, MidiIsReadOnItsBeatAndALongLeadInIsSaidOrTrimmed) {
  Shell(R"(/usr/bin/python3 -c '
import mido
t = mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=480000),
    mido.Message("note_on", note=60, velocity=80, time=17 * 480),
    mido.Message("note_off", note=60, time=230),
    mido.Message("note_on", note=62, velocity=80, time=10),
    mido.Message("note_off", note=62, time=480)])
f = mido.MidiFile(ticks_per_beat=480); f.tracks.append(t); f.save("late.mid")
')");
  ASSERT_EQ(status, 0);
  const std::string d = "varlo-convert: " + dir.path() + "/late.mid: ";
  const std::string part = d + "the melody taken from track 1, channel 1, the file's only part\n";
  const std::string beat = d +
                           "read on the file's beat: its quarter note (480 ticks, 125 a minute) is "
                           "Duration 480 at Tempo 30, each Duration a whole number of 60 (a 32nd "
                           "note); --timing exact reads it as it sounds\n";
  ASSERT_EQ(Convert({"late.mid", "late.vlo"}), 0) << err;
  EXPECT_EQ(Read("late.vlo"), "0 8160 \r\n27 240 \r\n29 480 \r\n");
  EXPECT_EQ(err, part + d +
                     "the tune starts after 8.2 s of silence; --trim starts the song at its first "
                     "note\n" +
                     beat);
  ASSERT_EQ(Convert({"--trim", "late.mid", "late.vlo"}), 0) << err;
  EXPECT_EQ(Read("late.vlo"), "27 240 \r\n29 480 \r\n");
  EXPECT_EQ(err, part + d + "the 8.2 s of silence before the first note left out\n" + beat);
  // Exported again, the song finds its quarter note.
  ASSERT_EQ(Convert({"late.vlo", "late.musicxml"}), 0) << err;
  EXPECT_NE(err.find("a quarter note of 480"), std::string::npos) << err;
}

// A strummed chord, its notes 4 ms apart, is one note, its top; the lower
// notes that ring on after it (the strum's tails) are no notes of their own.
TEST_F(ConvertTest, AStrumIsItsTopNote) {
  Shell(R"(/usr/bin/python3 -c '
import mido
t = mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=480000),
    mido.Message("note_on", note=60, velocity=80), mido.Message("note_on", note=64, velocity=80, time=4),
    mido.Message("note_on", note=67, velocity=80, time=4), mido.Message("note_off", note=67, time=392),
    mido.Message("note_off", note=60, time=80), mido.Message("note_off", note=64),
    mido.Message("note_on", note=69, velocity=80), mido.Message("note_off", note=69, time=480)])
f = mido.MidiFile(ticks_per_beat=480); f.tracks.append(t); f.save("strum.mid")
')");
  ASSERT_EQ(status, 0);
  // At 1 ms a tick the quarter note is 480 Durations: G for 400 ticks is
  // seven 32nd notes of 60, then the rest of the beat and the A.
  ASSERT_EQ(Convert({"strum.mid", "strum.vlo"}), 0) << err;
  EXPECT_EQ(Read("strum.vlo"), "34 420 \r\n0 60 \r\n36 480 \r\n");
  ASSERT_EQ(Convert({"--timing", "exact", "strum.mid", "strum.vlo"}), 0) << err;
  EXPECT_EQ(Read("strum.vlo"), "34 400 \r\n0 73 \r\n36 480 \r\n");
}

}  // namespace
}  // namespace varlo::test
