// The integer tallies of one sampled window that a region's evidence
// (ByteEvidence) is figured from: its values at even and at odd offsets,
// the bytes of its UTF-8 sequences, its UTF-16 units of the high bytes
// whose units are only partly text, and the sums of its steps at the
// strides of one to four channels.
//
// A region's windows are a large part of what naming its kind costs, so
// they are tallied by the counting kernel's choice (CountKernel): the
// vector kernels (AVX2; the avx512 kernel's choice runs the AVX2 code too,
// as no AVX-512 tally is written) do the compares and the sums of absolute
// differences 32 bytes at a time, the portable one leaves plain loops to
// the compiler. The values themselves are counted by plain code in every
// kernel. Every kernel gives the same tallies, to the unit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "CountKernel.h"

struct WindowTally {
  std::array<std::uint32_t, 256> Even{};  // the values at even offsets
  std::array<std::uint32_t, 256> Odd{};   // and at odd ones
  // The bytes in whole, well-formed UTF-8 sequences of two to four bytes;
  // 0 without tallying when the window holds no lead byte (0xC2 to 0xF4).
  std::uint64_t Utf8Bytes = 0;
  // The units of high byte 0, 0xD7 or 0xFF that are characters of text
  // (the high bytes whose units are only partly text and always taken):
  // {little-endian, big-endian} of the units from offset 0, then of those
  // from offset 1.
  std::array<std::uint64_t, 4> PartialText{};
  // The sums of |w[i] - w[i - s]| over i = s to the end, for s = 1 to 4
  // (at s - 1).
  std::array<std::uint64_t, 4> Steps{};
};

// The tallies of w (fewer than 2^32 bytes) with the kernel's code, the
// portable code for a kernel this CPU cannot run.
WindowTally TallyWindow(std::span<const std::uint8_t> w, CountKernel kernel);

// Two runs of low bytes, Count values from From each (a Count of 0 holds none).
struct LowRuns {
  std::array<std::uint8_t, 2> From{};
  std::array<std::uint8_t, 2> Count{};
};

// How many of the units of w read from offset align (0 or 1) in one byte
// order have the high byte high and a low byte in one of the runs.
std::uint64_t CountRunUnits(std::span<const std::uint8_t> w, std::size_t align, bool bigEndian, std::uint8_t high,
                            const LowRuns& runs, CountKernel kernel);

// The two most common values of counts but 0 ({first, second}), the lower
// value first on a tie, as the high bytes of a script's units are found.
std::pair<std::size_t, std::size_t> MostCommonHighs(const std::array<std::uint32_t, 256>& counts, CountKernel kernel);
