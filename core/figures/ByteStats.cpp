#include "ByteStats.h"

int FindPeak(const ByteHistogram& histogram, int first) {
  int best = first;
  for (int i = 1; i < 256; ++i) {
    if (histogram.Counts[best] < histogram.Counts[i]) best = i;
  }
  return best;
}

std::uint64_t PeakCount(const ByteHistogram& histogram, bool ignoreZero) {
  return histogram.Counts[FindPeak(histogram, ignoreZero ? 1 : 0)];
}

double CalcDensity(const ByteHistogram& histogram) {
  const std::uint64_t peak = PeakCount(histogram, false);
  if (peak == 0) return 0;
  // Each bar's height is rounded to double before it is added, and the sum
  // after each addition, so the figure is the same on every build.
  double sum = 0;
  for (const std::uint64_t count : histogram.Counts) {
    const double h = static_cast<double>(static_cast<long double>(count) / peak * 100);
    sum = static_cast<double>(sum + static_cast<long double>(h) / 256);
  }
  return sum;
}
