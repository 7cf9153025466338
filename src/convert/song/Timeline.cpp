#include "convert/song/Timeline.h"

#include "platform/WaitUnit.h"
#include "platform/sound/Synth.h"
#include "playback/Playback.h"

namespace varlo::convert {

namespace {

class TimelinePlatform : public Platform {
 public:
  TimelinePlatform(double unitUs, int loops) : unitNs_(unitUs * 1000.0), loops_(loops) {}

  void Attach(const Varlo& v) {
    v_ = &v;
    drawn_ = console.Version();
  }

  // Play looks for a key after each slot: the stop key ends it just before
  // the marker is reached for the last time. After the last slot a blank
  // dismisses the instructions screen.
  bool KeyWaiting() override {
    if (ended_) return true;
    if (v_->NotePos >= 1) {
      timeline.played.push_back(v_->NotePos);
      timeline.playedEnds.push_back(now_);
    }
    if (v_->NotePos >= v_->SongLength) return ended_ = true;
    const int next = v_->NotePos + 1;
    if (next < 1 || next > kSlots || v_->Song[next].Note != -1) return false;
    stop_ = ++markers_ >= loops_;
    timeline.endedAtMarker = stop_;
    ended_ = stop_;
    return stop_;
  }
  uint8_t ReadKeyChar() override {
    const bool stop = stop_;
    stop_ = false;
    return stop ? kStopKey : ' ';
  }
  void ToneOn(int hz) override {
    // The synthesiser cannot sound this high: the speaker stays silent.
    if (hz >= Synth::kMaxHz) return ToneOff();
    if (hz == hz_) return;
    hz_ = hz;
    const SongSlot& s = v_->Song[v_->NotePos];
    timeline.changes.push_back({now_, hz, s.Note, v_->NotePos});
  }
  void ToneOff() override {
    if (hz_ == 0) return;
    hz_ = 0;
    timeline.changes.push_back({now_, 0, 0, v_->NotePos});
  }
  // Each wait rounded to the nanosecond on its own, as the live clock chains
  // its deadlines; a song too long for any file stops growing, to be refused.
  void Wait(uint16_t n) override { WaitRepeated(1, n); }
  void WaitRepeated(int times, uint16_t n) override {
    NoteHeld();
    now_ = AddWaitNs(now_, WaitsNs(times, n, unitNs_));
  }
  void HoldMessage(int) override {}

  int64_t Now() const { return now_; }
  Timeline timeline;

 private:
  // Each slot's hold follows its redraw, if it had one (a rest has none).
  void NoteHeld() {
    if (console.Version() == drawn_) return;
    drawn_ = console.Version();
    const SongSlot& s = v_->Song[v_->NotePos];
    timeline.shown.push_back(
        {now_, v_->NotePos, v_->MarkerRow, v_->Marker.str(), s.Syllable.str()});
  }

  uint64_t drawn_ = 0;
  double unitNs_;
  int loops_;
  int markers_ = 0;
  bool stop_ = false;
  bool ended_ = false;  // playback is over: the instructions take the key
  const Varlo* v_ = nullptr;
  int64_t now_ = 0;
  int hz_ = 0;
};

}  // namespace

Timeline PlayTimeline(Varlo& song, double unitUs, int loops) {
  TimelinePlatform p(unitUs, loops);
  Varlo v(p);
  v.Song = song.Song;
  v.SongLength = song.SongLength;
  v.Tempo = song.Tempo;
  v.InterNote = song.InterNote;
  v.QuarterNote = song.QuarterNote;
  v.PitchHz = song.PitchHz;
  v.SongName = song.SongName;
  p.Attach(v);
  Play(v);
  p.timeline.end = p.Now();
  return p.timeline;
}

Timeline KeepShortestTone(const Timeline& t, int64_t shortest) {
  Timeline out;
  ShortestTone rule(shortest);
  ToneChange held{};  // the stop the rule holds back, with its slot
  auto sound = [&out](ToneChange c, const SoundedChange& s) {
    c.time = s.time;
    c.hz = s.hz;
    out.changes.push_back(c);
  };
  for (const ToneChange& c : t.changes) {
    if (auto due = rule.TakeDue(c.time)) sound(held, *due);
    if (auto now = rule.Take(c.time, c.hz)) {
      sound(c, *now);
    } else if (c.hz <= 0) {
      held = c;
    }
  }
  if (auto due = rule.TakeDue(ShortestTone::kForever)) sound(held, *due);
  out.shown = t.shown;
  out.played = t.played;
  out.playedEnds = t.playedEnds;
  out.end = t.end;
  out.endedAtMarker = t.endedAtMarker;
  if (!out.changes.empty() && out.changes.back().time > out.end) out.end = out.changes.back().time;
  return out;
}

}  // namespace varlo::convert
