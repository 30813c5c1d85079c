#include "ReferenceTables.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <filesystem>
#include <system_error>

#include "CountFileBytes.h"
#include "Divergence.h"
#include "TableFile.h"
#include "VectorLog.h"
#include "WideSum.h"

std::vector<ReferenceTable> LoadReferenceTables(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<ReferenceTable> tables;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return tables;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (!IsTablePath(name) || !it->is_regular_file(error)) continue;
    ReferenceTable table;
    if (!LoadTableFile(path.string(), table.Histogram)) continue;
    table.Path = path.string();
    table.Title = name.substr(0, name.size() - 4);
    tables.push_back(std::move(table));
  }
  std::sort(tables.begin(), tables.end(), [](const ReferenceTable& a, const ReferenceTable& b) { return a.Title < b.Title; });
  return tables;
}

namespace {

// Shares in double: a table's counts may add up past 64 bits. Scaled by
// one reciprocal, a rounding more than a division: far below the margin.
std::array<double, 256> Shares(const std::array<std::uint64_t, 256>& counts) {
  std::array<double, 256> shares;
  double n = 0;
  for (std::size_t v = 0; v < 256; ++v) {
    shares[v] = static_cast<double>(counts[v]);
    n += shares[v];
  }
  const double scale = 1 / n;
  for (double& share : shares) share *= scale;
  return shares;
}

double SumShareLogs(const std::array<double, 256>& x) { return SumXLog2X(x.data(), x.size()); }

constexpr double kRoughMargin = 1e-9;

}  // namespace

// The rough divergence is the Jensen-Shannon divergence in double, within
// far less than kRoughMargin of JensenShannonDivergence, which takes its
// logarithms in long double at several times the cost. With m = p + q,
// and 0 log 0 = 0,
//   JS = 1 + (sum p log2 p + sum q log2 q - sum m log2 m) / 2,
// whose sums over a table's shares q are taken once, and those over p once
// a histogram; each term is at most 8 bits, so what rounding and the
// vector logarithms lose is some 1e-13 at most.
ClosestTableFinder::ClosestTableFinder(const std::vector<ReferenceTable>& tables) : tables_(tables) {
  for (const ReferenceTable& table : tables) {
    Prepared prepared;
    prepared.Empty = WideSum(table.Histogram.Counts).IsZero();
    if (!prepared.Empty) {
      prepared.Shares = Shares(table.Histogram.Counts);
      prepared.SharesLog = SumShareLogs(prepared.Shares);
    }
    prepared_.push_back(prepared);
  }
}

// Only the tables whose rough divergence comes within kRoughMargin of the
// least can be the closest, and only theirs is taken exactly, in table
// order: the same table and divergence as taking every one exactly, for a
// fraction of the cost (regions name hundreds of parts against each table).
std::optional<ClosestTable> ClosestTableFinder::Find(const ByteHistogram& histogram) const {
  const auto& counts = histogram.Counts;
  if (WideSum(counts).IsZero()) return std::nullopt;
  const std::array<double, 256> p = Shares(counts);
  const double pLog = SumShareLogs(p);
  std::vector<double> rough(tables_.size(), HUGE_VAL);
  double least = HUGE_VAL;
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    if (prepared_[i].Empty) continue;
    std::array<double, 256> m;
    for (std::size_t v = 0; v < 256; ++v) m[v] = p[v] + prepared_[i].Shares[v];
    rough[i] = std::max(0.0, 1 + (pLog + prepared_[i].SharesLog - SumShareLogs(m)) / 2);
    least = std::min(least, rough[i]);
  }
  std::optional<ClosestTable> best;
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    if (!(rough[i] <= least + kRoughMargin)) continue;
    const double d = JensenShannonDivergence(counts, tables_[i].Histogram.Counts);
    if (!best || d < best->Divergence) best = ClosestTable{&tables_[i], d};
  }
  return best;
}

std::optional<ClosestTable> FindClosestTable(const ByteHistogram& histogram, const std::vector<ReferenceTable>& tables) {
  return ClosestTableFinder(tables).Find(histogram);
}

bool LoadReference(const std::string& path, ByteHistogram& histogram, std::string& error,
                   const std::atomic<bool>* stop) {
  if (IsTablePath(path)) return LoadTableFile(path, histogram, &error);
  return CountFileBytes(path, histogram, &error, stop);
}

bool IsTablePath(const std::string& path) {
  constexpr std::string_view kSuffix = ".vtb";
  if (path.size() <= kSuffix.size()) return false;
  const std::string_view end = std::string_view(path).substr(path.size() - kSuffix.size());
  return std::equal(end.begin(), end.end(), kSuffix.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}
