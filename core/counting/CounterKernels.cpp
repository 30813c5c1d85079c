// The counting kernels. The vector ones carry GCC target attributes, so that
// only they may use the instructions they need; ByteCounter calls one only
// after the CPU was found to have them.
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "CounterState.h"
#include "WordPairs.h"

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// One word into the eight tables, a table per byte position, so that equal
// neighbouring bytes do not make each increment wait for the one before.
inline void CountWord(CounterState& s, std::uint64_t w) {
  ++s.Tables[0][w & 0xFF];
  ++s.Tables[1][(w >> 8) & 0xFF];
  ++s.Tables[2][(w >> 16) & 0xFF];
  ++s.Tables[3][(w >> 24) & 0xFF];
  ++s.Tables[4][(w >> 32) & 0xFF];
  ++s.Tables[5][(w >> 40) & 0xFF];
  ++s.Tables[6][(w >> 48) & 0xFF];
  ++s.Tables[7][w >> 56];
}

void MergeTables(CounterState& s) {
  if (s.Unmerged == 0) return;
  for (auto& table : s.Tables) {
    for (std::size_t v = 0; v < 256; ++v) s.Counts[v] += table[v];
    std::fill(std::begin(table), std::end(table), 0u);
  }
  s.Unmerged = 0;
}

// How many bytes, a multiple of 8 and at most n, the tables may take before
// they must be merged; merges first when they are full.
std::size_t TableRoom(CounterState& s, std::size_t n) {
  std::uint64_t room = s.MergeEvery - 1 - s.Unmerged;
  if (room < 8) {
    MergeTables(s);
    room = s.MergeEvery - 1;
  }
  return static_cast<std::size_t>(std::min<std::uint64_t>(n & ~std::size_t{7}, room & ~std::uint64_t{7}));
}

}  // namespace

void AddScalar(CounterState& s, const std::uint8_t* p, std::size_t n) {
  while (n >= 8) {
    const std::size_t chunk = TableRoom(s, n);
    const std::uint8_t* const end = p + chunk;
    std::uint64_t tabled = 0;
    while (p != end) {
      const std::uint64_t w = Load64(p);
      if (w == (w & 0xFF) * kOnes) {
        // A word of one repeated value: count the whole run in a register
        // instead of dependent increments of the same counter.
        const std::uint8_t* q = p + 8;
        while (q != end && Load64(q) == w) q += 8;
        s.Counts[w & 0xFF] += static_cast<std::uint64_t>(q - p);
        p = q;
        continue;
      }
      CountWord(s, w);
      p += 8;
      tabled += 8;
    }
    s.Unmerged += tabled;
    n -= chunk;
  }
  for (; n > 0; --n) ++s.Counts[*p++];
}

namespace {

constexpr std::size_t kPairValues = 65536;
constexpr std::uint32_t kPairLimit = 0xFFFF;
// Pairs the table takes before its bound is brought down to its true
// largest count, at least: a scan of the table then costs a few percent of
// the counting.
constexpr std::uint32_t kPairRoomWanted = 16384;

constexpr std::size_t kPairTableBytes = kPairValues * sizeof(std::uint16_t);

#define VISTREL_AVX2 __attribute__((target("avx2,bmi2")))

// Counts the eight pairs at the even offsets of 16 bytes, taken as four
// 32-bit words, their increments interleaved so that neighbouring ones
// seldom touch one count. A 32-bit word's two pairs take a shift, where a
// 64-bit word's four take three shifts and three masks: 3% faster here.
inline void TableSixteenBytes(std::uint16_t* table, const std::uint8_t* p) {
  std::uint32_t a, b, c, d;
  std::memcpy(&a, p, 4);
  std::memcpy(&b, p + 4, 4);
  std::memcpy(&c, p + 8, 4);
  std::memcpy(&d, p + 12, 4);
  ++table[a & 0xFFFF];
  ++table[c & 0xFFFF];
  ++table[b & 0xFFFF];
  ++table[d & 0xFFFF];
  ++table[a >> 16];
  ++table[c >> 16];
  ++table[b >> 16];
  ++table[d >> 16];
}

}  // namespace

// The table is every page of its own mapping, asked for with its pages
// already present: a counting thread makes one, and under a hypervisor's
// paging its 32 page faults on first touch cost more than the one call
// that maps them all. Page-aligned, the vector scans and merges never load
// across a cache line (malloc puts a block this large 16 bytes past a
// page).
std::unique_ptr<std::uint16_t[], CounterState::UnmapTable> MakePairTable() {
  void* const table =
      ::mmap(nullptr, kPairTableBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (table == MAP_FAILED) throw std::bad_alloc();
  return std::unique_ptr<std::uint16_t[], CounterState::UnmapTable>(static_cast<std::uint16_t*>(table));
}

void CounterState::UnmapTable::operator()(std::uint16_t* table) const { ::munmap(table, kPairTableBytes); }

namespace {

// The largest of count counts of the pair table from table on.
VISTREL_AVX2 std::uint32_t LargestPair(const std::uint16_t* table, std::size_t count) {
  __m256i most = _mm256_setzero_si256();
  for (std::size_t i = 0; i < count; i += 64) {
    const __m256i a = _mm256_max_epu16(_mm256_load_si256(reinterpret_cast<const __m256i*>(table + i)),
                                       _mm256_load_si256(reinterpret_cast<const __m256i*>(table + i + 16)));
    const __m256i b = _mm256_max_epu16(_mm256_load_si256(reinterpret_cast<const __m256i*>(table + i + 32)),
                                       _mm256_load_si256(reinterpret_cast<const __m256i*>(table + i + 48)));
    most = _mm256_max_epu16(most, _mm256_max_epu16(a, b));
  }
  alignas(32) std::uint16_t lanes[16];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), most);
  return *std::max_element(std::begin(lanes), std::end(lanes));
}

// Adds the pair table into Counts, each pair to both its bytes' values,
// and clears it. Row `second` holds the pairs whose second byte is
// `second`; the columns are the first bytes.
VISTREL_AVX2 void MergePairs(CounterState& s) {
  std::uint16_t* const table = s.PairTable.get();
  // A column takes 256 counts below 2^16: its sum stays below 2^24.
  alignas(32) std::uint32_t columns[256] = {};
  for (std::size_t second = 0; second < 256; ++second) {
    std::uint16_t* const row = table + second * 256;
    __m256i rowSum = _mm256_setzero_si256();
    for (std::size_t k = 0; k < 256; k += 16) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + k));
      const __m256i low = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(v));
      const __m256i high = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1));
      __m256i* const column = reinterpret_cast<__m256i*>(columns + k);
      _mm256_store_si256(column, _mm256_add_epi32(_mm256_load_si256(column), low));
      _mm256_store_si256(column + 1, _mm256_add_epi32(_mm256_load_si256(column + 1), high));
      rowSum = _mm256_add_epi32(rowSum, _mm256_add_epi32(low, high));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + k), _mm256_setzero_si256());
    }
    alignas(32) std::uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), rowSum);
    std::uint64_t sum = 0;
    for (const std::uint32_t lane : lanes) sum += lane;
    s.Counts[second] += sum;
  }
  for (std::size_t first = 0; first < 256; ++first) s.Counts[first] += columns[first];
  s.PairBound = 0;
  s.HalfBound[0] = s.HalfBound[1] = 0;
}

constexpr std::size_t kHalfValues = kPairValues / 2;

// The sum of the 16-bit lanes of lanes.
VISTREL_AVX2 std::uint32_t LaneSum(__m256i lanes) {
  const __m256i sums = _mm256_madd_epi16(lanes, _mm256_set1_epi16(1));
  __m128i half = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4E));
  half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0xB1));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(half));
}

// Pairs the table may take before a count could pass kPairLimit. When that
// room runs short, the halves near the limit are scanned for their true
// largest counts, and the table is merged when that is not enough.
//
// Scanning the whole table whenever its one bound ran short took about 5%
// of the kernel's time on random bytes. Knowing how many pairs went to
// each half costs two vector operations per 32 bytes, and a half is then
// scanned only when its own bound runs short: on random bytes the table is
// read about half as often, and on ASCII text the upper half never. 2% less
// CPU time on random bytes and 5% on text, fed from the cache.
VISTREL_AVX2 std::uint32_t PairRoom(CounterState& s) {
  if (kPairLimit - s.PairBound < kPairRoomWanted) {
    for (std::size_t h = 0; h < 2; ++h) {
      if (kPairLimit - s.HalfBound[h] < kPairRoomWanted) {
        s.HalfBound[h] = LargestPair(s.PairTable.get() + h * kHalfValues, kHalfValues);
      }
    }
    s.PairBound = std::max(s.HalfBound[0], s.HalfBound[1]);
    if (kPairLimit - s.PairBound < kPairRoomWanted) MergePairs(s);
  }
  return kPairLimit - s.PairBound;
}

}  // namespace

// A byte histogram costs an increment of a counter in memory per byte, and
// processors retire about one such increment a cycle, however many tables
// spread them: no table kernel passes about a byte a cycle. Counting two
// bytes with one increment, in a table of the 65536 pairs, halves the
// increments; the table (128 KiB of 16-bit counts) lives in the second-level
// cache, which serves these increments faster than the first serves twice
// as many. AVX2 finds the runs of one value, which would make every
// increment wait for the one before, and merges the table.
VISTREL_AVX2 void AddAvx2(CounterState& s, const std::uint8_t* p, std::size_t n) {
  if (n >= 32 && !s.PairTable) s.PairTable = MakePairTable();
  std::uint16_t* const table = s.PairTable.get();
  while (n >= 32) {
    // Each 32 bytes add at most 16 to one count. The pairs of the upper
    // half are counted in 16-bit lanes, one a lane per 32 bytes: the room
    // keeps them below 2^16.
    const std::size_t chunk = std::min<std::size_t>(n, std::size_t{PairRoom(s)} * 2) & ~std::size_t{31};
    const std::uint8_t* const end = p + chunk;
    std::uint32_t tabled = 0;
    __m256i upper = _mm256_setzero_si256();
    while (p != end) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i first = _mm256_broadcastb_epi8(_mm256_castsi256_si128(v));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, first)) == -1) {
        // 32 bytes of one value: measure the run with vector compares.
        const std::uint8_t* q = p + 32;
        while (q != end &&
               _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), first)) ==
                   -1) {
          q += 32;
        }
        s.Counts[*p] += static_cast<std::uint64_t>(q - p);
        p = q;
        continue;
      }
      // Loading the bytes again is cheaper than taking them out of the
      // vector register.
      TableSixteenBytes(table, p);
      TableSixteenBytes(table, p + 16);
      // -1 in the lanes whose second byte is 128 or more.
      upper = _mm256_sub_epi16(upper, _mm256_srai_epi16(v, 15));
      p += 32;
      tabled += 16;
    }
    const std::uint32_t inUpper = LaneSum(upper);
    s.HalfBound[0] += tabled - inUpper;
    s.HalfBound[1] += inUpper;
    s.PairBound = std::max(s.HalfBound[0], s.HalfBound[1]);
    n -= chunk;
  }
  AddScalar(s, p, n);
}

namespace {

// Index vectors of VPERMT2B that take, from each of two registers, the 32
// bytes whose position modulo `group` lies in the lower (or upper) half of
// the group, in order. Applied with groups 8, 4 and 2 to the output of
// GF2P8AFFINEQB (byte i of each qword holds bit plane i of that qword's
// bytes), they gather bit plane i of all 512 bytes into register i. Every
// plane's bytes come out in the same order, so bit k of every plane belongs
// to the same input byte.
struct Gather {
  alignas(64) std::uint8_t Index[64];
};

constexpr Gather MakeGather(int group, bool upper) {
  Gather g{};
  int j = 0;
  for (int pos = 0; pos < 64; ++pos) {
    if ((pos % group < group / 2) != upper) g.Index[j++] = static_cast<std::uint8_t>(pos);
  }
  for (int i = 0; i < 32; ++i) g.Index[32 + i] = static_cast<std::uint8_t>(64 + g.Index[i]);
  return g;
}

constexpr Gather kLow8 = MakeGather(8, false), kHigh8 = MakeGather(8, true);
constexpr Gather kLow4 = MakeGather(4, false), kHigh4 = MakeGather(4, true);
constexpr Gather kLow2 = MakeGather(2, false), kHigh2 = MakeGather(2, true);

#define VISTREL_WIDE __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx512vpopcntdq,gfni")))

VISTREL_WIDE inline __m512i LoadGather(const Gather& g) { return _mm512_load_si512(g.Index); }

// Counts the 512 bytes of a stream (all alike in their top two bits) into
// its lanes: value v's count is the population count of the AND of bit
// planes 0..5, each taken as it is or inverted as v's bits say.
VISTREL_WIDE void CountStreamBlock(std::uint64_t (*lanes)[8], const std::uint8_t* block) {
  const __m512i identity = _mm512_set1_epi64(0x8040201008040201LL);
  __m512i t[8];
  for (int r = 0; r < 8; ++r) {
    t[r] = _mm512_gf2p8affine_epi64_epi8(identity, _mm512_load_si512(block + 64 * r), 0);
  }
  const __m512i low8 = LoadGather(kLow8), high8 = LoadGather(kHigh8);
  const __m512i low4 = LoadGather(kLow4), high4 = LoadGather(kHigh4);
  const __m512i low2 = LoadGather(kLow2), high2 = LoadGather(kHigh2);
  // Planes 0-3 and 4-7 of register pairs, then 0-1, 2-3 and 4-5 of pairs of
  // those, then single planes. Planes 6 and 7 are the stream's own bits.
  __m512i lowHalf[4], highHalf[4];
  for (int a = 0; a < 4; ++a) {
    lowHalf[a] = _mm512_permutex2var_epi8(t[2 * a], low8, t[2 * a + 1]);
    highHalf[a] = _mm512_permutex2var_epi8(t[2 * a], high8, t[2 * a + 1]);
  }
  const __m512i p01a = _mm512_permutex2var_epi8(lowHalf[0], low4, lowHalf[1]);
  const __m512i p01b = _mm512_permutex2var_epi8(lowHalf[2], low4, lowHalf[3]);
  const __m512i p23a = _mm512_permutex2var_epi8(lowHalf[0], high4, lowHalf[1]);
  const __m512i p23b = _mm512_permutex2var_epi8(lowHalf[2], high4, lowHalf[3]);
  const __m512i p45a = _mm512_permutex2var_epi8(highHalf[0], low4, highHalf[1]);
  const __m512i p45b = _mm512_permutex2var_epi8(highHalf[2], low4, highHalf[3]);
  const __m512i p0 = _mm512_permutex2var_epi8(p01a, low2, p01b);
  const __m512i p1 = _mm512_permutex2var_epi8(p01a, high2, p01b);
  const __m512i p2 = _mm512_permutex2var_epi8(p23a, low2, p23b);
  const __m512i p3 = _mm512_permutex2var_epi8(p23a, high2, p23b);
  const __m512i p4 = _mm512_permutex2var_epi8(p45a, low2, p45b);
  const __m512i p5 = _mm512_permutex2var_epi8(p45a, high2, p45b);

  // high[h]: the bytes whose bits 5..3 are h; low[l]: bits 2..0 are l. A
  // ternary-logic immediate of 1 << m is true where its three operands'
  // bits spell m.
#define VISTREL_MINTERMS(out, a, b, c)               \
  out[0] = _mm512_ternarylogic_epi64(a, b, c, 0x01); \
  out[1] = _mm512_ternarylogic_epi64(a, b, c, 0x02); \
  out[2] = _mm512_ternarylogic_epi64(a, b, c, 0x04); \
  out[3] = _mm512_ternarylogic_epi64(a, b, c, 0x08); \
  out[4] = _mm512_ternarylogic_epi64(a, b, c, 0x10); \
  out[5] = _mm512_ternarylogic_epi64(a, b, c, 0x20); \
  out[6] = _mm512_ternarylogic_epi64(a, b, c, 0x40); \
  out[7] = _mm512_ternarylogic_epi64(a, b, c, 0x80)
  __m512i high[8], low[8];
  VISTREL_MINTERMS(high, p5, p4, p3);
  VISTREL_MINTERMS(low, p2, p1, p0);
#undef VISTREL_MINTERMS
  for (int h = 0; h < 8; ++h) {
    for (int l = 0; l < 8; ++l) {
      std::uint64_t* const lane = lanes[h * 8 + l];
      const __m512i count = _mm512_popcnt_epi64(_mm512_and_si512(high[h], low[l]));
      _mm512_store_si512(lane, _mm512_add_epi64(_mm512_load_si512(lane), count));
    }
  }
}

}  // namespace

VISTREL_WIDE void AddAvx512(CounterState& s, const std::uint8_t* p, std::size_t n) {
  const __m512i topBits = _mm512_set1_epi8(static_cast<char>(0xC0));
  while (n >= 64) {
    const __m512i v = _mm512_loadu_si512(p);
    // A stream's bytes are those whose top two bits equal its number.
    const __m512i top = _mm512_and_si512(v, topBits);
    const __mmask64 masks[4] = {_mm512_cmpeq_epi8_mask(top, _mm512_setzero_si512()),
                                _mm512_cmpeq_epi8_mask(top, _mm512_set1_epi8(0x40)),
                                _mm512_cmpeq_epi8_mask(top, _mm512_set1_epi8(static_cast<char>(0x80))),
                                _mm512_cmpeq_epi8_mask(top, topBits)};
    std::uint32_t taken[4];
    for (int stream = 0; stream < 4; ++stream) {
      taken[stream] = static_cast<std::uint32_t>(_mm_popcnt_u64(masks[stream]));
    }
    // A run of one value puts all 64 bytes into one stream; only then is it
    // worth comparing them with the first.
    if ((taken[0] | taken[1] | taken[2] | taken[3]) & 64) {
      const __m512i first = _mm512_set1_epi8(static_cast<char>(*p));
      if (_mm512_cmpeq_epi8_mask(v, first) == ~__mmask64{0}) {
        // Measure the run with vector compares.
        const std::uint8_t* q = p + 64;
        std::size_t left = n - 64;
        while (left >= 64 && _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(q), first) == ~__mmask64{0}) {
          q += 64;
          left -= 64;
        }
        s.Counts[*p] += static_cast<std::uint64_t>(q - p);
        p = q;
        n = left;
        continue;
      }
    }
    for (int stream = 0; stream < 4; ++stream) {
      std::uint8_t* const buffer = s.Streams[stream];
      _mm512_storeu_si512(buffer + s.Fill[stream], _mm512_maskz_compress_epi8(masks[stream], v));
      s.Fill[stream] += taken[stream];
      if (s.Fill[stream] >= kStreamBlock) {
        CountStreamBlock(s.Lanes[stream], buffer);
        s.Fill[stream] -= kStreamBlock;
        _mm512_store_si512(buffer, _mm512_load_si512(buffer + kStreamBlock));
      }
    }
    p += 64;
    n -= 64;
  }
  for (; n > 0; --n) ++s.Counts[*p++];
}

void MergeState(CounterState& s) {
  MergeTables(s);
  if (s.PairTable && s.PairBound > 0) MergePairs(s);
  for (std::size_t stream = 0; stream < 4; ++stream) {
    for (std::uint32_t i = 0; i < s.Fill[stream]; ++i) ++s.Counts[s.Streams[stream][i]];
    s.Fill[stream] = 0;
    for (std::size_t low = 0; low < 64; ++low) {
      std::uint64_t sum = 0;
      for (std::uint64_t& lane : s.Lanes[stream][low]) {
        sum += lane;
        lane = 0;
      }
      s.Counts[stream << 6 | low] += sum;
    }
  }
}
