#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/sound/ChangeQueue.h"
#include "platform/sound/Synth.h"

namespace varlo {
namespace {

// The steepest sample step a band-limited edge of the square makes, as a
// fraction of the level: 0.975 at worst; a plain (aliased) edge makes 1.2.
constexpr float kMaxStep = 1.0f * Synth::kLevel;

std::vector<float> Render(Synth& synth, size_t n) {
  std::vector<float> out(n);
  synth.Render(out);
  return out;
}

float MaxStep(const std::vector<float>& v) {
  float step = 0;
  for (size_t i = 1; i < v.size(); ++i) step = std::max(step, std::abs(v[i] - v[i - 1]));
  return step;
}

// Sub-sample positions where the signal crosses zero.
std::vector<double> Crossings(const std::vector<float>& v) {
  std::vector<double> at;
  for (size_t i = 1; i < v.size(); ++i) {
    if ((v[i - 1] < 0) != (v[i] < 0)) at.push_back(i - 1 + v[i - 1] / (v[i - 1] - v[i]));
  }
  return at;
}

TEST(SynthTest, SquareHasTheFrequencyTheLevelAndNoDc) {
  for (int hz : {58, 262, 440, 1000, 1760, 4000}) {
    SCOPED_TRACE(hz);
    Synth synth;
    synth.SetTone(hz);
    Render(synth, 480);  // past the start ramp
    const auto tone = Render(synth, kSampleRate);
    const auto at = Crossings(tone);
    ASSERT_GE(at.size(), 100u);
    const double measured = (at.size() - 1) / (at.back() - at.front()) * kSampleRate / 2;
    EXPECT_NEAR(measured, hz, hz * 1e-4);
    float peak = 0;
    double sum = 0;
    for (float x : tone) {
      peak = std::max(peak, std::abs(x));
      sum += x;
    }
    EXPECT_NEAR(peak, Synth::kLevel, 0.02f * Synth::kLevel);
    EXPECT_NEAR(sum / tone.size(), 0, 0.002 * Synth::kLevel);
    EXPECT_LE(MaxStep(tone), kMaxStep);
  }
}

// Every frequency below half the sample rate sounds, at its own pitch; the
// highest note of the pitch rule (20 kHz) included.
TEST(SynthTest, WhatItCannotRepresentIsSilent) {
  for (int hz : {12000, 16000, 20000, 23000}) {
    Synth synth;
    synth.SetTone(hz);
    const auto out = Render(synth, 4800);
    const auto at = Crossings(out);
    ASSERT_GT(at.size(), 2u) << hz;
    const double halfPeriods = at.size() - 1;
    EXPECT_NEAR(halfPeriods / (at.back() - at.front()), 2.0 * hz / kSampleRate, 0.01) << hz;
  }
  for (int hz : {0, -1, -32768, Synth::kMaxHz, 24000, 32767}) {
    Synth synth;
    synth.SetTone(hz);
    const auto out = Render(synth, 4800);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f) << hz;
    EXPECT_TRUE(synth.Silent()) << hz;
  }
  Synth highest;
  highest.SetTone(Synth::kMaxHz - 1);
  EXPECT_GT(MaxStep(Render(highest, 4800)), 0.1f * Synth::kLevel);
}

TEST(SynthTest, StartsAndStopsOnTheirSampleWithARampAndNoStepLeft) {
  Synth synth;
  auto out = Render(synth, 100);
  synth.SetTone(440);
  const auto on = Render(synth, 2000);
  synth.SetTone(0);
  const auto off = Render(synth, 2000);
  out.insert(out.end(), on.begin(), on.end());
  out.insert(out.end(), off.begin(), off.end());

  EXPECT_EQ(out[100], 0.0f);  // the ramp's first sample
  EXPECT_GT(out[101], 0.0f);
  EXPECT_LT(out[110], 0.1f * Synth::kLevel);  // still rising 10 samples in
  EXPECT_GT(std::abs(out[2100]), 0.9f * Synth::kLevel);
  // The ramp ends 1 ms after the stop; the low-pass tail fades to exact zero.
  EXPECT_LT(std::abs(out[2100 + Synth::kRampSamples + 1]), 1e-3f * Synth::kLevel);
  EXPECT_EQ(out.back(), 0.0f);
  EXPECT_TRUE(synth.Silent());
  EXPECT_LE(MaxStep(out), kMaxStep);
}

TEST(SynthTest, RetuneWaitsForTheNextEdgeAndKeepsThePhase) {
  // 440 Hz: an edge every 54.545 samples; the retune comes mid-way between two.
  const double oldHalf = kSampleRate / 880.0, newHalf = kSampleRate / (2.0 * 660);
  Synth synth;
  synth.SetTone(440);
  auto out = Render(synth, 1000);
  synth.SetTone(660);
  const auto rest = Render(synth, 2000);
  out.insert(out.end(), rest.begin(), rest.end());

  const auto at = Crossings(out);
  size_t i = 0;
  while (at[i] < 1000) ++i;
  // The half period running at the retune ends on time, then the new one runs
  // (crossings are measured to about a tenth of a sample).
  EXPECT_NEAR(at[i] - at[0], i * oldHalf, 0.15);
  for (size_t j = i + 1; j < at.size(); ++j) EXPECT_NEAR(at[j] - at[j - 1], newHalf, 0.15);
  EXPECT_LE(MaxStep(out), kMaxStep);
}

TEST(SynthTest, QueuedChangesLandOnTheirSampleWhateverTheChunkSize) {
  const std::vector<ToneChange> changes = {{300, 440},    {5100, 0},    {5400, 523}, {7000, 587},
                                           {7010, 0},     {7011, 1760}, {9000, 0},   {9020, 0},
                                           {9500, 30000}, {9600, 58},   {14000, 0}};
  constexpr size_t kTotal = 16000;
  auto renderInChunks = [&](size_t chunk) {
    ChangeQueue queue;
    for (const ToneChange& c : changes) queue.Push(c);
    Voice voice;
    int64_t offset = 0;
    std::vector<float> out(kTotal);
    for (size_t at = 0; at < kTotal; at += chunk) {
      const size_t n = std::min(chunk, kTotal - at);
      RenderQueued(voice, queue, static_cast<int64_t>(at), offset, std::span(out).subspan(at, n));
    }
    return out;
  };
  const auto whole = renderInChunks(kTotal);
  EXPECT_EQ(whole[300], 0.0f);
  EXPECT_NE(whole[301], 0.0f);
  EXPECT_EQ(whole[5400], 0.0f);  // the stop's ramp and tail were over
  EXPECT_NE(whole[5401], 0.0f);
  EXPECT_EQ(whole[9600], 0.0f);
  EXPECT_NE(whole[9601], 0.0f);
  for (size_t chunk : {1, 37, 512}) EXPECT_EQ(renderInChunks(chunk), whole) << chunk;
}

TEST(SynthTest, AnOffsetShiftsChangesAndALateOneLandsAtOnce) {
  ChangeQueue queue;
  queue.Push({100, 440});
  Voice voice;
  std::vector<float> out(2000);
  int64_t offset = 1000;
  RenderQueued(voice, queue, 0, offset, std::span(out).first(1200));
  EXPECT_EQ(*std::max_element(out.begin(), out.begin() + 1100), 0.0f);
  EXPECT_NE(out[1101], 0.0f);
  EXPECT_GT(std::abs(out[1199]), 0.9f * Synth::kLevel);
  queue.Push({150, 0});  // its sample has been rendered already
  queue.Push({800, 262});
  RenderQueued(voice, queue, 1200, offset, std::span(out).subspan(1200));
  EXPECT_LT(std::abs(out[1200 + Synth::kRampSamples + 1]), 1e-3f * Synth::kLevel);
  EXPECT_EQ(out[1800], 0.0f);
  EXPECT_NE(out[1801], 0.0f);
}

// A key's change lands on the first sample rendered after it arrives, and
// the changes made after it keep their distance to it.
TEST(SynthTest, ALiveChangeLandsAtOnceAndPlacesTheChangesAfterIt) {
  ChangeQueue queue;
  queue.Push({1000, 440, true});
  queue.Push({1500, 262});
  queue.Push({1900, 0});
  Voice voice;
  int64_t offset = 0;
  std::vector<int64_t> frames;
  auto landed = [](void* context, const ToneChange&, int64_t frame) {
    static_cast<std::vector<int64_t>*>(context)->push_back(frame);
  };
  std::vector<float> out(512);
  RenderQueued(voice, queue, 4800, offset, std::span(out).first(256), landed, &frames);
  RenderQueued(voice, queue, 5056, offset, std::span(out).subspan(256), landed, &frames);
  EXPECT_EQ(offset, 3800);
  EXPECT_EQ(frames, (std::vector<int64_t>{0, 500 - 256}));
  EXPECT_NE(out[1], 0.0f);
  EXPECT_TRUE(queue.Front() != nullptr);  // the stop is beyond this buffer
}

// A key's change made while a note is still queued waits for it: the note
// keeps its length, and the key's tone starts where the note ends, or at the
// first sample rendered if that is later.
TEST(SynthTest, ALiveChangeNeverCutsAQueuedNote) {
  ChangeQueue queue;
  queue.Push({1000, 440});
  queue.Push({1300, 0});         // the end of the note, still to come
  queue.Push({900, 262, true});  // a key, dated before the note's end
  Voice voice;
  int64_t offset = 0;
  std::vector<int64_t> frames;
  auto landed = [](void* context, const ToneChange&, int64_t frame) {
    static_cast<std::vector<int64_t>*>(context)->push_back(frame);
  };
  std::vector<float> out(1024);
  RenderQueued(voice, queue, 512, offset, std::span(out).first(512), landed, &frames);
  RenderQueued(voice, queue, 1024, offset, std::span(out).subspan(512), landed, &frames);
  // 440 at 1000 and its end at 1300 on their samples; the key's tone right
  // after, and the changes after it placed from there.
  EXPECT_EQ(frames, (std::vector<int64_t>{1000 - 512, 1300 - 1024, 1300 - 1024}));
  EXPECT_EQ(offset, 1300 - 900);
}

TEST(SynthTest, ClockTimesRoundToTheNearestSample) {
  struct Case {
    int64_t ns, sample;
  };
  for (const Case& c : std::vector<Case>{{-5, 0},
                                         {0, 0},
                                         {10'416, 0},
                                         {10'417, 1},
                                         {20'833, 1},
                                         {1'000'000, 48},
                                         {1'000'000'000, 48000},
                                         {3'600'000'000'000'010, int64_t{3'600'000} * 48000}}) {
    EXPECT_EQ(SampleAt(c.ns), c.sample) << c.ns;
  }
  for (int64_t s : {0, 1, 47999, 48000, 123'456'789}) EXPECT_EQ(SampleAt(NsAt(s)), s);
}

}  // namespace
}  // namespace varlo
