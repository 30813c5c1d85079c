#include "WindowTally.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>

namespace {

// --- Portable code, also the vector kernels' start and rest -------------

// The values at even and at odd offsets, in four tables each: a run of
// one value (zero fill, the zero high bytes of UTF-16 ASCII) spreads its
// increments over four counters instead of waiting on one. 16-bit
// counters keep the tables small, over pieces short enough for them.
// (Sixteen tables measured 15% slower on 4 KiB windows, their clearing
// and summing outweighing the shorter waits.)
void CountValues(std::span<const std::uint8_t> w, WindowTally& t) {
  constexpr std::size_t kTables = 8;
  constexpr std::size_t kPiece = std::size_t{1} << 18;  // at most 2^15 counts a table
  const std::uint8_t* p = w.data();
  const std::size_t n = w.size();
  for (std::size_t at = 0; at < n;) {
    const std::size_t end = std::min(n, at + kPiece);
    std::array<std::array<std::uint16_t, 256>, kTables> part{};
    std::size_t i = at;
    for (; i + kTables <= end; i += kTables) {
#pragma GCC unroll 8
      for (std::size_t k = 0; k < kTables; ++k) ++part[k][p[i + k]];
    }
    for (; i < end; ++i) ++part[i % 2][p[i]];  // at is even: table 0 holds even offsets
    for (std::size_t v = 0; v < 256; ++v) {
      std::uint32_t even = 0, odd = 0;
      for (std::size_t k = 0; k < kTables; k += 2) {
        even += part[k][v];
        odd += part[k + 1][v];
      }
      t.Even[v] += even;
      t.Odd[v] += odd;
    }
    at = end;
  }
}

// The continuation bytes a lead asks for (1 to 3), and 0 for a byte that
// leads nothing; compares rather than a table, so that the compiler
// vectorises the loop.
constexpr std::uint8_t Need(std::uint8_t c) {
  return static_cast<std::uint8_t>((c >= 0xC2) + (c >= 0xE0) + (c >= 0xF0) - 3 * (c >= 0xF5));
}
constexpr std::uint8_t Continues(std::uint8_t c) { return static_cast<std::uint8_t>((c & 0xC0) == 0x80); }

// The bytes of the whole sequences led from offsets [from, to) of p, each
// with three bytes after it. A lead byte is never a continuation byte, so
// each lead starts a sequence of its own wherever it stands and no scan
// from the start is needed: a lead counts its sequence when the
// continuations it asks for follow it. Branch-free, since binary data
// holds leads at random.
std::uint64_t Utf8Leads(const std::uint8_t* p, std::size_t from, std::size_t to) {
  std::uint64_t text = 0;
  for (std::size_t i = from; i < to;) {
    // Pieces short enough for a 32-bit sum of up to 4 a byte.
    const std::size_t end = std::min(to, i + (std::size_t{1} << 28));
    std::uint32_t piece = 0;
    for (; i < end; ++i) {
      const std::uint8_t c1 = Continues(p[i + 1]), c2 = c1 & Continues(p[i + 2]), c3 = c2 & Continues(p[i + 3]);
      const std::uint8_t k = Need(p[i]);
      piece += static_cast<std::uint32_t>((k != 0) & (c1 + c2 + c3 >= k)) * (k + 1u);
    }
    text += piece;
  }
  return text;
}

// The same for the last leads of w, from offset from on, whose sequences
// may be cut off by its end.
std::uint64_t Utf8Tail(std::span<const std::uint8_t> w, std::size_t from) {
  std::uint64_t text = 0;
  for (std::size_t i = from; i < w.size(); ++i) {
    const unsigned k = Need(w[i]);
    unsigned run = 0;
    while (run < k && i + 1 + run < w.size() && Continues(w[i + 1 + run])) ++run;
    text += (k != 0 && run == k) * (k + 1);
  }
  return text;
}

// Where the leads that have three bytes after them end.
std::size_t LeadsEnd(std::size_t n) { return n > 3 ? n - 3 : 0; }

// Whether the unit of this high and low byte is text, for the high bytes
// 0, 0xD7 and 0xFF (0 for any other). Bitwise throughout, with no branch
// to keep the compiler from vectorising.
inline std::uint32_t PartialText(std::uint8_t high, std::uint8_t low) {
  const unsigned latin = (static_cast<std::uint8_t>(low - 0x20) < 0x5F) | (low == '\t') | (low == '\n') |
                         (low == '\r') | (low >= 0xA0);
  return static_cast<std::uint32_t>(((high == 0) & latin) | ((high == 0xD7) & (low < 0xA4)) |
                                    ((high == 0xFF) & (low < 0xF0)));
}

// PartialText of the units at offsets [from, to) of p, each with its byte
// after it, into t's tallies by the parity of the offset.
void PartialTextRange(const std::uint8_t* p, std::size_t from, std::size_t to, WindowTally& t) {
  for (std::size_t align = 0; align < 2; ++align) {
    std::size_t i = from + ((from ^ align) & 1);
    std::uint32_t little = 0, big = 0;  // under 2^31 units in a window
    for (; i < to; i += 2) {
      const std::uint8_t a = p[i], b = p[i + 1];
      little += PartialText(b, a);
      big += PartialText(a, b);
    }
    t.PartialText[2 * align] += little;
    t.PartialText[2 * align + 1] += big;
  }
}

// The sum of |p[i] - p[i - s]| for i in [from, to), from >= s.
std::uint64_t StepRange(const std::uint8_t* p, std::size_t s, std::size_t from, std::size_t to) {
  // Sums in int, which the compiler vectorises, over pieces short enough
  // that none can overflow.
  std::uint64_t sum = 0;
  while (from < to) {
    const std::size_t end = std::min(to, from + (std::size_t{1} << 20));
    int piece = 0;
    for (std::size_t i = from; i < end; ++i) piece += std::abs(int{p[i]} - int{p[i - s]});
    sum += static_cast<std::uint64_t>(piece);
    from = end;
  }
  return sum;
}

// The tallies of n bytes of the value v (zero fill, padding), from v and n
// alone: no sequence, no step, and units all of (v, v).
WindowTally OneValueTally(std::uint8_t v, std::size_t n) {
  WindowTally t;
  t.Even[v] = static_cast<std::uint32_t>((n + 1) / 2);
  t.Odd[v] = static_cast<std::uint32_t>(n / 2);
  const std::uint64_t text = PartialText(v, v), from0 = n / 2, from1 = n > 0 ? (n - 1) / 2 : 0;
  t.PartialText = {text * from0, text * from0, text * from1, text * from1};
  return t;
}

// Whether every byte of w is its first, in pieces the compiler vectorises.
bool IsOneValue(std::span<const std::uint8_t> w) {
  constexpr std::size_t kPiece = 64;
  const std::uint8_t v = w[0];
  std::size_t i = 0;
  for (; i + kPiece <= w.size(); i += kPiece) {
    std::uint8_t differ = 0;
    for (std::size_t k = 0; k < kPiece; ++k) differ |= w[i + k] ^ v;
    if (differ != 0) return false;
  }
  for (; i < w.size(); ++i) {
    if (w[i] != v) return false;
  }
  return true;
}

// Whether a lead byte of UTF-8 occurs at all (most text has none).
bool HasLeads(const WindowTally& t) {
  for (std::size_t c = 0xC2; c < 0xF5; ++c) {
    if (t.Even[c] + t.Odd[c] != 0) return true;
  }
  return false;
}

WindowTally TallyPortable(std::span<const std::uint8_t> w) {
  WindowTally t;
  if (w.empty()) return t;
  if (IsOneValue(w)) return OneValueTally(w[0], w.size());
  CountValues(w, t);
  const std::uint8_t* p = w.data();
  const std::size_t n = w.size();
  if (HasLeads(t)) t.Utf8Bytes = Utf8Leads(p, 0, LeadsEnd(n)) + Utf8Tail(w, LeadsEnd(n));
  if (n >= 2) PartialTextRange(p, 0, n - 1, t);
  for (std::size_t s = 1; s <= 4 && s < n; ++s) t.Steps[s - 1] = StepRange(p, s, s, n);
  return t;
}

// CountRunUnits of the units at offsets from, from + 2, ... below to of p,
// each with its byte after it.
std::uint64_t RunUnitsRange(const std::uint8_t* p, std::size_t from, std::size_t to, bool bigEndian,
                            std::uint8_t high, const LowRuns& runs) {
  const std::size_t highAt = bigEndian ? 0 : 1;
  std::uint32_t count = 0;  // under 2^31 units in a window
  for (std::size_t i = from; i < to; i += 2) {
    const std::uint8_t hi = p[i + highAt], lo = p[i + 1 - highAt];
    // Bitwise, not logical: no branch on bytes that binary data makes random.
    const unsigned inRuns = static_cast<unsigned>(static_cast<std::uint8_t>(lo - runs.From[0]) < runs.Count[0]) |
                            static_cast<unsigned>(static_cast<std::uint8_t>(lo - runs.From[1]) < runs.Count[1]);
    count += static_cast<unsigned>(hi == high) & inRuns;
  }
  return count;
}

// The greatest count of values 1 to 255 (by a reduction the compiler
// vectorises) and the lowest value that has it, then the same without it.
std::pair<std::size_t, std::size_t> MostCommonPortable(const std::array<std::uint32_t, 256>& counts) {
  std::uint32_t most = 0;
  for (std::size_t h = 1; h < 256; ++h) most = std::max(most, counts[h]);
  std::size_t first = 1;
  while (counts[first] != most) ++first;
  std::uint32_t next = 0;
  for (std::size_t h = 1; h < 256; ++h) next = std::max(next, h == first ? 0u : counts[h]);
  std::size_t second = 1;
  while (second == first || counts[second] != next) ++second;
  return {first, second};
}

// --- AVX2 -----------------------------------------------------------------

#define VISTREL_AVX2 __attribute__((target("avx2")))

VISTREL_AVX2 __m256i Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

VISTREL_AVX2 std::uint64_t SumLanes64(__m256i v) {
  alignas(32) std::uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

// Byte lanes, unsigned: a >= b, and a <= b.
VISTREL_AVX2 __m256i AtLeast(__m256i a, __m256i b) { return _mm256_cmpeq_epi8(_mm256_max_epu8(a, b), a); }
VISTREL_AVX2 __m256i AtMost(__m256i a, __m256i b) { return _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), a); }
VISTREL_AVX2 __m256i Byte(int v) { return _mm256_set1_epi8(static_cast<char>(v)); }

// Byte sums of at most 255 a lane are added up in 64-bit lanes every this
// many steps of up to 4 a lane.
constexpr std::size_t kFlushSteps = 63;

// Utf8Leads 32 leads a step, while the three bytes after the last are in w.
VISTREL_AVX2 std::uint64_t Utf8Avx2(std::span<const std::uint8_t> w) {
  const std::uint8_t* p = w.data();
  const std::size_t n = w.size();
  const __m256i zero = _mm256_setzero_si256();
  const __m256i top = Byte(0xC0), continuation = Byte(0x80);
  __m256i sums = zero;
  std::size_t i = 0;
  while (i + 35 <= n) {
    __m256i bytes = zero;
    for (std::size_t step = 0; step < kFlushSteps && i + 35 <= n; ++step, i += 32) {
      const __m256i c = Load(p + i);
      const __m256i c1 = _mm256_cmpeq_epi8(_mm256_and_si256(Load(p + i + 1), top), continuation);
      const __m256i c2 = _mm256_and_si256(c1, _mm256_cmpeq_epi8(_mm256_and_si256(Load(p + i + 2), top), continuation));
      const __m256i c3 = _mm256_and_si256(c2, _mm256_cmpeq_epi8(_mm256_and_si256(Load(p + i + 3), top), continuation));
      // Compares give -1: need = -(c >= 0xC2) - (c >= 0xE0) - (c >= 0xF0) + 3 (c >= 0xF5), have likewise.
      const __m256i minusNeed =
          _mm256_add_epi8(_mm256_add_epi8(AtLeast(c, Byte(0xC2)), AtLeast(c, Byte(0xE0))), AtLeast(c, Byte(0xF0)));
      const __m256i beyond = AtLeast(c, Byte(0xF5));
      const __m256i need = _mm256_add_epi8(_mm256_sub_epi8(zero, minusNeed),
                                           _mm256_add_epi8(beyond, _mm256_add_epi8(beyond, beyond)));
      const __m256i have = _mm256_sub_epi8(zero, _mm256_add_epi8(_mm256_add_epi8(c1, c2), c3));
      // A lead whose continuations are all there: need + 1 bytes.
      const __m256i whole = _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi8(need, have), _mm256_cmpeq_epi8(need, zero)),
                                                _mm256_add_epi8(need, Byte(1)));
      bytes = _mm256_add_epi8(bytes, whole);
    }
    sums = _mm256_add_epi64(sums, _mm256_sad_epu8(bytes, zero));
  }
  return SumLanes64(sums) + Utf8Leads(p, i, std::max(i, LeadsEnd(n))) + Utf8Tail(w, std::max(i, LeadsEnd(n)));
}

// Of each byte as the low byte of a unit: whether it is text with the high
// byte 0 (Latin), 0xD7 (below 0xA4) and 0xFF (below 0xF0).
struct LowClasses {
  __m256i Latin, BelowA4, BelowF0;
};
VISTREL_AVX2 LowClasses ClassesOf(__m256i low) {
  const __m256i controls = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(low, Byte('\t')), _mm256_cmpeq_epi8(low, Byte('\n'))),
                                           _mm256_cmpeq_epi8(low, Byte('\r')));
  const __m256i printable = AtMost(_mm256_sub_epi8(low, Byte(0x20)), Byte(0x5E));
  return {_mm256_or_si256(_mm256_or_si256(printable, AtLeast(low, Byte(0xA0))), controls), AtMost(low, Byte(0xA3)),
          AtMost(low, Byte(0xEF))};
}

// The text units of high byte 0, 0xD7 and 0xFF, 32 offsets a step, while
// the byte after the last is in w: a unit's two bytes are the lanes of the
// same place in two loads a byte apart.
VISTREL_AVX2 void PartialTextAvx2(std::span<const std::uint8_t> w, WindowTally& t) {
  const std::uint8_t* p = w.data();
  const std::size_t n = w.size();
  const __m256i zero = _mm256_setzero_si256();
  const __m256i evenLanes = _mm256_set1_epi16(0x00FF), oddLanes = _mm256_set1_epi16(static_cast<short>(0xFF00));
  __m256i littleSums = zero, bigSums = zero;  // 64-bit sums of the even offsets' lanes, then the odd ones'
  __m256i littleOdd = zero, bigOdd = zero;
  std::size_t i = 0;
  while (i + 33 <= n) {
    __m256i little = zero, big = zero;
    for (std::size_t step = 0; step < 255 && i + 33 <= n; ++step, i += 32) {
      const __m256i a = Load(p + i), b = Load(p + i + 1);
      const LowClasses lowA = ClassesOf(a), lowB = ClassesOf(b);
      const __m256i littleText = _mm256_or_si256(
          _mm256_and_si256(_mm256_cmpeq_epi8(b, zero), lowA.Latin),
          _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(b, Byte(0xD7)), lowA.BelowA4),
                          _mm256_and_si256(_mm256_cmpeq_epi8(b, Byte(0xFF)), lowA.BelowF0)));
      const __m256i bigText = _mm256_or_si256(
          _mm256_and_si256(_mm256_cmpeq_epi8(a, zero), lowB.Latin),
          _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, Byte(0xD7)), lowB.BelowA4),
                          _mm256_and_si256(_mm256_cmpeq_epi8(a, Byte(0xFF)), lowB.BelowF0)));
      little = _mm256_sub_epi8(little, littleText);
      big = _mm256_sub_epi8(big, bigText);
    }
    littleSums = _mm256_add_epi64(littleSums, _mm256_sad_epu8(_mm256_and_si256(little, evenLanes), zero));
    littleOdd = _mm256_add_epi64(littleOdd, _mm256_sad_epu8(_mm256_and_si256(little, oddLanes), zero));
    bigSums = _mm256_add_epi64(bigSums, _mm256_sad_epu8(_mm256_and_si256(big, evenLanes), zero));
    bigOdd = _mm256_add_epi64(bigOdd, _mm256_sad_epu8(_mm256_and_si256(big, oddLanes), zero));
  }
  t.PartialText = {SumLanes64(littleSums), SumLanes64(bigSums), SumLanes64(littleOdd), SumLanes64(bigOdd)};
  if (n >= 2) PartialTextRange(p, i, n - 1, t);
}

// The steps at the strides of 1 to 4, 32 bytes a step by VPSADBW.
VISTREL_AVX2 void StepsAvx2(std::span<const std::uint8_t> w, WindowTally& t) {
  const std::uint8_t* p = w.data();
  const std::size_t n = w.size();
  __m256i s1 = _mm256_setzero_si256(), s2 = s1, s3 = s1, s4 = s1;
  std::size_t i = 4;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = Load(p + i);
    s1 = _mm256_add_epi64(s1, _mm256_sad_epu8(v, Load(p + i - 1)));
    s2 = _mm256_add_epi64(s2, _mm256_sad_epu8(v, Load(p + i - 2)));
    s3 = _mm256_add_epi64(s3, _mm256_sad_epu8(v, Load(p + i - 3)));
    s4 = _mm256_add_epi64(s4, _mm256_sad_epu8(v, Load(p + i - 4)));
  }
  const __m256i sums[] = {s1, s2, s3, s4};
  for (std::size_t s = 1; s <= 4 && s < n; ++s) {
    const std::size_t vectorFrom = std::min(std::size_t{4}, n);
    t.Steps[s - 1] = SumLanes64(sums[s - 1]) + StepRange(p, s, s, vectorFrom) + StepRange(p, s, std::max(i, vectorFrom), n);
  }
}

// IsOneValue 32 bytes a compare.
VISTREL_AVX2 bool IsOneValueAvx2(std::span<const std::uint8_t> w) {
  const __m256i v = Byte(w[0]);
  std::size_t i = 0;
  for (; i + 32 <= w.size(); i += 32) {
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(Load(w.data() + i), v)) != -1) return false;
  }
  for (; i < w.size(); ++i) {
    if (w[i] != w[0]) return false;
  }
  return true;
}

VISTREL_AVX2 WindowTally TallyAvx2(std::span<const std::uint8_t> w) {
  WindowTally t;
  if (w.empty()) return t;
  if (IsOneValueAvx2(w)) return OneValueTally(w[0], w.size());
  CountValues(w, t);
  if (HasLeads(t)) t.Utf8Bytes = Utf8Avx2(w);
  PartialTextAvx2(w, t);
  StepsAvx2(w, t);
  return t;
}

VISTREL_AVX2 std::uint64_t RunUnitsAvx2(std::span<const std::uint8_t> w, std::size_t align, bool bigEndian,
                                        std::uint8_t high, const LowRuns& runs) {
  const std::uint8_t* p = w.data();
  const std::size_t n = w.size();
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lanes = _mm256_set1_epi16(align == 0 ? 0x00FF : static_cast<short>(0xFF00));
  const __m256i highs = Byte(high);
  // lo - From < Count, as lo - From <= Count - 1 where Count is not 0.
  __m256i from[2], last[2], any[2];
  for (int k = 0; k < 2; ++k) {
    from[k] = Byte(runs.From[k]);
    last[k] = Byte(runs.Count[k] - 1);
    any[k] = runs.Count[k] == 0 ? zero : Byte(0xFF);
  }
  __m256i sums = zero;
  std::size_t i = 0;
  while (i + 33 <= n) {
    __m256i counts = zero;
    for (std::size_t step = 0; step < 255 && i + 33 <= n; ++step, i += 32) {
      const __m256i a = Load(p + i), b = Load(p + i + 1);
      const __m256i hi = bigEndian ? a : b, lo = bigEndian ? b : a;
      const __m256i inRuns = _mm256_or_si256(
          _mm256_and_si256(any[0], AtMost(_mm256_sub_epi8(lo, from[0]), last[0])),
          _mm256_and_si256(any[1], AtMost(_mm256_sub_epi8(lo, from[1]), last[1])));
      counts = _mm256_sub_epi8(counts, _mm256_and_si256(_mm256_cmpeq_epi8(hi, highs), inRuns));
    }
    sums = _mm256_add_epi64(sums, _mm256_sad_epu8(_mm256_and_si256(counts, lanes), zero));
  }
  const std::size_t rest = i + ((i ^ align) & 1);
  return SumLanes64(sums) + (n >= 2 ? RunUnitsRange(p, rest, n - 1, bigEndian, high, runs) : 0);
}

// The two greatest counts of values 1 to 255, kept for each of eight lanes
// (a count that is not the greatest of its lane may be the second), then
// the lowest values that have them, by compares of eight counts at a time.
VISTREL_AVX2 std::pair<std::size_t, std::size_t> MostCommonAvx2(const std::array<std::uint32_t, 256>& counts) {
  const auto* at = reinterpret_cast<const __m256i*>(counts.data());
  // Value 0 is left out as a count of 0, which cannot change the two
  // greatest of 255 counts.
  __m256i top = _mm256_blend_epi32(_mm256_loadu_si256(at), _mm256_setzero_si256(), 1);
  __m256i next = _mm256_setzero_si256();
  for (std::size_t k = 1; k < 32; ++k) {
    const __m256i v = _mm256_loadu_si256(at + k);
    next = _mm256_max_epu32(next, _mm256_min_epu32(top, v));
    top = _mm256_max_epu32(top, v);
  }
  alignas(32) std::uint32_t tops[8], nexts[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(tops), top);
  _mm256_store_si256(reinterpret_cast<__m256i*>(nexts), next);
  std::uint32_t most = 0, second = 0;
  for (int lane = 0; lane < 8; ++lane) {
    second = std::max({second, nexts[lane], std::min(most, tops[lane])});
    most = std::max(most, tops[lane]);
  }
  // The lowest value from 1 on, other than skip, whose count is target.
  auto find = [&](std::uint32_t target, std::size_t skip) VISTREL_AVX2 {
    const __m256i wanted = _mm256_set1_epi32(static_cast<int>(target));
    for (std::size_t k = 0; k < 32; ++k) {
      unsigned mask = static_cast<unsigned>(
          _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_loadu_si256(at + k), wanted))));
      if (k == 0) mask &= ~1u;
      if (skip / 8 == k) mask &= ~(1u << (skip % 8));
      if (mask != 0) return 8 * k + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    return std::size_t{0};  // not reached: target is a count of some value but skip
  };
  const std::size_t first = find(most, 0);
  return {first, find(second, first)};
}

bool UsesAvx2(CountKernel kernel) { return kernel != CountKernel::Scalar && __builtin_cpu_supports("avx2"); }

}  // namespace

WindowTally TallyWindow(std::span<const std::uint8_t> w, CountKernel kernel) {
  return UsesAvx2(kernel) ? TallyAvx2(w) : TallyPortable(w);
}

std::uint64_t CountRunUnits(std::span<const std::uint8_t> w, std::size_t align, bool bigEndian, std::uint8_t high,
                            const LowRuns& runs, CountKernel kernel) {
  if (UsesAvx2(kernel)) return RunUnitsAvx2(w, align, bigEndian, high, runs);
  return w.size() >= 2 ? RunUnitsRange(w.data(), align, w.size() - 1, bigEndian, high, runs) : 0;
}

std::pair<std::size_t, std::size_t> MostCommonHighs(const std::array<std::uint32_t, 256>& counts, CountKernel kernel) {
  return UsesAvx2(kernel) ? MostCommonAvx2(counts) : MostCommonPortable(counts);
}
