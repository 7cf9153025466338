// Karaoke files: the words of a words track on the melody's notes, line
// marks as word breaks, syllables on one note joined, titles and credits not
// sung, and what cannot be placed counted.
#include "convert/ConvertFixture.h"

namespace varlo::test {
namespace {

// The .kar layout at 1 ms a tick: "@" headers, a words track of text events,
// and the notes in a track of their own that opens with a credit.
constexpr const char* kMakeKaraoke = R"PY(/usr/bin/python3 -c '
import mido
f = mido.MidiFile(type=1, ticks_per_beat=480)
head = mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=480000),
                       mido.MetaMessage("text", text="@KMIDI KARAOKE FILE")])
words = [(0, "@TA Song"), (0, "/Hap"), (500, "py "), (1000, "ci"), (1300, "ty"),
         (2000, "Happy "), (2300, "birth"), (3000, "la"), (3300, "\\la"), (4000, "/end"), (4000, "fin"),
         (6000, "extra")]
w = mido.MidiTrack([mido.MetaMessage("track_name", name="Words")])
now = 0
for t, text in words:
    w.append(mido.MetaMessage("text", text=text, time=t - now)); now = t
m = mido.MidiTrack([mido.MetaMessage("text", text="Sequenced by Someone")])
now = 0
for start, length, key in [(0, 400, 60), (500, 400, 62), (1000, 900, 64), (2000, 900, 65),
                           (3000, 900, 67), (4000, 400, 69)]:
    m += [mido.Message("note_on", note=key, velocity=80, time=start - now),
          mido.Message("note_off", note=key, time=length)]
    now = start + length
f.tracks += [head, w, m]
f.save("song.kar")
')PY";

TEST_F(ConvertTest, KaraokeWordsLandOnTheirNotes) {
  Shell(kMakeKaraoke);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(Convert({"--timing", "exact", "song.kar", "song.vlo"}), 0) << err;
  // "/" and "\" part words; "ci" + "ty" is one word, "Happy " + "birth"
  // keeps its one blank, "la" + "\la" gets one, and so do two verses' words
  // at once ("end", "fin"); neither the credit nor the "@" title is sung. A
  // syllable with no blank before it, after one with none at its end, goes
  // on with the word of the note before: "Hap-" "py", "city-" "Happy".
  EXPECT_EQ(Read("song.vlo"),
            "27 400 Hap-\r\n0 93 \r\n"
            "29 400 py \r\n0 94 \r\n"
            "31 900 city-\r\n0 93 \r\n"
            "32 900 Happy birth-\r\n0 93 \r\n"
            "34 900 la la\r\n0 94 \r\n"
            "36 400 end fin\r\n");
  EXPECT_EQ(err, "varlo-convert: " + dir.path() +
                     "/song.kar: the melody taken from track 3, channel 1, the file's only part\n"
                     "varlo-convert: " +
                     dir.path() + "/song.kar: 1 lyric on no note of the melody left out\n");
}

// A words track as karaoke files write it: a new word after a blank or a
// line mark, any other syllable going on with the word, as a score shows it.
TEST_F(ConvertTest, KaraokeSyllablesGoOnWithTheirWord) {
  Shell(R"PY(/usr/bin/python3 -c '
import mido
f = mido.MidiFile(type=1, ticks_per_beat=480)
w = mido.MidiTrack([mido.MetaMessage("track_name", name="Words")])
m = mido.MidiTrack()
for text in ["\\So", "uth", " Car", "o", "li", "na", "/Sweet"]:
    w.append(mido.MetaMessage("text", text=text, time=0 if len(w) == 1 else 480))
    m += [mido.Message("note_on", note=60, velocity=80, time=0 if len(m) == 0 else 80),
          mido.Message("note_off", note=60, time=400)]
f.tracks += [mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=480000)]), w, m]
f.save("words.kar")
')PY");
  ASSERT_EQ(status, 0);
  ASSERT_EQ(Convert({"words.kar", "words.vlo"}), 0) << err;
  ASSERT_EQ(Convert({"--quarter", "480", "words.vlo", "words.musicxml"}), 0) << err;
  EXPECT_EQ(Shell("/usr/bin/python3 -c '\n"
                  "import sys, xml.etree.ElementTree as ET\n"
                  "r = ET.parse(sys.argv[1]).getroot()\n"
                  "print(\" \".join(l.findtext(\"text\") + \":\" + l.findtext(\"syllabic\")\n"
                  "      for l in r.iter(\"lyric\")))\n"
                  "' words.musicxml"),
            "So:begin uth:end Car:begin o:middle li:middle na:end Sweet:single\n");
}

}  // namespace
}  // namespace varlo::test
