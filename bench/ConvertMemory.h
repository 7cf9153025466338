// The converter's peak memory while it encodes long songs into audio files,
// beside sox writing the same length of audio in the same formats; and its CPU
// time for an hour beside the encoders alone on the same audio.
#pragma once

#include <string>

#include "harness/Report.h"

namespace varlo::bench {

struct ConvertMemoryFigures {
  // Peak resident set in KiB: [0] one hour, [1] three hours; -1 untaken.
  long wav[2] = {-1, -1}, flac[2] = {-1, -1};
  long soxWav[2] = {-1, -1}, soxFlac[2] = {-1, -1};
  // CPU seconds for the hour: the converter, sox and flac on its audio; -1 untaken.
  double cpuWav = -1, cpuFlac = -1, cpuSox = -1, cpuFlacTool = -1;
  std::string error;
};

// `convert` is varlo-convert; the songs and files go into `folder`.
ConvertMemoryFigures MeasureConvertMemory(const std::string& convert, const std::string& folder);
Row ConvertMemoryRow(const ConvertMemoryFigures& f);
Row ConvertTimeRow(const ConvertMemoryFigures& f);
std::string ConvertMemoryNote();

}  // namespace varlo::bench
