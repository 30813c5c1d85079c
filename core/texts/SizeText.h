// Byte counts and offsets as a person types them, on the command line or in
// the window's Open Range dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A byte count or offset: decimal or 0x hex, optionally followed by K, M or
// G (or KiB, MiB, GiB) for units of 1024, 1024^2 or 1024^3, as NumberGrammar.h
// spells it. Nothing when the text is no such
// number or the value does not fit 64 bits.
std::optional<std::uint64_t> ParseSize(std::string_view text);
