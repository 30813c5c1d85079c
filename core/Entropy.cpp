#include "Entropy.h"

#include <cmath>

#include "WideSum.h"

double ShannonEntropy(const std::array<std::uint64_t, 256>& counts) {
  const long double total = WideSum(counts).ToLongDouble();
  if (total == 0) return 0;
  // H = log2(N) - sum(c * log2(c)) / N: one division, and every c is exact in
  // long double's 64-bit mantissa.
  long double weighted = 0;
  for (const std::uint64_t c : counts) {
    if (c > 1) {
      const long double lc = static_cast<long double>(c);
      weighted += lc * std::log2(lc);
    }
  }
  const long double h = std::log2(total) - weighted / total;
  // Rounding can leave a tiny negative rest for a single value.
  return h > 0 ? static_cast<double>(h) : 0.0;
}
