/*
 * Turns tone changes stamped with clock times into sample positions counted from the output's
 * start and passes them to a WavWriter, which it owns.
 */
#include "platform/sound/outputs/WavOutput.h"

#include "platform/sound/WavWriter.h"

namespace varlo {

namespace {

class WavOutput : public SoundOutput {
 public:
  WavOutput(std::unique_ptr<WavWriter> writer, int64_t startNs)
      : writer_(std::move(writer)), startNs_(startNs) {}

  void SetTone(int hz, int64_t timeNs) override {
    // A change stamped 1 s after `startNs_` goes in as SampleAt(1'000'000'000), whatever the clock
    // read at opening.
    writer_->SetTone(hz, SampleAt(timeNs - startNs_));
  }
  void Close(int64_t timeNs) override { writer_->Finish(SampleAt(timeNs - startNs_)); }
  std::string Report() const override {
    if (writer_->Problem().empty()) return {};
    return "varlo: the recording was not kept: " + writer_->Problem();
  }

 private:
  std::unique_ptr<WavWriter> writer_;
  int64_t startNs_;
};

}  // namespace

std::unique_ptr<SoundOutput> OpenWavOutput(std::string_view path, int64_t nowNs,
                                           std::string& reason) {
  // `reason` goes straight to Create, so a null writer needs no message added here.
  std::unique_ptr<WavWriter> writer = WavWriter::Create(std::string(path), reason);
  if (!writer) return nullptr;
  return std::make_unique<WavOutput>(std::move(writer), nowNs);
}

}  // namespace varlo
