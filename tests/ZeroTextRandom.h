// A small file of three clearly different parts, for window tests of the
// entropy strip and the regions: 64 KiB of zeros, 64 KiB of English text,
// 64 KiB of random bytes (the same every run).
#pragma once

#include <cstddef>
#include <random>
#include <string>

inline constexpr std::size_t kPart = 64 << 10;

inline std::string ZeroTextRandom() {
  std::string bytes(kPart, '\0');
  const std::string line = "The quick brown fox jumps over the lazy dog, then naps in the sun.\n";
  while (bytes.size() < 2 * kPart) bytes += line;
  bytes.resize(2 * kPart);
  std::mt19937 random(7);
  while (bytes.size() < 3 * kPart) bytes += static_cast<char>(random() & 0xFF);
  return bytes;
}
