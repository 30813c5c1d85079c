// ent's two figures of a byte sequence that tell encrypted from compressed
// data better than entropy: the serial correlation coefficient of successive
// bytes and the Monte Carlo value of pi, taken as ent takes them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "CountKernel.h"

struct SerialFigures {
  // The serial correlation coefficient of each byte with the next one, the
  // last byte paired with the first (-1..1, 0 for uncorrelated bytes);
  // nullopt when it is undefined: no bytes, or all of one value.
  std::optional<double> SerialCorrelation;
  // 4 * Inside / Groups: the share of points inside the quarter circle, where
  // each consecutive group of 6 bytes gives one point of two 24-bit
  // big-endian coordinates and an incomplete last group is left out; nullopt
  // without a complete group.
  std::optional<double> MonteCarloPi;
  std::uint64_t Groups = 0;
  std::uint64_t Inside = 0;
};

// How far a Monte Carlo value lies from pi, in percent of pi (ent's "error").
double MonteCarloPiError(double value);

// Takes the figures of one contiguous piece of a sequence. A long sequence
// may be cut into pieces that are taken on different threads and then
// joined in order with Append; the figures are those of the whole.
class SerialAccumulator {
 public:
  // start: where the piece begins in the sequence, which places the piece's
  // bytes in their 6-byte groups. kernel: the scalar kernel takes the
  // portable loops, the wide one AVX-512 loops, the others AVX2 ones where
  // the CPU runs them; every choice gives the same figures.
  explicit SerialAccumulator(std::uint64_t start = 0, CountKernel kernel = DefaultKernel());

  // Adds the bytes that follow those added so far.
  void Add(std::span<const std::uint8_t> data);

  // Adds the piece that directly follows this one in the sequence, as if its
  // bytes had been added here.
  void Append(const SerialAccumulator& next);

  // The figures of the bytes added, taken as the whole sequence.
  SerialFigures Figures() const;

  std::uint64_t Size() const { return bytes_; }

 private:
  __extension__ using Wide = unsigned __int128;

  void AddGroupBytes(const std::uint8_t* p, std::size_t n);
  void TakeGroup(const std::uint8_t* group);

  bool wide_ = false;    // AVX-512 loops
  bool vector_ = false;  // AVX2 loops
  std::uint64_t bytes_ = 0;
  std::uint8_t first_ = 0;
  std::uint8_t last_ = 0;
  Wide sum_ = 0;       // of the values
  Wide squares_ = 0;   // of the squared values
  Wide products_ = 0;  // of each value times the next, without the wrap

  // Monte Carlo: the bytes before the piece's first group boundary (when the
  // piece does not start on one), then whole groups, then the bytes of an
  // incomplete group at the end.
  std::array<std::uint8_t, 6> head_{};
  int headSize_ = 0;
  int headWanted_ = 0;  // bytes from the start to the first boundary
  std::array<std::uint8_t, 6> group_{};
  int groupSize_ = 0;
  std::uint64_t groups_ = 0;
  std::uint64_t inside_ = 0;
};
