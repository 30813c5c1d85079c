// Summary figures of a byte distribution, as the statistics panel and
// vistrel-stat --stats / --format json show them.
#pragma once

#include <cstdint>

#include "ByteHistogram.h"

struct ByteFigures {
  // The histogram's Total: the bytes counted, or a stored table's sum.
  std::int64_t Size = 0;
  // How many of the 256 values occur at least once.
  int Distinct = 0;
  // Shannon entropy in bits per byte, 0..8.
  double Entropy = 0;
  // The share of the size an ideal order-0 coder would save: 1 - Entropy / 8.
  double SavingShare = 0;
  // Pearson's chi-square of the counts against 256 equally likely values,
  // and its upper-tail probability with 255 degrees of freedom.
  double ChiSquare = 0;
  double ChiSquareP = 1;
  // The arithmetic mean of the byte values, 0..255.
  double Mean = 0;
  // The most frequent value (ties: the smaller), its count and share.
  int PeakValue = 0;
  std::uint64_t PeakCount = 0;
  double PeakShare = 0;
  // Shares of printable ASCII (32..126, tab, line feed, carriage return) and
  // of value 0. Shares are fractions 0..1.
  double PrintableShare = 0;
  double ZeroShare = 0;

  // True when no byte was counted: then Size, Distinct, Entropy, ChiSquare,
  // Mean, the peak and the shares are 0 and ChiSquareP is 1; none is NaN.
  bool Empty() const { return PeakCount == 0; }
};

// The figures of histogram. Distribution figures are taken against the exact
// sum of the 256 counts (which is Total for a counted file), so each count may
// be anything up to 2^64 - 1; sums run in 72-bit integers and the arithmetic
// in long double before each figure is rounded once to double.
ByteFigures ComputeByteFigures(const ByteHistogram& histogram);

// Whether value v counts as printable ASCII for PrintableShare.
constexpr bool IsPrintableAscii(int v) { return (v >= 32 && v <= 126) || v == 9 || v == 10 || v == 13; }
