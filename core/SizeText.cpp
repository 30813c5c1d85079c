/*
 * Parses a size in decimal, or in hexadecimal after 0x, with an optional K, M or G suffix for
 * powers of 1024, so 0x10K gives 16384.
 */
#include "SizeText.h"

#include <charconv>
#include <cstdint>
#include <system_error>

std::optional<std::uint64_t> ParseSize(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  const char* const last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, value, base);
  if (text.empty() || ec != std::errc() || end == text.data()) return std::nullopt;
  const std::string_view suffix(end, static_cast<std::size_t>(last - end));
  int shift = 0;
  if (suffix == "K" || suffix == "k") {
    shift = 10;
  } else if (suffix == "M" || suffix == "m") {
    shift = 20;
  } else if (suffix == "G" || suffix == "g") {
    shift = 30;
  } else if (!suffix.empty()) {
    return std::nullopt;
  }
  // Rejects values whose shift would lose high bits: with G the largest accepted number is 2^34 -
  // 1.
  if (shift != 0 && value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}
