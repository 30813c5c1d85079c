// What a region's bytes show beyond their counts, and the kind they are
// judged to hold, with how sure that judgement is.
//
// Counts alone cannot tell Base64 from a kernel configuration (both mostly
// letters and digits), UTF-16 Cyrillic from machine code, or photo pixels
// from compressed data: what parts them is order. Base64 uses 65 values and
// nothing else; UTF-16 text keeps one byte of each pair in a narrow set (a
// script's block, or 0); pixels change little from one to the next of a
// channel. So a region is judged on bounded samples of its bytes as well
// as on its counts: kEvidenceSamples windows of kEvidenceWindow bytes,
// spread evenly over it (the whole region when it is that short), 32 KiB
// at most, which costs a region about what moving one seam does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ByteFigures.h"
#include "ByteHistogram.h"
#include "CountKernel.h"
#include "ReferenceTables.h"

enum class RegionKind;

inline constexpr std::size_t kEvidenceWindow = 4096;
inline constexpr std::size_t kEvidenceSamples = 8;

// Tallies over the sampled windows; Add takes one window at a time.
struct ByteEvidence {
  std::uint64_t Sampled = 0;
  std::uint64_t TextBytes = 0;    // printable ASCII, tab, line breaks and whole UTF-8 sequences
  std::uint64_t NulBytes = 0;
  std::uint64_t Base64Bytes = 0;  // the Base64 alphabet, '=' and line breaks
  std::uint64_t Upper = 0, Lower = 0, Digits = 0, LineBreaks = 0;
  std::uint64_t Units = 0;        // UTF-16 code units, in each window's best byte order and alignment
  std::uint64_t TextUnits = 0;    // of them characters of text in one script (or of ASCII)
  double StepDifference = 0;      // the windows' least mean |b[i] - b[i - s]|, s = 1..4, times their size
  double PairDifference = 0;      // the mean |a - b| of two bytes drawn apart, times the windows' size
  std::uint64_t PixelWindows = 0; // windows varied enough to judge smoothness by
  std::uint64_t SmoothWindows = 0;  // of them, smooth at a channel stride in more than one channel

  void Add(std::span<const std::uint8_t> window);
  // The same with the given kernel's window tallies (WindowTally): every
  // kernel gives the same figures.
  void Add(std::span<const std::uint8_t> window, CountKernel kernel);
  // Takes in the tallies of another region's samples (a merged neighbour).
  void Add(const ByteEvidence& other);
};

// The kind of a region, the runner-up and how sure the verdict is: each
// kind scores the strength of its evidence from 0 to 1, and Confidence is
// the winner's score less the runner-up's (0: a toss-up, 1: nothing else
// fits at all). Other scores one less the best of the rest, so that a
// region nothing fits is Other, and surely so.
struct KindVerdict {
  RegionKind Kind;
  RegionKind Second;
  double Confidence = 0;
};

// The verdict on a region with figures, counts and, when its bytes could
// be sampled, evidence; without evidence the counts alone speak (the
// closest of tables, entropy), and less surely.
KindVerdict JudgeKind(const ByteFigures& figures, const ByteHistogram& counts,
                      const std::optional<ClosestTable>& closest, const ClosestTableFinder& tables,
                      const ByteEvidence* evidence);

// Where the windows sampled of a region of length bytes start, in it.
std::array<std::uint64_t, kEvidenceSamples> EvidenceWindows(std::uint64_t length, std::size_t& count);
