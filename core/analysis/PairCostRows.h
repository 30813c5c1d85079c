// The pair costs of the ordinary instruction-set tables side by side: one
// row of a byte each table a pair. Costing a range's pairs under every
// table then reads one row a pair that occurs, a cache line or so, where
// the tables one by one read a byte from each of their 64 KiB for it, and
// every row is summed in wide lanes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CountKernel.h"
#include "InstructionSet.h"

struct PairCostRows {
  // The ordinary (not stub) tables of the sets the rows were made of, by
  // their index there: lane t of a row is the cost under Tables[t].
  std::vector<std::size_t> Tables;
  std::size_t Lanes = 0;           // a row's width: Tables' size rounded up to kPairCostLaneGroup
  std::vector<std::uint8_t> Rows;  // kPairCount rows, Rows[pair * Lanes + t], eighths of a bit
};

inline constexpr std::size_t kPairCostLaneGroup = 16;

// The rows of sets' ordinary tables. The last rows made are kept and given
// again while the tables are byte for byte the same (a compare of their
// costs, a fraction of making the rows), so a caller that names many
// ranges gets them once. Safe to call from any thread. Null when sets hold
// no ordinary table.
std::shared_ptr<const PairCostRows> PairCostRowsOf(const std::vector<InstructionSetTable>& sets);

// Whether SumPairCosts is exact for pairs whose counts add up to pairs: its
// sums of count * cost are 32 bits wide.
inline bool PairCostsFit(std::uint64_t pairs) { return pairs <= 0xFFFFFFFFu / 255; }

// eighths[t] = the sum over k of counts[k] * rows' cost of pair seen[k]
// under lane t, for every lane (rows.Lanes of eighths). The counts must fit
// (PairCostsFit of their sum). Added in the lanes of the counting kernel's
// choice (CountKernel, as VISTREL_KERNEL may force it): AVX-512, AVX2, or
// portable code for the scalar kernel and for a kernel this CPU cannot run;
// every kernel gives the same sums.
void SumPairCosts(const PairCostRows& rows, std::span<const std::uint32_t> seen,
                  std::span<const std::uint64_t> counts, std::uint32_t* eighths,
                  CountKernel kernel = DefaultKernel());

// Counts the byte pairs inside each of pieces (none across two) into
// counts, a table of kPairCount all 0 before, puts the pairs that occur,
// in increasing order, into occurring, and their counts, in the same
// order, into occurringCounts (each with room for kPairCount), and returns
// how many occur. marks is a table of kPairCount / 64 words, all 0 before
// and after. The counting kernel's choice (CountKernel) picks the code: the
// portable one marks each pair in marks as it is counted and lists the
// marked ones, where the AVX-512 one counts alone and lists the occurring
// pairs and their counts from the counts, 16 a step (VPCOMPRESSD of their
// indices, VPCOMPRESSQ of the counts), which costs less than the marks.
// Both give the same counts and lists.
std::size_t CountSamplePairs(std::span<const std::span<const std::uint8_t>> pieces, std::uint64_t* counts,
                             std::uint64_t* marks, std::uint32_t* occurring, std::uint64_t* occurringCounts,
                             CountKernel kernel = DefaultKernel());
