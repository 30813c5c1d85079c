#include "Entropy.h"

#include <cmath>

#include "WideSum.h"

namespace {

long double Term(std::uint64_t c) {
  const long double lc = static_cast<long double>(c);
  return lc * std::log2(lc);
}

template <typename TermOf>
double Entropy(const std::array<std::uint64_t, 256>& counts, TermOf&& termOf) {
  const long double total = WideSum(counts).ToLongDouble();
  if (total == 0) return 0;
  // H = log2(N) - sum(c * log2(c)) / N: one division, and every c is exact in
  // long double's 64-bit mantissa.
  long double weighted = 0;
  for (const std::uint64_t c : counts) {
    if (c > 1) weighted += termOf(c);
  }
  const long double h = std::log2(total) - weighted / total;
  // Rounding can leave a tiny negative rest for a single value.
  return h > 0 ? static_cast<double>(h) : 0.0;
}

}  // namespace

double ShannonEntropy(const std::array<std::uint64_t, 256>& counts) { return Entropy(counts, Term); }

double ShannonEntropy(const std::array<std::uint64_t, 256>& counts, EntropyTerms& terms) {
  return Entropy(counts, [&terms](std::uint64_t c) { return terms.Term(c); });
}

long double EntropyTerms::Term(std::uint64_t c) {
  const std::size_t slot = static_cast<std::size_t>(c % kSlots);
  if (counts_[slot] != c) {
    counts_[slot] = c;
    terms_[slot] = ::Term(c);
  }
  return terms_[slot];
}
