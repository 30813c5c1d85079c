// Counting a file, or a range of it, into a histogram on several threads,
// with progress, a stop request and an entropy map taken in the same pass.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BlockCounts.h"
#include "ByteHistogram.h"
#include "SerialFigures.h"
#include "StreamHead.h"
#include "CountKernel.h"
#include "SizedInput.h"

// The size of each positioned read: large enough that the calls cost little
// beside the copy, small enough to stay in a core's second-level cache until
// it is counted.
inline constexpr std::size_t kCountReadSize = std::size_t{256} << 10;

// Ranges shorter than this are counted on one thread: starting threads
// would cost more than they gain.
inline constexpr std::uint64_t kMinBytesForThreads = std::uint64_t{4} << 20;

// Parts shorter than this are read on their counting thread unless read-ahead
// is asked for: a reading thread would cost more to start than it saves.
inline constexpr std::uint64_t kMinBytesForReadAhead = std::uint64_t{2} << 20;

// The most threads a count chooses by itself.
inline constexpr int kMaxChosenThreads = 8;

// The entropy map the window asks for: at most this many blocks, none
// smaller than kMinMapBlockSize (unless the range is). The count keeps the
// 256 counts of each block for maps up to this size (kMaxCountedBlocks).
inline constexpr std::uint32_t kMaxMapBlocks = 4096;
static_assert(kMaxMapBlocks <= kMaxCountedBlocks, "the window's map keeps its block counts");
inline constexpr std::uint64_t kMinMapBlockSize = 4096;
// Map blocks of this size or more are counted by the pair counter, merged
// once a block; smaller ones by plain per-block tables, which are slower per
// byte but cheap to start. MapBlocksFor gives a range long enough for
// kMinPairMapBlocks such blocks no smaller blocks (a 1 GiB file: 1024 blocks
// of 1 MiB).
inline constexpr std::uint64_t kPairKernelMapBlockSize = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kMinPairMapBlocks = 256;

struct CountRequest {
  std::string Path;
  // The range to count. Without a Length the range runs to the end of the
  // file, and, without a map, a file that grows while it is read is counted
  // up to where it ended when its last range was read; with a map the range
  // is the file's length when the count started. Of a file that shrank, the
  // count holds the bytes from the range's start up to the first place a
  // read found the end, whatever other threads read past it.
  std::uint64_t Offset = 0;
  std::optional<std::uint64_t> Length;
  // 0 chooses: the hardware threads, at most kMaxChosenThreads, and 1 for a
  // range under kMinBytesForThreads. Every thread count gives the same result.
  int Threads = 0;
  // Receives the bytes counted so far and the range's length when the count
  // started. It is called on the thread that called CountFile, never more
  // often than every kProgressInterval, with rising values, and once more with
  // the bytes counted when the count succeeds. Never per read.
  std::function<void(std::uint64_t counted, std::uint64_t length)> Progress;
  // Checked by every counting thread between reads; once it reads true the
  // count stops and fails with CountStatus::Cancelled.
  const std::atomic<bool>* Stop = nullptr;
  // 0 for no map; otherwise the range is cut into MapBlocks blocks by
  // BlockGrid's rule (fewer, one per byte, when the range is shorter), and
  // the entropy of each is recorded, with its 256 counts for up to
  // kMaxCountedBlocks blocks. Nothing of the map depends on the thread count.
  std::uint32_t MapBlocks = 0;
  // Also take ent's serial correlation and Monte Carlo pi of the range, and
  // count its byte pairs. Each costs time over a plain count, so each is
  // taken only when asked for.
  bool Serial = false;
  bool Pairs = false;
  // The counting kernel; the process's default (DefaultKernel) without.
  std::optional<CountKernel> Kernel;
  // Whether each counting thread has a reading thread of its own that reads
  // ahead of it, so that reading and counting overlap. Without a choice:
  // where the counting threads leave a core free, for parts of
  // kMinBytesForReadAhead or more, from the first read that the page cache
  // cannot serve at once (a cached file is read on the counting threads).
  // Every choice gives the same result.
  std::optional<bool> ReadAhead;
  // The system's pread unless a test puts a failing one in its place.
  ReadAtFunction ReadAt = ::pread;
};

inline constexpr auto kProgressInterval = std::chrono::milliseconds(40);

struct CountResult {
  // Counts of the bytes read; Total is how many were read.
  ByteHistogram Histogram;
  // The range's length when the count started.
  std::uint64_t Length = 0;
  // The file's size or modification time differed after the count from
  // before it: the counts are of what was read, which may be of neither.
  bool Changed = false;
  // Each map block's Shannon entropy in bits per byte (0 to 8), and the
  // blocks with their counts; empty without a map or for an empty range. A
  // block the file no longer reached has the entropy and counts of what was
  // read of it (0 for none). The blocks' counts always add up to Histogram.
  std::vector<double> EntropyMap;
  // With Serial asked for: the figures of the bytes read.
  std::optional<SerialFigures> Serial;
  // With Pairs asked for: kPairCount counts of the pairs of successive bytes
  // read, index PairIndex(a, b), pairs across the threads' seams included;
  // empty otherwise.
  std::vector<std::uint64_t> Pairs;
  BlockCounts Blocks;
};

enum class CountStatus { Done, Failed, Cancelled };

// Counts the request's range of the regular file at its path. On Done
// replaces result. On Failed (missing path, not a regular file, a range that
// starts or ends past the end of the file, an open or read error in any of
// the ranges) and on Cancelled leaves result exactly as it was and, when
// error is given, stores the reason there ("cancelled" for a stop).
CountStatus CountFile(const CountRequest& request, CountResult& result, std::string* error = nullptr);

// Counts what the descriptor reads until its end (a pipe, a terminal,
// standard input), on the calling thread, checking stop between reads.
// Same result and failure contract as CountFile, without a map. With serial
// given, the bytes read are also added to it; with head given, it keeps the
// first of them (to type the stream by).
CountStatus CountStream(int fd, const std::atomic<bool>* stop, ByteHistogram& histogram,
                        std::string* error = nullptr, SerialAccumulator* serial = nullptr,
                        StreamHead* head = nullptr);

// Whether the range of length bytes (to the end without one) at offset lies
// inside a file of size bytes; false with the reason in error when it
// starts or ends past the end. Every command that takes a range checks it so.
bool RangeFits(std::uint64_t size, std::uint64_t offset, std::optional<std::uint64_t> length,
               std::string* error = nullptr);

// The threads a request with Threads == 0 uses for a range of bytes: 1 for a
// small range, else the processors the process may use (its CPU affinity and
// cgroup quota, see ProcessorCount.h), at most kMaxChosenThreads.
int ChooseThreads(std::uint64_t bytes);

// The number of map blocks for a range of bytes: kMaxMapBlocks, fewer where
// the blocks would be smaller than kMinMapBlockSize, or, for a range of
// 256 MiB or more, smaller than kPairKernelMapBlockSize; at least 1.
std::uint32_t MapBlocksFor(std::uint64_t bytes);
