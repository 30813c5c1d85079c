#include "Divergence.h"

#include <algorithm>
#include <cmath>

#include "WideSum.h"

namespace {

std::array<long double, 256> Shares(const ByteCounts& counts) {
  std::array<long double, 256> shares{};
  const long double total = WideSum(counts).ToLongDouble();
  if (total == 0) return shares;
  for (int v = 0; v < 256; ++v) shares[v] = static_cast<long double>(counts[v]) / total;
  return shares;
}

}  // namespace

double JensenShannonDivergence(const ByteCounts& a, const ByteCounts& b) {
  const bool emptyA = WideSum(a).IsZero();
  const bool emptyB = WideSum(b).IsZero();
  if (emptyA || emptyB) return emptyA == emptyB ? 0.0 : 1.0;
  const auto p = Shares(a);
  const auto q = Shares(b);
  // 1/2 sum p log2(2p / (p + q)) + 1/2 sum q log2(2q / (p + q)); a term with
  // a zero share adds nothing, and where the other share is zero the ratio
  // is exactly 2, so the term is its share (log2 2 is 1 exactly: the same
  // sum, without the logarithm, which in long double is slow).
  long double sum = 0;
  for (int v = 0; v < 256; ++v) {
    const long double m = p[v] + q[v];
    if (p[v] > 0) sum += q[v] > 0 ? p[v] * std::log2(2 * p[v] / m) : p[v];
    if (q[v] > 0) sum += p[v] > 0 ? q[v] * std::log2(2 * q[v] / m) : q[v];
  }
  return std::clamp(static_cast<double>(sum / 2), 0.0, 1.0);
}

double QuickJensenShannonDivergence(const ByteCounts& a, const ByteCounts& b) {
  // The totals in double: exact below 2^53, and a share within a unit in
  // the last place beyond.
  double na = 0, nb = 0;
  for (int v = 0; v < 256; ++v) {
    na += static_cast<double>(a[v]);
    nb += static_cast<double>(b[v]);
  }
  if (na == 0 || nb == 0) return na == nb ? 0.0 : 1.0;
  // The terms as JensenShannonDivergence takes them, p log2(2p / m): each
  // logarithm of a ratio near 1 keeps its precision, where the form
  // sum p log2 p + ... - sum m log2 m would lose it in the difference of
  // sums of several bits each.
  double sum = 0;
  for (int v = 0; v < 256; ++v) {
    const double p = static_cast<double>(a[v]) / na;
    const double q = static_cast<double>(b[v]) / nb;
    const double m = p + q;
    if (p > 0) sum += q > 0 ? p * std::log2(2 * p / m) : p;
    if (q > 0) sum += p > 0 ? q * std::log2(2 * q / m) : q;
  }
  return std::clamp(sum / 2, 0.0, 1.0);
}

std::vector<ValueDifference> LargestDifferences(const ByteCounts& a, const ByteCounts& b, int count) {
  const auto p = Shares(a);
  const auto q = Shares(b);
  std::vector<ValueDifference> all;
  for (int v = 0; v < 256; ++v) {
    if (p[v] != q[v]) all.push_back({v, static_cast<double>(p[v]), static_cast<double>(q[v])});
  }
  std::stable_sort(all.begin(), all.end(), [&](const ValueDifference& x, const ValueDifference& y) {
    return std::fabs(p[x.Value] - q[x.Value]) > std::fabs(p[y.Value] - q[y.Value]);
  });
  if (static_cast<int>(all.size()) > count) all.resize(static_cast<std::size_t>(std::max(count, 0)));
  return all;
}

std::optional<double> ComparedDivergence(const ByteCounts& a, const ByteCounts& b) {
  if (WideSum(a).IsZero() || WideSum(b).IsZero()) return std::nullopt;
  return JensenShannonDivergence(a, b);
}
