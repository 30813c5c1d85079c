// The exact sum of 256 byte counts. Each count may be as large as 2^64 - 1, so
// the sum needs up to 72 bits: it is kept as a high and a low 64-bit word.
#pragma once

#include <array>
#include <cstdint>

struct WideSum {
  std::uint64_t High = 0;
  std::uint64_t Low = 0;

  WideSum() = default;
  explicit WideSum(const std::array<std::uint64_t, 256>& counts) {
    for (const std::uint64_t c : counts) Add(c);
  }

  void Add(std::uint64_t c) {
    Low += c;
    if (Low < c) ++High;  // carried out of the low word
  }

  bool IsZero() const { return High == 0 && Low == 0; }

  // The sum as long double: exact up to 2^64, and rounded once above.
  long double ToLongDouble() const {
    return static_cast<long double>(High) * 18446744073709551616.0L + static_cast<long double>(Low);
  }
};
