// The one grammar of every number a person types on the command line or in
// the window's Open Range dialog: byte counts and offsets, byte values, and
// plain whole numbers (threads, blocks, bar widths).
//
//   number  := digits | "0x" hexdigits | "0X" hexdigits
//   size    := number [unit]     unit := K | M | G | KiB | MiB | GiB
//                                (any letter case; each a power of 1024)
//
// Nothing else is a number: no sign, no spaces, no fraction, no empty text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class NumberUnits {
  None,   // a plain number: a count, a byte value
  Bytes,  // a size or offset: K/M/G and KiB/MiB/GiB allowed
};

// The value text spells in the grammar, nullopt when it spells none or the
// value does not fit 64 bits.
std::optional<std::uint64_t> ParseNumber(std::string_view text, NumberUnits units);

// What a numeric option takes: its name as typed (--readout), the units, the
// least and largest value, and what the value is, for the message
// ("a byte value").
struct NumberOption {
  std::string_view Name;
  NumberUnits Units = NumberUnits::None;
  std::uint64_t Min = 0;
  std::uint64_t Max = UINT64_MAX;
  std::string_view What;
};

// The value of option for the text given, or nullopt with a one-line usage
// error in error that quotes the text as given, whether it is no number of
// the grammar or lies outside [Min, Max]:
//   --readout '300': a byte value is a number from 0 to 255 (decimal or 0x hex)
std::optional<std::uint64_t> ParseNumberOption(const NumberOption& option, std::string_view text, std::string* error);
