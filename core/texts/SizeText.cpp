/*
 * Parses sizes by passing the text to the shared number grammar with byte units.
 */
#include "SizeText.h"

#include "NumberGrammar.h"

std::optional<std::uint64_t> ParseSize(std::string_view text) { return ParseNumber(text, NumberUnits::Bytes); }
