#include "convert/web/PageData.h"

#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "convert/song/Utf8Text.h"
#include "convert/song/Words.h"
#include "convert/web/Encodings.h"
#include "display/Stave.h"
#include "platform/Files.h"
#include "platform/sound/ShortestTone.h"
#include "store/SongFile.h"

namespace varlo::convert {

namespace {

// The bytes Varlo's S writes for the song in the store.
std::string Saved(Varlo& v) {
  std::string bytes;
  TextOut file(v.files());
  file.Stream(
      [&bytes](std::string_view b) {
        bytes += b;
        return true;
      },
      "song");
  WriteSlots(v, file, SlotOrder::kForward);
  file.Close();
  v.files().TakeIoError();
  return bytes;
}

// The syllable without the blanks around it.
std::string_view Bare(std::string_view syllable) {
  std::string_view text = Trimmed(syllable);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The word that begins on each note shown, as JSON: 0 for none, 1 for the
// note's own syllable without its blanks (most words), else the word's text,
// its syllables joined without their hyphens.
std::string WordsJson(const std::vector<Shown>& shown) {
  std::vector<std::string> words(shown.size());  // CP437
  std::vector<bool> own(shown.size());
  std::size_t begun = shown.size();  // the note the word going on began on
  for (std::size_t i = 0; i < shown.size(); ++i) {
    std::string_view text = Bare(shown[i].syllable);
    const bool goesOn = GoesOn(text);
    if (goesOn) text.remove_suffix(1);
    if (begun < i) {
      words[begun] += text;
      own[begun] = false;
    } else if (!text.empty()) {
      words[i] = text;
      own[i] = !goesOn;
      begun = i;
    }
    if (!goesOn) begun = shown.size();
  }
  std::string out;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i) out += ',';
    if (words[i].empty()) {
      out += '0';
    } else if (own[i]) {
      out += '1';
    } else {
      AppendJson(out, LyricText(words[i]));
    }
  }
  return out;
}

// The largest step in ns that every time is a whole number of (the Wait
// unit, for most songs), so that times are written as counts of it.
int64_t TickOf(const Timeline& shown, const Timeline& heard) {
  int64_t tick = 0;
  for (const Shown& s : shown.shown) tick = std::gcd(tick, s.time);
  for (const ToneChange& c : heard.changes) tick = std::gcd(tick, c.time);
  return tick > 0 ? tick : 1;
}

}  // namespace

// Times are written as the step from the one before, in ticks, and the
// files offered deflated, which keeps a long song's page small.
std::string PageData(Varlo& v, const Timeline& ns, const std::string& stem,
                     const std::string& midi) {
  const std::string saved = Saved(v);
  DrawStave(v);
  std::string out = "{\"stave\":[";
  for (int row = 1; row <= Console::kRows; ++row) {
    if (row > 1) out += ',';
    AppendJson(out, Cp437ToUtf8(v.console().Row(row)));
  }
  const Timeline heard = KeepShortestTone(ns, kShortestToneNs);
  const int64_t tick = TickOf(ns, heard);
  std::map<std::pair<int, std::string>, int> marks;
  std::string markJson, shownJson;
  int64_t last = 0;
  for (const Shown& s : ns.shown) {
    auto [at, fresh] = marks.try_emplace({s.row, s.marker}, static_cast<int>(marks.size()));
    if (fresh) {
      if (!markJson.empty()) markJson += ',';
      markJson += '[' + std::to_string(s.row) + ',';
      AppendJson(markJson, Cp437ToUtf8(s.marker));
      markJson += ']';
    }
    if (!shownJson.empty()) shownJson += ',';
    shownJson += std::to_string((s.time - last) / tick) + ',' + std::to_string(at->second) + ',';
    last = s.time;
    AppendJson(shownJson, LyricText(s.syllable));
  }
  out += "],\"marks\":[" + markJson + "],\"tick\":" + std::to_string(tick);
  out += ",\"shown\":[" + shownJson + "],\"words\":[" + WordsJson(ns.shown) + "],\"tones\":[";
  bool first = true;
  last = 0;
  for (const ToneChange& c : heard.changes) {
    if (!first) out += ',';
    first = false;
    out += std::to_string((c.time - last) / tick) + ',' + std::to_string(c.hz);
    last = c.time;
  }
  out += "],\"end\":" + std::to_string(ns.end);
  out += ",\"loop\":" + std::string(ns.endedAtMarker ? "true" : "false");
  out += ",\"file\":";
  AppendJson(out, stem);
  out += ",\"vlo\":\"" + Base64(Deflated(saved)) + '"';
  out += ",\"mid\":\"" + Base64(Deflated(midi)) + "\"}";
  return out;
}

}  // namespace varlo::convert
