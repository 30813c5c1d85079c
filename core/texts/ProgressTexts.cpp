/*
 * Words a running count's percentage, speed and time left; the speed is the average since the
 * start, and the time left is the remaining bytes divided by it.
 */
#include "ProgressTexts.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

std::string SpeedText(double bytesPerSecond) {
  static constexpr const char* kUnits[] = {"B/s", "kB/s", "MB/s", "GB/s", "TB/s"};
  std::size_t unit = 0;
  // From 999.5 on, %.0f would print 1000, so 999600 bytes a second goes past 999.6 kB/s to 1.0
  // MB/s. The last unit has no next one and just keeps growing.
  while (bytesPerSecond >= 999.5 && unit + 1 < std::size(kUnits)) {
    bytesPerSecond /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, bytesPerSecond < 9.95 && unit > 0 ? "%.1f %s" : "%.0f %s", bytesPerSecond,
                kUnits[unit]);
  return text;
}

std::string DurationText(double seconds) {
  // Adding a half makes the cast round to the nearest second: 59.6 becomes 60 and reads 1:00.
  const auto s = static_cast<long long>(std::max(seconds, 0.0) + 0.5);
  char text[48];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

std::string ProgressText(std::uint64_t counted, std::uint64_t length, double seconds) {
  const int percent =
      length ? static_cast<int>(std::min<long double>(static_cast<long double>(counted) * 100 / length, 100)) : 100;
  std::string text = std::to_string(percent) + "%";
  if (counted == 0 || seconds <= 0) return text;
  const double speed = static_cast<double>(counted) / seconds;
  const std::uint64_t left = length > counted ? length - counted : 0;
  return text + "  " + SpeedText(speed) + "  " + DurationText(static_cast<double>(left) / speed) + " left";
}
