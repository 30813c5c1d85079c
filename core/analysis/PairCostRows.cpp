#include "PairCostRows.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <utility>

#include "PairCounts.h"

namespace {

// Rows are summed in slices of at most this many groups of lanes, whose
// sums all stay in registers.
constexpr std::size_t kSliceGroups = 4;

// The rows come from all over megabytes of them, faster than the
// processor guesses where the next lies: each is asked for this many
// pairs ahead, its first and last byte of the slice.
constexpr std::size_t kPrefetchAhead = 16;

inline void Prefetch(const std::uint8_t* rows, std::size_t stride, std::size_t groups,
                     std::span<const std::uint32_t> seen, std::size_t k) {
  if (k + kPrefetchAhead >= seen.size()) return;
  const std::uint8_t* const ahead = rows + std::size_t{seen[k + kPrefetchAhead]} * stride;
  __builtin_prefetch(ahead);
  __builtin_prefetch(ahead + groups * kPairCostLaneGroup - 1);
}

template <std::size_t Groups>
void PortableRows(const std::uint8_t* rows, std::size_t stride, std::span<const std::uint32_t> seen,
                  std::span<const std::uint64_t> counts, std::uint32_t* eighths) {
  std::array<std::uint32_t, Groups * kPairCostLaneGroup> sums{};
  for (std::size_t k = 0; k < seen.size(); ++k) {
    Prefetch(rows, stride, Groups, seen, k);
    const std::uint8_t* const row = rows + std::size_t{seen[k]} * stride;
    const auto c = static_cast<std::uint32_t>(counts[k]);
    for (std::size_t t = 0; t < sums.size(); ++t) sums[t] += c * row[t];
  }
  std::copy(sums.begin(), sums.end(), eighths);
}

template <std::size_t Groups>
__attribute__((target("avx2"))) void Avx2Rows(const std::uint8_t* rows, std::size_t stride,
                                              std::span<const std::uint32_t> seen,
                                              std::span<const std::uint64_t> counts, std::uint32_t* eighths) {
  __m256i sums[2 * Groups];
  for (__m256i& sum : sums) sum = _mm256_setzero_si256();
  for (std::size_t k = 0; k < seen.size(); ++k) {
    Prefetch(rows, stride, Groups, seen, k);
    const std::uint8_t* const row = rows + std::size_t{seen[k]} * stride;
    const __m256i c = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(counts[k])));
    for (std::size_t h = 0; h < 2 * Groups; ++h) {
      const __m256i costs = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 8 * h)));
      sums[h] = _mm256_add_epi32(sums[h], _mm256_mullo_epi32(c, costs));
    }
  }
  for (std::size_t h = 0; h < 2 * Groups; ++h) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(eighths + 8 * h), sums[h]);
  }
}

template <std::size_t Groups>
__attribute__((target("avx512f"))) void Avx512Rows(const std::uint8_t* rows, std::size_t stride,
                                                   std::span<const std::uint32_t> seen,
                                                   std::span<const std::uint64_t> counts, std::uint32_t* eighths) {
  __m512i sums[Groups];
  for (__m512i& sum : sums) sum = _mm512_setzero_si512();
  for (std::size_t k = 0; k < seen.size(); ++k) {
    Prefetch(rows, stride, Groups, seen, k);
    const std::uint8_t* const row = rows + std::size_t{seen[k]} * stride;
    const __m512i c = _mm512_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(counts[k])));
    for (std::size_t g = 0; g < Groups; ++g) {
      // The zero-masked form: the plain one trips GCC 12's uninitialised warning.
      const __m512i costs =
          _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16 * g)));
      sums[g] = _mm512_add_epi32(sums[g], _mm512_mullo_epi32(c, costs));
    }
  }
  for (std::size_t g = 0; g < Groups; ++g) _mm512_storeu_si512(eighths + 16 * g, sums[g]);
}

template <std::size_t Groups>
void SliceOf(CountKernel kernel, const std::uint8_t* rows, std::size_t stride, std::span<const std::uint32_t> seen,
             std::span<const std::uint64_t> counts, std::uint32_t* eighths) {
  switch (kernel) {
    case CountKernel::Avx512: return Avx512Rows<Groups>(rows, stride, seen, counts, eighths);
    case CountKernel::Avx2: return Avx2Rows<Groups>(rows, stride, seen, counts, eighths);
    case CountKernel::Scalar: break;
  }
  PortableRows<Groups>(rows, stride, seen, counts, eighths);
}

// The rows of the ordinary tables of sets, or null when there are none or
// one is not a whole table.
std::shared_ptr<PairCostRows> MakeRows(const std::vector<InstructionSetTable>& sets) {
  auto made = std::make_shared<PairCostRows>();
  for (std::size_t s = 0; s < sets.size(); ++s) {
    if (sets[s].Stubs) continue;
    if (sets[s].Cost.size() != kInstructionSetTableSize) return nullptr;
    made->Tables.push_back(s);
  }
  if (made->Tables.empty()) return nullptr;
  const std::size_t lanes = (made->Tables.size() + kPairCostLaneGroup - 1) / kPairCostLaneGroup * kPairCostLaneGroup;
  made->Lanes = lanes;
  made->Rows.assign(kPairCount * lanes, 0);
  // A stretch of rows at a time, which stays in the cache while every
  // table writes its lane of them.
  constexpr std::size_t kStretch = 1024;
  for (std::size_t first = 0; first < kPairCount; first += kStretch) {
    for (std::size_t t = 0; t < made->Tables.size(); ++t) {
      const std::uint8_t* const cost = sets[made->Tables[t]].Cost.data();
      std::uint8_t* row = made->Rows.data() + first * lanes + t;
      for (std::size_t i = first; i < first + kStretch; ++i, row += lanes) *row = cost[i];
    }
  }
  return made;
}

// Whether rows were made of the ordinary tables of sets as they are now.
bool MadeOf(const PairCostRows& rows, const std::vector<std::uint8_t>& copies,
            const std::vector<InstructionSetTable>& sets) {
  std::size_t t = 0;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    if (sets[s].Stubs) continue;
    if (t >= rows.Tables.size() || rows.Tables[t] != s || sets[s].Cost.size() != kInstructionSetTableSize ||
        std::memcmp(sets[s].Cost.data(), copies.data() + t * kInstructionSetTableSize, kInstructionSetTableSize) != 0) {
      return false;
    }
    ++t;
  }
  return t == rows.Tables.size();
}

// The pairs of each piece into counts. The table is held in a local: a
// store to a count could change a pointer read from memory, which would
// then be read again at every byte.
template <bool Mark>
void CountPieces(std::span<const std::span<const std::uint8_t>> pieces, std::uint64_t* const counts,
                 std::uint64_t* const marks) {
  for (const std::span<const std::uint8_t> piece : pieces) {
    const std::uint8_t* const b = piece.data();
    const std::size_t n = piece.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const std::uint32_t pair = static_cast<std::uint32_t>(b[i]) << 8 | b[i + 1];
      ++counts[pair];
      if constexpr (Mark) marks[pair >> 6] |= std::uint64_t{1} << (pair & 63);
    }
  }
}

// Each pair is marked as it is counted (in a table of 8 KiB, where the
// counts take 512 KiB), and the marks give the pairs that occur in order:
// no pass over the 65536 counts.
std::size_t PortableSamplePairs(std::span<const std::span<const std::uint8_t>> pieces, std::uint64_t* counts,
                                std::uint64_t* marks, std::uint32_t* occurring, std::uint64_t* occurringCounts) {
  CountPieces<true>(pieces, counts, marks);
  std::size_t found = 0;
  for (std::size_t w = 0; w < kPairCount / 64; ++w) {
    for (std::uint64_t bits = std::exchange(marks[w], 0); bits != 0; bits &= bits - 1) {
      const std::size_t pair = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      occurring[found] = static_cast<std::uint32_t>(pair);
      occurringCounts[found] = counts[pair];
      ++found;
    }
  }
  return found;
}

// The counts alone, then the indices and counts of those not 0, 16 a step:
// a pass over the 512 KiB of counts costs less than a mark for every pair.
__attribute__((target("avx512f"))) std::size_t Avx512SamplePairs(
    std::span<const std::span<const std::uint8_t>> pieces, std::uint64_t* counts, std::uint32_t* occurring,
    std::uint64_t* occurringCounts) {
  CountPieces<false>(pieces, counts, nullptr);
  std::size_t found = 0;
  __m512i index = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i step = _mm512_set1_epi32(16);
  for (std::size_t i = 0; i < kPairCount; i += 16) {
    const __m512i low = _mm512_loadu_si512(counts + i);
    const __m512i high = _mm512_loadu_si512(counts + i + 8);
    const __mmask8 lowHeld = _mm512_test_epi64_mask(low, low);
    const __mmask8 highHeld = _mm512_test_epi64_mask(high, high);
    _mm512_mask_compressstoreu_epi32(occurring + found, static_cast<__mmask16>(lowHeld | highHeld << 8), index);
    _mm512_mask_compressstoreu_epi64(occurringCounts + found, lowHeld, low);
    found += static_cast<std::size_t>(__builtin_popcount(lowHeld));
    _mm512_mask_compressstoreu_epi64(occurringCounts + found, highHeld, high);
    found += static_cast<std::size_t>(__builtin_popcount(highHeld));
    index = _mm512_add_epi32(index, step);
  }
  return found;
}

}  // namespace

std::size_t CountSamplePairs(std::span<const std::span<const std::uint8_t>> pieces, std::uint64_t* counts,
                             std::uint64_t* marks, std::uint32_t* occurring, std::uint64_t* occurringCounts,
                             CountKernel kernel) {
  if (kernel == CountKernel::Avx512 && KernelSupported(kernel)) {
    return Avx512SamplePairs(pieces, counts, occurring, occurringCounts);
  }
  return PortableSamplePairs(pieces, counts, marks, occurring, occurringCounts);
}

std::shared_ptr<const PairCostRows> PairCostRowsOf(const std::vector<InstructionSetTable>& sets) {
  // The last rows made, and copies of the tables they were made of.
  static std::mutex guard;
  static std::shared_ptr<const PairCostRows> kept;
  static std::vector<std::uint8_t> copies;
  const std::lock_guard<std::mutex> lock(guard);
  if (kept && MadeOf(*kept, copies, sets)) return kept;
  std::shared_ptr<PairCostRows> made = MakeRows(sets);
  if (!made) return nullptr;
  copies.clear();
  for (const std::size_t s : made->Tables) copies.insert(copies.end(), sets[s].Cost.begin(), sets[s].Cost.end());
  kept = std::move(made);
  return kept;
}

void SumPairCosts(const PairCostRows& rows, std::span<const std::uint32_t> seen,
                  std::span<const std::uint64_t> counts, std::uint32_t* eighths, CountKernel kernel) {
  if (!KernelSupported(kernel)) kernel = CountKernel::Scalar;
  const std::size_t groups = rows.Lanes / kPairCostLaneGroup;
  for (std::size_t g = 0; g < groups; g += kSliceGroups) {
    const std::uint8_t* const slice = rows.Rows.data() + g * kPairCostLaneGroup;
    std::uint32_t* const into = eighths + g * kPairCostLaneGroup;
    switch (std::min(kSliceGroups, groups - g)) {
      case 1: SliceOf<1>(kernel, slice, rows.Lanes, seen, counts, into); break;
      case 2: SliceOf<2>(kernel, slice, rows.Lanes, seen, counts, into); break;
      case 3: SliceOf<3>(kernel, slice, rows.Lanes, seen, counts, into); break;
      default: SliceOf<4>(kernel, slice, rows.Lanes, seen, counts, into); break;
    }
  }
}
