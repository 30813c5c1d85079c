// The number grammar of the options against a plain digit-by-digit reading:
// any text is read the same way by both, with and without size units, and a
// number read is written back in decimal and in hex to the same value.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "NumberGrammar.h"

namespace {

// Digits in base, checked against overflow digit by digit; nullopt for no
// digits, a character that is none, or a value past 64 bits.
std::optional<std::uint64_t> PlainDigits(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    const auto b = static_cast<std::uint64_t>(base), digit = static_cast<std::uint64_t>(d);
    if (value > (UINT64_MAX - digit) / b) return std::nullopt;
    value = value * b + digit;
  }
  return value;
}

std::optional<std::uint64_t> PlainNumber(std::string_view text, NumberUnits units) {
  int base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // The longest run of digits, then a unit or nothing.
  std::size_t digits = 0;
  while (digits < text.size() && PlainDigits(text.substr(digits, 1), base)) ++digits;
  const std::optional<std::uint64_t> value = PlainDigits(text.substr(0, digits), base);
  if (!value) return std::nullopt;
  std::string unit(text.substr(digits));
  for (char& c : unit) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  int shift = 0;
  if (unit.empty()) {
    shift = 0;
  } else if (units != NumberUnits::Bytes) {
    return std::nullopt;
  } else if (unit == "k" || unit == "kib") {
    shift = 10;
  } else if (unit == "m" || unit == "mib") {
    shift = 20;
  } else if (unit == "g" || unit == "gib") {
    shift = 30;
  } else {
    return std::nullopt;
  }
  if (*value > UINT64_MAX >> shift) return std::nullopt;
  return *value << shift;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const NumberUnits units : {NumberUnits::None, NumberUnits::Bytes}) {
    const std::optional<std::uint64_t> value = ParseNumber(text, units);
    FUZZ_CHECK(value == PlainNumber(text, units));
    if (!value) continue;
    FUZZ_CHECK(ParseNumber(std::to_string(*value), NumberUnits::None) == value);
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(*value));
    FUZZ_CHECK(ParseNumber(hex, NumberUnits::None) == value);
    // An option's bounds hold: a value read is inside them, an error quotes the text.
    std::string error, quoted = "'";
    quoted.append(text).push_back('\'');
    const std::optional<std::uint64_t> bounded =
        ParseNumberOption({"--n", units, 10, 1000, "n"}, text, &error);
    FUZZ_CHECK(bounded ? (*bounded >= 10 && *bounded <= 1000 && error.empty())
                       : error.find(quoted) != std::string::npos);
  }
  return 0;
}
