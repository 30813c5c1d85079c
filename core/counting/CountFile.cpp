#include "CountFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "ByteCounter.h"
#include "ProcessorCount.h"
#include "Entropy.h"
#include "PairCounts.h"
#include "PlacedBuffer.h"
#include "WordPairs.h"

namespace {

// A request for more threads than this is taken as this many.
constexpr int kMaxThreads = 64;

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Counts of one map block: four tables, so that neighbouring bytes of equal
// value do not make each increment wait for the one before. 8 KiB, which
// stays in the first-level cache and is cheap to clear for every block,
// unlike the pair tables of ByteCounter.
using BlockTables = std::array<std::array<std::uint64_t, 256>, 4>;

void CountPlain(const std::uint8_t* p, std::size_t n, BlockTables& t) {
  const std::uint8_t* const end = p + n;
  while (end - p >= 8) {
    const std::uint64_t w = Load64(p);
    if (w == (w & 0xFF) * kOnes) {
      // A run of one value (padding, holes) is measured in a register and
      // added once.
      const std::uint8_t* q = p + 8;
      while (end - q >= 8 && Load64(q) == w) q += 8;
      t[0][w & 0xFF] += static_cast<std::uint64_t>(q - p);
      p = q;
      continue;
    }
    ++t[0][w & 0xFF];
    ++t[1][(w >> 8) & 0xFF];
    ++t[2][(w >> 16) & 0xFF];
    ++t[3][(w >> 24) & 0xFF];
    ++t[0][(w >> 32) & 0xFF];
    ++t[1][(w >> 40) & 0xFF];
    ++t[2][(w >> 48) & 0xFF];
    ++t[3][w >> 56];
    p += 8;
  }
  for (; p != end; ++p) ++t[0][*p];
}

// Counts of one small map block: one table and the values it holds, so
// that a block of a few bytes costs a few steps, not the clearing of a table.
struct SparseTable {
  std::array<std::uint64_t, 256> Counts{};
  std::array<std::uint8_t, 256> Values{};  // the values counted, in order of their first byte
  int Distinct = 0;

  void Add(const std::uint8_t* p, std::size_t n) {
    for (const std::uint8_t* const end = p + n; p != end; ++p) {
      if (Counts[*p]++ == 0) Values[static_cast<std::size_t>(Distinct++)] = *p;
    }
  }
};

// Blocks below this size are counted in a SparseTable.
constexpr std::uint64_t kSparseBlockSize = 1024;

struct Part;

// What the counting threads share. Every thread writes only its own Part (or
// the pieces it took) and its own map entries; the rest is atomic or guarded
// by the mutex.
struct Shared {
  int Fd = -1;
  ReadAtFunction ReadAt = nullptr;
  const std::atomic<bool>* Stop = nullptr;
  std::uint64_t RangeBegin = 0;
  std::uint64_t RangeEnd = 0;
  BlockGrid Grid;  // no blocks without a map
  std::vector<double>* Map = nullptr;
  CountKernel Kernel = CountKernel::Scalar;
  std::vector<BlockCountsArray>* BlockCounts = nullptr;  // null when not kept
  std::vector<HalfCountsArray>* Halves = nullptr;        // null when not kept
  std::vector<std::uint8_t>* Heads = nullptr;            // kept with the halves
  // Each part reads through a descriptor of its own (several parts).
  bool OwnDescriptors = false;
  // Parts at least this long are read ahead on threads of their own.
  std::uint64_t ReadAheadFrom = UINT64_MAX;
  // Whether such a part reads on its counting thread while the page cache
  // holds its bytes, and starts its reading thread at the first read that
  // would wait for the disk.
  bool ReadAheadWhenUncached = false;

  std::atomic<std::uint64_t> Counted{0};
  // Set by the first failure or stop seen; every thread ends at its next read.
  std::atomic<bool> Abort{false};

  // The pieces of the range the threads take in turn (see CutPieces), and
  // the next one to take; null when each thread has a part of its own.
  std::vector<Part>* Pieces = nullptr;
  std::atomic<std::size_t> NextPiece{0};

  std::mutex Mutex;
  std::condition_variable Finished;
  int Running = 0;    // helper threads not yet finished
  int Error = 0;      // errno of the first failed read
  bool Stopped = false;

  // False when the count must end: a failure elsewhere or a stop request.
  bool Continue() {
    if (Abort.load(std::memory_order_relaxed)) return false;
    if (Stop && Stop->load(std::memory_order_relaxed)) {
      {
        const std::lock_guard lock(Mutex);
        Stopped = true;
      }
      Abort = true;
      return false;
    }
    return true;
  }

  // Reads up to count bytes at pos; the number read, 0 at the end of the
  // file, -1 after a read error (recorded, and every thread told to end).
  long Read(std::uint8_t* buffer, std::size_t count, std::uint64_t pos, int fd = -1) {
    for (;;) {
      const ssize_t n = ReadAt(fd >= 0 ? fd : Fd, buffer, count, static_cast<off_t>(pos));
      if (n >= 0) return static_cast<long>(n);
      if (errno == EINTR) continue;
      const int reason = errno;
      {
        const std::lock_guard lock(Mutex);
        if (Error == 0) Error = reason;
      }
      Abort = true;
      return -1;
    }
  }
};

// One thread's share: a contiguous range, read from Begin to End, or on to
// the end of the file when FollowToEnd is set.
struct Part {
  std::uint64_t Begin = 0;
  std::uint64_t End = 0;
  bool FollowToEnd = false;
  std::uint64_t FirstBlock = 0;  // the map blocks the range holds
  std::uint64_t Blocks = 0;

  std::array<std::uint64_t, 256> Counts{};
  std::uint64_t Bytes = 0;

  // What is taken besides the counts, only when asked for.
  std::unique_ptr<SerialAccumulator> Serial;
  std::unique_ptr<PairCounter> Pairs;

  void AddExtras(const std::uint8_t* data, std::size_t n) {
    if (Serial) Serial->Add({data, n});
    if (Pairs) Pairs->Add({data, n});
  }
};

// Tells the system that the descriptor is read from start to end, as cat
// does: it then reads further ahead of a cold file.
void ReadInOrder(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

// Called after every read of the thread that reports progress.
using Tick = std::function<void()>;

// The reading of one part: positioned reads on the counting thread, or,
// with read-ahead, a thread of its own that reads the part's bytes in order
// into a ring of buffers while the counting thread counts the ones before.
// A cold file then costs about its reading alone, a cached one about the
// larger of the copying and the counting.
class PartReader {
 public:
  // Reads from begin on, up to end or on to the end of the file.
  PartReader(Shared& shared, std::uint64_t begin, std::optional<std::uint64_t> end, bool ahead)
      : shared_(shared), end_(end), next_(begin) {
    // A descriptor of its own, opened anew through /proc, gives the part
    // its own read-ahead state in the system: parts read through one shared
    // descriptor make its sequential read-ahead take each other's reads for
    // random ones. Without /proc the shared one serves.
    if (shared.OwnDescriptors) {
      fd_.Reset(::open(("/proc/self/fd/" + std::to_string(shared.Fd)).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
      if (fd_.IsOpen()) ReadInOrder(fd_.Get());
    }
    if (!ahead) return;
    if (shared.ReadAheadWhenUncached) {
      // A cached file is copied several times faster than it is counted,
      // so a reading thread saves it little time on the clock, and its
      // hand-offs and the bytes crossing between the cores cost a tenth or
      // more of the count's CPU time. It pays where reads wait for the disk.
      untilUncached_ = true;
      return;
    }
    StartReadAhead(begin);
  }

  ~PartReader() { Stop(); }

  void Stop() {
    if (!thread_.joinable()) return;
    quit_ = true;
    consumed_.store(kQuit, std::memory_order_release);
    consumed_.notify_one();
    thread_.join();
  }

  PartReader(const PartReader&) = delete;
  PartReader& operator=(const PartReader&) = delete;

  // Up to want bytes at pos: how many (0 at the end of the file, -1 after a
  // failure, recorded in shared), and data pointing at them until the next
  // call.
  long Read(std::size_t want, std::uint64_t pos, const std::uint8_t*& data) {
    if (untilUncached_) {
      const long n = ReadCached(want, pos, data);
      if (n != kUncached) return n;
      untilUncached_ = false;
      StartReadAhead(pos);
    }
    if (!ring_ || pos != next_ || (end_ && pos >= *end_)) return ReadHere(want, pos, data);
    for (;;) {
      if (have_) {
        const std::size_t left = length_ - offset_;
        if (left > 0) {
          const std::size_t n = std::min(want, left);
          data = ring_.get() + (slot_ % kSlots) * kSlotSize + offset_;
          offset_ += n;
          next_ += n;
          return static_cast<long>(n);
        }
        have_ = false;
        ++slot_;
        consumed_.store(slot_, std::memory_order_release);
        // The reading thread waits for a whole batch of free slots (see
        // ReadAhead): only the slot that completes one can wake it.
        if (slot_ % kBatch == 0) consumed_.notify_one();
      }
      std::uint64_t produced = produced_.load(std::memory_order_acquire);
      while (produced <= slot_) {
        produced_.wait(produced, std::memory_order_acquire);
        produced = produced_.load(std::memory_order_acquire);
      }
      const long n = lengths_[slot_ % kSlots];
      if (n <= 0) return n;  // the end, a failure or a stop; stays so
      have_ = true;
      length_ = static_cast<std::size_t>(n);
      offset_ = 0;
    }
  }

 private:
  // The reading thread copies several times faster than the counting
  // thread counts, so it mostly waits for free slots. Each wait and wake
  // is a few system calls (and a spin with sched_yield in the standard
  // library's atomic wait), which under a hypervisor took 5-8% of a
  // one-thread count's CPU time when they came once a slot; waiting for
  // half the ring at a time makes them a quarter as many.
  static constexpr std::size_t kSlots = 8;
  static constexpr std::size_t kBatch = kSlots / 2;
  static constexpr std::size_t kSlotSize = std::size_t{256} << 10;
  static constexpr std::uint64_t kQuit = std::uint64_t{1} << 62;

  // A read the page cache serves whole or in part without waiting for the
  // disk, as ReadHere; kUncached when it would wait (or the system cannot
  // tell: the reading thread then reads, and reports any failure).
  static constexpr long kUncached = -2;
  long ReadCached(std::size_t want, std::uint64_t pos, const std::uint8_t*& data) {
    std::uint8_t* const into = Place(pos);
    const iovec piece{into, std::min(want, kCountReadSize)};
    const int fd = fd_.IsOpen() ? fd_.Get() : shared_.Fd;
    for (;;) {
      const ssize_t n = ::preadv2(fd, &piece, 1, static_cast<off_t>(pos), RWF_NOWAIT);
      if (n >= 0) {
        data = into;
        return static_cast<long>(n);
      }
      if (errno != EINTR) return kUncached;
    }
  }

  // Reads from begin on on a thread of its own, which the counting thread's
  // reads then take their bytes from.
  void StartReadAhead(std::uint64_t begin) {
    ring_ = MakeReadBuffer(kSlots * kSlotSize, begin);
    next_ = begin;
    try {
      thread_ = std::jthread([this, begin] { ReadAhead(begin); });
    } catch (const std::system_error&) {
      ring_.reset();  // no thread to spare: read on the counting thread
    }
  }

  long ReadHere(std::size_t want, std::uint64_t pos, const std::uint8_t*& data) {
    std::uint8_t* const into = Place(pos);
    data = into;
    return shared_.Read(into, std::min(want, kCountReadSize), pos, fd_.Get());
  }

  // Where the counting thread's own read of the bytes at pos goes. Map
  // blocks start anywhere: each read keeps the placement.
  std::uint8_t* Place(std::uint64_t pos) {
    if (!buffer_) buffer_ = MakeReadBuffer(kCountReadSize + kReadSlack);
    return buffer_.For(pos);
  }

  // The reading thread: fills slot after slot until the part's end, the
  // file's end, a failure, a stop or the reader's destruction. Its last slot
  // says why it ended (0 or -1), unless the part's end was reached, past
  // which the counting thread never asks.
  void ReadAhead(std::uint64_t pos) {
    for (std::uint64_t k = 0; !end_ || pos < *end_; ++k) {
      std::uint64_t consumed = consumed_.load(std::memory_order_acquire);
      if (consumed + kSlots <= k) {
        // The ring is full: wait until a batch of slots is free, the first
        // multiple of kBatch given back that frees slot k (or a stop).
        const std::uint64_t wanted = (k - kSlots + kBatch) / kBatch * kBatch;
        while (consumed < wanted) {
          consumed_.wait(consumed, std::memory_order_acquire);
          consumed = consumed_.load(std::memory_order_acquire);
        }
      }
      if (quit_) return;
      const std::size_t want =
          end_ ? static_cast<std::size_t>(std::min<std::uint64_t>(kSlotSize, *end_ - pos)) : kSlotSize;
      const long n =
          shared_.Abort.load(std::memory_order_relaxed) ? -1 : shared_.Read(ring_.get() + (k % kSlots) * kSlotSize, want, pos, fd_.Get());
      lengths_[k % kSlots] = n;
      produced_.store(k + 1, std::memory_order_release);
      produced_.notify_one();
      if (n <= 0) return;
      pos += static_cast<std::uint64_t>(n);
    }
  }

  Shared& shared_;
  ZvDescriptor fd_;  // this part's own descriptor; none to read through the shared one
  const std::optional<std::uint64_t> end_;
  std::uint64_t next_;  // where the counting thread's next read starts
  PlacedBuffer buffer_;
  PlacedBuffer ring_;  // kSlots slots of kSlotSize bytes
  long lengths_[kSlots] = {};
  std::atomic<std::uint64_t> produced_{0};  // slots filled
  std::atomic<std::uint64_t> consumed_{0};  // slots given back
  std::atomic<bool> quit_{false};
  std::uint64_t slot_ = 0;  // the slot being read from
  bool have_ = false;
  bool untilUncached_ = false;  // reads stay here until the page cache lacks their bytes
  std::size_t length_ = 0;
  std::size_t offset_ = 0;
  std::jthread thread_;  // last: it ends before the rest goes
};

// Reads [pos, end) (or to the end of the file when end is nullopt) through
// reader, handing every piece to add. False when the count must end.
template <typename Add>
bool ReadSpan(Shared& shared, PartReader& reader, std::uint64_t pos, std::optional<std::uint64_t> end,
              const Tick* tick, bool& atEnd, Add&& add) {
  atEnd = false;
  while (!end || pos < *end) {
    if (!shared.Continue()) return false;
    const std::size_t want = end ? static_cast<std::size_t>(std::min<std::uint64_t>(kCountReadSize, *end - pos))
                                 : kCountReadSize;
    const std::uint8_t* data = nullptr;
    const long n = reader.Read(want, pos, data);
    if (n < 0) return false;
    if (n == 0) {
      atEnd = true;  // the file shrank, or this is its end
      return true;
    }
    add(data, static_cast<std::size_t>(n));
    pos += static_cast<std::uint64_t>(n);
    shared.Counted.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
    if (tick) (*tick)();
  }
  return true;
}

void CountPart(Shared& shared, Part& part, const Tick* tick) {
  PartReader reader(shared, part.Begin, part.FollowToEnd ? std::nullopt : std::optional(part.End),
                    part.End - part.Begin >= shared.ReadAheadFrom);
  bool atEnd = false;
  if (shared.Grid.Blocks == 0) {
    // The pairs, when they are counted, hold the counts of the bytes: every
    // byte but the last starts one. Counting the bytes besides would cost
    // as much again.
    const auto counter = part.Pairs ? nullptr : std::make_unique<ByteCounter>(shared.Kernel);
    auto add = [&](const std::uint8_t* data, std::size_t n) {
      if (counter) counter->Add({data, n});
      part.AddExtras(data, n);
    };
    if (!ReadSpan(shared, reader, part.Begin, part.End, tick, atEnd, add)) return;
    if (part.FollowToEnd && !atEnd && !ReadSpan(shared, reader, part.End, std::nullopt, tick, atEnd, add)) return;
    part.Counts = counter ? counter->Counts() : part.Pairs->ByteCounts();
    part.Bytes = counter ? counter->Size() : part.Pairs->Size();
    return;
  }

  // With a map every block is counted on its own, and its counts are added
  // to the part's. Large blocks go through the pair counter, whose tables
  // are merged once a block: the merge is then a small share of the block's
  // work. Middling blocks use four plain tables, cheap to clear every block;
  // tiny ones a sparse table.
  const BlockGrid& grid = shared.Grid;
  const std::uint64_t smallest = grid.Length / grid.Blocks;
  const bool pairKernel = smallest >= kPairKernelMapBlockSize;
  const bool sparse = smallest < kSparseBlockSize;
  const auto tables = pairKernel || sparse ? nullptr : std::make_unique<BlockTables>();
  const auto counter = pairKernel ? std::make_unique<ByteCounter>(shared.Kernel) : nullptr;
  const auto few = sparse ? std::make_unique<SparseTable>() : nullptr;
  const auto terms = std::make_unique<EntropyTerms>();
  std::array<std::uint64_t, 256> before{};  // the counter's counts at the block's start
  // Bytes of the block still to come before its middle, where its first
  // half's counts are taken; 0 when they are not (kept).
  std::uint64_t toMiddle = 0;
  HalfCountsArray* half = nullptr;
  // Where the rest of the block's head goes, and how many bytes of it are
  // still to come; 0 when heads are not kept.
  std::uint8_t* head = nullptr;
  std::uint64_t headLeft = 0;
  auto add = [&](const std::uint8_t* data, std::size_t n) {
    if (headLeft > 0) {
      const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(headLeft, n));
      std::memcpy(head, data, taken);
      head += taken;
      headLeft -= taken;
    }
    if (pairKernel && toMiddle > 0 && n >= toMiddle) {
      const std::size_t first = static_cast<std::size_t>(toMiddle);
      counter->Add({data, first});
      const std::array<std::uint64_t, 256> now = counter->Counts();
      for (std::size_t v = 0; v < 256; ++v) (*half)[v] = static_cast<std::uint32_t>(now[v] - before[v]);
      toMiddle = 0;
      counter->Add({data + first, n - first});
    } else if (pairKernel) {
      counter->Add({data, n});
      toMiddle -= std::min<std::uint64_t>(toMiddle, n);
    } else if (sparse) {
      few->Add(data, n);
    } else {
      CountPlain(data, n, *tables);
    }
    part.AddExtras(data, n);
  };
  // Ends a block: its counts go to the part, its entropy (and counts, when
  // kept) to map entry index unless it is the part past the range.
  auto collect = [&](bool toMap, std::uint64_t index) {
    if (sparse) {
      std::sort(few->Values.begin(), few->Values.begin() + few->Distinct);
      std::array<std::uint64_t, 256> present{};  // the counts of the values present, in value order
      std::array<std::uint64_t, 256>* const kept =
          toMap && shared.BlockCounts ? &(*shared.BlockCounts)[index] : nullptr;
      for (int k = 0; k < few->Distinct; ++k) {
        const std::uint8_t v = few->Values[static_cast<std::size_t>(k)];
        const std::uint64_t c = std::exchange(few->Counts[v], 0);
        present[static_cast<std::size_t>(k)] = c;
        part.Counts[v] += c;
        part.Bytes += c;
        if (kept) (*kept)[v] = c;
      }
      // Zeros and ones add nothing to the entropy's sum, so the present
      // counts in value order give exactly ShannonEntropy of the block.
      if (toMap) (*shared.Map)[index] = ShannonEntropy(present, *terms);
      few->Distinct = 0;
      return;
    }
    std::array<std::uint64_t, 256> counts{};
    std::uint64_t bytes = 0;
    if (pairKernel) {
      const std::array<std::uint64_t, 256> now = counter->Counts();
      for (std::size_t v = 0; v < 256; ++v) counts[v] = now[v] - before[v];
      before = now;
    } else {
      for (const auto& table : *tables) {
        for (std::size_t v = 0; v < 256; ++v) counts[v] += table[v];
      }
      *tables = {};
    }
    for (std::size_t v = 0; v < 256; ++v) {
      bytes += counts[v];
      part.Counts[v] += counts[v];
    }
    part.Bytes += bytes;
    if (!toMap) return;
    (*shared.Map)[index] = ShannonEntropy(counts, *terms);
    if (shared.BlockCounts) (*shared.BlockCounts)[index] = counts;
  };
  for (std::uint64_t i = part.FirstBlock; i < part.FirstBlock + part.Blocks && !atEnd; ++i) {
    const std::uint64_t begin = shared.RangeBegin + grid.Begin(i);
    const std::uint64_t end = shared.RangeBegin + grid.End(i);
    half = pairKernel && shared.Halves ? &(*shared.Halves)[i] : nullptr;
    toMiddle = half ? grid.Size(i) / 2 : 0;
    head = pairKernel && shared.Heads ? shared.Heads->data() + i * kBlockHeadBytes : nullptr;
    headLeft = head ? std::min<std::uint64_t>(kBlockHeadBytes, grid.Size(i)) : 0;
    if (!ReadSpan(shared, reader, begin, end, tick, atEnd, add)) return;
    collect(true, i);
  }
  // What the file grew by is counted, but lies outside the map.
  if (part.FollowToEnd && !atEnd) {
    if (!ReadSpan(shared, reader, part.End, std::nullopt, tick, atEnd, add)) return;
    collect(false, 0);
  }
}

// The smallest piece of a range shared out in turn: a few milliseconds of
// counting, so that threads end that close together; four reads, so that
// taking a piece costs nothing beside them.
constexpr std::uint64_t kMinPiece = std::uint64_t{1} << 20;

// Cuts [begin, end) into pieces for threads that take them in turn, as
// guided scheduling does: each a quarter of what is left over the threads'
// count, whole reads, no smaller than kMinPiece. Fixed halves end as far
// apart as a core was taken from one of them by something else (a build, the
// system), which a two-core machine sees in most counts; with pieces the
// thread that got less time takes fewer. Large first pieces keep each
// thread's reads in one place for long, which the system's read-ahead of a
// cold file follows; the count is merged once a piece, which a few dozen
// pieces make a small cost.
std::vector<Part> CutPieces(std::uint64_t begin, std::uint64_t end, std::size_t threads, bool followToEnd) {
  std::vector<Part> pieces;
  for (std::uint64_t pos = begin; pos < end;) {
    const std::uint64_t share = std::max<std::uint64_t>((end - pos) / (4 * threads), kMinPiece);
    const std::uint64_t whole = (share + kCountReadSize - 1) / kCountReadSize * kCountReadSize;
    const std::uint64_t size = std::min(whole, end - pos);
    Part& piece = pieces.emplace_back();
    piece.Begin = pos;
    piece.End = pos + size;
    pos += size;
  }
  if (pieces.empty()) pieces.emplace_back().Begin = begin;  // an empty range still reads to the end of a grown file
  pieces.back().End = end;
  pieces.back().FollowToEnd = followToEnd;
  return pieces;
}

// Counts the pieces of shared.Pieces, taking the next one left until none
// is: each piece gets the counts of its own bytes. One reader and one
// counter serve all the pieces the thread takes.
void CountPieces(Shared& shared, const Tick* tick) {
  PartReader reader(shared, shared.RangeBegin, std::nullopt, false);
  const auto counter = std::make_unique<ByteCounter>(shared.Kernel);
  std::array<std::uint64_t, 256> before{};
  auto add = [&](const std::uint8_t* data, std::size_t n) { counter->Add({data, n}); };
  for (;;) {
    const std::size_t k = shared.NextPiece.fetch_add(1, std::memory_order_relaxed);
    if (k >= shared.Pieces->size()) return;
    Part& piece = (*shared.Pieces)[k];
    const std::uint64_t sizeBefore = counter->Size();
    bool atEnd = false;
    if (!ReadSpan(shared, reader, piece.Begin, piece.End, tick, atEnd, add)) return;
    if (piece.FollowToEnd && !atEnd && !ReadSpan(shared, reader, piece.End, std::nullopt, tick, atEnd, add)) return;
    const std::array<std::uint64_t, 256> now = counter->Counts();
    for (std::size_t v = 0; v < 256; ++v) piece.Counts[v] = now[v] - before[v];
    before = now;
    piece.Bytes = counter->Size() - sizeBefore;
  }
}

bool SameState(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

CountStatus Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return CountStatus::Failed;
}

}  // namespace

bool RangeFits(std::uint64_t size, std::uint64_t offset, std::optional<std::uint64_t> length, std::string* error) {
  if (offset > size) {
    if (error) *error = "The range starts past the end of the file (" + std::to_string(size) + " bytes)";
    return false;
  }
  // Compared without adding: offset + length may pass 2^64.
  if (length && *length > size - offset) {
    if (error) *error = "The range ends past the end of the file (" + std::to_string(size) + " bytes)";
    return false;
  }
  return true;
}

namespace {

// ChooseThreads with the usable processors already asked.
int ThreadsFor(std::uint64_t bytes, int usable) {
  if (bytes < kMinBytesForThreads) return 1;
  return std::clamp(usable, 1, kMaxChosenThreads);
}

}  // namespace

int ChooseThreads(std::uint64_t bytes) { return ThreadsFor(bytes, UsableProcessors()); }

std::uint32_t MapBlocksFor(std::uint64_t bytes) {
  // A file large enough for kMinPairMapBlocks pair-counter blocks gets
  // blocks at least that large, so that the map costs little over a count.
  const std::uint64_t smallest =
      bytes >= kPairKernelMapBlockSize * kMinPairMapBlocks ? kPairKernelMapBlockSize : kMinMapBlockSize;
  const std::uint64_t blocks = bytes / smallest;
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(blocks, 1, kMaxMapBlocks));
}

CountStatus CountFile(const CountRequest& request, CountResult& result, std::string* error) {
  std::string reason;
  const std::optional<SizedInput> file = OpenSizedInput(request.Path, &reason);
  if (!file) return Fail(error, reason);
  ReadInOrder(file->File.Get());
  const std::uint64_t size = file->Size;

  if (!RangeFits(size, request.Offset, request.Length, &reason)) return Fail(error, reason);
  const std::uint64_t length = request.Length.value_or(size - request.Offset);

  Shared shared;
  shared.Fd = file->File.Get();
  shared.ReadAt = request.ReadAt ? request.ReadAt : ::pread;
  shared.Stop = request.Stop;
  shared.Kernel = request.Kernel.value_or(DefaultKernel());
  shared.RangeBegin = request.Offset;
  shared.RangeEnd = request.Offset + length;

  // The range is cut into units that are never split between threads: the
  // map's blocks, so that the map does not depend on the thread count, or
  // else reads.
  std::vector<double> map;
  BlockCounts blocks;
  BlockGrid units = BlockGrid::For(length, (length + kCountReadSize - 1) / kCountReadSize);
  if (request.MapBlocks > 0 && length > 0) {
    shared.Grid = BlockGrid::For(length, request.MapBlocks);
    units = shared.Grid;
    map.assign(units.Blocks, 0.0);
    shared.Map = &map;
    blocks.Grid = shared.Grid;
    if (units.Blocks <= kMaxCountedBlocks) {
      blocks.Counts.assign(units.Blocks, BlockCountsArray{});
      shared.BlockCounts = &blocks.Counts;
      const std::uint64_t largest = (length + units.Blocks - 1) / units.Blocks;
      if (length / units.Blocks >= kPairKernelMapBlockSize && largest / 2 < (std::uint64_t{1} << 32)) {
        blocks.Halves.assign(units.Blocks, HalfCountsArray{});
        shared.Halves = &blocks.Halves;
        blocks.Heads.assign(units.Blocks * kBlockHeadBytes, 0);
        shared.Heads = &blocks.Heads;
      }
    }
  }
  // Asked once: each asking reads several files of /sys and /proc.
  const int usable = UsableProcessors();
  const int wanted = request.Threads > 0 ? std::min(request.Threads, kMaxThreads) : ThreadsFor(length, usable);
  const auto threads =
      static_cast<std::size_t>(std::clamp<std::uint64_t>(units.Blocks, 1, static_cast<std::uint64_t>(wanted)));
  shared.OwnDescriptors = threads > 1;
  // Reading ahead on threads of their own pays where a core would else
  // wait: while the counting threads leave one free.
  const bool spareCore = static_cast<int>(threads) < usable;
  if (!request.ReadAhead) {
    shared.ReadAheadFrom = spareCore ? kMinBytesForReadAhead : UINT64_MAX;
    // Only the system's own reads can be asked whether the cache holds
    // their bytes.
    shared.ReadAheadWhenUncached = request.ReadAt == ReadAtFunction{::pread};
  } else {
    shared.ReadAheadFrom = *request.ReadAhead ? 0 : UINT64_MAX;
  }

  // A plain count of the whole range is shared out in pieces; a map's
  // blocks, the serial figures and the pairs keep a part per thread, joined
  // in order at the seams, and so does a part with a reading thread, which
  // reads on in order.
  const bool sharedOut = threads > 1 && shared.Grid.Blocks == 0 && !request.Serial && !request.Pairs &&
                         shared.ReadAheadFrom == UINT64_MAX;
  std::vector<Part> pieces;
  if (sharedOut) {
    pieces = CutPieces(shared.RangeBegin, shared.RangeEnd, threads, !request.Length);
    shared.Pieces = &pieces;
  }
  const auto count = [&shared, sharedOut](Part& part, const Tick* ticker) {
    if (sharedOut) {
      CountPieces(shared, ticker);
    } else {
      CountPart(shared, part, ticker);
    }
  };

  std::vector<Part> parts(threads);
  for (std::size_t t = 0; t < threads; ++t) {
    Part& part = parts[t];
    part.FirstBlock = units.Blocks * t / threads;
    part.Blocks = units.Blocks * (t + 1) / threads - part.FirstBlock;
    part.Begin = shared.RangeBegin + units.Begin(part.FirstBlock);
    part.End = shared.RangeBegin + units.Begin(part.FirstBlock + part.Blocks);
    // With a map, the range is the length the file had at the start: what a
    // growing file adds would lie in no block, and the map and the regions
    // must cover exactly the bytes counted.
    part.FollowToEnd = !request.Length && t + 1 == threads && shared.Grid.Blocks == 0;
    if (request.Serial) part.Serial = std::make_unique<SerialAccumulator>(part.Begin - shared.RangeBegin, shared.Kernel);
    if (request.Pairs) part.Pairs = std::make_unique<PairCounter>(shared.Kernel);
  }

  auto nextReport = std::chrono::steady_clock::now() + kProgressInterval;
  const Tick tick = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now < nextReport) return;
    nextReport = now + kProgressInterval;
    request.Progress(shared.Counted.load(std::memory_order_relaxed), length);
  };
  const Tick* const reporter = request.Progress ? &tick : nullptr;

  {
    // The calling thread counts the first part and reports progress; helpers
    // count the others. A helper that cannot be started leaves its part to
    // the calling thread.
    std::vector<std::jthread> helpers;
    std::vector<std::size_t> inline_parts;
    for (std::size_t t = 1; t < threads; ++t) {
      try {
        {
          const std::lock_guard lock(shared.Mutex);
          ++shared.Running;
        }
        helpers.emplace_back([&shared, &count, &part = parts[t]] {
          count(part, nullptr);
          {
            const std::lock_guard lock(shared.Mutex);
            --shared.Running;
          }
          shared.Finished.notify_one();
        });
      } catch (const std::system_error&) {
        const std::lock_guard lock(shared.Mutex);
        --shared.Running;
        inline_parts.push_back(t);
      }
    }
    count(parts[0], reporter);
    for (const std::size_t t : inline_parts) count(parts[t], reporter);
    std::unique_lock lock(shared.Mutex);
    while (shared.Running > 0) {
      shared.Finished.wait_for(lock, kProgressInterval, [&] { return shared.Running == 0; });
      if (reporter) {
        lock.unlock();
        tick();
        lock.lock();
      }
    }
  }

  if (shared.Error != 0) return Fail(error, std::strerror(shared.Error));
  if (shared.Stopped) {
    if (error) *error = "cancelled";
    return CountStatus::Cancelled;
  }

  if (sharedOut) parts = std::move(pieces);

  struct stat after {};
  const bool changed = ::fstat(file->File.Get(), &after) != 0 || !SameState(file->Opened, after);

  // The parts are read at once: where the file shrank, a part may have met
  // its end while a later one had read bytes past it before. The count keeps
  // one run of bytes from the range's start, up to the end of the first part
  // that ended short, so that the map's blocks and the regions cover exactly
  // what it holds.
  for (std::size_t t = 0; t + 1 < parts.size(); ++t) {
    if (parts[t].Bytes >= parts[t].End - parts[t].Begin) continue;
    for (std::size_t later = t + 1; later < parts.size(); ++later) {
      const Part& part = parts[later];
      for (std::uint64_t i = part.FirstBlock; i < part.FirstBlock + part.Blocks && !map.empty(); ++i) {
        map[i] = 0;
        if (blocks.Kept()) blocks.Counts[i] = {};
        if (!blocks.Halves.empty()) blocks.Halves[i] = {};
      }
    }
    parts.resize(t + 1);
    break;
  }

  CountResult counted;
  for (const Part& part : parts) {
    for (std::size_t v = 0; v < 256; ++v) counted.Histogram.Counts[v] += part.Counts[v];
    counted.Histogram.Total += static_cast<std::int64_t>(part.Bytes);
  }
  counted.Length = length;
  counted.Changed = changed;
  counted.EntropyMap = std::move(map);
  // The parts are joined in order, which takes in what spans their seams.
  for (std::size_t t = 1; t < parts.size(); ++t) {
    if (request.Serial) parts[0].Serial->Append(*parts[t].Serial);
    if (request.Pairs) parts[0].Pairs->Append(*parts[t].Pairs);
  }
  if (request.Serial) counted.Serial = parts[0].Serial->Figures();
  if (request.Pairs) counted.Pairs = parts[0].Pairs->Counts();
  counted.Blocks = std::move(blocks);
  if (request.Progress) request.Progress(static_cast<std::uint64_t>(counted.Histogram.Total), length);
  result = std::move(counted);
  return CountStatus::Done;
}

CountStatus CountStream(int fd, const std::atomic<bool>* stop, ByteHistogram& histogram, std::string* error,
                        SerialAccumulator* serial, StreamHead* head) {
  const PlacedBuffer buffer = MakeReadBuffer(kCountReadSize);
  const auto counter = std::make_unique<ByteCounter>();
  for (;;) {
    if (stop && stop->load(std::memory_order_relaxed)) {
      if (error) *error = "cancelled";
      return CountStatus::Cancelled;
    }
    const ssize_t n = ::read(fd, buffer.get(), kCountReadSize);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(error, std::strerror(errno));
    }
    counter->Add({buffer.get(), static_cast<std::size_t>(n)});
    if (serial) serial->Add({buffer.get(), static_cast<std::size_t>(n)});
    if (head) head->Add({buffer.get(), static_cast<std::size_t>(n)});
  }
  histogram.Counts = counter->Counts();
  histogram.Total = static_cast<std::int64_t>(counter->Size());
  return CountStatus::Done;
}
