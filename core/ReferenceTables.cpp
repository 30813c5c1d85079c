/*
 * Loads the reference tables of a folder and finds the one whose byte distribution is nearest to a
 * given histogram. The file suffix decides throughout whether a path is read as a stored table or
 * has its bytes counted.
 */
#include "ReferenceTables.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <filesystem>
#include <system_error>

#include "CountFileBytes.h"
#include "Divergence.h"
#include "TableFile.h"
#include "WideSum.h"

// A folder that cannot be opened gives an empty list, and a table that does not load is skipped
// without stopping the rest.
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
    // IsTablePath has ensured that the name is longer than the four characters cut here.
    table.Title = name.substr(0, name.size() - 4);
    tables.push_back(std::move(table));
  }
  std::sort(tables.begin(), tables.end(), [](const ReferenceTable& a, const ReferenceTable& b) { return a.Title < b.Title; });
  return tables;
}

// The result points into tables, so that vector must outlive it and not be changed meanwhile.
// Histograms without counts are left out on both sides, and on a tie the earlier table wins.
std::optional<ClosestTable> FindClosestTable(const ByteHistogram& histogram, const std::vector<ReferenceTable>& tables) {
  if (WideSum(histogram.Counts).IsZero()) return std::nullopt;
  std::optional<ClosestTable> best;
  for (const ReferenceTable& table : tables) {
    if (WideSum(table.Histogram.Counts).IsZero()) continue;
    const double d = JensenShannonDivergence(histogram.Counts, table.Histogram.Counts);
    if (!best || d < best->Divergence) best = ClosestTable{&table, d};
  }
  return best;
}

// stop only reaches the counting of bytes; loading a table does not look at it.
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
