#include "SeamScore.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

double Total(const std::array<std::uint64_t, 256>& counts) {
  std::uint64_t total = 0;
  for (const std::uint64_t c : counts) total += c;
  return static_cast<double>(total);
}

// The sums BestCut takes of each of a span's pieces of kPiece bytes: the
// sum of ratio before each piece (before, one more than the pieces), how
// far the sum could rise inside it (reach: before and its positive ratios),
// and the highest sum at a piece's end, or 0 (top).
constexpr std::size_t kPiece = 64;

struct PieceSums {
  std::vector<std::int64_t> Before;
  std::vector<std::int64_t> Reach;
  std::int64_t Top = 0;
};

// Pieces [from, pieces) of span, from the sum before piece from on.
void PortablePieces(std::span<const std::uint8_t> span, const SeamRatios& ratio, std::size_t from, PieceSums& sums) {
  SeamRatios rise;
  for (std::size_t v = 0; v < 256; ++v) rise[v] = std::max<std::int64_t>(ratio[v], 0);
  for (std::size_t i = from; i < sums.Reach.size(); ++i) {
    const std::size_t end = std::min(span.size(), (i + 1) * kPiece);
    std::int64_t sum = 0;
    std::int64_t up = 0;
    for (std::size_t t = i * kPiece; t < end; ++t) {
      sum += ratio[span[t]];
      up += rise[span[t]];
    }
    sums.Reach[i] = sums.Before[i] + up;
    sums.Before[i + 1] = sums.Before[i] + sum;
    sums.Top = std::max(sums.Top, sums.Before[i + 1]);
  }
}

// Eight bytes a word (in any order: a sum): a plain loop is vectorised into
// lane shuffles that take twice as long.
std::int64_t PortableScore(std::span<const std::uint8_t> bytes, const SeamRatios& ratio) {
  std::int64_t even = 0;
  std::int64_t odd = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    even += ratio[w & 0xFF] + ratio[(w >> 16) & 0xFF] + ratio[(w >> 32) & 0xFF] + ratio[(w >> 48) & 0xFF];
    odd += ratio[(w >> 8) & 0xFF] + ratio[(w >> 24) & 0xFF] + ratio[(w >> 40) & 0xFF] + ratio[w >> 56];
  }
  for (; i < bytes.size(); ++i) even += ratio[bytes[i]];
  return even + odd;
}

// --- AVX-512 ----------------------------------------------------------------
//
// A ratio plus kBias is a whole number from 0 to below 2^40 for every ratio
// below 2^39 in size (those of LogRatios stay below 2^38): five bytes, each
// a table of 256 (a "plane"). VPERMI2B looks up 64 bytes' byte of a plane
// at once (two lookups of 128 values and a blend by the top bit), and
// VPSADBW adds each 8 of them: the planes' sums, shifted to their places,
// less kBias a byte, are the ratios' sum, exactly.

#define VISTREL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

constexpr int kPlanes = 5;
constexpr std::int64_t kBias = std::int64_t{1} << 39;
// Bytes summed in one go: every plane's sum stays below 2^63 when shifted.
constexpr std::size_t kStretch = std::size_t{1} << 20;

struct alignas(64) Planes {
  std::uint8_t Byte[kPlanes][256];
};

// The planes of the ratios (or of their positive parts, with rise); false
// when a ratio is 2^39 or more in size.
VISTREL_AVX512 bool MakePlanes(const SeamRatios& ratio, bool rise, Planes& planes) {
  const __m512i bias = _mm512_set1_epi64(kBias);
  const __m512i limit = _mm512_set1_epi64(2 * kBias);
  __mmask8 outside = 0;
  for (std::size_t v = 0; v < 256; v += 8) {
    __m512i r = _mm512_loadu_si512(ratio.data() + v);
    // The zero-masked forms here and below: the plain ones trip GCC 12's
    // uninitialised warning.
    if (rise) r = _mm512_maskz_max_epi64(0xFF, r, _mm512_setzero_si512());
    const __m512i x = _mm512_add_epi64(r, bias);
    outside |= _mm512_cmpge_epu64_mask(x, limit);  // a ratio below -kBias wraps to above it
    for (int k = 0; k < kPlanes; ++k) {
      _mm512_mask_cvtepi64_storeu_epi8(planes.Byte[k] + v, 0xFF, _mm512_maskz_srli_epi64(0xFF, x, 8 * k));
    }
  }
  return outside == 0;
}

struct PlaneRegisters {
  __m512i Low[kPlanes][2];   // values 0-127
  __m512i High[kPlanes][2];  // 128-255
};

VISTREL_AVX512 inline void LoadPlanes(const Planes& planes, PlaneRegisters& r) {
  for (int k = 0; k < kPlanes; ++k) {
    for (int h = 0; h < 2; ++h) {
      r.Low[k][h] = _mm512_load_si512(planes.Byte[k] + 64 * h);
      r.High[k][h] = _mm512_load_si512(planes.Byte[k] + 128 + 64 * h);
    }
  }
}

VISTREL_AVX512 inline std::uint64_t Reduce(__m512i v) {
  const __m256i half = _mm256_add_epi64(_mm512_maskz_extracti64x4_epi64(0xF, v, 0), _mm512_maskz_extracti64x4_epi64(0xF, v, 1));
  const __m128i quarter = _mm_add_epi64(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(quarter) + _mm_extract_epi64(quarter, 1));
}

// Plane k's byte of the ratio of each of the 64 bytes x, summed in eights.
VISTREL_AVX512 inline __m512i PlaneSums(const PlaneRegisters& r, int k, __m512i x, __mmask64 high) {
  const __m512i low = _mm512_permutex2var_epi8(r.Low[k][0], x, r.Low[k][1]);
  const __m512i upper = _mm512_permutex2var_epi8(r.High[k][0], x, r.High[k][1]);
  return _mm512_sad_epu8(_mm512_mask_blend_epi8(high, low, upper), _mm512_setzero_si512());
}

// The sum of the biased ratios of 64 bytes.
VISTREL_AVX512 inline std::uint64_t PieceSum(const PlaneRegisters& r, __m512i x, __mmask64 high) {
  __m512i lanes = PlaneSums(r, 0, x, high);
  for (int k = 1; k < kPlanes; ++k) {
    lanes = _mm512_add_epi64(lanes, _mm512_maskz_slli_epi64(0xFF, PlaneSums(r, k, x, high), 8 * k));
  }
  return Reduce(lanes);
}

VISTREL_AVX512 std::int64_t Avx512Score(std::span<const std::uint8_t> bytes, const Planes& planes) {
  PlaneRegisters r;
  LoadPlanes(planes, r);
  const std::size_t whole = bytes.size() / 64 * 64;
  std::int64_t total = 0;
  for (std::size_t at = 0; at < whole; at += kStretch) {
    const std::size_t end = std::min(whole, at + kStretch);
    __m512i sums[kPlanes];
    for (__m512i& sum : sums) sum = _mm512_setzero_si512();
    for (std::size_t i = at; i < end; i += 64) {
      const __m512i x = _mm512_loadu_si512(bytes.data() + i);
      const __mmask64 high = _mm512_movepi8_mask(x);
      for (int k = 0; k < kPlanes; ++k) sums[k] = _mm512_add_epi64(sums[k], PlaneSums(r, k, x, high));
    }
    std::uint64_t biased = 0;
    for (int k = 0; k < kPlanes; ++k) biased += Reduce(sums[k]) << (8 * k);
    total += static_cast<std::int64_t>(biased - static_cast<std::uint64_t>(kBias) * (end - at));
  }
  return total;
}

// The whole pieces of span; the last, shorter one is left to the portable code.
VISTREL_AVX512 void Avx512Pieces(std::span<const std::uint8_t> span, const Planes& ratios, const Planes& rises,
                                 PieceSums& sums) {
  PlaneRegisters ratio, rise;
  LoadPlanes(ratios, ratio);
  LoadPlanes(rises, rise);
  const std::uint64_t pieceBias = static_cast<std::uint64_t>(kBias) * kPiece;
  for (std::size_t i = 0; i < span.size() / kPiece; ++i) {
    const __m512i x = _mm512_loadu_si512(span.data() + i * kPiece);
    const __mmask64 high = _mm512_movepi8_mask(x);
    const auto sum = static_cast<std::int64_t>(PieceSum(ratio, x, high) - pieceBias);
    const auto up = static_cast<std::int64_t>(PieceSum(rise, x, high) - pieceBias);
    sums.Reach[i] = sums.Before[i] + up;
    sums.Before[i + 1] = sums.Before[i] + sum;
    sums.Top = std::max(sums.Top, sums.Before[i + 1]);
  }
}

bool UsesAvx512(CountKernel kernel) { return kernel == CountKernel::Avx512 && KernelSupported(kernel); }

}  // namespace

SeamRatios LogRatios(const std::array<std::uint64_t, 256>& left, const std::array<std::uint64_t, 256>& right) {
  SeamRatios ratio{};
  const double nl = Total(left) + 128;
  const double nr = Total(right) + 128;
  for (std::size_t v = 0; v < 256; ++v) {
    const double r =
        std::log((static_cast<double>(left[v]) + 0.5) / nl) - std::log((static_cast<double>(right[v]) + 0.5) / nr);
    ratio[v] = std::llround(r * 0x1p32);  // exact, as ldexp(r, 32)
  }
  return ratio;
}

std::int64_t Score(std::span<const std::uint8_t> bytes, const SeamRatios& ratio) {
  return Score(bytes, ratio, DefaultKernel());
}

std::int64_t Score(std::span<const std::uint8_t> bytes, const SeamRatios& ratio, CountKernel kernel) {
  Planes planes;
  if (bytes.size() < 64 || !UsesAvx512(kernel) || !MakePlanes(ratio, false, planes)) {
    return PortableScore(bytes, ratio);
  }
  const std::size_t whole = bytes.size() / 64 * 64;
  return Avx512Score(bytes.first(whole), planes) + PortableScore(bytes.subspan(whole), ratio);
}

std::size_t BestCut(std::span<const std::uint8_t> span, const SeamRatios& ratio) {
  return BestCut(span, ratio, DefaultKernel());
}

// The sum climbs towards the seam and falls after it, so the top lies in
// few of the span's pieces of 64 bytes: one pass sums each piece, and how
// far its sum could rise inside it (its positive ratios), and only a piece
// that could reach the highest sum at a piece's end is taken byte by byte.
// The others can hold neither the top nor a first equal of it.
std::size_t BestCut(std::span<const std::uint8_t> span, const SeamRatios& ratio, CountKernel kernel) {
  const std::size_t pieces = (span.size() + kPiece - 1) / kPiece;
  PieceSums sums;
  sums.Before.assign(pieces + 1, 0);
  sums.Reach.assign(pieces, 0);
  Planes ratios, rises;
  if (UsesAvx512(kernel) && MakePlanes(ratio, false, ratios) && MakePlanes(ratio, true, rises)) {
    Avx512Pieces(span, ratios, rises, sums);
    PortablePieces(span, ratio, span.size() / kPiece, sums);
  } else {
    PortablePieces(span, ratio, 0, sums);
  }
  // Byte by byte without branches: where the sum wanders, whether it
  // reaches a new high is a coin toss the processor would mispredict.
  std::int64_t best = 0;
  std::size_t cut = 0;
  for (std::size_t i = 0; i < pieces; ++i) {
    if (sums.Reach[i] < sums.Top) continue;
    std::int64_t sum = sums.Before[i];
    const std::size_t end = std::min(span.size(), (i + 1) * kPiece);
    for (std::size_t t = i * kPiece; t < end; ++t) {
      sum += ratio[span[t]];
      const bool higher = sum > best;
      best = higher ? sum : best;
      cut = higher ? t + 1 : cut;
    }
  }
  return cut;
}
