/*
 * Checks the release stamp and the two texts FormatBuildStamp makes of a stamp, whose low three
 * bytes hold the years since 2000, the month and the day. The short form prints those bytes
 * whatever they are; the long form needs a real date and follows the locale, so its tests hold a
 * LocaleGuard while they format.
 */
#include "BuildStamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "LocaleGuard.h"

namespace {

// 786702 is 0x0C010E: bytes 12, 1 and 14, so 14 January 2012.
TEST(BuildStamp, IsTheReleaseDate) { EXPECT_EQ(BuildStamp, 786702u); }

TEST(FormatBuildStamp, ShortFormIsTwoDigitsEach) {
  struct Case {
    std::uint32_t stamp;
    const char* text;
  };
  for (const Case& c : {Case{BuildStamp, "12.01.14"}, Case{0x000101, "00.01.01"}, Case{0x630C1F, "99.12.31"},
                        // The short form shows the bytes even when they are no date.
                        Case{0x0C0D20, "12.13.32"}}) {
    EXPECT_EQ(FormatBuildStamp(c.stamp, true).toStdString(), c.text) << std::hex << c.stamp;
  }
}

struct LongCase {
  const char* locale;
  const char* text;
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.locale; }

class FormatBuildStampLong : public ::testing::TestWithParam<LongCase> {};

TEST_P(FormatBuildStampLong, UsesTheUsersLongDateFormat) {
  // Named so that it lives to the end of the test; a temporary would be gone before the next line
  // formats.
  const LocaleGuard locale(GetParam().locale);
  EXPECT_EQ(FormatBuildStamp(BuildStamp, false).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Locales, FormatBuildStampLong,
                         ::testing::Values(LongCase{"en_US", "Saturday, January 14, 2012"},
                                           LongCase{"de_DE", "Samstag, 14. Januar 2012"},
                                           LongCase{"C", "Saturday, January 14, 2012"}),
                         [](const auto& p) { return std::string(p.param.locale); });

TEST(FormatBuildStamp, InvalidDatesGiveAnEmptyLongForm) {
  const LocaleGuard locale("en_US");
  // Month 13 day 32, day 0, month 0, 29 February of a common year.
  for (const std::uint32_t stamp : {0x0C0D20u, 0x0C0100u, 0x0C000Eu, 0x0D021Du, 0u}) {
    EXPECT_TRUE(FormatBuildStamp(stamp, false).isEmpty()) << std::hex << stamp;
  }
  // 2012 is a leap year, so the day refused above for 2013 is a date here.
  EXPECT_EQ(FormatBuildStamp(0x0C021D, false).toStdString(), "Wednesday, February 29, 2012");
}

}  // namespace
