// Shannon entropy of a byte distribution.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The Shannon entropy of the distribution the counts describe, in bits per
// byte: 0 when one value (or none) occurs, 8 when all 256 occur equally often.
// The total is summed without overflow for any counts up to 2^64 - 1 each, and
// the sum of c * log2(c) runs in long double, so the result is correct to
// double precision well past 2^53 bytes. An empty table gives 0, never NaN.
double ShannonEntropy(const std::array<std::uint64_t, 256>& counts);

// The terms c * log2(c) of the counts seen last, each computed once: the
// blocks of an entropy map have counts much alike (a random block of 1 MiB
// has every count near 4096), and a long double logarithm costs far more than
// a lookup. Used by one thread at a time.
class EntropyTerms {
 public:
  long double Term(std::uint64_t c);

 private:
  static constexpr std::size_t kSlots = 1024;  // count c lives in slot c % kSlots
  std::array<std::uint64_t, kSlots> counts_{};  // 0 for an empty slot: terms are asked for c > 1 only
  std::array<long double, kSlots> terms_{};
};

// The same value as ShannonEntropy(counts), to the last bit, with the terms
// taken from and kept in terms.
double ShannonEntropy(const std::array<std::uint64_t, 256>& counts, EntropyTerms& terms);
