// The build date, packed as 0x00YYMMDD (year - 2000, month, day).
#pragma once

#include <QString>
#include <cstdint>

inline constexpr std::uint32_t BuildStamp = 0x0C010E;  // 2012-01-14

// With shortForm, "YY.MM.DD" ("12.01.14"); otherwise the date in the user's
// long date format, or an empty text when the three bytes are no valid date.
QString FormatBuildStamp(std::uint32_t stamp, bool shortForm);
