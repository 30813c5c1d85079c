// Figures derived from a histogram: the tallest bar and the density.
#pragma once

#include <cstdint>

#include "ByteHistogram.h"

// The byte value with the largest count, starting the search at first (0 or
// 1). Ties keep the smaller value; with first = 1 value 0 never takes part.
int FindPeak(const ByteHistogram& histogram, int first);

// The count of the tallest bar: the peak with value 0 left out when
// ignoreZero is set.
std::uint64_t PeakCount(const ByteHistogram& histogram, bool ignoreZero);

// The mean height of all 256 bars in percent of the tallest, value 0
// included whatever the Ignore Zero option says; 0 for an empty histogram.
double CalcDensity(const ByteHistogram& histogram);
