#include "SeamScore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

double Total(const std::array<std::uint64_t, 256>& counts) {
  std::uint64_t total = 0;
  for (const std::uint64_t c : counts) total += c;
  return static_cast<double>(total);
}

}  // namespace

SeamRatios LogRatios(const std::array<std::uint64_t, 256>& left, const std::array<std::uint64_t, 256>& right) {
  SeamRatios ratio{};
  const double nl = Total(left) + 128;
  const double nr = Total(right) + 128;
  for (std::size_t v = 0; v < 256; ++v) {
    const double r =
        std::log((static_cast<double>(left[v]) + 0.5) / nl) - std::log((static_cast<double>(right[v]) + 0.5) / nr);
    ratio[v] = std::llround(r * 0x1p32);  // exact, as ldexp(r, 32)
  }
  return ratio;
}

// Eight bytes a word (in any order: a sum): a plain loop is vectorised into
// lane shuffles that take twice as long.
std::int64_t Score(std::span<const std::uint8_t> bytes, const SeamRatios& ratio) {
  std::int64_t even = 0;
  std::int64_t odd = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    even += ratio[w & 0xFF] + ratio[(w >> 16) & 0xFF] + ratio[(w >> 32) & 0xFF] + ratio[(w >> 48) & 0xFF];
    odd += ratio[(w >> 8) & 0xFF] + ratio[(w >> 24) & 0xFF] + ratio[(w >> 40) & 0xFF] + ratio[w >> 56];
  }
  for (; i < bytes.size(); ++i) even += ratio[bytes[i]];
  return even + odd;
}

// The sum climbs towards the seam and falls after it, so the top lies in
// few of the span's pieces of 64 bytes: one pass sums each piece, and how
// far its sum could rise inside it (its positive ratios), and only a piece
// that could reach the highest sum at a piece's end is taken byte by byte.
// The others can hold neither the top nor a first equal of it.
std::size_t BestCut(std::span<const std::uint8_t> span, const SeamRatios& ratio) {
  constexpr std::size_t kPiece = 64;
  SeamRatios rise;
  for (std::size_t v = 0; v < 256; ++v) rise[v] = std::max<std::int64_t>(ratio[v], 0);
  const std::size_t pieces = (span.size() + kPiece - 1) / kPiece;
  std::vector<std::int64_t> before(pieces + 1, 0);  // the sum before each piece
  std::vector<std::int64_t> reach(pieces, 0);       // before[i] and all it could rise by
  std::int64_t top = 0;                             // the highest sum at a piece's end, or 0
  for (std::size_t i = 0; i < pieces; ++i) {
    const std::size_t end = std::min(span.size(), (i + 1) * kPiece);
    std::int64_t sum = 0;
    std::int64_t up = 0;
    for (std::size_t t = i * kPiece; t < end; ++t) {
      sum += ratio[span[t]];
      up += rise[span[t]];
    }
    reach[i] = before[i] + up;
    before[i + 1] = before[i] + sum;
    top = std::max(top, before[i + 1]);
  }
  // Byte by byte without branches: where the sum wanders, whether it
  // reaches a new high is a coin toss the processor would mispredict.
  std::int64_t best = 0;
  std::size_t cut = 0;
  for (std::size_t i = 0; i < pieces; ++i) {
    if (reach[i] < top) continue;
    std::int64_t sum = before[i];
    const std::size_t end = std::min(span.size(), (i + 1) * kPiece);
    for (std::size_t t = i * kPiece; t < end; ++t) {
      sum += ratio[span[t]];
      const bool higher = sum > best;
      best = higher ? sum : best;
      cut = higher ? t + 1 : cut;
    }
  }
  return cut;
}
