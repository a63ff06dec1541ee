/*
 * Reduces measured Render call times to a count, median, 99th percentile and maximum, and tracks
 * process memory peaks. Percentile takes its samples by value, so sorting leaves the caller's
 * vector untouched. MemoryFigures keeps running maxima from Sample calls, and TakeSystemPeaks
 * folds in the system's own peaks.
 */
#include "timing_stats.h"

#include <algorithm>
#include <cmath>

namespace vishost {

double Percentile(std::vector<double> samples, double percent) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // Nearest rank: the smallest sample with at least percent% of the samples
  // at or below it.
  double rank = std::ceil(percent / 100.0 * static_cast<double>(samples.size()));
  // Worked example with 10 samples: at 99%, rank is ceil(9.9) = 10, so index 9 (the largest). At
  // 50%, rank is 5, so index 4. At 0%, rank is 0, so index 0.
  size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
  // A percent above 100 gives a rank past the end, so the index is clamped to the last sample.
  if (index >= samples.size()) index = samples.size() - 1;
  return samples[index];
}

TimingSummary Summarize(const std::vector<double>& samplesMs) {
  TimingSummary summary;
  summary.count = samplesMs.size();
  // With no samples every field stays 0, and max_element is never called on an empty range.
  if (samplesMs.empty()) return summary;
  summary.medianMs = Percentile(samplesMs, 50);
  summary.p99Ms = Percentile(samplesMs, 99);
  summary.maxMs = *std::max_element(samplesMs.begin(), samplesMs.end());
  return summary;
}

void MemoryFigures::Sample(uint64_t privateBytes, uint64_t workingSetBytes) {
  ++samples;
  peakPrivate = std::max(peakPrivate, privateBytes);
  peakWorkingSet = std::max(peakWorkingSet, workingSetBytes);
}

void MemoryFigures::TakeSystemPeaks(uint64_t peakPrivateBytes, uint64_t peakWorkingSetBytes) {
  peakPrivate = std::max(peakPrivate, peakPrivateBytes);
  peakWorkingSet = std::max(peakWorkingSet, peakWorkingSetBytes);
}

}  // namespace vishost
