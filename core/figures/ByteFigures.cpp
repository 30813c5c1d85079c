#include "ByteFigures.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>

#include "ByteStats.h"
#include "Entropy.h"
#include "WideSum.h"

namespace {

// The upper-tail probability of x under chi-square with 255 degrees of
// freedom. Boost's policy would throw on overflow; 0 is the right answer there.
double ChiSquareUpperTail(double x) {
  using Policy = boost::math::policies::policy<boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
                                               boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
                                               boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;
  if (!(x > 0)) return 1;
  if (!std::isfinite(x)) return 0;
  const boost::math::chi_squared_distribution<double, Policy> distribution(255);
  const double p = boost::math::cdf(boost::math::complement(distribution, x));
  return std::isfinite(p) ? p : 0;
}

double Share(const WideSum& part, long double total) {
  return static_cast<double>(part.ToLongDouble() / total);
}

}  // namespace

ByteFigures ComputeByteFigures(const ByteHistogram& histogram) {
  ByteFigures figures;
  figures.Size = histogram.Total;
  const WideSum sum(histogram.Counts);
  if (sum.IsZero()) return figures;
  const long double total = sum.ToLongDouble();

  // Chi-square as the sum of (c - E)^2 / E rather than 256 * sum(c^2) / N - N:
  // every term is positive, so nothing cancels, and c - E is exact whenever
  // the counts fit 64 bits.
  const long double expected = total / 256;
  long double chi = 0;
  long double weightedValues = 0;
  WideSum printable;
  for (int v = 0; v < 256; ++v) {
    const std::uint64_t c = histogram.Counts[v];
    const long double d = static_cast<long double>(c) - expected;
    chi += d * d;
    weightedValues += static_cast<long double>(c) * v;
    if (c != 0) ++figures.Distinct;
    if (IsPrintableAscii(v)) printable.Add(c);
  }
  figures.ChiSquare = static_cast<double>(chi / expected);
  figures.ChiSquareP = ChiSquareUpperTail(figures.ChiSquare);

  figures.Entropy = ShannonEntropy(histogram.Counts);
  figures.SavingShare = 1.0 - figures.Entropy / 8;
  figures.Mean = static_cast<double>(weightedValues / total);

  figures.PeakValue = FindPeak(histogram, 0);
  figures.PeakCount = histogram.Counts[figures.PeakValue];
  figures.PeakShare = static_cast<double>(static_cast<long double>(figures.PeakCount) / total);
  figures.PrintableShare = Share(printable, total);
  figures.ZeroShare = static_cast<double>(static_cast<long double>(histogram.Counts[0]) / total);
  return figures;
}
