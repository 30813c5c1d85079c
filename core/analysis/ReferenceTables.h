// The shipped reference tables and the one nearest to a histogram.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "ByteHistogram.h"

struct ReferenceTable {
  std::string Path;
  std::string Title;  // the file name without ".vtb", as the Generated menu names it
  ByteHistogram Histogram;
};

// Every regular file in folder whose name ends in ".vtb" (IsTablePath) and that reads as a
// table, in the order of their names; files that do not read are left out.
// A missing folder gives none.
std::vector<ReferenceTable> LoadReferenceTables(const std::string& folder);

struct ClosestTable {
  const ReferenceTable* Table = nullptr;
  double Divergence = 0;
};

// The table whose distribution is nearest to histogram's by the
// Jensen-Shannon divergence (ties: the first). Nothing when there are no
// tables or histogram is empty.
std::optional<ClosestTable> FindClosestTable(const ByteHistogram& histogram, const std::vector<ReferenceTable>& tables);

// FindClosestTable for many histograms against the same tables, which it
// makes ready once. It refers to tables, which must outlive it unchanged.
class ClosestTableFinder {
 public:
  explicit ClosestTableFinder(const std::vector<ReferenceTable>& tables);
  std::optional<ClosestTable> Find(const ByteHistogram& histogram) const;
  const std::vector<ReferenceTable>& Tables() const { return tables_; }

 private:
  struct Prepared {
    bool Empty = true;
    std::array<double, 256> Shares{};
    double SharesLog = 0;  // the sum of share * log2 share
  };
  const std::vector<ReferenceTable>& tables_;
  std::vector<Prepared> prepared_;
};

// The histogram of a reference to compare with, as the user names it: a
// path ending in ".vtb" (IsTablePath) is a stored table, anything else a file whose bytes
// are counted. On failure returns false, leaves histogram as it was and puts
// the reason in error. A count ends early, failing, once stop (when given)
// is set.
bool LoadReference(const std::string& path, ByteHistogram& histogram, std::string& error,
                   const std::atomic<bool>* stop = nullptr);

// Whether path names a stored table: it ends in ".vtb", in any case, after
// at least one other character. The Generated menu, the reference tables
// and LoadReference all go by this.
bool IsTablePath(const std::string& path);
