// Summary of the Render call times the host measured.
#pragma once

#include <cstddef>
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

}  // namespace vishost
