// Takes a fuzz input apart into the pieces a target needs: fields separated
// by a marker byte, so that a person can write a seed by hand and the fuzzer
// can still reach every split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // The text up to the next '\x1F' (the ASCII unit separator), or all that
  // is left when there is none.
  std::string_view Field() {
    const auto end = rest_.find('\x1F');
    const std::string_view field = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    return field;
  }

  // One byte, 0 when none is left.
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }

  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};
