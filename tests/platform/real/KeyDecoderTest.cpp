#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Cp437.h"
#include "platform/real/KeyDecoder.h"

namespace varlo {
namespace {

using std::string_literals::operator""s;

std::string Printable(const std::string& keys) {
  std::string s;
  for (unsigned char c : keys) {
    if (!s.empty()) s += ' ';
    s += std::to_string(c);
  }
  return "[" + s + "]";
}

// The bytes sent in one piece, then a quiet terminal.
std::string Decode(const std::string& bytes, bool lineInput = false, KeyDecoder d = {}) {
  std::string keys;
  d.Feed(bytes, lineInput, keys);
  d.Flush(keys);
  return keys;
}

const std::string kUnknown = "\0\xFF"s;

struct Case {
  const char* what;
  std::string bytes;
  std::string keys;
};

void CheckCase(const Case& c, bool lineInput) {
  EXPECT_EQ(Printable(Decode(c.bytes, lineInput)), Printable(c.keys)) << c.what;
  // The same bytes split anywhere give the same keys.
  for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
    KeyDecoder d;
    std::string keys;
    d.Feed(c.bytes.substr(0, cut), lineInput, keys);
    d.Feed(c.bytes.substr(cut), lineInput, keys);
    d.Flush(keys);
    EXPECT_EQ(Printable(keys), Printable(c.keys)) << c.what << ", cut at " << cut;
  }
}

void Check(const Case (&cases)[], std::size_t n, bool lineInput = false) {
  for (std::size_t i = 0; i < n; ++i) CheckCase(cases[i], lineInput);
}

#define CHECK_CASES(cases, ...) Check(cases, std::size(cases), ##__VA_ARGS__)

// The keys the program knows, in the forms xterm, the VT220, the Linux
// console and rxvt send them, whatever the terminal description says.
TEST(KeyDecoder, KnownKeys) {
  const Case cases[] = {
      {"Up, cursor mode", "\x1b[A", "\0H"s},
      {"Down, cursor mode", "\x1b[B", "\0P"s},
      {"Right, cursor mode", "\x1b[C", "\0M"s},
      {"Left, cursor mode", "\x1b[D", "\0K"s},
      {"Up, application mode", "\x1bOA", "\0H"s},
      {"Left, application mode", "\x1bOD", "\0K"s},
      {"F1 SS3", "\x1bOP", "\0\xBB"s},
      {"F2 SS3 (TERM=linux sent by xterm)", "\x1bOQ", "\0\xBC"s},
      {"F4 SS3", "\x1bOS", "\0\xBE"s},
      {"F1 VT220", "\x1b[11~", "\0\xBB"s},
      {"F5", "\x1b[15~", "\0\xBF"s},
      {"F6", "\x1b[17~", "\0\xC0"s},
      {"F9", "\x1b[20~", "\0\xC3"s},
      {"F10", "\x1b[21~", "\0\xC4"s},
      {"F11", "\x1b[23~", "\0\x85"s},
      {"F12", "\x1b[24~", "\0\x86"s},
      {"Linux console F1", "\x1b[[A", "\0\xBB"s},
      {"Linux console F2", "\x1b[[B", "\0\xBC"s},
      {"Linux console F5", "\x1b[[E", "\0\xBF"s},
      {"Home", "\x1b[1~", "\0\xC7"s},
      {"Home xterm", "\x1b[H", "\0\xC7"s},
      {"Home SS3", "\x1bOH", "\0\xC7"s},
      {"Home rxvt", "\x1b[7~", "\0\xC7"s},
      {"Insert", "\x1b[2~", "\0\xD2"s},
      {"Delete", "\x1b[3~", "\0\xD3"s},
      {"End VT220 (TERM=xterm sent by tmux)", "\x1b[4~", "\0\xCF"s},
      {"End xterm", "\x1b[F", "\0\xCF"s},
      {"End rxvt", "\x1b[8~", "\0\xCF"s},
      {"Page Up", "\x1b[5~", "\0\xC9"s},
      {"Page Down", "\x1b[6~", "\0\xD1"s},
      {"Shift-Tab", "\x1b[Z", "\0\x8F"s},
      {"keypad Enter", "\x1bOM", "\r"},
      {"keypad 7, application mode", "\x1bOw", "7"},
      {"Up with an explicit 1", "\x1b[1;1A", "\0H"s},
      {"two keys in one read", "\x1b[A\x1b[B", "\0H\0P"s},
  };
  CHECK_CASES(cases);
}

// An arrow with Shift, Alt, Ctrl or Meta (modifiers 2 to 8, in xterm's form
// and in the SS3 form some terminals send, and rxvt's lower-case finals) is a
// key of its own, never the plain arrow: none of them moves the cursor.
TEST(KeyDecoder, ModifiedArrowsAreNoArrows) {
  std::vector<Case> cases;
  for (char arrow : std::string("ABCD")) {
    for (int m = 2; m <= 8; ++m) {
      const std::string mod = std::to_string(m);
      cases.push_back({"CSI 1;m", "\x1b[1;" + mod + arrow, kUnknown});
      cases.push_back({"SS3 m", "\x1bO" + mod + arrow, kUnknown});
    }
    const char lower = static_cast<char>(arrow + 32);
    cases.push_back({"rxvt Shift", std::string("\x1b[") + lower, kUnknown});
    cases.push_back({"rxvt Ctrl", std::string("\x1bO") + lower, kUnknown});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.bytes));
    EXPECT_EQ(Printable(Decode(c.bytes)), Printable(c.keys)) << c.what;
  }
}

// Whatever the terminal sends that is no key of the program's is taken
// whole: one key without a character, or nothing at all for a string.
TEST(KeyDecoder, UnknownSequencesRunNothing) {
  const Case cases[] = {
      {"focus in", "\x1b[I", kUnknown},
      {"focus out", "\x1b[O", kUnknown},
      {"Ctrl-F4 style with a modifier", "\x1b[99;5Q", kUnknown},
      {"SGR mouse press", "\x1b[<0;10;5M", kUnknown},
      {"SGR mouse release", "\x1b[<0;10;5m", kUnknown},
      {"Ctrl-Up", "\x1b[1;5A", kUnknown},
      {"Shift-F1", "\x1b[1;2P", kUnknown},
      {"F13", "\x1b[25~", kUnknown},
      {"a private parameter", "\x1b[?1;2c", kUnknown},
      {"an intermediate byte", "\x1b[1 q", kUnknown},
      {"kitty key", "\x1b[113;5u", kUnknown},
      {"no parameter before ~", "\x1b[~", kUnknown},
      {"console unknown", "\x1b[[Z", kUnknown},
      {"SS3 with a modifier", "\x1bO5P", kUnknown},
      {"SS3 unknown", "\x1bOz", kUnknown},
      {"a long sequence", "\x1b[" + std::string(300, '1') + "~", kUnknown},
      {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07", ""},
      {"OSC ended by ST", "\x1b]2;Q quits\x1b\\", ""},
      {"DCS", "\x1bP1$r0m\x1b\\", ""},
      {"APC", "\x1b_sync\x1b\\", ""},
      {"PM", "\x1b^ qwerty \x1b\\", ""},
      {"cancelled string", "\x1b]0;abc\x18", ""},
      {"keys after a string", "\x1b]0;x\x07q", "q"},
      {"a string cut by a new sequence", "\x1b]0;ab\x1b[A", "\0H"s},
      {"a control byte breaks a sequence", "\x1b[12\rq", kUnknown + "\rq"},
      {"8-bit CSI",
       "\x9b"
       "2~",
       "\0\xD2"s},
      {"8-bit CSI, unknown",
       "\x9b"
       "I",
       kUnknown},
      {"8-bit SS3",
       "\x8f"
       "P",
       "\0\xBB"s},
      {"8-bit OSC",
       "\x9d"
       "0;q\x07",
       ""},
      {"cut short by a quiet terminal", "\x1b[12", kUnknown},
      {"cut short after the intro", "\x1bO", kUnknown},
      {"a cut string", "\x1b]0;never ended", ""},
  };
  CHECK_CASES(cases);
}

TEST(KeyDecoder, TypedCharacters) {
  const Case cases[] = {
      {"letters", "aQ `", "aQ `"},
      {"Enter", "\r", "\r"},
      {"line feed is Enter", "\n", "\r"},
      {"Delete is Backspace", "\x7f", "\b"},
      {"Backspace", "\b", "\b"},
      {"Tab", "\t", "\t"},
      {"Ctrl-C is a character when the terminal does not make it a signal", "\x03", "\x03"},
      {"Ctrl-Z likewise", "\x1a", "\x1a"},
      {"Ctrl-S", "\x13", "\x13"},
      {"NUL is a key of its own", "\0"s, "\0\x83"s},
      {"lone Escape", "\x1b", "\x1b"},
      {"Escape twice", "\x1b\x1b", "\x1b\x1b"},
      {"e acute", "\xc3\xa9", "\x82"},
      {"C cedilla", "\xc3\x87", "\x80"},
      {"full block", "\xe2\x96\x88", "\xDB"},
      {"plus-minus", "\xc2\xb1", "\xF1"},
      {"smiling face is byte 1", "\xe2\x98\xba", "\x01"},
      {"no-break space", "\xc2\xa0", "\xFF"},
      {"euro: not in code page 437", "\xe2\x82\xac", ""},
      {"an emoji", "\xf0\x9f\x8e\xb5", ""},
      {"a C1 control", "\xc2\x85", ""},
      {"overlong slash", "\xc0\xaf", ""},
      {"overlong three bytes", "\xe0\x80\xaf", ""},
      {"a surrogate", "\xed\xa0\x80", ""},
      {"beyond Unicode", "\xf4\x90\x80\x80", ""},
      {"a stray continuation byte", "\x80q", "q"},
      {"a cut character then a letter", "\xe2\x96q", "q"},
      {"a cut character at the end", "\xe2\x96", ""},
  };
  CHECK_CASES(cases);
}

// Every character a UTF-8 terminal can send gives at most one byte, and only
// the byte whose glyph it is. (U+0080 to U+009F are the C1 controls, which
// start sequences.)
TEST(KeyDecoder, EveryTypedCharacterIsItsGlyphOrNothing) {
  for (char32_t ch = 0xA0; ch <= 0x10FFFF; ++ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) continue;
    std::string utf8;
    if (ch < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (ch >> 6)), static_cast<char>(0x80 | (ch & 0x3F))};
    } else if (ch < 0x10000) {
      utf8 = {static_cast<char>(0xE0 | (ch >> 12)), static_cast<char>(0x80 | ((ch >> 6) & 0x3F)),
              static_cast<char>(0x80 | (ch & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xF0 | (ch >> 18)), static_cast<char>(0x80 | ((ch >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((ch >> 6) & 0x3F)), static_cast<char>(0x80 | (ch & 0x3F))};
    }
    std::string keys = Decode(utf8);
    if (keys.empty()) continue;
    ASSERT_EQ(keys.size(), 1u) << static_cast<uint32_t>(ch);
    ASSERT_EQ(static_cast<uint32_t>(Cp437ToUnicode(static_cast<uint8_t>(keys[0]))),
              static_cast<uint32_t>(ch));
  }
}

// No byte sequence at all gives a command character that was not typed as
// one: a key without a character is the prefix and a code of 128 or more
// (the arrows aside), and every other key character comes from a byte the
// user typed as that character.
TEST(KeyDecoder, SequencesNeverGiveCommandCharacters) {
  const std::string intro[] = {"\x1b[", "\x1bO", "\x1b[[", "\x1b[<", "\x1b[?"};
  const std::string middle[] = {"", "1", "99;5", "0;10;5", "200", "1;2", "3 ", "11"};
  for (const std::string& a : intro) {
    for (const std::string& b : middle) {
      for (int final = 0x40; final <= 0x7E; ++final) {
        std::string seq = a + b + static_cast<char>(final);
        std::string keys = Decode(seq);
        if (keys.empty() || keys == "\r") continue;  // keypad Enter
        if (keys.size() == 1) {
          // The application keypad's own characters, and only for SS3.
          EXPECT_EQ(a, "\x1bO") << Printable(seq);
          EXPECT_NE(std::string("*+,-./0123456789=").find(keys[0]), std::string::npos);
          continue;
        }
        ASSERT_EQ(keys.size(), 2u) << Printable(seq) << " gave " << Printable(keys);
        EXPECT_EQ(keys[0], '\0');
        const auto code = static_cast<uint8_t>(keys[1]);
        EXPECT_TRUE(code >= 0x80 ||
                    std::string("HPMK").find(static_cast<char>(code)) != std::string::npos)
            << Printable(seq) << " gave " << Printable(keys);
      }
    }
  }
}

// ESC and the byte after it, sent together, are one key: a sequence, an
// escape with intermediates (a charset or test sequence), or Alt and a key,
// which has no character. Only a lone ESC is the Escape key.
TEST(KeyDecoder, EscapeAndTheByteAfterItAreOneKey) {
  const Case cases[] = {
      {"Alt-q", "\x1bq", kUnknown},
      {"Alt-Q", "\x1bQ", kUnknown},
      {"Alt-minus, which opens an escape with intermediates", "\x1b-", kUnknown},
      {"Alt-Enter", "\x1b\r", kUnknown},
      {"Alt-Backspace", "\x1b\x7f", kUnknown},
      {"Alt and e acute", "\x1b\xc3\xa9", kUnknown},
      {"Alt and a cut character, then a letter", "\x1b\xc3q", kUnknown + "q"},
      {"designate G0 (ESC ( B)", "\x1b(B", kUnknown},
      {"designate G1 (ESC ) 0)", "\x1b)0", kUnknown},
      {"screen alignment test (ESC # 8)", "\x1b#8", kUnknown},
      {"two intermediates", "\x1b$(Bq", kUnknown + "q"},
      {"an escape with intermediates cut by a control", "\x1b(\rq", kUnknown + "\rq"},
      {"cut short by a quiet terminal", "\x1b#", kUnknown},
      {"Escape twice", "\x1b\x1b", "\x1b\x1b"},
      {"Escape, then Alt-q", "\x1b\x1bq", "\x1b" + kUnknown},
      {"Escape, then an 8-bit CSI",
       "\x1b\x9b"
       "A",
       "\x1b\0H"s},
  };
  CHECK_CASES(cases);
  CHECK_CASES(cases, true);  // at a prompt too: Alt-q types nothing
}

// Mouse reports in every form are read whole and do nothing: the X10 form's
// three bytes would be keys (column 49 is "Q", column 13 "-", column 95 DEL,
// which is Backspace).
TEST(KeyDecoder, MouseReportsRunNothing) {
  const std::string start = "\x1b[200~", end = "\x1b[201~";
  const Case cases[] = {
      {"X10 click at column 49", "\x1b[M Q!", kUnknown},
      {"X10 click at column 13", "\x1b[M -!q", kUnknown + "q"},
      {"X10 at column 95", "\x1b[M \x7fy", kUnknown},
      {"X10 at row 95", "\x1b[M !\x7fq", kUnknown + "q"},
      {"X10 button byte 127", "\x1b[M\x7fWW", kUnknown},
      {"X10 beyond column 95", "\x1b[M \xa0\xff", kUnknown},
      {"X10 at column 162, a UTF-8 lead byte", "\x1b[M \xc2!q", kUnknown + "q"},
      {"X10 at row 162", "\x1b[M !\xc2q", kUnknown + "q"},
      {"X10 past column 223 (byte 0)", "\x1b[M \0Q"s, kUnknown},
      {"X10 with control bytes", "\x1b[M \r\x1bq", kUnknown + "q"},
      {"UTF-8 mouse mode beyond column 95", "\x1b[M \xc2\xa0\xe0\xa0\x80q", kUnknown + "q"},
      {"UTF-8 mouse mode at row 95", "\x1b[M \xc2\xa0\x7fq", kUnknown + "q"},
      {"UTF-8 mouse mode, a cut character", "\x1b[M \xe0\xa0q", kUnknown + "q"},
      {"urxvt form", "\x1b[32;81;33M", kUnknown},
      {"SGR form", "\x1b[<0;49;1M", kUnknown},
      {"ESC [ M alone", "\x1b[M", kUnknown},
      {"two reports", "\x1b[M Q!\x1b[M#Q!", kUnknown + kUnknown},
  };
  CHECK_CASES(cases);
  CHECK_CASES(cases, true);
  const Case atAPrompt[] = {
      {"a name typed around a report", "ab\x1b[M \x7fZ\r", "ab" + kUnknown + "\r"},
      {"a report inside a paste", start + "1\x1b[M Q!2" + end, "12"},
      {"a report with DEL inside a paste", start + "1\x1b[M \x7fZ2" + end, "12"},
  };
  CHECK_CASES(atAPrompt, true);
}

// Every byte value in each place of an X10 report, and every character of
// two bytes in each place of a UTF-8 (1005) report, is part of the report:
// the key after it is the one the user typed.
TEST(KeyDecoder, EveryByteInEveryPlaceOfAMouseReport) {
  std::vector<Case> cases;
  for (int place = 0; place < 3; ++place) {
    for (int value = 0; value < 256; ++value) {
      std::string report = "!!!";
      report[place] = static_cast<char>(value);
      cases.push_back({"X10", "\x1b[M" + report + "q", kUnknown + "q"});
    }
    for (int cp = 0x80; cp < 0x800; ++cp) {
      std::string report[3] = {"!", "!", "!"};
      report[place] = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
      cases.push_back(
          {"UTF-8", "\x1b[M" + report[0] + report[1] + report[2] + "q", kUnknown + "q"});
    }
  }
  for (bool lineInput : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Printable(c.bytes));
      CheckCase(c, lineInput);
    }
  }
}

// An X10 report whose bytes also read as a UTF-8 character (column 162 and
// row 96) waits for a third item; a quiet terminal ends it, so the key typed
// after it is the user's.
TEST(KeyDecoder, AMouseReportCutShortEndsWhenTheTerminalGoesQuiet) {
  KeyDecoder d;
  std::string keys;
  d.Feed("\x1b[M \xc2\x80", false, keys);
  EXPECT_EQ(d.Waiting(), KeyDecoder::Pending::kSequence);
  d.Flush(keys);
  d.Feed("Q", false, keys);
  EXPECT_EQ(Printable(keys), Printable(kUnknown + "Q"));
}

// A C1 control is an introducer however it comes: as its 8-bit byte, as
// UTF-8 (C2 9B), or after a UTF-8 character that breaks off.
TEST(KeyDecoder, EightBitIntroducersInUtf8) {
  const Case cases[] = {
      {"CSI in UTF-8",
       "\xc2\x9b"
       "2~",
       "\0\xD2"s},
      {"OSC in UTF-8",
       "\xc2\x9d"
       "0;Q\x07q",
       "q"},
      {"a lead byte, then an 8-bit CSI",
       "\xe0\x9b"
       "I",
       kUnknown},
      {"a cut character holding an 8-bit CSI",
       "\xe2\x9b"
       "2~",
       "\0\xD2"s},
      {"a cut character holding an 8-bit OSC",
       "\xf0\x9d"
       "0;-\x07",
       ""},
      {"a surrogate's lead, then an 8-bit OSC",
       "\xed\x9d"
       "0;-\x07",
       ""},
  };
  CHECK_CASES(cases);
}

TEST(KeyDecoder, KeyStringsOfTheTerminalDescription) {
  KeyDecoder d;
  d.AddKnown("\x1bOt", "\0\xBF"s);   // vt100's F5
  d.AddKnown("\x1b[2$", "\0\xD2"s);  // a key string that ends outside the grammar
  d.AddKnown("\x1bP", "\0\xBB"s);    // vt52's F1
  d.AddKnown(
      "\x1b"
      "A",
      "\0H"s);           // and its Up
  d.AddKnown("x", "q");  // not a sequence: ignored
  EXPECT_EQ(Printable(Decode("\x1bOt", false, d)), Printable("\0\xBF"s));
  EXPECT_EQ(Printable(Decode("\x1b[2$q", false, d)), Printable("\0\xD2q"s));
  EXPECT_EQ(Printable(Decode("\x1bPq", false, d)), Printable("\0\xBBq"s));
  EXPECT_EQ(Printable(Decode("\x1b"
                             "Aq",
                             false, d)),
            Printable("\0Hq"s));
  EXPECT_EQ(Decode("x", false, d), "x");
  EXPECT_EQ(Printable(Decode("\x1b[A", false, d)), Printable("\0H"s));
}

// A paste is text for a line being typed, up to its first line end, and
// nothing anywhere else.
TEST(KeyDecoder, Pastes) {
  const std::string start = "\x1b[200~", end = "\x1b[201~";
  const Case atTheStave[] = {
      {"a sentence", start + "hello, quit now" + end, ""},
      {"keys around it", "8" + start + "q" + end + "2", "82"},
      {"with keys and line ends in it", start + "a\x1b[Aq\r@" + end, ""},
      {"an end marker alone", end + "q", "q"},
  };
  CHECK_CASES(atTheStave, false);
  const Case atAPrompt[] = {
      {"a number", start + "400" + end, "400"},
      {"a name with UTF-8", start + "caf\xc3\xa9" + end, "caf\x82"},
      {"a line end ends the answer", start + "12\r34\r56" + end + "7", "12\r7"},
      {"LF ends it too", start + "ab\ncd" + end, "ab\r"},
      {"no key without a character", start + "1\x1b[A\x1b[<0;1;1M" + "2" + end, "12"},
  };
  CHECK_CASES(atAPrompt, true);
}

TEST(KeyDecoder, APasteWithoutItsEndIsEndedByTheCaller) {
  KeyDecoder d;
  std::string keys;
  d.Feed("\x1b[200~hello", false, keys);
  EXPECT_TRUE(d.Pasting());
  d.EndPaste();
  d.Feed("q", false, keys);
  EXPECT_EQ(keys, "q");
}

TEST(KeyDecoder, WhatIsLeftWaiting) {
  KeyDecoder d;
  std::string keys;
  EXPECT_EQ(d.Waiting(), KeyDecoder::Pending::kNothing);
  d.Feed("\x1b", false, keys);
  EXPECT_EQ(d.Waiting(), KeyDecoder::Pending::kEscape);
  d.Feed("[1", false, keys);
  EXPECT_EQ(d.Waiting(), KeyDecoder::Pending::kSequence);
  d.Feed("~", false, keys);
  EXPECT_EQ(d.Waiting(), KeyDecoder::Pending::kNothing);
  EXPECT_EQ(keys, "\0\xC7"s);
}

}  // namespace
}  // namespace varlo
