#include "NumberGrammar.h"

#include <array>
#include <charconv>
#include <system_error>

namespace {

// The shift of a unit's power of 1024, nullopt for no unit of the grammar.
std::optional<int> UnitShift(std::string_view unit) {
  struct Unit {
    std::string_view Short, Long;
    int Shift;
  };
  static constexpr std::array<Unit, 3> kUnits = {{{"k", "kib", 10}, {"m", "mib", 20}, {"g", "gib", 30}}};
  std::string lower(unit);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const Unit& u : kUnits) {
    if (lower == u.Short || lower == u.Long) return u.Shift;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> ParseNumber(std::string_view text, NumberUnits units) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars takes a leading minus for signed types only, but be plain
  // about it: the grammar has no sign at all.
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  std::uint64_t value = 0;
  const char* const last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, value, base);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  const std::string_view suffix(end, static_cast<std::size_t>(last - end));
  if (suffix.empty()) return value;
  if (units != NumberUnits::Bytes) return std::nullopt;
  const std::optional<int> shift = UnitShift(suffix);
  if (!shift || value > (UINT64_MAX >> *shift)) return std::nullopt;
  return value << *shift;
}

std::optional<std::uint64_t> ParseNumberOption(const NumberOption& option, std::string_view text, std::string* error) {
  const std::optional<std::uint64_t> value = ParseNumber(text, option.Units);
  if (value && *value >= option.Min && *value <= option.Max) return value;
  if (error) {
    std::string range = "from " + std::to_string(option.Min);
    range += option.Max == UINT64_MAX ? std::string(" up") : " to " + std::to_string(option.Max);
    const char* const spelling =
        option.Units == NumberUnits::Bytes ? " (decimal or 0x hex; K, M, G or KiB, MiB, GiB)" : " (decimal or 0x hex)";
    // Appended piece by piece: g++ 12 warns falsely of overlaps in a chain
    // of string additions.
    error->assign(option.Name).append(" '").append(text).append("': ").append(option.What);
    error->append(" is a number ").append(range).append(spelling);
  }
  return std::nullopt;
}
