/*
 * Pins the exact wording and number formats of the hover readout and the four status bar texts.
 * Each test fills a ByteHistogram by hand, passes it to HoverText or StatusTexts, and compares the
 * result as UTF-8. Counts and Total are set separately, which lets tests build histograms whose
 * total is missing or does not match. The texts follow the default locale, so a LocaleGuard has to
 * be in place before they are built wherever separators matter.
 */
#include "ReadoutTexts.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "LocaleGuard.h"

namespace {

// gtest prints QStrings as UTF-8.
std::string U8(const QString& s) { return s.toStdString(); }

// Keeps Counts and Total in step, so the value's share is 100% and every other value's is 0%.
ByteHistogram RepeatedByte(int value, std::uint64_t count) {
  ByteHistogram histogram;
  histogram.Counts[value] = count;
  histogram.Total = static_cast<std::int64_t>(count);
  return histogram;
}

// The table has 33 entries because the space is named too; from 33 on the readout shows the
// character itself.
TEST(ControlNames, NameValuesZeroToSpace) {
  const std::array<const char*, 33> expected = {
      "NULL",
      "Start Of Heading",
      "Start Of Text",
      "End Of Text",
      "End Of Transmission",
      "Enquire",
      "Acknowledge",
      "Bell",
      "Backspace",
      "Horizontal Tab",
      "Line Feed",
      "Vertical Tab",
      "Form Feed",
      "Carriage Return",
      "Shift Out",
      "Shift In",
      "Data Link Escape",
      "Device Control 1/X-On",
      "Device Control 2",
      "Device Control 3/X-Off",
      "Device Control 4",
      "Negative Acknowledgement",
      "Synchronous Idle",
      "End of Transmission Block",
      "Cancel",
      "End Of Medium",
      "Substitute",
      "Escape",
      "File Separator",
      "Group Separator",
      "Record Separator",
      "Unit Separator",
      "Space",
  };
  for (int v = 0; v <= 32; ++v) {
    SCOPED_TRACE(v);
    EXPECT_STREQ(ControlNames[v], expected[v]);
    // The line breaks on both sides make the name fill its whole line, so a longer name that
    // merely contains the expected one fails.
    EXPECT_TRUE(HoverText({}, v).contains(QStringLiteral("\r\nChr: %1\r\n").arg(QLatin1String(expected[v]))));
  }
}

// Every value the readout shows as a character must match Windows-1252 as
// the C library's converter knows it; the five holes of the code page
// become U+FFFD.
TEST(Cp1252Char, MatchesTheSystemConverter) {
  // UTF-32LE gives one four-byte unit for each character in a fixed byte order and without a byte
  // order mark, so four bytes of output are enough.
  const iconv_t cd = ::iconv_open("UTF-32LE", "CP1252");
  // iconv_open reports failure as -1 cast to its handle type, not as null.
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1252 converter";
  for (int v = 0; v < 256; ++v) {
    char in = static_cast<char>(v);
    // iconv advances the pointers and lowers the counts it is given, so all four are set anew for
    // each byte.
    char* inPtr = &in;
    std::size_t inLeft = 1;
    std::array<unsigned char, 4> out{};
    char* outPtr = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size();
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool converted = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    // The low byte comes first: 0x80 converts to AC 20 00 00, which joins to 0x20AC. A byte the
    // converter refuses is expected as U+FFFD.
    const char32_t expected =
        converted ? static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24) : U'\uFFFD';
    EXPECT_EQ(static_cast<char32_t>(Cp1252Char(v).unicode()), expected) << "byte " << v;
  }
  ::iconv_close(cd);
}

// Fixed values that hold even where the converter test is skipped. From 0xA0 up, and at 0x7F, the
// code point equals the byte; between 0x80 and 0x9F it does not.
TEST(Cp1252Char, KnownPositions) {
  EXPECT_EQ(Cp1252Char(0x80), QChar(0x20AC));
  for (const int hole : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(Cp1252Char(hole), QChar(0xFFFD)) << hole;
  EXPECT_EQ(Cp1252Char(0x9F), QChar(0x0178));
  EXPECT_EQ(Cp1252Char(0xA0), QChar(0x00A0));
  EXPECT_EQ(Cp1252Char(0xFF), QChar(0x00FF));
  EXPECT_EQ(Cp1252Char(0x7F), QChar(0x007F));
}

// The expected texts use comma groups and a decimal point, which the machine's own locale need not
// give.
class ReadoutTexts : public ::testing::Test {
 protected:
  LocaleGuard locale{"en_US"};
};

TEST_F(ReadoutTexts, HoverTextHasFiveLines) {
  ByteHistogram histogram;
  histogram.Counts['A'] = 3;
  histogram.Total = 8;
  // The number is padded to three decimal digits and the hex to two; the share is 3 / 8 = 37.50%.
  // Lines are joined by CR LF, with none after the last.
  EXPECT_EQ(U8(HoverText(histogram, 65)), "Count: 3\r\nNum: 065\r\nHex: $41\r\nChr: A\r\nPercent: 37.50%");
}

TEST_F(ReadoutTexts, HoverTextNamesTheValue) {
  struct Case {
    int v;
    const char16_t* number;
    const char16_t* name;
  };
  // Both sides of each change in the last line: 32 is the last named value and 33 the first shown
  // as itself, 127 has no name, 128 is the first that differs from its code point, and 0x81 is a
  // hole in the code page. 37 checks that a percent sign comes through as plain text.
  const std::array cases = {
      Case{0, u"Num: 000\r\nHex: $00", u"NULL"},
      Case{9, u"Num: 009\r\nHex: $09", u"Horizontal Tab"},
      Case{10, u"Num: 010\r\nHex: $0A", u"Line Feed"},
      Case{32, u"Num: 032\r\nHex: $20", u"Space"},
      Case{33, u"Num: 033\r\nHex: $21", u"!"},
      Case{37, u"Num: 037\r\nHex: $25", u"%"},
      Case{127, u"Num: 127\r\nHex: $7F", u"\u007F"},
      Case{128, u"Num: 128\r\nHex: $80", u"\u20AC"},
      Case{0x81, u"Num: 129\r\nHex: $81", u"\uFFFD"},
      Case{0xAB, u"Num: 171\r\nHex: $AB", u"\u00AB"},
      Case{255, u"Num: 255\r\nHex: $FF", u"\u00FF"},
  };
  // Only value 1 is counted, and it is not among the cases, so each readout must begin with a zero
  // count and end with a zero share.
  const ByteHistogram histogram = RepeatedByte(1, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    const QString text = HoverText(histogram, c.v);
    const QString middle = QStringLiteral("\r\n") + QString::fromUtf16(c.number) + QStringLiteral("\r\nChr: ") +
                           QString::fromUtf16(c.name) + QStringLiteral("\r\n");
    EXPECT_TRUE(text.startsWith(QStringLiteral("Count: 0\r\n"))) << U8(text);
    EXPECT_TRUE(text.contains(middle)) << U8(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nPercent: 0.00%"))) << U8(text);
    // Four breaks mean five lines, whatever the character is.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 4);
  }
}

// The histogram is not empty, so the answer depends on the value alone: -1 and 256 are the nearest
// values outside 0 to 255.
TEST_F(ReadoutTexts, HoverTextOutsideTheByteRangeIsNotAvailable) {
  const ByteHistogram histogram = RepeatedByte(0, 1);
  for (const int v : {-1, 256, 1000, -1000}) EXPECT_EQ(U8(HoverText(histogram, v)), "n/a") << v;
}

TEST_F(ReadoutTexts, HoverTextShowsFullCountsAndSafeShares) {
  ByteHistogram histogram;
  // One more than 32 bits can hold, and then some: cut to 32 bits, the count would read 5 instead
  // of 4,294,967,301.
  histogram.Counts[0] = (std::uint64_t{1} << 32) + 5;
  histogram.Counts[1] = 1;
  histogram.Total = 0;  // counts without a size: the share has no divisor
  EXPECT_EQ(U8(HoverText(histogram, 0)), "Count: 4,294,967,301\r\nNum: 000\r\nHex: $00\r\nChr: NULL\r\nPercent: 0.00%");
  // Now the counts add up to the total. All but one of the bytes rounds to 100.00%, and the single
  // one left rounds to 0.00%.
  histogram.Total = (std::int64_t{1} << 32) + 6;
  EXPECT_TRUE(HoverText(histogram, 0).endsWith(QStringLiteral("Percent: 100.00%")));
  EXPECT_TRUE(HoverText(histogram, 1).endsWith(QStringLiteral("Percent: 0.00%")));
}

TEST_F(ReadoutTexts, HoverTextAddsTheReferenceShareOnlyWithAReference) {
  ByteHistogram histogram;
  histogram.Counts['A'] = 3;
  histogram.Total = 8;
  ByteHistogram reference;
  reference.Counts['A'] = 1;
  reference.Counts['B'] = 2;
  reference.Total = 3;
  const std::string five = "Count: 3\r\nNum: 065\r\nHex: $41\r\nChr: A\r\nPercent: 37.50%";
  EXPECT_EQ(U8(HoverText(histogram, 'A', reference)), five + "\r\nReference: 33.33%");
  // The two shares have their own divisors: B is 0 of 8 here and 2 of 3 in the reference.
  EXPECT_TRUE(HoverText(histogram, 'B', reference).endsWith(QStringLiteral("Percent: 0.00%\r\nReference: 66.67%")));
  EXPECT_TRUE(HoverText(histogram, 'C', reference).endsWith(QStringLiteral("\r\nReference: 0.00%")));
  // No reference, or values outside the bytes: exactly the plain readout.
  EXPECT_EQ(U8(HoverText(histogram, 'A', ByteHistogram{})), five);
  // A reference adds no line to the n/a answer.
  for (const int v : {-1, 256}) EXPECT_EQ(U8(HoverText(histogram, v, reference)), "n/a") << v;
  // Takes over from the fixture's en_US for the last check, where both shares must switch to a
  // decimal comma.
  const LocaleGuard german("de_DE");
  EXPECT_TRUE(HoverText(histogram, 'A', reference).endsWith(QStringLiteral("Percent: 37,50%\r\nReference: 33,33%")));
}

// With an optional, being chosen and being empty are different states: an empty histogram inside
// it gives n/a, and only an optional without a value drops the line. A plain empty histogram, as
// in the test before, counts as no reference.
TEST_F(ReadoutTexts, AChosenReferenceThatIsEmptyHasNoShare) {
  ByteHistogram histogram;
  histogram.Counts['A'] = 3;
  histogram.Total = 8;
  ByteHistogram reference;
  reference.Counts['A'] = 1;
  reference.Total = 4;
  const std::string five = "Count: 3\r\nNum: 065\r\nHex: $41\r\nChr: A\r\nPercent: 37.50%";
  EXPECT_EQ(U8(HoverText(histogram, 'A', std::optional<ByteHistogram>(ByteHistogram{}))), five + "\r\nReference: n/a");
  EXPECT_EQ(U8(HoverText(histogram, 'A', std::optional(reference))), five + "\r\nReference: 25.00%");
  EXPECT_EQ(U8(HoverText(histogram, 'A', std::optional<ByteHistogram>())), five);
  EXPECT_EQ(U8(HoverText(histogram, 300, std::optional<ByteHistogram>(ByteHistogram{}))), "n/a");
}

// With nothing counted, density and peak have no divisor and must still read 0.00%.
TEST_F(ReadoutTexts, StatusTextsOfAnEmptyHistogram) {
  const auto texts = StatusTexts({}, false, 4);
  EXPECT_EQ(U8(texts[0]), "Data Size: 0");
  EXPECT_EQ(U8(texts[1]), "Data Density: 0.00%");
  EXPECT_EQ(U8(texts[2]), "Barwidth: 4");
  EXPECT_EQ(U8(texts[3]), "Y: 0.00%");
  EXPECT_EQ(U8(StatusTexts({}, true, 64)[2]), "Barwidth: 64");
}

TEST_F(ReadoutTexts, StatusTextsOfOneRepeatedByte) {
  const auto texts = StatusTexts(RepeatedByte('A', 1 << 20), false, 4);
  EXPECT_EQ(U8(texts[0]), "Data Size: 1,048,576");
  // The density is the average bar measured against the tallest: one full bar among 256 gives 1 /
  // 256 = 0.39%.
  EXPECT_EQ(U8(texts[1]), "Data Density: 0.39%");
  EXPECT_EQ(U8(texts[2]), "Barwidth: 4");
  EXPECT_EQ(U8(texts[3]), "Y: 100.00%");
}

// Ignore Zero changes only the tallest bar of panel 4; the density still
// scales every bar by the count of value 0.
TEST_F(ReadoutTexts, IgnoreZeroOnAMostlyZeroFile) {
  ByteHistogram histogram;
  histogram.Counts[0] = 900;
  histogram.Counts['a'] = 60;
  histogram.Counts['b'] = 40;
  histogram.Total = 1000;
  const auto plain = StatusTexts(histogram, false, 4);
  const auto ignoring = StatusTexts(histogram, true, 4);
  // The bars add up to 1000 and the tallest is 900, so 1000 / (256 * 900) = 0.43%. Scaled by 60
  // instead, the ignoring text would differ.
  EXPECT_EQ(U8(plain[1]), "Data Density: 0.43%");
  EXPECT_EQ(U8(ignoring[1]), "Data Density: 0.43%");
  EXPECT_EQ(U8(plain[3]), "Y: 90.00%");
  // The tallest bar left is 60, still divided by the whole total of 1000, zeros included.
  EXPECT_EQ(U8(ignoring[3]), "Y: 6.00%");
}

TEST_F(ReadoutTexts, SizesBeyondThirtyTwoBits) {
  ByteHistogram histogram = RepeatedByte(0, 5'000'000'000);
  EXPECT_EQ(U8(StatusTexts(histogram, false, 1)[0]), "Data Size: 5,000,000,000");
  // Value 0 is ignored, so 1,250,000,000 of 5,000,000,000 gives 25%. Total stays as it was, and
  // the share follows it rather than the sum of the counts.
  histogram.Counts[7] = 1'250'000'000;
  EXPECT_EQ(U8(StatusTexts(histogram, true, 1)[3]), "Y: 25.00%");
}

// Counts that the file outgrew its size: the share has no divisor.
TEST_F(ReadoutTexts, StatusTextsWithoutATotal) {
  ByteHistogram histogram;
  histogram.Counts[3] = 10;
  EXPECT_EQ(U8(StatusTexts(histogram, false, 4)[3]), "Y: 0.00%");
}

// The numbers are UTF-16 because the French grouping character, U+202F, lies outside ASCII. The
// size text serves as the hover count too.
struct LocaleCase {
  const char* locale;
  const char16_t* size;
  const char16_t* density;
  const char16_t* peak;
  const char16_t* percent;
};

// gtest finds this by the argument's namespace and names the locale in failures, where it would
// otherwise dump the struct's bytes.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.locale; }

class ReadoutTextsLocale : public ::testing::TestWithParam<LocaleCase> {};

// The base class sets no locale, so the guard here must come before the texts are built. The bar
// width is left out, as it is too short to be grouped.
TEST_P(ReadoutTextsLocale, NumbersUseTheUsersSeparators) {
  const LocaleCase& c = GetParam();
  const LocaleGuard locale(c.locale);
  const ByteHistogram histogram = RepeatedByte('A', 1 << 20);
  const auto texts = StatusTexts(histogram, false, 4);
  EXPECT_EQ(U8(texts[0]), U8(QStringLiteral("Data Size: ") + QString::fromUtf16(c.size)));
  EXPECT_EQ(U8(texts[1]), U8(QStringLiteral("Data Density: ") + QString::fromUtf16(c.density)));
  EXPECT_EQ(U8(texts[3]), U8(QStringLiteral("Y: ") + QString::fromUtf16(c.peak)));
  // The count in the readout is grouped as the status bar's size is.
  EXPECT_EQ(U8(HoverText(histogram, 'A')),
            U8(QStringLiteral("Count: ") + QString::fromUtf16(c.size) + QStringLiteral("\r\nNum: 065\r\nHex: $41\r\nChr: A\r\nPercent: ") +
               QString::fromUtf16(c.percent)));
}

// The last argument names each test after its locale; gtest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(
    Locales, ReadoutTextsLocale,
    ::testing::Values(LocaleCase{"en_US", u"1,048,576", u"0.39%", u"100.00%", u"100.00%"},
                      LocaleCase{"de_DE", u"1.048.576", u"0,39%", u"100,00%", u"100,00%"},
                      LocaleCase{"fr_FR", u"1\u202F048\u202F576", u"0,39%", u"100,00%", u"100,00%"},
                      // The C locale has no grouping of its own: numbers look as in en_US.
                      LocaleCase{"C", u"1,048,576", u"0.39%", u"100.00%", u"100.00%"}),
    [](const auto& p) { return std::string(p.param.locale); });

// A default locale with grouping switched off must not leak into the texts.
TEST(ReadoutTextsOptions, NumberOptionsOfTheDefaultLocaleAreIgnored) {
  // The guard gets a QLocale object here instead of a name, since a name could not carry the
  // option. The dots in the expected size show that German separators are kept while the option is
  // dropped.
  QLocale noGroups("de_DE");
  noGroups.setNumberOptions(QLocale::OmitGroupSeparator);
  const LocaleGuard locale(noGroups);
  EXPECT_EQ(U8(StatusTexts(RepeatedByte('A', 1 << 20), false, 4)[0]), "Data Size: 1.048.576");
}

}  // namespace
