// Summary of the Render call times the host measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vishost {

struct TimingSummary {
  std::size_t count = 0;
  double medianMs = 0;
  double p99Ms = 0;
  double maxMs = 0;
};

// Nearest-rank percentile (1..100) of the samples; 0 when there are none.
double Percentile(std::vector<double> samples, double percent);

TimingSummary Summarize(const std::vector<double>& samplesMs);

// The host process's memory over a run (--trace-memory), in bytes. Windows
// keeps a peak of its own; Wine reports only the current figure as its
// "peak", so the host samples after Init and after every Render call and
// keeps the largest sample too.
struct MemoryFigures {
  uint64_t beforeInit = 0;  // private bytes just before Init
  uint64_t afterInit = 0;
  uint64_t peakPrivate = 0;
  uint64_t peakWorkingSet = 0;
  int samples = 0;
  void Sample(uint64_t privateBytes, uint64_t workingSetBytes);
  // The system's own peaks, taken at the end: the larger of each wins.
  void TakeSystemPeaks(uint64_t peakPrivateBytes, uint64_t peakWorkingSetBytes);
};

}  // namespace vishost
