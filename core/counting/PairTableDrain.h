// The scan that keeps the pair counter's 16-bit counts from wrapping: the
// blocks of the table holding a large count are moved into the 64-bit
// totals, the others stay. One scan per path: a portable one, and one on
// AVX-512 BW that reads the table a cache line at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// Counts looked at together; a block with one count above
// kPairDrainAbove is moved whole.
inline constexpr std::size_t kPairDrainBlock = 64;
// A mask of low bits, so that a block's counts ORed together tell whether
// one of them is above it.
inline constexpr std::uint32_t kPairDrainAbove = 0x0FFF;

// For a table of `count` 16-bit counts (a multiple of kPairDrainBlock) and
// as many totals: adds every block that holds a count above kPairDrainAbove
// to its totals and clears it in the table. Returns the OR of the counts
// left, which is at least each of them and at most kPairDrainAbove. Both
// leave the same table and totals and return the same bound.
std::uint32_t DrainPairTable(std::uint16_t* table, std::uint64_t* totals, std::size_t count);
// Needs AVX-512 F and BW (KernelSupported(CountKernel::Avx512) implies them).
std::uint32_t DrainPairTableAvx512(std::uint16_t* table, std::uint64_t* totals, std::size_t count);

// The pair counter's run of one value on the AVX-512 path: from r, whose
// byte is the run's value, steps 64 bytes at a time while the 64 bytes
// after r equal it, and returns where it stopped. Like the word loop it
// reads up to the byte at end, no further. The caller finishes the run a
// word at a time. Needs AVX-512 F and BW.
const std::uint8_t* SkipRunAvx512(const std::uint8_t* r, const std::uint8_t* end);
