/*
 * Sums x times the logarithm of x over arrays of doubles or tables of 256 counts, in vectors of
 * two, four or eight lanes or in plain scalar code. A sum first passes its width through Usable,
 * which loads libmvec on first use and falls back to scalar without it. Pair and count sums have
 * AVX-512 loops of their own; at other widths they turn the counts into doubles and go through the
 * array sums. The function table and the best width are each set up once and then only read.
 * Usable does not test the CPU, so callers must pass a width that LogWidthSupported accepts.
 */
#include "VectorLog.h"

#include <immintrin.h>

#include <array>
#include <cmath>

#include "ZvLibrary.h"

// libmvec's entry points, by the x86-64 vector function ABI: b takes SSE
// registers, d AVX2's and e AVX-512's. Each picks its own best code for the
// CPU it runs on; b and d fall back to narrower code where they must.
// Declared for their types only: the library is loaded on first use.
extern "C" {
__m128d _ZGVbN2v_log(__m128d);
__m128d _ZGVbN2v_log2(__m128d);
__attribute__((target("avx2"))) __m256d _ZGVdN4v_log(__m256d);
__attribute__((target("avx2"))) __m256d _ZGVdN4v_log2(__m256d);
__attribute__((target("avx512f"))) __m512d _ZGVeN8v_log(__m512d);
__attribute__((target("avx512f"))) __m512d _ZGVeN8v_log2(__m512d);
}

namespace {

// libmvec, loaded when a sum is first asked rather than linked: a count
// takes no logarithms of its own, and every start of the program would map
// and relocate the library. Complete or not at all; without it only the
// scalar width runs.
struct Mvec {
  // Members are initialised in the order they are declared, so Library must come first and
  // Complete last: its Find calls need the open library, and pointer initialisers that ran after
  // them would reset the pointers to null.
  ZvLibrary Library{"libmvec.so.1"};
  // The digit before Lanes is the lane count, and a 2 at the end marks base 2 rather than the
  // natural logarithm. decltype does not evaluate its operand, so naming the functions here gives
  // the linker nothing to resolve.
  decltype(&_ZGVbN2v_log) Log2Lanes = nullptr;
  decltype(&_ZGVbN2v_log2) Log2Lanes2 = nullptr;
  decltype(&_ZGVdN4v_log) Log4Lanes = nullptr;
  decltype(&_ZGVdN4v_log2) Log4Lanes2 = nullptr;
  decltype(&_ZGVeN8v_log) Log8Lanes = nullptr;
  decltype(&_ZGVeN8v_log2) Log8Lanes2 = nullptr;
  // The chain stops at the first name that fails and leaves the later pointers null, so none of
  // them may be called unless Complete is true.
  bool Complete = Library.Find("_ZGVbN2v_log", Log2Lanes) && Library.Find("_ZGVbN2v_log2", Log2Lanes2) &&
                  Library.Find("_ZGVdN4v_log", Log4Lanes) && Library.Find("_ZGVdN4v_log2", Log4Lanes2) &&
                  Library.Find("_ZGVeN8v_log", Log8Lanes) && Library.Find("_ZGVeN8v_log2", Log8Lanes2);
};

const Mvec& LoadedMvec() {
  // A function-local static is built by the first caller, and threads that arrive meanwhile wait
  // for it.
  static const Mvec mvec;
  return mvec;
}

// The width asked for, or the scalar one where libmvec is missing: every
// vector width calls into it.
LogWidth Usable(LogWidth width) { return LoadedMvec().Complete ? width : LogWidth::Scalar; }

// Two picks log2 over the natural logarithm at compile time. The pointer is not tested here or in
// the wider forms below, so callers must have gone through Usable.
template <bool Two>
__m128d Log2Lanes(__m128d v) {
  if constexpr (Two) return LoadedMvec().Log2Lanes2(v);
  return LoadedMvec().Log2Lanes(v);
}

template <bool Two>
__attribute__((target("avx2,fma"))) __m256d Log4Lanes(__m256d v) {
  if constexpr (Two) return LoadedMvec().Log4Lanes2(v);
  return LoadedMvec().Log4Lanes(v);
}

template <bool Two>
__attribute__((target("avx512f"))) __m512d Log8Lanes(__m512d v) {
  if constexpr (Two) return LoadedMvec().Log8Lanes2(v);
  return LoadedMvec().Log8Lanes(v);
}

template <bool Two>
double Sse2SumXLogX(const double* x, std::size_t n) {
  __m128d sum = _mm_setzero_pd();
  const __m128d zero = _mm_setzero_pd();
  const __m128d one = _mm_set1_pd(1.0);
  for (std::size_t i = 0; i < n; i += 2) {
    // An odd count leaves one value over: with n = 3 the second step loads x[2] and 0, and never
    // reads x[3].
    alignas(16) double pad[2] = {x[i], i + 1 < n ? x[i + 1] : 0.0};
    __m128d v = _mm_load_pd(pad);
    // The comparison is false for zero, negative numbers and NaN alike, so all of them drop out,
    // as they do in the scalar loop.
    const __m128d positive = _mm_cmpgt_pd(v, zero);
    v = _mm_and_pd(positive, v);  // what adds nothing is 0 times the log of 1
    // And, andnot and or stand in for a blend, which SSE2 lacks: positive lanes keep v, the others
    // get 1.
    const __m128d logs = Log2Lanes<Two>(_mm_or_pd(v, _mm_andnot_pd(positive, one)));
    sum = _mm_add_pd(sum, _mm_mul_pd(v, logs));
  }
  alignas(16) double lanes[2];
  _mm_store_pd(lanes, sum);
  return lanes[0] + lanes[1];
}

template <bool Two>
__attribute__((target("avx2,fma"))) double Avx2SumXLogX(const double* x, std::size_t n) {
  __m256d sum = _mm256_setzero_pd();
  const __m256d zero = _mm256_setzero_pd();
  const __m256d one = _mm256_set1_pd(1.0);
  for (std::size_t i = 0; i < n; i += 4) {
    alignas(32) double pad[4] = {0, 0, 0, 0};
    // The last step may hold fewer than four values; the rest of pad stays 0 and adds nothing.
    for (std::size_t k = 0; k < 4 && i + k < n; ++k) pad[k] = x[i + k];
    __m256d v = _mm256_load_pd(pad);
    const __m256d positive = _mm256_cmp_pd(v, zero, _CMP_GT_OQ);
    v = _mm256_and_pd(positive, v);
    const __m256d logs = Log4Lanes<Two>(_mm256_blendv_pd(one, v, positive));
    sum = _mm256_fmadd_pd(v, logs, sum);
  }
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, sum);
  return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

template <bool Two>
__attribute__((target("avx512f"))) double Avx512SumXLogX(const double* x, std::size_t n) {
  __m512d sum = _mm512_setzero_pd();
  const __m512d one = _mm512_set1_pd(1.0);
  for (std::size_t i = 0; i < n; i += 8) {
    // One bit for each value left: with 3 left, (1 << 3) - 1 = 7 loads lanes 0 to 2. The masked
    // load zeroes the other lanes and does not touch their memory, so it cannot fault past the end
    // of x.
    const __mmask8 lanes = n - i >= 8 ? __mmask8{0xFF} : static_cast<__mmask8>((1u << (n - i)) - 1);
    const __m512d loaded = _mm512_maskz_loadu_pd(lanes, x + i);
    const __mmask8 positive = _mm512_cmp_pd_mask(loaded, _mm512_setzero_pd(), _CMP_GT_OQ);
    if (positive == 0) continue;
    const __m512d v = _mm512_maskz_mov_pd(positive, loaded);
    const __m512d logs = Log8Lanes<Two>(_mm512_mask_blend_pd(positive, one, v));
    sum = _mm512_fmadd_pd(v, logs, sum);
  }
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, sum);
  return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

template <bool Two>
double SumOf(const double* x, std::size_t n, LogWidth width) {
  switch (Usable(width)) {
    case LogWidth::Avx512: return Avx512SumXLogX<Two>(x, n);
    case LogWidth::Avx2: return Avx2SumXLogX<Two>(x, n);
    case LogWidth::Sse2: return Sse2SumXLogX<Two>(x, n);
    case LogWidth::Scalar: break;
  }
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The test keeps log(0), which is minus infinity, out of the sum: 0 times it would be NaN.
    if (x[i] > 0) sum += x[i] * (Two ? std::log2(x[i]) : std::log(x[i]));
  }
  return sum;
}

// The counts of one value as doubles, eight at a time, then their logs.
__attribute__((target("avx512f,avx512dq"))) PairLogSums Avx512PairLogs(const std::uint64_t* a,
                                                                       const std::uint64_t* b, double wa,
                                                                       double wb) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d weightA = _mm512_set1_pd(wa);
  const __m512d weightB = _mm512_set1_pd(wb);
  __m512d mixed = zero;
  __m512d pooled = zero;
  int present = 0;
  for (std::size_t v = 0; v < 256; v += 8) {
    const __m512d ca = _mm512_cvtepu64_pd(_mm512_loadu_si512(a + v));
    const __m512d cb = _mm512_cvtepu64_pd(_mm512_loadu_si512(b + v));
    // Each count takes the other table's weight, which avoids a division. If the weights are the
    // table totals, m is wa * wb times the sum of the two shares: counts 3 of 4 and 1 of 2 give 3
    // * 2 + 1 * 4 = 10, and 10 / 8 = 0.75 + 0.5.
    const __m512d m = _mm512_add_pd(_mm512_mul_pd(ca, weightB), _mm512_mul_pd(cb, weightA));
    const __m512d sum = _mm512_add_pd(ca, cb);
    // This holds only for weights above 0. With wa = 0, a value found only in b would have m = 0
    // in a held lane, and 0 times log 0 would turn the whole sum into NaN.
    const __mmask8 held = _mm512_cmp_pd_mask(sum, zero, _CMP_GT_OQ);  // m > 0 exactly where sum > 0
    if (held == 0) continue;  // adds 0 ln 1 = 0: text and fills leave most values out
    present += __builtin_popcount(held);
    mixed = _mm512_fmadd_pd(m, Log8Lanes<false>(_mm512_mask_blend_pd(held, one, m)), mixed);
    pooled = _mm512_fmadd_pd(sum, Log8Lanes<false>(_mm512_mask_blend_pd(held, one, sum)), pooled);
  }
  alignas(64) double lanes[2][8];
  _mm512_store_pd(lanes[0], mixed);
  _mm512_store_pd(lanes[1], pooled);
  PairLogSums sums;
  sums.Present = present;
  for (int k = 0; k < 8; ++k) {
    sums.Mixed += lanes[0][k];
    sums.Pooled += lanes[1][k];
  }
  return sums;
}

// Natural logarithms, as in the SumXLogX path that the other widths take.
__attribute__((target("avx512f,avx512dq"))) double Avx512CountLogs(const std::uint64_t* counts) {
  const __m512d one = _mm512_set1_pd(1.0);
  __m512d sum = _mm512_setzero_pd();
  for (std::size_t v = 0; v < 256; v += 8) {
    const __m512d c = _mm512_cvtepu64_pd(_mm512_loadu_si512(counts + v));
    const __mmask8 held = _mm512_cmp_pd_mask(c, _mm512_setzero_pd(), _CMP_GT_OQ);
    if (held == 0) continue;
    sum = _mm512_fmadd_pd(c, Log8Lanes<false>(_mm512_mask_blend_pd(held, one, c)), sum);
  }
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, sum);
  double total = 0;
  for (const double lane : lanes) total += lane;
  return total;
}

// Counts below 2^53 as doubles: as signed numbers, one instruction each.
std::array<double, 256> AsDoubles(const std::uint64_t* counts) {
  std::array<double, 256> x;
  for (std::size_t v = 0; v < 256; ++v) x[v] = static_cast<double>(static_cast<std::int64_t>(counts[v]));
  return x;
}

}  // namespace

std::string_view LogWidthName(LogWidth width) {
  switch (width) {
    case LogWidth::Scalar: return "scalar";
    case LogWidth::Sse2: return "sse2";
    case LogWidth::Avx2: return "avx2";
    case LogWidth::Avx512: return "avx512";
  }
  return "scalar";
}

bool LogWidthSupported(LogWidth width) {
  switch (width) {
    case LogWidth::Scalar: return true;
    // No CPU test is needed, since SSE2 is part of every x86-64 processor.
    case LogWidth::Sse2: return LoadedMvec().Complete;
    case LogWidth::Avx2:
      // FMA is a CPU feature of its own, and the four-lane kernel uses fused multiply-add.
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && LoadedMvec().Complete;
    case LogWidth::Avx512:
      // The DQ extension supplies the conversion from unsigned 64-bit integers to doubles that the
      // count loops use.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && LoadedMvec().Complete;
  }
  return false;
}

std::vector<LogWidth> SupportedLogWidths() {
  std::vector<LogWidth> widths;
  // Narrowest to widest: BestLogWidth takes the last entry, so a new width must be added at its
  // place in this order. Scalar is supported everywhere, so the list is never empty.
  for (const LogWidth width : {LogWidth::Scalar, LogWidth::Sse2, LogWidth::Avx2, LogWidth::Avx512}) {
    if (LogWidthSupported(width)) widths.push_back(width);
  }
  return widths;
}

LogWidth BestLogWidth() {
  static const LogWidth best = SupportedLogWidths().back();
  return best;
}

double SumXLogX(const double* x, std::size_t n, LogWidth width) { return SumOf<false>(x, n, width); }

double SumXLog2X(const double* x, std::size_t n, LogWidth width) { return SumOf<true>(x, n, width); }

PairLogSums SumPairLogs(const std::uint64_t* a, const std::uint64_t* b, double wa, double wb, LogWidth width) {
  if (Usable(width) == LogWidth::Avx512) return Avx512PairLogs(a, b, wa, wb);
  const std::array<double, 256> ca = AsDoubles(a);
  const std::array<double, 256> cb = AsDoubles(b);
  std::array<double, 256> mixed;
  std::array<double, 256> pooled;
  PairLogSums sums;
  for (std::size_t v = 0; v < 256; ++v) {
    mixed[v] = ca[v] * wb + cb[v] * wa;
    pooled[v] = ca[v] + cb[v];
    // The comparison adds 1 for each value that occurs in at least one table.
    sums.Present += pooled[v] > 0;
  }
  sums.Mixed = SumXLogX(mixed.data(), mixed.size(), width);
  sums.Pooled = SumXLogX(pooled.data(), pooled.size(), width);
  return sums;
}

// For counts 2 and 2 the sum is 2 ln 2 + 2 ln 2, about 2.77. With N = 4, ln N minus sum / N is
// 1.386 - 0.693 = 0.693, the entropy ln 2 in natural units.
double SumCountLogs(const std::uint64_t* counts, LogWidth width) {
  if (Usable(width) == LogWidth::Avx512) return Avx512CountLogs(counts);
  const std::array<double, 256> c = AsDoubles(counts);
  return SumXLogX(c.data(), c.size(), width);
}
