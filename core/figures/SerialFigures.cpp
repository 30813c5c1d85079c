#include "SerialFigures.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr int kGroup = 6;
// (256^3 - 1)^2: a point is inside when x^2 + y^2 is at most this.
constexpr std::uint64_t kRadiusSquared = std::uint64_t{0xFFFFFF} * 0xFFFFFF;

// Sums of one stretch of bytes, short enough for 32-bit sums: each term is
// at most 255 * 255, and 65536 of them stay below 2^32.
constexpr std::size_t kStretch = 65536;

// The sums of one stretch of at most kStretch bytes: of the values, of
// their squares, and of each value times the next within the stretch.
struct StretchSums {
  std::uint64_t Sum = 0;
  std::uint64_t Squares = 0;
  std::uint64_t Products = 0;
};

// Plain loops over 32-bit sums, which the compiler may turn into vector code.
StretchSums SumStretch(const std::uint8_t* p, std::size_t m) {
  std::uint32_t sum = 0, squares = 0, products = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const std::uint32_t x = p[i];
    sum += x;
    squares += x * x;
  }
  for (std::size_t i = 1; i < m; ++i) products += std::uint32_t{p[i - 1]} * p[i];
  return {sum, squares, products};
}

#define VISTREL_AVX2 __attribute__((target("avx2")))

VISTREL_AVX2 std::uint64_t SumLanes32(__m256i v) {
  alignas(32) std::uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  std::uint64_t sum = 0;
  for (const std::uint32_t lane : lanes) sum += lane;
  return sum;
}

VISTREL_AVX2 std::uint64_t SumLanes64(__m256i v) {
  alignas(32) std::uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

// SumStretch 32 bytes at a time: the values summed by VPSADBW, squares and
// products of neighbours as 16-bit values multiplied and added in pairs by
// VPMADDWD. Each byte at an odd position is multiplied once by the sum of
// its two neighbours, which takes both its products. A 32-bit lane takes
// at most 4 * 255^2 per 32 bytes, 2^29 per stretch.
VISTREL_AVX2 StretchSums SumStretchAvx2(const std::uint8_t* p, std::size_t m) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
  __m256i sums = zero, squares = zero, products = zero;
  std::size_t i = 0;
  for (; i + 33 <= m; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
    sums = _mm256_add_epi64(sums, _mm256_sad_epu8(v, zero));
    const __m256i even = _mm256_and_si256(v, lowBytes);  // bytes 2j
    const __m256i odd = _mm256_srli_epi16(v, 8);         // bytes 2j + 1
    const __m256i after = _mm256_srli_epi16(next, 8);    // bytes 2j + 2
    squares = _mm256_add_epi32(squares, _mm256_add_epi32(_mm256_madd_epi16(even, even), _mm256_madd_epi16(odd, odd)));
    products = _mm256_add_epi32(products, _mm256_madd_epi16(odd, _mm256_add_epi16(even, after)));
  }
  StretchSums s{SumLanes64(sums), SumLanes32(squares), SumLanes32(products)};
  // The rest; the vectors took the product of their last byte and the next.
  const StretchSums tail = SumStretch(p + i, m - i);
  s.Sum += tail.Sum;
  s.Squares += tail.Squares;
  s.Products += tail.Products;
  return s;
}

// Whole groups from p on, four at a time: each 128-bit half of a register
// holds two groups, whose coordinates VPSHUFB turns into 64-bit lanes, and
// x^2 + y^2 is taken from VPMULUDQ. Takes groups while 28 bytes are left
// (two 16-byte loads at 0 and 12), and returns how many it took.
VISTREL_AVX2 std::uint64_t TakeGroupsAvx2(const std::uint8_t* p, std::size_t n, std::uint64_t& inside) {
  const __m256i toX = _mm256_setr_epi8(2, 1, 0, -1, -1, -1, -1, -1, 8, 7, 6, -1, -1, -1, -1, -1,  //
                                       2, 1, 0, -1, -1, -1, -1, -1, 8, 7, 6, -1, -1, -1, -1, -1);
  const __m256i toY = _mm256_setr_epi8(5, 4, 3, -1, -1, -1, -1, -1, 11, 10, 9, -1, -1, -1, -1, -1,  //
                                       5, 4, 3, -1, -1, -1, -1, -1, 11, 10, 9, -1, -1, -1, -1, -1);
  const __m256i beyond = _mm256_set1_epi64x(static_cast<long long>(kRadiusSquared + 1));
  __m256i count = _mm256_setzero_si256();
  std::uint64_t groups = 0;
  for (; n >= 28; n -= 24, p += 24, groups += 4) {
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    const __m256i x = _mm256_shuffle_epi8(v, toX);
    const __m256i y = _mm256_shuffle_epi8(v, toY);
    const __m256i r = _mm256_add_epi64(_mm256_mul_epu32(x, x), _mm256_mul_epu32(y, y));
    // A lane inside the circle compares as -1.
    count = _mm256_sub_epi64(count, _mm256_cmpgt_epi64(beyond, r));
  }
  inside += SumLanes64(count);
  return groups;
}

#define VISTREL_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The sums of the lanes, stored and added: GCC's own reductions read
// undefined registers that its warnings take for uninitialised.
template <typename Lane>
VISTREL_WIDE std::uint64_t SumLanes(__m512i v) {
  alignas(64) Lane lanes[64 / sizeof(Lane)];
  _mm512_store_si512(lanes, v);
  std::uint64_t sum = 0;
  for (const Lane lane : lanes) sum += lane;
  return sum;
}

// SumStretchAvx2 64 bytes at a time: the lanes take what they take there
// per step, in half the steps.
VISTREL_WIDE StretchSums SumStretchAvx512(const std::uint8_t* p, std::size_t m) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i lowBytes = _mm512_set1_epi16(0x00FF);
  __m512i sums = zero, squares = zero, products = zero;
  std::size_t i = 0;
  for (; i + 65 <= m; i += 64) {
    const __m512i v = _mm512_loadu_si512(p + i);
    const __m512i next = _mm512_loadu_si512(p + i + 1);
    sums = _mm512_add_epi64(sums, _mm512_sad_epu8(v, zero));
    const __m512i even = _mm512_and_si512(v, lowBytes);
    const __m512i odd = _mm512_srli_epi16(v, 8);
    const __m512i after = _mm512_srli_epi16(next, 8);
    squares = _mm512_add_epi32(squares, _mm512_add_epi32(_mm512_madd_epi16(even, even), _mm512_madd_epi16(odd, odd)));
    products = _mm512_add_epi32(products, _mm512_madd_epi16(odd, _mm512_add_epi16(even, after)));
  }
  StretchSums s{SumLanes<std::uint64_t>(sums), SumLanes<std::uint32_t>(squares), SumLanes<std::uint32_t>(products)};
  const StretchSums tail = SumStretch(p + i, m - i);
  s.Sum += tail.Sum;
  s.Squares += tail.Squares;
  s.Products += tail.Products;
  return s;
}

// The byte indexes that put group g's coordinate (the three bytes from
// `first` on, big-endian) into the low bytes of 64-bit lane g.
constexpr std::array<std::uint8_t, 64> CoordinateIndex(int first) {
  std::array<std::uint8_t, 64> index{};
  for (int g = 0; g < 8; ++g) {
    for (int b = 0; b < 3; ++b) index[static_cast<std::size_t>(8 * g + b)] = static_cast<std::uint8_t>(6 * g + first + 2 - b);
  }
  return index;
}
alignas(64) constexpr std::array<std::uint8_t, 64> kToX = CoordinateIndex(0), kToY = CoordinateIndex(3);

// Whole groups from p on, eight at a time: one load of 64 bytes, whose
// first 48 hold the groups, and VPERMB puts each coordinate into a 64-bit
// lane (the other bytes zeroed). Takes groups while 64 bytes are left, and
// returns how many it took.
VISTREL_WIDE std::uint64_t TakeGroupsAvx512(const std::uint8_t* p, std::size_t n, std::uint64_t& inside) {
  const __m512i toX = _mm512_load_si512(kToX.data());
  const __m512i toY = _mm512_load_si512(kToY.data());
  const __mmask64 coordinateBytes = 0x0707070707070707ULL;
  const __m512i radius = _mm512_set1_epi64(static_cast<long long>(kRadiusSquared));
  std::uint64_t groups = 0, count = 0;
  for (; n >= 64; n -= 48, p += 48, groups += 8) {
    const __m512i v = _mm512_loadu_si512(p);
    const __m512i x = _mm512_maskz_permutexvar_epi8(coordinateBytes, toX, v);
    const __m512i y = _mm512_maskz_permutexvar_epi8(coordinateBytes, toY, v);
    // The zero-masked form of VPMULUDQ: GCC's plain one reads an undefined
    // register that its warnings take for uninitialised.
    const __m512i r = _mm512_add_epi64(_mm512_maskz_mul_epu32(0xFF, x, x), _mm512_maskz_mul_epu32(0xFF, y, y));
    count += static_cast<std::uint64_t>(__builtin_popcount(_mm512_cmple_epu64_mask(r, radius)));
  }
  inside += count;
  return groups;
}

}  // namespace

double MonteCarloPiError(double value) { return 100.0 * std::fabs(std::numbers::pi - value) / std::numbers::pi; }

SerialAccumulator::SerialAccumulator(std::uint64_t start, CountKernel kernel)
    : wide_(kernel == CountKernel::Avx512 && KernelSupported(CountKernel::Avx512)),
      vector_(kernel != CountKernel::Scalar && __builtin_cpu_supports("avx2")),
      headWanted_(static_cast<int>((kGroup - start % kGroup) % kGroup)) {}

void SerialAccumulator::TakeGroup(const std::uint8_t* g) {
  const std::uint64_t x = std::uint64_t{g[0]} << 16 | std::uint64_t{g[1]} << 8 | g[2];
  const std::uint64_t y = std::uint64_t{g[3]} << 16 | std::uint64_t{g[4]} << 8 | g[5];
  ++groups_;
  if (x * x + y * y <= kRadiusSquared) ++inside_;
}

void SerialAccumulator::AddGroupBytes(const std::uint8_t* p, std::size_t n) {
  while (n > 0 && headSize_ < headWanted_) {
    head_[headSize_++] = *p++;
    --n;
  }
  while (n > 0 && groupSize_ > 0) {
    group_[groupSize_++] = *p++;
    --n;
    if (groupSize_ == kGroup) {
      TakeGroup(group_.data());
      groupSize_ = 0;
    }
  }
  // Whole groups with counts in registers: through a byte pointer, which
  // may alias anything, the members would be stored every group.
  std::uint64_t groups = 0;
  std::uint64_t inside = 0;
  if (wide_) {
    const std::uint64_t taken = TakeGroupsAvx512(p, n, inside);
    groups += taken;
    p += taken * kGroup;
    n -= static_cast<std::size_t>(taken * kGroup);
  }
  if (vector_) {
    const std::uint64_t taken = TakeGroupsAvx2(p, n, inside);
    groups += taken;
    p += taken * kGroup;
    n -= static_cast<std::size_t>(taken * kGroup);
  }
  for (; n >= 8; n -= kGroup, p += kGroup) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);  // p[0] on top
    const std::uint64_t x = w >> 40;
    const std::uint64_t y = (w >> 16) & 0xFFFFFF;
    inside += x * x + y * y <= kRadiusSquared;
    ++groups;
  }
  groups_ += groups;
  inside_ += inside;
  for (; n >= kGroup; n -= kGroup, p += kGroup) TakeGroup(p);
  for (; n > 0; --n) group_[groupSize_++] = *p++;
}

void SerialAccumulator::Add(std::span<const std::uint8_t> data) {
  if (data.empty()) return;
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  if (bytes_ == 0) first_ = p[0];
  else products_ += std::uint32_t{last_} * p[0];
  AddGroupBytes(p, n);
  bytes_ += n;
  last_ = p[n - 1];
  while (n > 0) {
    const std::size_t m = std::min(n, kStretch);
    const StretchSums sums = wide_ ? SumStretchAvx512(p, m) : vector_ ? SumStretchAvx2(p, m) : SumStretch(p, m);
    if (m < n) products_ += std::uint32_t{p[m - 1]} * p[m];
    sum_ += sums.Sum;
    squares_ += sums.Squares;
    products_ += sums.Products;
    p += m;
    n -= m;
  }
}

void SerialAccumulator::Append(const SerialAccumulator& next) {
  if (next.bytes_ == 0) return;
  if (bytes_ == 0) {
    *this = next;
    return;
  }
  products_ += next.products_ + std::uint32_t{last_} * next.first_;
  sum_ += next.sum_;
  squares_ += next.squares_;
  bytes_ += next.bytes_;
  last_ = next.last_;
  // This piece's open group is completed by the next one's head; where the
  // next piece ends before its first boundary, the group stays open.
  AddGroupBytes(next.head_.data(), static_cast<std::size_t>(next.headSize_));
  if (next.headSize_ == next.headWanted_) {
    groups_ += next.groups_;
    inside_ += next.inside_;
    group_ = next.group_;
    groupSize_ = next.groupSize_;
  }
}

SerialFigures SerialAccumulator::Figures() const {
  SerialFigures figures;
  figures.Groups = groups_;
  figures.Inside = inside_;
  if (groups_ > 0) figures.MonteCarloPi = 4.0 * (static_cast<double>(inside_) / static_cast<double>(groups_));

  // (n * t1 - t2^2) / (n * t3 - t2^2), t1 the sum of products with the last
  // byte times the first, t2 the sum, t3 the sum of squares. Exact in 128
  // bits up to 2^50 bytes; beyond that in long double.
  if (bytes_ == 0) return figures;
  const Wide products = products_ + std::uint32_t{last_} * first_;
  long double numerator = 0;
  long double denominator = 0;
  if (bytes_ <= (std::uint64_t{1} << 50)) {
    __extension__ using Signed = __int128;
    const auto n = static_cast<Signed>(bytes_);
    const auto t2 = static_cast<Signed>(sum_);
    numerator = static_cast<long double>(n * static_cast<Signed>(products) - t2 * t2);
    denominator = static_cast<long double>(n * static_cast<Signed>(squares_) - t2 * t2);
  } else {
    const auto n = static_cast<long double>(bytes_);
    const auto t2 = static_cast<long double>(sum_);
    numerator = n * static_cast<long double>(products) - t2 * t2;
    denominator = n * static_cast<long double>(squares_) - t2 * t2;
  }
  if (denominator != 0) figures.SerialCorrelation = static_cast<double>(numerator / denominator);
  return figures;
}
