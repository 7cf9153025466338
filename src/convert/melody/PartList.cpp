/*
 * Formats the parts that FindParts gathered as a fixed-width text table, one row each in their
 * stored order, choosing and changing nothing itself.
 */
#include "convert/melody/PartList.h"

#include <cstdio>

#include "convert/melody/GeneralMidi.h"
#include "convert/song/Utf8Text.h"

namespace varlo::convert {

std::string ListParts(const PartChoice& c) {
  std::string s = "Track Channel Notes Range     Lyrics Looks like Instrument               Name\n";
  char line[160];
  for (const Part& p : c.parts) {
    const std::string range = KeyName(p.low) + "-" + KeyName(p.high);
    // Drums come first, as that channel may carry a program too; -1, never set, must not reach
    // ProgramName.
    const std::string instrument = p.drums         ? "Drums"
                                   : p.program < 0 ? "-"
                                                   : std::string(ProgramName(p.program));
    // These widths match the heading's columns, so change both together. The name, of any length,
    // stays out of the fixed buffer.
    std::snprintf(line, sizeof line, "%5d %7d %5d %-9s %6d %-10s %-24s ", p.track, p.channel,
                  p.notes, range.c_str(), p.lyrics, p.look.empty() ? "-" : p.look.c_str(),
                  instrument.c_str());
    // The name as the song's text would show it: no control characters.
    s += line;
    if (p.name.empty()) {
      s += '-';
    } else {
      s += '"';
      s += Cp437ToUtf8(Utf8ToCp437(p.name));
      s += '"';
    }
    s += '\n';
  }
  if (c.parts.empty()) s += "(no notes)\n";
  return s;
}

}  // namespace varlo::convert
