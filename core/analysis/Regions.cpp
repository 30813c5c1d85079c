#include "Regions.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <queue>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ByteCounter.h"
#include "Divergence.h"
#include "PairCostRows.h"
#include "PairCounts.h"
#include "PlacedBuffer.h"
#include "ReusePool.h"
#include "FileType.h"
#include "SeamScore.h"
#include "Signatures.h"
#include "SizedInput.h"
#include "ThreadTeam.h"
#include "VectorLog.h"

namespace {

using Counts = BlockCountsArray;

// Probes that halve a seam's span read this many bytes around its middle.
constexpr std::uint64_t kProbeBytes = 4096;
// A span this short is cut at the best byte.
constexpr std::uint64_t kFinalSpan = 8 * 1024;
// A region shorter than this after its seams moved is what was left of a
// block that held both of its neighbours: it joins the one on its right.
constexpr std::uint64_t kMinRegionLength = 256;
// A region this short whose kind is unsure joins its more alike neighbour.
constexpr std::uint64_t kSlightRegion = 16 * 1024;
// A region narrower than this and than a kMaxRegions-th of the range,
// between two neighbours alike each other, is a sliver of one part.
constexpr std::uint64_t kSliver = 64 * 1024;
// Compressed or random bytes (of this entropy or more, which no code,
// table or text reaches) next to bytes of this many bits a byte less are
// two parts, however alike a mix of the two looks to the divergence: a
// whole program's bytes lie that near random ones.
constexpr double kSurelyHighEntropy = 7.8;
constexpr double kEntropyChange = 1.0;

// Whether one of two neighbours is surely high entropy and the other
// kEntropyChange bits a byte lower: two parts, however alike their counts.
bool ApartByEntropy(const Region& a, const Region& b) {
  return std::max(a.Figures.Entropy, b.Figures.Entropy) >= kSurelyHighEntropy &&
         std::fabs(a.Figures.Entropy - b.Figures.Entropy) >= kEntropyChange;
}

std::uint64_t Total(const Counts& c) {
  std::uint64_t total = 0;
  for (const std::uint64_t n : c) total += n;
  return total;
}

void Add(Counts& to, const Counts& c) {
  for (std::size_t v = 0; v < 256; ++v) to[v] += c[v];
}

// False, leaving to as it was, when c is not contained in to.
bool Subtract(Counts& to, const Counts& c) {
  for (std::size_t v = 0; v < 256; ++v) {
    if (c[v] > to[v]) return false;
  }
  for (std::size_t v = 0; v < 256; ++v) to[v] -= c[v];
  return true;
}

// Calls work(i, t) for every i below n on the team's threads, each taking
// the next i not yet taken; t is the thread's place in the team (0 for the
// calling thread). One thread does it all where n is 1 or less.
template <typename Work>
void ForEachIndexOn(ThreadTeam& team, std::size_t n, const Work& work) {
  std::atomic<std::size_t> next{0};
  auto run = [&](std::size_t t) {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) {
      if constexpr (std::is_invocable_v<const Work&, std::size_t, std::size_t>) {
        work(i, t);
      } else {
        work(i);
      }
    }
  };
  if (n <= 1 || team.Size() == 1) {
    run(0);
  } else {
    team.Run(run);
  }
}

// What a read with pread costs besides the copy, that of copying some
// 40 KiB, sets the sizes of what regions read.
//  - Cut blocks are read in pieces this large, which stay in the cache
//    between the read and the count.
constexpr std::uint64_t kReadPiece = std::uint64_t{256} << 10;
//  - A seam's span this short is read in one go, and halved in memory.
constexpr std::uint64_t kWholeSpan = 80 * 1024;
//  - Short reads closer together than this, each, are one read: copying
//    a read's bytes out of the page cache costs more than the read's other
//    costs when they are not in a cache of the processor's (a read of
//    1 KiB took 2 us, one of 256 KiB 29 us).
constexpr std::uint64_t kReadCostBytes = 16 * 1024;
static_assert(kWholeSpan <= kReadPiece);

// A buffer of kReadPiece bytes for each thread that reads.
struct ReadBuffer {
  PlacedBuffer Bytes = MakeReadBuffer(kReadPiece);
};

// A distribution with what the merge key takes from it again and again.
// The counts are a block's own until a merge gives the run counts of its
// own: runs of one block, most of them, copy nothing.
struct Run {
  std::uint64_t First = 0;  // blocks [First, End)
  std::uint64_t End = 0;
  const Counts* Histogram = nullptr;  // the block's, or *Merged
  std::unique_ptr<Counts> Merged;
  double Total = 0;
  double CountLogCount = 0;  // the sum of count * ln count

  Run() = default;
  Run(std::uint64_t first, std::uint64_t end, const Counts& counts) : First(first), End(end), Histogram(&counts) {
    Update();
  }

  // Takes in right, the run that follows this one; pooledLogs is the sum of
  // c ln c over their pooled counts, which weighing the two took already.
  void Absorb(Run& right, double pooledLogs) {
    if (!Merged && right.Merged) {
      Merged = std::move(right.Merged);
      Add(*Merged, *Histogram);
    } else {
      if (!Merged) Merged = std::make_unique<Counts>(*Histogram);
      Add(*Merged, *right.Histogram);
    }
    Histogram = Merged.get();
    End = right.End;
    Total += right.Total;  // whole numbers below 2^53: exact
    CountLogCount = pooledLogs;
  }

 private:
  void Update() {
    std::uint64_t total = 0;  // exact, then converted once
    for (const std::uint64_t n : *Histogram) total += n;
    Total = static_cast<double>(total);
    CountLogCount = SumCountLogs(Histogram->data());
  }
};

// How alike two neighbours are: below 1 they merge, and the smaller the
// sooner. The smaller of the divergence over kAlikeDivergence and the G
// statistic of "one distribution" over a critical value far in its tail
// (about six standard deviations of the chi-square it follows).
//
// Both in one pass, in double: they only rank and threshold, and a split
// asks for thousands of them. Each side's sum of c ln c is kept with it, so
// a pair takes two logarithms a value, eight at a time: with p = a / na,
// q = b / nb and m = (p + q) / 2,
//   divergence = (sum p ln p + sum q ln q) / 2 - sum m ln m   (nats)
//   G / 2 = sum a ln a + sum b ln b - sum (a + b) ln (a + b)
//           + n ln n - na ln na - nb ln nb.
struct Weighed {
  double Key = 0;
  double PooledLogs = 0;  // sum (a + b) ln (a + b): the merged run's CountLogCount
};

Weighed Weigh(const Run& a, const Run& b) {
  const double da = a.Total;
  const double db = b.Total;
  // Blocks a shrunk file no longer had merge first; one side holds nothing.
  if (da == 0 || db == 0) return {0, a.CountLogCount + b.CountLogCount};
  const PairLogSums sums = SumPairLogs(a.Histogram->data(), b.Histogram->data(), da, db);
  const double n = da + db;
  const double logA = std::log(da);
  const double logB = std::log(db);
  const double logScale = std::log(2.0) + logA + logB;
  const double sumMLogM = sums.Mixed / (2 * da * db) - logScale;
  const double sumPLogP = a.CountLogCount / da - logA;
  const double sumQLogQ = b.CountLogCount / db - logB;
  double divergence = ((sumPLogP + sumQLogQ) / 2 - sumMLogM) / std::log(2.0);
  // Equal distributions differ by rounding only: they are equal, so that
  // they tie as they should.
  if (divergence < 1e-12) divergence = 0;
  const double g =
      std::max(0.0, a.CountLogCount + b.CountLogCount - sums.Pooled + n * std::log(n) - da * logA - db * logB);
  const double df = std::max(sums.Present - 1, 1);
  const double critical = df + 6 * std::sqrt(2 * df) + 10;
  return {std::min(divergence / kAlikeDivergence, 2 * g / critical), sums.Pooled};
}

double MergeKey(const Counts& a, const Counts& b) { return Weigh(Run(0, 1, a), Run(1, 2, b)).Key; }

struct Segment {
  std::uint64_t First = 0;  // blocks [First, End)
  std::uint64_t End = 0;
  Counts Histogram{};
};

// Runs of blocks, merged bottom up: the most alike neighbours first, while
// they are alike enough or there are more than kMaxRegions. The runs of
// one block and their keys are taken on the team's threads.
std::vector<Segment> MergeBlocks(const BlockCounts& blocks, ThreadTeam& team) {
  const std::size_t n = blocks.Counts.size();
  std::vector<Run> runs(n);
  std::vector<Weighed> first(n);
  // In stretches of blocks, on one start of the threads: the runs of a
  // stretch, then the keys inside it; those across stretches after.
  const std::size_t stretches = std::min<std::size_t>(n, 16);
  auto stretchBegin = [&](std::size_t s) { return n * s / stretches; };
  ForEachIndexOn(team, stretches, [&](std::size_t s) {
    for (std::size_t i = stretchBegin(s); i < stretchBegin(s + 1); ++i) runs[i] = Run(i, i + 1, blocks.Counts[i]);
    for (std::size_t i = stretchBegin(s); i + 1 < stretchBegin(s + 1); ++i) first[i] = Weigh(runs[i], runs[i + 1]);
  });
  for (std::size_t s = 1; s < stretches; ++s) {
    const std::size_t i = stretchBegin(s) - 1;
    first[i] = Weigh(runs[i], runs[i + 1]);
  }
  std::vector<std::size_t> prev(n), next(n);
  std::vector<unsigned> version(n, 0);
  std::vector<bool> alive(n, true);
  for (std::size_t i = 0; i < n; ++i) {
    prev[i] = i - 1;  // wraps for the first: never read
    next[i] = i + 1;
  }
  // (key, left run, its version, the right one's version, the pair's pooled logs)
  using Entry = std::tuple<double, std::size_t, unsigned, unsigned, double>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  auto push = [&](std::size_t left) {
    const std::size_t right = next[left];
    if (right >= n) return;
    const Weighed weighed = Weigh(runs[left], runs[right]);
    queue.emplace(weighed.Key, left, version[left], version[right], weighed.PooledLogs);
  };
  for (std::size_t i = 0; i + 1 < n; ++i) queue.emplace(first[i].Key, i, 0u, 0u, first[i].PooledLogs);
  std::size_t count = n;
  while (!queue.empty()) {
    const auto [key, left, leftVersion, rightVersion, pooledLogs] = queue.top();
    if (key >= 1 && count <= kMaxRegions) break;
    queue.pop();
    const std::size_t right = next[left];
    if (!alive[left] || right >= n || version[left] != leftVersion || version[right] != rightVersion) continue;
    runs[left].Absorb(runs[right], pooledLogs);
    alive[right] = false;
    next[left] = next[right];
    if (next[left] < n) prev[next[left]] = left;
    ++version[left];
    --count;
    if (runs[left].First > 0) push(prev[left]);
    push(left);
  }
  std::vector<Segment> merged;
  merged.reserve(count);
  for (std::size_t i = 0; i < n; i = next[i]) merged.push_back({runs[i].First, runs[i].End, *runs[i].Histogram});
  return merged;
}

// Reads the range's bytes [begin, end) (offsets in the range) whole. Any
// number of threads may read with one reader at the same time. Every read
// fails once stop is set, so that all threads give up at once.
class RangeReader {
 public:
  RangeReader(const std::string& path, std::uint64_t offset, ReadAtFunction readAt, const std::atomic<bool>* stop)
      : file_(OpenSizedInput(path, nullptr)), offset_(offset), readAt_(readAt ? readAt : ::pread), stop_(stop) {}

  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  bool Read(std::uint64_t begin, std::uint64_t end, std::uint8_t* into) const {
    if (!file_ || Stopped()) return false;
    const ssize_t got = ReadFullyAt(file_->File.Get(), into, end - begin, offset_ + begin, readAt_);
    return got == static_cast<ssize_t>(end - begin);
  }

  // The counts of [begin, end), with the counting kernel of a whole count:
  // the cut blocks' bytes are most of what regions read.
  // Where the buffer holds the range's bytes [held.first, held.second) at
  // its start, those are counted there, and only the rest is read (into the
  // buffer, once they are counted).
  bool Count(std::uint64_t begin, std::uint64_t end, Counts& counts, ReadBuffer& buffer,
             std::pair<std::uint64_t, std::uint64_t> held = {}) const {
    ByteCounter counter;
    std::uint64_t from = std::max(begin, held.first);
    std::uint64_t to = std::min(end, held.second);
    if (from < to) {
      counter.Add(std::span<const std::uint8_t>(buffer.Bytes.get() + (from - held.first), to - from));
    } else {
      from = to = end;
    }
    for (const auto& [first, last] : {std::pair{begin, from}, std::pair{to, end}}) {
      for (std::uint64_t at = first; at < last; at += kReadPiece) {
        const std::uint64_t upto = std::min(last, at + kReadPiece);
        if (!Read(at, upto, buffer.Bytes.get())) return false;
        counter.Add(std::span<const std::uint8_t>(buffer.Bytes.get(), upto - at));
      }
    }
    counts = counter.Counts();
    return true;
  }

 private:
  const std::optional<SizedInput> file_;  // none when it cannot be read
  std::uint64_t offset_;
  ReadAtFunction readAt_;
  const std::atomic<bool>* stop_;
};

// The shares of the values of counts, each count with add added.
std::array<double, 256> SharesOf(const Counts& counts, double add) {
  const double n = static_cast<double>(Total(counts)) + 256 * add;
  std::array<double, 256> shares;
  for (std::size_t v = 0; v < 256; ++v) shares[v] = (static_cast<double>(counts[v]) + add) / n;
  return shares;
}

// The share x of ps in the mix x ps + (1 - x) qs that makes the counts b
// most likely. The log-likelihood is concave in x, so Newton's steps from
// the middle find its top; they are kept a hair inside [0, 1], where a value
// that only one side holds still has a share. None where a count of b has
// no share in any mix.
std::optional<double> MixShare(const Counts& b, const std::array<double, 256>& ps, const std::array<double, 256>& qs) {
  double x = 0.5;
  for (int step = 0; step < 16; ++step) {
    double slope = 0;
    double curve = 0;
    for (std::size_t v = 0; v < 256; ++v) {
      if (b[v] == 0) continue;
      const double d = ps[v] - qs[v];
      const double share = qs[v] + x * d;
      if (!(share > 0)) return std::nullopt;
      const double r = d / share;
      slope += static_cast<double>(b[v]) * r;
      curve += static_cast<double>(b[v]) * r * r;
    }
    if (!(curve > 0)) break;
    const double next = std::clamp(x + slope / curve, 1e-6, 1 - 1e-6);
    const bool settled = std::fabs(next - x) < 1e-9;
    x = next;
    if (settled) break;
  }
  return x;
}

// Each side's counts without the block at the seam, which may hold some of
// the other side, unless that block is all it has.
std::pair<Counts, Counts> SideCounts(const BlockCounts& blocks, const Segment& left, const Segment& right) {
  std::pair<Counts, Counts> sides{left.Histogram, right.Histogram};
  if (left.End - left.First > 1) Subtract(sides.first, blocks.Counts[left.End - 1]);
  if (right.End - right.First > 1) Subtract(sides.second, blocks.Counts[right.First]);
  return sides;
}

// Where the seam lies when middle, one block between two longer segments,
// straddles a seam between them: its counts are, by the rule of the merge,
// alike a mix of theirs, as those of a block that holds the end of one part
// and the start of the next; the seam then lies as far into it as the left
// side's share of the mix. Such a block is a segment of its own because it
// is like neither side; its two seams are one, searched for once. None
// when it does not straddle.
std::optional<std::uint64_t> StraddledSeam(const BlockCounts& blocks, const Segment& left, const Segment& middle,
                                           const Segment& right) {
  if (middle.End - middle.First != 1 || left.End - left.First < 2 || right.End - right.First < 2) return std::nullopt;
  const auto [p, q] = SideCounts(blocks, left, right);
  const Counts& b = middle.Histogram;
  const double n = static_cast<double>(Total(b));
  if (Total(p) == 0 || Total(q) == 0 || n == 0) return std::nullopt;
  const std::array<double, 256> ps = SharesOf(p, 0);
  const std::array<double, 256> qs = SharesOf(q, 0);
  const std::optional<double> x = MixShare(b, ps, qs);
  if (!x) return std::nullopt;
  Counts mix;
  for (std::size_t v = 0; v < 256; ++v) {
    mix[v] = static_cast<std::uint64_t>(std::llround(n * (*x * ps[v] + (1 - *x) * qs[v])));
  }
  if (!(MergeKey(b, mix) < 1)) return std::nullopt;
  return blocks.Grid.Begin(middle.First) + static_cast<std::uint64_t>(*x * n);
}

// Where the seam between left and right, each of two blocks or more, whose
// counts without the blocks at the seam are p and q, most likely lies in
// the two blocks around their boundary: each block is taken as a mix of the
// two sides, and the left side's share of it as the part of it before the
// seam. None for shorter sides.
std::optional<std::uint64_t> GuessSeam(const BlockCounts& blocks, const Segment& left, const Segment& right,
                                       const Counts& p, const Counts& q) {
  if (left.End - left.First < 2 || right.End - right.First < 2) return std::nullopt;
  const std::array<double, 256> ps = SharesOf(p, 0.5);
  const std::array<double, 256> qs = SharesOf(q, 0.5);
  double before = 0;
  for (const std::uint64_t k : {left.End - 1, right.First}) {
    const std::optional<double> x = MixShare(blocks.Counts[k], ps, qs);
    if (!x) return std::nullopt;
    before += *x * static_cast<double>(Total(blocks.Counts[k]));
  }
  return blocks.Grid.Begin(left.End - 1) + static_cast<std::uint64_t>(before);
}

// The seam between left and right moved inside the blocks around the block
// boundary between them, starting near straddled (where a straddling block
// between them puts it) or else near GuessSeam's guess; nullopt when the
// bytes could not be read. The buffer then holds the range's bytes
// [kept.first, kept.second), which are around the seam, at its start.
std::optional<std::uint64_t> RefineSeam(const BlockCounts& blocks, const Segment& left, const Segment& right,
                                        std::optional<std::uint64_t> straddled, const RangeReader& reader,
                                        ReadBuffer& buffer, std::pair<std::uint64_t, std::uint64_t>& kept) {
  const BlockGrid& grid = blocks.Grid;
  const auto [p, q] = SideCounts(blocks, left, right);
  const SeamRatios ratio = LogRatios(p, q);
  const std::optional<std::uint64_t> guess = straddled ? straddled : GuessSeam(blocks, left, right, p, q);

  std::uint64_t lo = grid.Begin(left.End - 1);
  std::uint64_t hi = grid.End(right.First);
  // Probes are read one by one while the span is long; once it is short
  // it is read whole, from held on.
  std::uint8_t* const bytes = buffer.Bytes.get();
  std::optional<std::uint64_t> held;
  auto readWhole = [&] {
    if (!reader.Read(lo, hi, bytes)) return false;
    held = lo;
    kept = {lo, hi};
    return true;
  };
  // Around the guess, a span short enough to read whole is read first: when
  // it starts on the left side's bytes and ends on the right side's, the
  // seam is in it, and the probes that would have narrowed the blocks down
  // to it, a read each, are saved.
  if (guess && hi - lo > kWholeSpan) {
    const std::uint64_t begin = std::clamp(*guess, lo + kWholeSpan / 2, hi - kWholeSpan / 2) - kWholeSpan / 2;
    const std::uint64_t end = begin + kWholeSpan;
    if (!reader.Read(begin, end, bytes)) return std::nullopt;
    if (Score({bytes, kProbeBytes}, ratio) > 0 && Score({bytes + kWholeSpan - kProbeBytes, kProbeBytes}, ratio) <= 0) {
      lo = begin;
      hi = end;
      held = begin;
      kept = {begin, end};
    }
  }
  while (hi - lo > kFinalSpan) {
    if (!held && hi - lo <= kWholeSpan && !readWhole()) return std::nullopt;
    const std::uint64_t begin = lo + (hi - lo) / 2 - kProbeBytes / 2;
    if (!held && !reader.Read(begin, begin + kProbeBytes, bytes)) return std::nullopt;
    if (Score({held ? bytes + (begin - *held) : bytes, kProbeBytes}, ratio) > 0) {
      lo = begin;
    } else {
      hi = begin + kProbeBytes;
    }
  }
  if (!held && !readWhole()) return std::nullopt;
  return lo + BestCut({bytes + (lo - *held), hi - lo}, ratio);
}

// The counts of the bytes of the block that holds cut before it: the
// counts known nearest the cut (none at the block's start, its first
// half's at its middle, its own at its end) and those of the bytes between
// there and the cut, read. Of the range's bytes only those before length
// were read. False when the bytes cannot be read or do not match the
// block's counts (the file changed). The buffer's first bytes are the
// range's [held.first, held.second), counted there rather than read again.
bool CountBeforeCut(const BlockCounts& blocks, std::uint64_t length, std::uint64_t cut, const RangeReader& reader,
                    ReadBuffer& buffer, Counts& before, std::pair<std::uint64_t, std::uint64_t> held = {}) {
  const BlockGrid& grid = blocks.Grid;
  before = {};
  if (cut >= length) return true;
  const std::uint64_t k = grid.IndexOf(cut);
  const std::uint64_t begin = grid.Begin(k);
  const std::uint64_t end = std::min(grid.End(k), length);
  if (cut == begin) return true;
  auto distance = [cut](std::uint64_t at) { return at > cut ? at - cut : cut - at; };
  std::uint64_t at = begin;
  Counts known{};
  const HalfCountsArray* half = blocks.HalfOf(k);
  if (half && distance(blocks.Middle(k)) < distance(at)) {
    at = blocks.Middle(k);
    std::copy(half->begin(), half->end(), known.begin());
  }
  if (distance(end) < distance(at)) {
    at = end;
    known = blocks.Counts[k];
  }
  Counts read;
  if (!reader.Count(std::min(at, cut), std::max(at, cut), read, buffer, held) || Total(read) != distance(at)) {
    return false;
  }
  before = known;
  if (at <= cut) {
    Add(before, read);
  } else if (!Subtract(before, read)) {
    return false;
  }
  Counts whole = blocks.Counts[k];
  return Subtract(whole, before);
}

// The counts of the range's bytes [begin, end) from the blocks' counts and
// those of the cut blocks' bytes before begin and before end; false when
// the latter are not contained in the former (the file changed).
bool CountsBetween(const BlockCounts& blocks, std::uint64_t begin, std::uint64_t end, const Counts& beforeBegin,
                   const Counts& beforeEnd, Counts& counts) {
  const BlockGrid& grid = blocks.Grid;
  const std::uint64_t first = begin < grid.Length ? grid.IndexOf(begin) : grid.Blocks;
  const std::uint64_t last = end < grid.Length ? grid.IndexOf(end) : grid.Blocks;
  counts = blocks.Sum(first, last);
  Add(counts, beforeEnd);
  return Subtract(counts, beforeBegin);
}

// Runs of one value at least this long are regions of their own.
constexpr std::uint64_t kFillRun = 4096;
// A region is read for its runs only when its bytes of other values lie in
// blocks of at most this many bytes in all.
constexpr std::uint64_t kRunReadLimit = std::uint64_t{4} << 20;

// A piece of a region split at the edges of its runs of one value.
struct Piece {
  std::uint64_t Offset = 0;
  std::uint64_t Length = 0;
  Counts Histogram{};
  bool Run = false;   // all one value
  bool Edge = false;  // other bytes at the region's start or end
  std::string Type;   // the region's, on its first piece
};

// The pieces of region, which holds mostly one value, fill: its runs of
// fill (kFillRun bytes or longer) and what lies between them, with exact
// counts. Only the blocks that hold other values are read. None when the
// region holds no such run, its other bytes are too spread to read, or the
// bytes no longer match the counts.
std::vector<Piece> RunPieces(const Region& region, int fill, const BlockCounts& blocks, const RangeReader& reader,
                             ReadBuffer& buffer) {
  const BlockGrid& grid = blocks.Grid;
  const std::uint64_t begin = region.Offset;
  const std::uint64_t end = region.Offset + region.Length;
  const Counts& counts = region.Histogram.Counts;
  const std::uint64_t others = Total(counts) - counts[static_cast<std::size_t>(fill)];
  // The spans to read: the region's part of each block that is not all fill.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  std::uint64_t toRead = 0;
  for (std::uint64_t k = grid.IndexOf(begin); k < grid.Blocks && grid.Begin(k) < end; ++k) {
    const std::uint64_t from = std::max(begin, grid.Begin(k));
    const std::uint64_t to = std::min(end, grid.End(k));
    if (blocks.Counts[k][static_cast<std::size_t>(fill)] == grid.Size(k)) continue;
    if (!spans.empty() && spans.back().second == from) {
      spans.back().second = to;
    } else {
      spans.emplace_back(from, to);
    }
    toRead += to - from;
    if (toRead > kRunReadLimit) return {};
  }
  // Other bytes closer than kFillRun to each other are one piece.
  struct Other {
    std::uint64_t First, Last;
    Counts Values;
  };
  std::vector<Other> found;
  std::uint64_t seen = 0;
  for (const auto& [from, to] : spans) {
    for (std::uint64_t at = from; at < to; at += kReadPiece) {
      const std::uint64_t upto = std::min(to, at + kReadPiece);
      if (!reader.Read(at, upto, buffer.Bytes.get())) return {};
      for (std::uint64_t i = at; i < upto; ++i) {
        const std::uint8_t c = buffer.Bytes.get()[i - at];
        if (c == fill) continue;
        ++seen;
        if (found.empty() || i - found.back().Last > kFillRun) found.push_back({i, i, {}});
        found.back().Last = i;
        ++found.back().Values[c];
      }
    }
  }
  if (seen != others || found.empty()) return {};
  std::vector<Piece> pieces;
  std::uint64_t at = begin;
  for (Other& other : found) {
    // A short run of fill before another value belongs with it.
    const std::uint64_t first = other.First - at < kFillRun ? at : other.First;
    if (first > at) {
      Piece run{at, first - at, {}, true, false, {}};
      run.Histogram[static_cast<std::size_t>(fill)] = first - at;
      pieces.push_back(run);
    }
    Piece piece{first, other.Last + 1 - first, other.Values, false, first == begin, {}};
    piece.Histogram[static_cast<std::size_t>(fill)] += piece.Length - Total(other.Values);
    pieces.push_back(piece);
    at = other.Last + 1;
  }
  if (end - at < kFillRun) {
    pieces.back().Histogram[static_cast<std::size_t>(fill)] += end - at;
    pieces.back().Length += end - at;
    pieces.back().Edge = true;
  } else {
    Piece run{at, end - at, {}, true, false, {}};
    run.Histogram[static_cast<std::size_t>(fill)] = end - at;
    pieces.push_back(run);
  }
  bool anyRun = false;
  for (const Piece& piece : pieces) anyRun = anyRun || piece.Run;
  if (!anyRun) return {};
  return pieces;
}

// Gives each run of one value byte-exact edges: a region that is mostly one
// value is split into its runs and what lies between them, a piece of other
// bytes at its edge going to the neighbour there (the seam was put a little
// into the run), and a region of one value takes in the bytes of that value
// that its seams left to a neighbour. A few KiB are read per run, beside the
// blocks that hold other values.
void SetRunEdges(std::vector<Region>& regions, const BlockCounts& blocks, const RangeReader& reader,
                 ReadBuffer& buffer) {
  auto one = [](const Counts& c) {
    int values = 0;
    for (const std::uint64_t n : c) values += n != 0;
    return values == 1;
  };
  std::vector<Piece> pieces;
  for (const Region& region : regions) {
    const Counts& c = region.Histogram.Counts;
    const auto peak = std::max_element(c.begin(), c.end());
    const std::uint64_t total = Total(c);
    std::vector<Piece> split;
    if (!one(c) && region.Length >= 2 * kFillRun && *peak >= total - total / 10) {
      split = RunPieces(region, static_cast<int>(peak - c.begin()), blocks, reader, buffer);
    }
    if (split.empty()) split.push_back({region.Offset, region.Length, c, one(c), false, {}});
    split.front().Type = region.Type;
    for (Piece& piece : split) pieces.push_back(std::move(piece));
  }
  // Pieces of other bytes at a split region's edge join the neighbour
  // there when it is not a run.
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    if (!pieces[j].Edge) continue;
    const bool atStart = j + 1 < pieces.size() && pieces[j + 1].Run;
    const std::size_t into = atStart ? j - 1 : j + 1;
    if ((atStart && j == 0) || into >= pieces.size() || pieces[into].Run || (!atStart && !pieces[into].Type.empty()) ||
        (atStart && !pieces[j].Type.empty())) {
      continue;
    }
    Add(pieces[into].Histogram, pieces[j].Histogram);
    pieces[into].Length += pieces[j].Length;
    pieces[into].Offset = std::min(pieces[into].Offset, pieces[j].Offset);
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
    if (j > 0) --j;
  }
  // A run takes in the bytes of its value at its neighbours' near ends.
  std::uint8_t* const bytes = buffer.Bytes.get();
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    if (!pieces[j].Run) continue;
    const std::size_t fill = static_cast<std::size_t>(
        std::max_element(pieces[j].Histogram.begin(), pieces[j].Histogram.end()) - pieces[j].Histogram.begin());
    for (const bool after : {false, true}) {
      if ((after ? j + 1 >= pieces.size() : j == 0)) continue;
      Piece& next = pieces[after ? j + 1 : j - 1];
      if (next.Run || (after && !next.Type.empty()) || (!after && !pieces[j].Type.empty())) continue;
      const std::uint64_t look = std::min<std::uint64_t>(next.Length - 1, kProbeBytes);
      if (look == 0) continue;
      const std::uint64_t from = after ? next.Offset : next.Offset + next.Length - look;
      if (!reader.Read(from, from + look, bytes)) continue;
      std::uint64_t same = 0;
      while (same < look && bytes[after ? same : look - 1 - same] == fill) ++same;
      if (same == 0 || next.Histogram[fill] < same) continue;
      next.Histogram[fill] -= same;
      next.Length -= same;
      if (after) next.Offset += same;
      pieces[j].Histogram[fill] += same;
      pieces[j].Length += same;
      if (!after) pieces[j].Offset -= same;
    }
  }
  std::vector<Region> out;
  out.reserve(pieces.size());
  for (Piece& piece : pieces) {
    Region region;
    region.Offset = piece.Offset;
    region.Length = piece.Length;
    region.Histogram.Counts = piece.Histogram;
    region.Type = std::move(piece.Type);
    out.push_back(std::move(region));
  }
  regions = std::move(out);
}

// A range this short is searched for signatures at every offset; a longer
// one at its block boundaries and seams only, so that a huge file's
// regions stay a small part of its count's cost.
constexpr std::uint64_t kSignatureScanLimit = std::uint64_t{4} << 20;
// What libmagic is given of the bytes from a signature.
constexpr std::uint64_t kTypeBytes = 64 * 1024;
// Signatures closer than this to the one before start no region: the
// members of one archive, a header's own fields.
constexpr std::uint64_t kSignatureGap = 4096;
// A signature starts a region only when what it starts is at least this
// long, and as far from the signature before.
constexpr std::uint64_t kSignatureRegion = 16 * 1024;
static_assert(1 + kSignatureReach <= kBlockHeadBytes, "a probe at a block's start reads its head only");
// At most this many candidates are put to libmagic.
constexpr std::size_t kMaxSignatureChecks = 1024;

struct TypedStart {
  std::uint64_t Offset = 0;
  std::string Type;
};

// A cut counted where its seam was refined, from the bytes read around it:
// the counts of its block's bytes before it (CountBeforeCut), and the bytes
// from it that a signature probe there reads, as far as those were held.
struct CutCount {
  bool Known = false;
  std::uint64_t Cut = 0;
  Counts Before;
  std::vector<std::uint8_t> Head;
};

// The cuts counted so, one place for each seam, found by their cuts.
class CutCounts {
 public:
  explicit CutCounts(std::size_t seams) : counts_(seams) {}

  // Seam j's place, for one thread only.
  CutCount& operator[](std::size_t j) { return counts_[j]; }

  // Once every place is filled: the known ones in order of their cuts.
  void Index() {
    for (std::size_t j = 0; j < counts_.size(); ++j) {
      if (counts_[j].Known) byCut_.push_back(j);
    }
    std::sort(byCut_.begin(), byCut_.end(), [&](std::size_t a, std::size_t b) { return counts_[a].Cut < counts_[b].Cut; });
  }

  // The count of cut, if known.
  const CutCount* Find(std::uint64_t cut) const {
    const auto at = std::lower_bound(byCut_.begin(), byCut_.end(), cut,
                                     [&](std::size_t j, std::uint64_t c) { return counts_[j].Cut < c; });
    return at != byCut_.end() && counts_[*at].Cut == cut ? &counts_[*at] : nullptr;
  }

 private:
  std::vector<CutCount> counts_;
  std::vector<std::size_t> byCut_;
};

// The offsets in the range's first length bytes where a known signature
// starts and libmagic confirms it, with what libmagic says of the bytes
// from there; at every offset in a range of up to kSignatureScanLimit
// bytes, else at each of starts (block boundaries and seams, in order),
// where each thread t of the team may read into buffers[t] (kReadPiece
// bytes).
std::vector<TypedStart> FindTypedStarts(const RangeReader& reader, std::uint64_t length,
                                        const std::vector<std::uint64_t>& starts, const BlockCounts& blocks,
                                        const CutCounts& cutHeads, ThreadTeam& team,
                                        const std::vector<std::uint8_t*>& buffers) {
  std::vector<SignatureHit> candidates;
  std::vector<std::uint8_t> bytes;
  auto search = [&](std::uint64_t at, std::uint64_t count) {
    const std::uint64_t end = std::min(length, at + count + kSignatureReach);
    if (!reader.Read(at, end, bytes.data())) return;
    for (const SignatureHit& hit : FindSignatureCandidates({bytes.data(), end - at}, count, at)) {
      candidates.push_back(hit);
    }
  };
  if (length <= kSignatureScanLimit) {
    bytes.resize(kReadPiece + kSignatureReach);
    for (std::uint64_t at = 0; at < length; at += kReadPiece) search(at, std::min(kReadPiece, length - at));
  } else {
    // A short read at each start, on the threads in stretches of the
    // starts; the stretches' candidates, one after another, keep their order.
    const std::size_t stretches = std::min<std::size_t>(starts.size(), 16);
    std::vector<std::vector<SignatureHit>> found(stretches);
    // A block's start the count kept need not be read, nor a seam's that
    // refinement held: whether the bytes [at, end) are held so.
    auto keptAt = [&](std::uint64_t at, std::uint64_t end) {
      const std::uint64_t k = blocks.Grid.IndexOf(at);
      std::span<const std::uint8_t> kept =
          blocks.Grid.Begin(k) == at ? blocks.HeadOf(k) : std::span<const std::uint8_t>();
      const CutCount* const cut = kept.size() < end - at ? cutHeads.Find(at) : nullptr;
      if (cut) kept = cut->Head;
      return kept.size() >= end - at ? kept : std::span<const std::uint8_t>();
    };
    ForEachIndexOn(team, stretches, [&](std::size_t s, std::size_t t) {
      std::array<std::uint8_t, 1 + kSignatureReach> head;
      // Probes closer together than a read costs (the blocks of a file of
      // some MiB) are read in one piece, which then holds [held, heldEnd).
      std::uint8_t* const piece = buffers[t];
      std::uint64_t held = 0;
      std::uint64_t heldEnd = 0;
      const std::size_t last = starts.size() * (s + 1) / stretches;
      for (std::size_t i = starts.size() * s / stretches; i < last; ++i) {
        const std::uint64_t at = starts[i];
        if (at >= length) continue;
        const std::uint64_t end = std::min(length, at + 1 + kSignatureReach);
        const std::span<const std::uint8_t> kept = keptAt(at, end);
        const std::uint8_t* probe = head.data();
        if (!kept.empty() && !reader.Stopped()) {
          probe = kept.data();
        } else if (at >= held && end <= heldEnd && !reader.Stopped()) {
          probe = piece + (at - held);
        } else {
          std::uint64_t upto = end;
          std::size_t probes = 1;
          for (std::size_t n = i + 1; n < last && starts[n] < length; ++n) {
            const std::uint64_t nextEnd = std::min(length, starts[n] + 1 + kSignatureReach);
            if (nextEnd - at > kReadPiece) break;
            if (!keptAt(starts[n], nextEnd).empty()) continue;
            upto = nextEnd;
            ++probes;
          }
          if (probes > 1 && upto - at <= probes * kReadCostBytes && reader.Read(at, upto, piece)) {
            held = at;
            heldEnd = upto;
            probe = piece;
          } else if (!reader.Read(at, end, head.data())) {
            continue;
          }
        }
        for (const SignatureHit& hit : FindSignatureCandidates({probe, end - at}, 1, at)) found[s].push_back(hit);
      }
    });
    for (const std::vector<SignatureHit>& hits : found) candidates.insert(candidates.end(), hits.begin(), hits.end());
  }
  std::vector<TypedStart> typed;
  std::uint64_t lastConfirmed = 0;
  int lastSignature = -1;
  std::size_t checks = 0;
  for (const SignatureHit& hit : candidates) {
    if (!typed.empty() && (hit.Offset < typed.back().Offset + kSignatureGap ||
                           (hit.Signature == lastSignature && hit.Offset == lastConfirmed))) {
      continue;
    }
    if (++checks > kMaxSignatureChecks || reader.Stopped()) break;
    const std::uint64_t end = std::min(length, hit.Offset + kTypeBytes);
    std::vector<std::uint8_t> head(end - hit.Offset);
    if (!reader.Read(hit.Offset, end, head.data())) continue;
    const std::optional<FileType> type = SystemMagic().OfBytes(head);
    if (!type || !ConfirmsSignature(hit.Signature, type->Description)) continue;
    // A tar archive's members each start with a header: one region.
    if (hit.Signature == lastSignature && std::string_view(kSignatureNames[hit.Signature]) == "tar") continue;
    typed.push_back({hit.Offset, type->Description});
    lastConfirmed = hit.Offset;
    lastSignature = hit.Signature;
  }
  // Small things packed close together (the icons of a program's
  // resources) are parts of what holds them, not regions of their own.
  std::vector<TypedStart> kept;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const std::uint64_t next = i + 1 < typed.size() ? typed[i + 1].Offset : length;
    const bool packed = i > 0 && typed[i].Offset - typed[i - 1].Offset < kSignatureRegion;
    if (next - typed[i].Offset >= kSignatureRegion && !packed) kept.push_back(std::move(typed[i]));
  }
  return kept;
}

// The evidence of bounded samples of the range's bytes [begin, begin +
// length), whose counts are counts; none when they cannot be read. A read
// costs about what tallying its window does, so a range of one value is
// not read (its windows are that value, as counted), and windows closer
// together than a read costs (a range of up to some 150 KiB) are read at
// once.
std::optional<ByteEvidence> SampleBytes(const RangeReader& reader, std::uint64_t begin, std::uint64_t length,
                                        const Counts& counts, ReadBuffer& buffer) {
  std::size_t count = 0;
  const auto starts = EvidenceWindows(length, count);
  const auto only = std::find_if(counts.begin(), counts.end(), [](std::uint64_t k) { return k != 0; });
  const bool oneValue = only != counts.end() && *only == length;
  const std::uint64_t first = count > 0 ? starts[0] : 0;
  const std::uint64_t last = count > 0 ? std::min(length, starts[count - 1] + kEvidenceWindow) : 0;
  const bool whole = !oneValue && last - first <= count * kReadCostBytes;
  static_assert(kEvidenceWindow * kEvidenceSamples <= kReadPiece);
  static_assert(kEvidenceSamples * kReadCostBytes <= kReadPiece);
  if (whole && last > first && !reader.Read(begin + first, begin + last, buffer.Bytes.get())) return std::nullopt;
  ByteEvidence evidence;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t from = begin + starts[i];
    const std::uint64_t to = std::min(begin + length, from + kEvidenceWindow);
    std::uint8_t* bytes = buffer.Bytes.get();
    if (oneValue) {
      std::memset(bytes, static_cast<int>(only - counts.begin()), to - from);
    } else if (whole) {
      bytes += starts[i] - first;
    } else if (!reader.Read(from, to, bytes)) {
      return std::nullopt;
    }
    evidence.Add(std::span<const std::uint8_t>(bytes, to - from));
  }
  return evidence;
}

// What naming a region's instruction set takes on each thread: the pair
// counts, all 0 between regions, and room for the bytes sampled.
struct PairSample {
  std::vector<std::uint64_t> Pairs = std::vector<std::uint64_t>(kPairCount, 0);
  PlacedBuffer Bytes = MakeReadBuffer(kInstructionSetSample);
  // A bit for each pair counted (CountSamplePairs' marks), all 0 between
  // regions, and room for the pairs counted, in increasing order, and their
  // counts: the scores read only those. The room is never cleared.
  std::vector<std::uint64_t> Seen = std::vector<std::uint64_t>(kPairCount / 64, 0);
  std::unique_ptr<std::uint32_t[]> Occurring = std::make_unique_for_overwrite<std::uint32_t[]>(kPairCount);
  std::unique_ptr<std::uint64_t[]> OccurringCounts = std::make_unique_for_overwrite<std::uint64_t[]>(kPairCount);
};

// The instruction set of the range's bytes [begin, begin + length), named
// from its InstructionSetPieces, as NameRangeInstructionSet names a range,
// with the pairs of each piece.
// Counted here into counts kept for the next region, of which only the
// pairs counted are cleared again: a fraction of what counting each piece
// apart and merging its 65536 counts would take.
std::optional<InstructionSetGuess> NameSampledSet(const RangeReader& reader, std::uint64_t begin,
                                                  std::uint64_t length, const std::vector<InstructionSetTable>& sets,
                                                  const PairCostRows* rows, PairSample& sample) {
  if (sets.empty() || length < 2) return std::nullopt;
  const std::vector<InstructionSetPiece> pieces = InstructionSetPieces(begin, length);
  // The pieces side by side in the buffer (they are kInstructionSetSample
  // long together at the most).
  std::uint8_t* const bytes = sample.Bytes.get();
  std::uint64_t at = 0;
  for (const InstructionSetPiece& piece : pieces) {
    if (!reader.Read(piece.Offset, piece.Offset + piece.Length, bytes + at)) return std::nullopt;
    at += piece.Length;
  }
  std::vector<std::span<const std::uint8_t>> spans;
  for (std::uint64_t from = 0; const InstructionSetPiece& piece : pieces) {
    spans.emplace_back(bytes + from, piece.Length);
    from += piece.Length;
  }
  const std::size_t found = CountSamplePairs(spans, sample.Pairs.data(), sample.Seen.data(), sample.Occurring.get(),
                                             sample.OccurringCounts.get());
  const std::span<const std::uint32_t> occurring(sample.Occurring.get(), found);
  const std::optional<InstructionSetGuess> guess =
      NameInstructionSet(sample.Pairs, occurring, {sample.OccurringCounts.get(), found}, sets, rows);
  for (const std::uint32_t pair : occurring) sample.Pairs[pair] = 0;
  return guess;
}

// What one thread of a split reads into and counts in. Kept from one split
// to the next (ReusePool.h): fresh ones cost more in page faults than the
// reading they serve. Sample, made at its first use, has all its counts
// and marks 0 between uses.
struct Scratch {
  ReadBuffer Read;
  std::optional<PairSample> Sample;

  PairSample& Pairs() { return Sample ? *Sample : Sample.emplace(); }
};

ReusePool<Scratch>& Scratches() {
  static ReusePool<Scratch> pool(kMaxChosenThreads);
  return pool;
}

// A scratch for each of up to threads threads, for the whole split.
class ScratchSet {
 public:
  explicit ScratchSet(int threads) : exceptions_(std::uncaught_exceptions()) {
    for (int t = 0; t < std::max(threads, 1); ++t) leases_.push_back(Scratches().Take());
  }
  ~ScratchSet() {
    // A naming that ended in an exception may have left counts behind:
    // those go, not back to the pool.
    if (std::uncaught_exceptions() > exceptions_) {
      for (auto& lease : leases_) lease->Sample.reset();
    }
  }
  ScratchSet(const ScratchSet&) = delete;
  ScratchSet& operator=(const ScratchSet&) = delete;

  std::size_t size() const { return leases_.size(); }
  Scratch& operator[](std::size_t t) const { return *leases_[t]; }

 private:
  int exceptions_;
  std::vector<ReusePool<Scratch>::Lease> leases_;
};

// Calls work(i, scratch) for every i below n on the team's threads, each
// taking the next i not yet taken and working in its own of scratches (one
// for each thread of the team; the calling thread's is the first).
template <typename Work>
void ForEachIndexIn(std::size_t n, ThreadTeam& team, const ScratchSet& scratches, const Work& work) {
  ForEachIndexOn(team, n, [&](std::size_t i, std::size_t t) { work(i, scratches[t]); });
}

// Where the range's bytes that were counted end: its length, or, for a file
// that shrank while it was counted, the end of what was read of the first
// block that holds less than its size when no later block holds anything.
std::uint64_t ReadLength(const BlockCounts& blocks) {
  const BlockGrid& grid = blocks.Grid;
  for (std::uint64_t k = 0; k < grid.Blocks; ++k) {
    const std::uint64_t read = Total(blocks.Counts[k]);
    if (read == grid.Size(k)) continue;
    for (std::uint64_t later = k + 1; later < grid.Blocks; ++later) {
      if (Total(blocks.Counts[later]) != 0) return grid.Length;
    }
    return grid.Begin(k) + read;
  }
  return grid.Length;
}

}  // namespace

std::string_view RegionKindName(RegionKind kind) {
  switch (kind) {
    case RegionKind::Constant: return "constant";
    case RegionKind::Text: return "text";
    case RegionKind::Utf16Text: return "utf16-text";
    case RegionKind::Base64: return "base64";
    case RegionKind::MachineCode: return "machine-code";
    case RegionKind::Bitmap: return "bitmap";
    case RegionKind::PaddedBinary: return "padded-binary";
    case RegionKind::Compressed: return "compressed";
    case RegionKind::RandomLike: return "random-like";
    case RegionKind::Other: return "other";
  }
  return "other";
}

RegionKind KindOf(const ByteFigures& figures, const std::optional<ClosestTable>& closest) {
  if (figures.Distinct == 1) return RegionKind::Constant;
  if (!closest || !closest->Table) return RegionKind::Other;
  const std::string& title = closest->Table->Title;
  if (title == "English Text") return RegionKind::Text;
  if (title == "UTF-16 Text") return RegionKind::Utf16Text;
  if (title == "Base64 Text") return RegionKind::Base64;
  if (title == "Machine Code") return RegionKind::MachineCode;
  if (title == "Bitmap Pixels") return RegionKind::Bitmap;
  if (title == "Zero-Padded Binary") return RegionKind::PaddedBinary;
  if (title == "Compressed Data" || title == "Random Data") {
    return figures.ChiSquareP < kCompressedChiSquareP ? RegionKind::Compressed : RegionKind::RandomLike;
  }
  return RegionKind::Other;
}

void NameRegion(Region& region, const std::vector<ReferenceTable>& tables) {
  NameRegion(region, ClosestTableFinder(tables));
}

void NameRegion(Region& region, const ClosestTableFinder& tables, const ByteEvidence* evidence) {
  region.Figures = ComputeByteFigures(region.Histogram);
  const std::optional<ClosestTable> closest = tables.Find(region.Histogram);
  const KindVerdict verdict = JudgeKind(region.Figures, region.Histogram, closest, tables, evidence);
  region.Kind = verdict.Kind;
  region.Second = verdict.Second;
  region.Confidence = verdict.Confidence;
  region.Fill = region.Kind == RegionKind::Constant ? region.Figures.PeakValue : -1;
  region.Closest = closest ? closest->Table->Title : std::string();
  region.ClosestDivergence = closest ? closest->Divergence : 0;
}

std::vector<Region> FindRegions(const std::string& path, std::uint64_t offset, const BlockCounts& blocks,
                                const std::vector<ReferenceTable>& tables, ReadAtFunction readAt,
                                const std::atomic<bool>* stop,
                                const std::vector<InstructionSetTable>* sets) {
  const BlockGrid& grid = blocks.Grid;
  if (!blocks.Kept() || grid.Length == 0 || blocks.Counts.size() != grid.Blocks) return {};
  // The work is shared out on the threads the count of the range used.
  const int threads = ChooseThreads(grid.Length);
  // A file that shrank while it was counted: the blocks from where its
  // bytes ended hold less than their size, and the regions cover what was
  // read.
  const std::uint64_t length = ReadLength(blocks);
  if (length == 0) return {};
  ThreadTeam team(static_cast<std::size_t>(threads));
  const std::vector<Segment> segments = MergeBlocks(blocks, team);
  const RangeReader reader(path, offset, readAt, stop);
  const ScratchSet scratch(threads);

  // Seams: each segment's start after the first, moved where the bytes say.
  // The two seams around a straddling block are one seam, found once.
  std::vector<std::uint64_t> onBlocks(segments.size() - 1), seams(segments.size() - 1);
  std::vector<std::optional<std::uint64_t>> straddled(segments.size());  // of the segments that straddle
  for (std::size_t i = 1; i + 1 < segments.size(); ++i) {
    if (!straddled[i - 1]) straddled[i] = StraddledSeam(blocks, segments[i - 1], segments[i], segments[i + 1]);
  }
  std::vector<std::optional<std::uint64_t>> refined(seams.size());
  // Each refined seam is counted at once (see build below), from the bytes
  // around it that refinement left in the buffer: most seams stay where
  // refinement puts them, and those bytes need not be read again.
  CutCounts cutCounts(seams.size());
  ForEachIndexIn(seams.size(), team, scratch, [&](std::size_t j, Scratch& own) {
    if (straddled[j]) return;  // the seam before it stands for both
    const Segment& right = segments[straddled[j + 1] ? j + 2 : j + 1];
    std::pair<std::uint64_t, std::uint64_t> kept{};
    refined[j] = RefineSeam(blocks, segments[j], right, straddled[j + 1], reader, own.Read, kept);
    if (!refined[j]) return;
    CutCount& count = cutCounts[j];
    count.Cut = *refined[j];
    if (count.Cut >= kept.first && count.Cut < std::min(kept.second, length)) {
      const std::uint64_t head = std::min({kept.second, length, count.Cut + 1 + kSignatureReach});
      const std::uint8_t* const from = own.Read.Bytes.get() + (count.Cut - kept.first);
      count.Head.assign(from, from + (head - count.Cut));
    }
    count.Known = CountBeforeCut(blocks, length, count.Cut, reader, own.Read, count.Before, kept);
  });
  cutCounts.Index();
  for (std::size_t j = 0; j < seams.size(); ++j) {
    onBlocks[j] = grid.Begin(segments[j + 1].First);
    seams[j] = refined[straddled[j] ? j - 1 : j].value_or(onBlocks[j]);
  }

  // Moved seams keep their order; a region they leave (almost) empty goes.
  for (std::size_t j = 1; j < seams.size(); ++j) seams[j] = std::max(seams[j], seams[j - 1]);
  auto tidy = [](std::vector<std::uint64_t> cuts, std::uint64_t end) {
    std::vector<std::uint64_t> kept;
    std::uint64_t start = 0;
    for (const std::uint64_t cut : cuts) {
      if (cut - start < kMinRegionLength || cut >= end) continue;
      kept.push_back(cut);
      start = cut;
    }
    if (!kept.empty() && end - kept.back() < kMinRegionLength) kept.pop_back();
    return kept;
  };
  seams = tidy(std::move(seams), length);

  // Known signatures start regions: a seam near one moves onto it, and one
  // far from any seam is a seam of its own.
  std::vector<std::uint64_t> probes(seams);
  for (std::uint64_t k = 0; k < grid.Blocks; ++k) {
    // A block that holds what a probe at its start reads, and none of the
    // values some signature needs, need not be read.
    if (grid.Size(k) > kSignatureReach && !MayStartSignature(blocks.Counts[k])) continue;
    probes.push_back(grid.Begin(k));
  }
  std::sort(probes.begin(), probes.end());
  std::vector<std::uint8_t*> probeBuffers;
  for (std::size_t t = 0; t < scratch.size(); ++t) probeBuffers.push_back(scratch[t].Read.Bytes.get());
  const std::vector<TypedStart> typed = FindTypedStarts(reader, length, probes, blocks, cutCounts, team, probeBuffers);
  if (reader.Stopped()) return {};
  for (const TypedStart& start : typed) {
    if (start.Offset == 0) continue;
    auto near = std::min_element(seams.begin(), seams.end(), [&](std::uint64_t a, std::uint64_t b) {
      return (a > start.Offset ? a - start.Offset : start.Offset - a) < (b > start.Offset ? b - start.Offset : start.Offset - b);
    });
    if (near != seams.end() && (*near > start.Offset ? *near - start.Offset : start.Offset - *near) < kSignatureGap) {
      *near = start.Offset;
    } else {
      seams.push_back(start.Offset);
    }
    std::sort(seams.begin(), seams.end());
    seams.erase(std::unique(seams.begin(), seams.end()), seams.end());
  }

  // Each cut is counted once, for the regions on both of its sides.
  auto build = [&](const std::vector<std::uint64_t>& cuts, std::vector<Region>& regions) {
    std::vector<Counts> before(cuts.size());
    std::vector<char> counted(cuts.size(), 0);
    std::vector<std::size_t> unknown;  // the cuts refinement did not count
    for (std::size_t j = 0; j < cuts.size(); ++j) {
      if (const CutCount* const known = cutCounts.Find(cuts[j])) {
        before[j] = known->Before;
        counted[j] = 1;
      } else {
        unknown.push_back(j);
      }
    }
    ForEachIndexIn(unknown.size(), team, scratch, [&](std::size_t i, Scratch& own) {
      const std::size_t j = unknown[i];
      counted[j] = CountBeforeCut(blocks, length, cuts[j], reader, own.Read, before[j]);
    });
    if (std::find(counted.begin(), counted.end(), 0) != counted.end()) return false;
    regions.clear();
    const Counts none{};
    std::uint64_t start = 0;
    for (std::size_t j = 0; j <= cuts.size(); ++j) {
      const std::uint64_t end = j < cuts.size() ? cuts[j] : length;
      Region region;
      region.Offset = start;
      region.Length = end - start;
      if (!CountsBetween(blocks, start, j < cuts.size() ? end : grid.Length, j > 0 ? before[j - 1] : none,
                         j < cuts.size() ? before[j] : none, region.Histogram.Counts)) {
        return false;
      }
      regions.push_back(std::move(region));
      start = end;
    }
    return true;
  };
  std::vector<Region> regions;
  if (!build(seams, regions)) {
    // The file no longer matches its count: the seams stay on their blocks,
    // whose counts need no reading.
    seams = onBlocks;
    std::erase_if(seams, [&](std::uint64_t cut) { return cut >= length; });
    build(seams, regions);
  }

  // Stopped: what was found is not wanted, and naming it would take a while.
  if (reader.Stopped()) return {};
  // A region a signature starts keeps its start through every merge below.
  for (Region& region : regions) {
    const auto it = std::lower_bound(typed.begin(), typed.end(), region.Offset,
                                     [](const TypedStart& t, std::uint64_t at) { return t.Offset < at; });
    if (it != typed.end() && it->Offset == region.Offset) region.Type = it->Type;
  }

  // Moved seams can leave two alike neighbours (a block that held both sides
  // of a seam was a region of its own): they merge, most alike first. Only
  // the keys of the pairs a merge touched change.
  std::vector<double> keys(regions.size() - 1);
  auto keyAt = [&](std::size_t j) {
    return regions[j + 1].Type.empty() ? MergeKey(regions[j].Histogram.Counts, regions[j + 1].Histogram.Counts) : 2.0;
  };
  for (std::size_t j = 0; j < keys.size(); ++j) keys[j] = keyAt(j);
  for (;;) {
    double best = 1;
    std::size_t at = keys.size();
    for (std::size_t j = 0; j < keys.size(); ++j) {
      if (keys[j] < best) {
        best = keys[j];
        at = j;
      }
    }
    if (at == keys.size()) break;
    Add(regions[at].Histogram.Counts, regions[at + 1].Histogram.Counts);
    regions[at].Length += regions[at + 1].Length;
    regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(at));
    if (at > 0) keys[at - 1] = keyAt(at - 1);
    if (at < keys.size()) keys[at] = keyAt(at);
  }

  // A region shorter than half a block was never a block of its own: it is
  // what refinement cut out of a block that held a little of something
  // else (a table in a text, a header). It joins the neighbour it is more
  // alike, smallest first, so that the split keeps to the blocks' grain.
  const std::uint64_t shortest = std::max(kMinRegionLength, grid.Length / grid.Blocks / 2);
  while (regions.size() > 1) {
    std::size_t at = regions.size();
    for (std::size_t j = 0; j < regions.size(); ++j) {
      if (regions[j].Length < shortest && regions[j].Type.empty() && (j > 0 || regions[1].Type.empty()) &&
          (at == regions.size() || regions[j].Length < regions[at].Length)) {
        at = j;
      }
    }
    if (at == regions.size()) break;
    const Counts& own = regions[at].Histogram.Counts;
    const bool toLeft =
        at + 1 == regions.size() || !regions[at + 1].Type.empty() ||
        (at > 0 && QuickJensenShannonDivergence(own, regions[at - 1].Histogram.Counts) <=
                       QuickJensenShannonDivergence(own, regions[at + 1].Histogram.Counts));
    const std::size_t into = toLeft ? at - 1 : at + 1;
    Add(regions[into].Histogram.Counts, own);
    regions[into].Length += regions[at].Length;
    if (!toLeft) regions[into].Offset = regions[at].Offset;
    regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(at));
  }

  SetRunEdges(regions, blocks, reader, scratch[0].Read);
  if (reader.Stopped()) return {};

  const ClosestTableFinder finder(tables);
  std::vector<std::optional<ByteEvidence>> evidence(regions.size());
  ForEachIndexIn(regions.size(), team, scratch, [&](std::size_t j, Scratch& own) {
    Region& region = regions[j];
    evidence[j] = SampleBytes(reader, region.Offset, region.Length, region.Histogram.Counts, own.Read);
    region.Offset += offset;
    region.Histogram.Total = static_cast<std::int64_t>(Total(region.Histogram.Counts));
    NameRegion(region, finder, evidence[j] ? &*evidence[j] : nullptr);
  });
  if (reader.Stopped()) return {};
  // Which processor each piece of machine code is for: from a sample of
  // its bytes, since the count keeps no pairs of its blocks. Dense code
  // (RISC-V's compressed instructions, Thumb) has single bytes as even as
  // compressed data's, yet its pairs are plainly code: it is machine code
  // when a set's pairs say so, which no compressed or random bytes passed.
  // The densest code held out (SH-4, RISC-V, Thumb) stays below 7.45 bits
  // a byte over 64 KiB; random and well compressed bytes, above 7.9, need
  // no sample.
  constexpr double kMaxCodeEntropy = 7.7;
  // The tables' costs side by side, made (or found made) at the first
  // region that may be code.
  std::once_flag rowsMade;
  std::shared_ptr<const PairCostRows> rows;
  auto nameSet = [&](Region& region, PairSample& sample) {
    region.Isa.reset();
    const bool mayBeCode = region.Kind == RegionKind::MachineCode ||
                           ((region.Kind == RegionKind::Compressed || region.Kind == RegionKind::RandomLike ||
                             region.Kind == RegionKind::Other) &&
                            region.Figures.Entropy < kMaxCodeEntropy);
    if (sets && mayBeCode && !reader.Stopped()) {
      std::call_once(rowsMade, [&] { rows = PairCostRowsOf(*sets); });
      region.Isa = NameSampledSet(reader, region.Offset - offset, region.Length, *sets, rows.get(), sample);
      if (region.Isa) region.Kind = RegionKind::MachineCode;
    }
  };
  if (sets) {
    ForEachIndexIn(regions.size(), team, scratch, [&](std::size_t j, Scratch& own) { nameSet(regions[j], own.Pairs()); });
  }
  auto sameSet = [](const Region& left, const Region& right) {
    if (!left.Isa || !right.Isa) return !left.Isa && !right.Isa;
    return left.Isa->Name == right.Isa->Name && left.Isa->Endian == right.Isa->Endian;
  };
  // Region j takes in region j + 1: their counts, lengths and sampled
  // evidence, and is named anew.
  auto mergeWithNext = [&](std::size_t j) {
    Region& left = regions[j];
    const Region& right = regions[j + 1];
    Add(left.Histogram.Counts, right.Histogram.Counts);
    left.Histogram.Total += right.Histogram.Total;
    left.Length += right.Length;
    if (evidence[j] && evidence[j + 1]) {
      evidence[j]->Add(*evidence[j + 1]);
    } else {
      evidence[j].reset();
    }
    regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    evidence.erase(evidence.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    NameRegion(left, finder, evidence[j] ? &*evidence[j] : nullptr);
    if (sets) nameSet(left, scratch[0].Pairs());
  };
  // Neighbours of one kind are one region to the reader (the sections of a
  // program differ more among themselves than from any other kind), except
  // where the kind says nothing (other) or the fills differ. Where it says
  // little, the bytes must be alike as well (below kRealChange): padded
  // binary is every table with many zeros (version indexes, relocations,
  // the first stubs of a PLT), and an unsure kind is half a guess.
  auto mergeKinds = [&] {
    for (std::size_t j = 0; j + 1 < regions.size();) {
      Region& left = regions[j];
      const Region& right = regions[j + 1];
      if (left.Kind != right.Kind || left.Kind == RegionKind::Other || left.Fill != right.Fill || !right.Type.empty() ||
          !sameSet(left, right) ||
          ((left.Kind == RegionKind::PaddedBinary || std::min(left.Confidence, right.Confidence) < kSureConfidence) &&
           !(QuickJensenShannonDivergence(left.Histogram.Counts, right.Histogram.Counts) < kRealChange))) {
        ++j;
        continue;
      }
      mergeWithNext(j);
      if (j > 0) --j;  // its new kind may match the one before
    }
  };
  mergeKinds();
  // A seam stands for a real change: neighbours that differ little (below
  // kRealChange) merge, most alike first, unless each is surely a kind of
  // its own. The sections of a program and the parts of one table differ
  // that little among themselves, and are one part to the reader.
  // The divergence of each pair of neighbours, taken again only for the
  // pairs a merge touched.
  std::vector<double> apart(regions.size() > 1 ? regions.size() - 1 : 0);
  auto divergenceAt = [&](std::size_t j) {
    apart[j] = QuickJensenShannonDivergence(regions[j].Histogram.Counts, regions[j + 1].Histogram.Counts);
  };
  for (std::size_t j = 0; j < apart.size(); ++j) divergenceAt(j);
  for (;;) {
    // The most alike of the pairs that may merge: those below kRealChange,
    // and those with a small region of an unsure kind at any divergence.
    double best = std::numeric_limits<double>::infinity();
    std::size_t at = regions.size();
    for (std::size_t j = 0; j + 1 < regions.size(); ++j) {
      const Region& a = regions[j];
      const Region& b = regions[j + 1];
      const bool distinct = (a.Kind != b.Kind && a.Kind != RegionKind::Other && b.Kind != RegionKind::Other &&
                             std::min(a.Confidence, b.Confidence) >= kSureConfidence) ||
                            ApartByEntropy(a, b);
      if (a.Kind == RegionKind::Constant || b.Kind == RegionKind::Constant || !b.Type.empty()) continue;
      // Code for two processors is two parts, however alike its bytes.
      if (a.Isa && b.Isa && !sameSet(a, b)) continue;
      // A small region of an unsure kind is no part of its own either.
      auto slight = [](const Region& r) {
        return r.Length < kSlightRegion && (r.Confidence < kSureConfidence || r.Kind == RegionKind::Other);
      };
      const bool small = (slight(a) && a.Type.empty()) || slight(b);
      if (distinct && !small) continue;
      const double d = apart[j];
      if ((d < kRealChange || small) && d < best) {
        best = d;
        at = j;
      }
    }
    if (at == regions.size()) break;
    mergeWithNext(at);
    apart.erase(apart.begin() + static_cast<std::ptrdiff_t>(at));
    if (at > 0) divergenceAt(at - 1);
    if (at < apart.size()) divergenceAt(at);
  }
  // The merges above leave neighbours of one kind where unsure pieces went
  // into their neighbours.
  mergeKinds();
  // A sliver between two neighbours alike each other (below kRealChange)
  // is a part of theirs, not a part of its own: a string table or a small
  // picture in read-only data, too narrow to see in the band. Not where it
  // is apart from them by entropy (a compressed resource) or a signature
  // starts it; the most alike neighbours first.
  const std::uint64_t sliver = std::min<std::uint64_t>(kSliver, length / kMaxRegions);
  for (;;) {
    double best = kRealChange;
    std::size_t at = 0;  // the sliver's index; none at 0
    for (std::size_t j = 1; j + 1 < regions.size(); ++j) {
      const Region& a = regions[j - 1];
      const Region& b = regions[j];
      const Region& c = regions[j + 1];
      if (a.Kind == RegionKind::Constant || b.Kind == RegionKind::Constant || c.Kind == RegionKind::Constant) continue;
      if (!b.Type.empty() || !c.Type.empty()) continue;
      if (b.Length >= sliver || b.Length >= std::min(a.Length, c.Length)) continue;
      if (ApartByEntropy(a, b) || ApartByEntropy(b, c)) continue;
      // Code for another processor is a part of its own, however short.
      auto otherSet = [&](const Region& x, const Region& y) { return x.Isa && y.Isa && !sameSet(x, y); };
      if (otherSet(a, b) || otherSet(b, c) || otherSet(a, c)) continue;
      const double d = QuickJensenShannonDivergence(a.Histogram.Counts, c.Histogram.Counts);
      if (d < best) {
        best = d;
        at = j;
      }
    }
    if (at == 0) break;
    mergeWithNext(at - 1);
    mergeWithNext(at - 1);
  }
  return regions;
}
