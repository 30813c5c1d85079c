// How far apart two byte distributions are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

using ByteCounts = std::array<std::uint64_t, 256>;

// The Jensen-Shannon divergence of the two distributions the counts describe,
// in bits (base 2): 0 when the shares are equal, whatever the sizes, and 1
// when no value occurs in both. Symmetric. Two empty tables are equal (0); an
// empty table against a non-empty one shares nothing with it (1).
double JensenShannonDivergence(const ByteCounts& a, const ByteCounts& b);

// The same divergence in double, for what only ranks or thresholds it (a
// split into regions weighs hundreds of neighbours): within some 1e-14 of
// JensenShannonDivergence, whose long double logarithms cost ten times as
// much, and exactly 0 for equal shares. Never a figure the program prints.
double QuickJensenShannonDivergence(const ByteCounts& a, const ByteCounts& b);

// The divergence as a comparison reports it: none ("n/a", JSON null) when
// either side holds no bytes, since an empty distribution has no shares to
// compare.
std::optional<double> ComparedDivergence(const ByteCounts& a, const ByteCounts& b);

struct ValueDifference {
  int Value = 0;
  double Share = 0;           // the value's share in a, 0..1
  double ReferenceShare = 0;  // its share in b
};

// The count values whose shares differ most between a and b, largest
// difference first (ties: the smaller value first); values with equal
// shares are left out, so the list may be shorter than count.
std::vector<ValueDifference> LargestDifferences(const ByteCounts& a, const ByteCounts& b, int count);
