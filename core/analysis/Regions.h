// A counted range split into regions of alike bytes, each with its figures
// and a kind that says what it most likely holds.
//
// How the split works, and why:
//  1. Blocks. The count's per-block counts (BlockCounts) are merged bottom
//     up: the two neighbours that are most alike merge first, again and
//     again, while they are alike enough. Two neighbours are alike when the
//     Jensen-Shannon divergence of their distributions is small (below
//     kAlikeDivergence bits), or when a likelihood-ratio (G) test of the two
//     sets of counts finds no difference beyond chance. The divergence
//     measures how different two parts look whatever their sizes, which is
//     what a reader means by "another part"; the test keeps the sampling
//     noise of small blocks, which can make two blocks of one random stream
//     look apart, from splitting a uniform part. Merging bottom up needs no
//     window length and no threshold on entropy, so that parts of equal
//     entropy but different bytes (text and machine code) still part, and
//     it yields the "most alike merge first" order that caps the regions at
//     kMaxRegions.
//  2. Seams. Each seam then lies on a block boundary, at worst a block from
//     the true one. It is moved inside the two blocks around it by reading
//     only bytes there. First where their counts put it (each block taken
//     as the mix of the two sides that makes its counts most likely): when
//     the 80 KiB around there start like the left side and end like the
//     right, the seam is in them. Else probes of 4 KiB halve the span while
//     it is long (a probe goes to the side whose distribution explains its
//     bytes better). The last few KiB are cut where the log-likelihood of
//     "left part before, right part after" is highest. Between clearly
//     different parts this puts the seam within a few bytes of the true one,
//     for a few tens of KiB read per seam, plus at most half a block to make
//     the regions' counts exact (a quarter where the count kept the counts
//     of the blocks' halves). A block that straddles a seam between two
//     parts, alike neither, is a segment of its own at first: its two seams
//     are searched for as one.
//  3. Figures. Each region's counts are exact: its whole blocks' counts plus
//     the bytes of its cut blocks, counted from the nearest counts known
//     (the block's start, middle or end). The figures and the kind come
//     from those counts (RegionKind). Neighbours still alike by the rule of
//     step 1 merge, and so do neighbours of one kind other than Other (with
//     one fill for Constant): the sections of a program differ more among
//     themselves than the rule allows, yet are one part to the reader. A
//     region shorter than half a block joins its more alike neighbour: the
//     split keeps to the grain of the blocks it stands on.
//     Padded binary (every table with many zeros) and a kind named unsurely
//     merge so only where the bytes are alike too. A sliver (under 64 KiB
//     and a kMaxRegions-th of the range) between two neighbours alike each
//     other is a part of theirs: a string table inside read-only data.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BlockCounts.h"
#include "ByteFigures.h"
#include "ByteHistogram.h"
#include "CountFile.h"
#include "InstructionSet.h"
#include "ReferenceTables.h"
#include "RegionEvidence.h"

// The most regions a split gives; past it the most alike neighbours merge.
inline constexpr std::size_t kMaxRegions = 256;

// Two neighbours whose Jensen-Shannon divergence (bits) is below this merge.
inline constexpr double kAlikeDivergence = 0.1;

// Neighbours whose divergence (bits) is below this merge once named, unless
// each is surely (kSureConfidence) a kind of its own: a seam stands for a
// real change.
inline constexpr double kRealChange = 0.3;
inline constexpr double kSureConfidence = 0.3;

// The kind of a region: Constant (one value only), Text, Utf16Text, Base64,
// MachineCode, Bitmap, PaddedBinary, Compressed and RandomLike (high entropy,
// parted by the chi-square test), or Other when nothing fits. How each is
// judged from a region's counts and samples of its bytes: RegionEvidence.h.
enum class RegionKind { Constant, Text, Utf16Text, Base64, MachineCode, Bitmap, PaddedBinary, Compressed, RandomLike, Other };

// "constant", "text", "utf16-text", "base64", "machine-code", "bitmap",
// "padded-binary", "compressed", "random-like", "other".
std::string_view RegionKindName(RegionKind kind);

// The chi-square probability below which high-entropy data is Compressed.
inline constexpr double kCompressedChiSquareP = 0.01;

struct Region {
  std::uint64_t Offset = 0;  // in the file
  std::uint64_t Length = 0;
  ByteHistogram Histogram;   // the region's own counts
  ByteFigures Figures;       // of Histogram
  RegionKind Kind = RegionKind::Other;
  int Fill = -1;             // the one value of a Constant region, else -1
  std::string Closest;       // the closest table's title; empty without tables
  double ClosestDivergence = 0;
  // How sure Kind is: its evidence less that of Second, the runner-up
  // (RegionEvidence.h), 0 to 1.
  double Confidence = 0;
  RegionKind Second = RegionKind::Other;
  // What libmagic says of the bytes from the region's start, when a known
  // signature starts it; empty otherwise.
  std::string Type;
  // The instruction set of a MachineCode region, when FindRegions was given
  // sets and the region's bytes are code of one of them; else none.
  std::optional<InstructionSetGuess> Isa;
};

// The kind the closest table (if any) alone gives counts: Constant for one
// value, the table's kind for a shipped table (Compressed or RandomLike by
// the chi-square test for Compressed Data and Random Data), else Other.
RegionKind KindOf(const ByteFigures& figures, const std::optional<ClosestTable>& closest);

// Splits the counted range of the file at path, which starts at offset in
// the file and whose map blocks and counts are blocks, into regions: in file
// order, contiguous, covering the range exactly, at most kMaxRegions, each
// named with the closest of tables. None for an empty range or when blocks
// holds no counts. Reads only bytes around the seams, with readAt; where
// those cannot be read, or no longer match the counts (the file changed),
// a seam stays on its block boundary, so the figures are always those of
// the blocks' counts. Of a file that shrank while it was counted (a block
// holds less than its size, and no later one anything) the regions cover
// what was read: they end where its bytes ended, and none when none were.
//
// Once stop is set (by any thread), no thread reads again and the split
// ends within milliseconds with no regions: a huge file's seams can take
// gigabytes of reading.
//
// With sets, each MachineCode region's instruction set is named from at
// most kInstructionSetSample of its bytes (NameRangeInstructionSet), and so
// is each Compressed, RandomLike or Other one, which becomes MachineCode
// when its pairs are those of code (dense code's bytes look compressed);
// neighbours of machine code merge only when they are of one set: a
// bootloader for one processor before code for another stays two regions.
std::vector<Region> FindRegions(const std::string& path, std::uint64_t offset, const BlockCounts& blocks,
                                const std::vector<ReferenceTable>& tables, ReadAtFunction readAt = ::pread,
                                const std::atomic<bool>* stop = nullptr,
                                const std::vector<InstructionSetTable>* sets = nullptr);

// The figures, kind and closest table of a region whose Histogram is set,
// judged on its counts alone (KindOf's kind, with the confidence counts
// alone give) or, with evidence sampled of its bytes, on both.
void NameRegion(Region& region, const std::vector<ReferenceTable>& tables);
void NameRegion(Region& region, const ClosestTableFinder& tables, const ByteEvidence* evidence = nullptr);
