/*
 * Paints the help text beside the stave picture, then polls until a key ends the screen and leaves
 * it in LastKey.
 */
#include "display/Instructions.h"

#include <string_view>

#include "display/Stave.h"

namespace varlo {

namespace {

struct InstructionRow {
  std::string_view text;  // from column 50, after the picture and 9 blanks
  std::size_t length;     // the whole row's text, trailing blanks included
};

constexpr InstructionRow kRows[23] = {
    {"Instructions", 61},
    {"", 61},
    {"Use the", 66},
    {"Arrow Keys (not the mouse!)", 76},
    {"to move the", 70},
    {"note up and down", 65},
    {"on the Staff.", 69},
    {"Press SPACE to play the note! ", 79},
    {"", 53},
    {"Press W to record", 69},
    {"the sounding note!", 69},
    {"Press R to record a Rest.", 74},
    {"Press D to delete", 69},
    {"the last recorded note!", 74},
    {"", 40},
    {"Press @ to play your ", 70},
    {"recorded notes! ", 65},
    {"", 40},
    {"Press S to save your ", 70},
    {"recorded notes! ", 65},
    {"", 40},
    {"Press ??? to Load a Song! ", 75},
    {"", 40},
};

constexpr std::string_view kSongFilesNote =
    "Songs written by VARLO have an .vlo extension, edit them with WordPad!!!";

}  // namespace

void ShowInstructions(Varlo& v) {
  Console& c = v.console();
  c.ClearScreen();
  // This blank row scrolls off at the last WriteLn: the picture fills rows 2 to 24 and the note
  // row 25, then all move up one.
  c.WriteLn();
  const auto& picture = StavePicture();
  for (int row = 0; row < 23; ++row) {
    std::string text = picture[row];
    if (!kRows[row].text.empty()) text.append(9, ' ').append(kRows[row].text);
    // Row 3 has 40 + 9 + 7 = 56 characters and is padded to 66.
    text.resize(kRows[row].length, ' ');
    c.Write(text);
    c.WriteLn();
  }
  c.Write(kSongFilesNote);
  c.WriteLn();

  Platform& p = v.platform;
  // Setting '%' first keeps a key from before this screen from ending the wait at once.
  v.LastKey = '%';
  do {
    if (p.KeyWaiting()) v.LastKey = p.ReadKeyChar();
  } while (v.LastKey == '%');
}

}  // namespace varlo
