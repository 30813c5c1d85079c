// The texts of a running count's progress, alike in the window and on the
// command line.
#pragma once

#include <cstdint>
#include <string>

// "1.9 GB/s", "640 MB/s": decimal units, as drives and links are sold.
std::string SpeedText(double bytesPerSecond);

// "0:07", "12:30", "1:02:03".
std::string DurationText(double seconds);

// "45%  1.9 GB/s  0:07 left" for counted of length bytes after seconds;
// "45%" alone while nothing can be said of the speed yet.
std::string ProgressText(std::uint64_t counted, std::uint64_t length, double seconds);
