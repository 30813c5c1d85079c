// Shannon entropy of a byte distribution.
#pragma once

#include <array>
#include <cstdint>

// The Shannon entropy of the distribution the counts describe, in bits per
// byte: 0 when one value (or none) occurs, 8 when all 256 occur equally often.
// The total is summed without overflow for any counts up to 2^64 - 1 each, and
// the sum of c * log2(c) runs in long double, so the result is correct to
// double precision well past 2^53 bytes. An empty table gives 0, never NaN.
double ShannonEntropy(const std::array<std::uint64_t, 256>& counts);
