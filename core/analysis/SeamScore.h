// How the bytes around a seam weigh between the distributions of the parts
// on its two sides: the log-likelihood ratio of each value, its sum over a
// probe, and the cut where "left before, right after" is likeliest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "CountKernel.h"

using SeamRatios = std::array<std::int64_t, 256>;

// log P(v) - log Q(v) for the distributions of the counts left and right,
// each with half a count added to every value so that no value is
// impossible; in fixed point, units of 2^-32, so that sums of them are
// exact in any order and cheap to take byte by byte. (A ratio stays below
// 25 in size: the sum of a few MiB of them is far from the type's limit.)
SeamRatios LogRatios(const std::array<std::uint64_t, 256>& left, const std::array<std::uint64_t, 256>& right);

// The sum of ratio over bytes: above 0 when they look more like the left
// side than the right.
std::int64_t Score(std::span<const std::uint8_t> bytes, const SeamRatios& ratio);

// The cut t of span with the highest log-likelihood of "left before, right
// after": the first t at which the sum of ratio over span[0, t) is highest,
// or 0 when no such sum is above 0.
std::size_t BestCut(std::span<const std::uint8_t> span, const SeamRatios& ratio);

// The same two with the code of the counting kernel's choice (CountKernel,
// as VISTREL_KERNEL may force it; the plain functions take the default):
// the AVX-512 kernel's looks the ratios up 64 bytes at a time, a byte of
// each at a time (VPERMI2B) and sums them with VPSADBW; the others, and
// ratios of 2^39 or more in size, take the portable code. Every kernel gives
// the same sums and cuts.
std::int64_t Score(std::span<const std::uint8_t> bytes, const SeamRatios& ratio, CountKernel kernel);
std::size_t BestCut(std::span<const std::uint8_t> span, const SeamRatios& ratio, CountKernel kernel);
