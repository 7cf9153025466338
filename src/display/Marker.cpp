#include "display/Marker.h"

#include <string>

#include "display/Stave.h"

namespace varlo {

namespace {

constexpr std::string_view kBase = "\xDC\xDD";  // lower half block, left half block

// The stave position of each frequency the marker knows (58 Hz to 784 Hz).
struct HzPosition {
  int16_t hz, position;
};
constexpr HzPosition kPositions[] = {
    {58, 121},  {62, 25},   {65, 25},   {69, 125},  {73, 25},   {78, 125},  {82, 24},   {87, 23},
    {92, 123},  {98, 22},   {104, 122}, {110, 21},  {117, 121}, {123, 20},  {131, 19},  {139, 119},
    {147, 18},  {156, 118}, {165, 17},  {175, 16},  {185, 116}, {196, 15},  {208, 115}, {220, 14},
    {233, 114}, {247, 13},  {262, 12},  {277, 112}, {294, 11},  {311, 111}, {330, 10},  {349, 9},
    {370, 109}, {392, 8},   {415, 108}, {440, 7},   {466, 107}, {494, 6},   {523, 5},   {554, 105},
    {587, 4},   {622, 104}, {659, 3},   {698, 2},   {740, 102}, {784, 1},
};

// The note name of stave rows 1 to 24, from the G above the treble stave down.
char Letter(int row) {
  return "GFEDCBA"[(row - 1) % 7];
}
bool HasSharp(char letter) {
  return letter != 'E' && letter != 'B';
}

std::string MarkerText(int16_t position, int16_t hz) {
  std::string base(kBase);
  if (position == 12) return "---" + base + "--C--- ";
  if (position == 112) return "#--" + base + "--C#--";
  if (position == 25) {
    if (hz == 65) return "  " + base + "  C   ";
    if (hz == 62) return "  " + base + "  B   ";
    return base;
  }
  if (position >= 1 && position <= 24) return "  " + base + "  " + Letter(position) + "   ";
  if (position >= 101 && position <= 124 && HasSharp(Letter(position - 100)))
    return "# " + base + "  " + Letter(position - 100) + "#  ";
  return base;
}

}  // namespace

void BuildMarker(Varlo& v, int16_t position, int16_t hz) {
  v.MarkerRow = position;
  v.Marker = MarkerText(position, hz);
  if (v.MarkerRow > 100) v.MarkerRow = Wrap16(v.MarkerRow - 100);
}

void ShowNote(Varlo& v, int16_t hz) {
  DrawStave(v);
  for (const HzPosition& e : kPositions) {
    if (e.hz == hz) {
      BuildMarker(v, e.position, hz);
      break;
    }
  }
  Console& c = v.console();
  c.GotoCell(25, v.MarkerRow);
  c.Write(v.Marker);
  // Slot 0 does not exist (after playing an empty song): no syllable then.
  if (const SongSlot* slot = v.Slot(v.NotePos)) c.Write(slot->Syllable);
  c.WriteLn();
}

}  // namespace varlo
