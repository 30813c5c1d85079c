// Sums of x log x over many numbers at a time, with the logarithms from
// glibc's vector maths library (libmvec) on the widest registers the
// processor has.
//
// What the split of a file into regions and the search for the closest
// table spend most of their time on is hundreds of such terms for every
// pair of distributions they weigh; libmvec takes eight logarithms at a
// time in about the time std::log takes two. Its results are within four
// units in the last place of std::log's (often equal, not always), so these
// serve sums that rank and threshold, never a figure the program prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

enum class LogWidth {
  Scalar,  // std::log, one at a time: any CPU, and the reference
  Sse2,    // two at a time (_ZGVbN2v_*): any x86-64
  Avx2,    // four (_ZGVdN4v_*)
  Avx512,  // eight (_ZGVeN8v_*), with AVX-512 F and DQ
};

std::string_view LogWidthName(LogWidth width);
// Whether this CPU runs width.
bool LogWidthSupported(LogWidth width);
// Every width this CPU runs, Scalar first.
std::vector<LogWidth> SupportedLogWidths();
// The widest this CPU runs, chosen once per process.
LogWidth BestLogWidth();

// The sum of x[i] ln x[i] (SumXLogX) or x[i] log2 x[i] (SumXLog2X) over
// i < n, where a term of x[i] <= 0 adds nothing (0 ln 0 = 0). Summed in the
// order of the width's lanes: the widths agree to some 1e-15 of the size of
// the terms, not to the bit.
double SumXLogX(const double* x, std::size_t n, LogWidth width = BestLogWidth());
double SumXLog2X(const double* x, std::size_t n, LogWidth width = BestLogWidth());

// What a comparison of two sets of counts of the 256 byte values takes
// from their logarithms, for counts a and b (each below 2^53, so exact in
// double) and weights wa, wb > 0, summed over the values v:
struct PairLogSums {
  double Mixed = 0;   // m ln m, m = a[v] * wb + b[v] * wa
  double Pooled = 0;  // s ln s, s = a[v] + b[v]
  int Present = 0;    // how many v have s > 0
};
PairLogSums SumPairLogs(const std::uint64_t* a, const std::uint64_t* b, double wa, double wb,
                        LogWidth width = BestLogWidth());
// The sum of c ln c over the 256 counts c (below 2^53).
double SumCountLogs(const std::uint64_t* counts, LogWidth width = BestLogWidth());
