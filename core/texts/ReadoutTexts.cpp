/*
 * Builds the status-bar and readout texts from a histogram, with counts grouped as the locale has
 * it and percentages not. The readout has one base form of five lines; a second overload calls it
 * and appends the reference's share, and a third, for a reference that may be missing, sorts its
 * cases between those two. A value outside 0 to 255 gives the bare n/a in all three.
 */
#include "ReadoutTexts.h"

#include "ByteStats.h"
#include "UserLocale.h"

// Indexed directly by byte value, so no entry may be moved or dropped: 10 must stay Line Feed and
// 32 Space.
const std::array<const char*, 33> ControlNames = {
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

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// A percentage with two decimals and the locale's decimal separator, not
// grouped in thousands.
QString FormatPercent(double percent) {
  QLocale locale = UserLocale();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(percent, 'f', 2) + u'%';
}

// count's share of total; 0 when there is nothing to divide by.
QString Share(std::uint64_t count, std::int64_t total) {
  const long double share =
      total == 0 ? 0.0L : static_cast<long double>(count) / static_cast<long double>(total) * 100;
  return FormatPercent(static_cast<double>(share));
}

}  // namespace

QChar Cp1252Char(int v) {
  // Byte 0x80 picks entry 0, the euro sign U+20AC. Values outside this block are their own Unicode
  // code points, as in Latin-1.
  if (v >= 0x80 && v <= 0x9F) return QChar(kCp1252High[v - 0x80]);
  return QChar(static_cast<char16_t>(v));
}

// The peak is divided by the whole Total whatever ignoreZero says, so the flag can change which
// count is shown but not the base of the percentage.
std::array<QString, 4> StatusTexts(const ByteHistogram& histogram, bool ignoreZero, int barWidth) {
  return {
      QStringLiteral("Data Size: ") + UserLocale().toString(static_cast<qlonglong>(histogram.Total)),
      QStringLiteral("Data Density: ") + FormatPercent(CalcDensity(histogram)),
      QStringLiteral("Barwidth: ") + QString::number(barWidth),
      QStringLiteral("Y: ") + Share(PeakCount(histogram, ignoreZero), histogram.Total),
  };
}

QString HoverText(const ByteHistogram& histogram, int v) {
  // Has to come before Counts[v] and ControlNames[v], which v indexes directly.
  if (v < 0 || v > 255) return QStringLiteral("n/a");
  const std::uint64_t count = histogram.Counts[v];
  const QString name = v <= 32 ? QString::fromLatin1(ControlNames[v]) : QString(Cp1252Char(v));
  // One multi-argument arg(), so a '%' in a filled-in text is never taken
  // for a placeholder.
  return QStringLiteral("Count: %1\r\nNum: %2\r\nHex: $%3\r\nChr: %4\r\nPercent: %5")
      .arg(UserLocale().toString(static_cast<qulonglong>(count)), QString::number(v).rightJustified(3, u'0'),
           QString::number(v, 16).toUpper().rightJustified(2, u'0'), name,
           Share(count, histogram.Total));
}

QString HoverText(const ByteHistogram& histogram, int v, const ByteHistogram& reference) {
  QString text = HoverText(histogram, v);
  // The range is tested again because the five-line form has only returned its n/a text, and
  // Counts[v] below would still be read with the bad index.
  if (v < 0 || v > 255 || reference.Total <= 0) return text;
  return text + QStringLiteral("\r\nReference: ") + Share(reference.Counts[v], reference.Total);
}

QString HexRangeText(std::uint64_t begin, std::uint64_t end) {
  // end is exclusive, so 0x1000 to 0x3000 shows 2FFF as its last offset. An empty range repeats
  // begin; taking 1 from an end of 0 would wrap to the largest 64-bit number.
  const std::uint64_t last = end > begin ? end - 1 : begin;
  return QStringLiteral("0x%1-0x%2").arg(QString::number(begin, 16).toUpper(), QString::number(last, 16).toUpper());
}

QString HoverText(const ByteHistogram& histogram, int v, const std::optional<ByteHistogram>& reference) {
  // A reference with bytes and no reference at all both go to the overload above. Only one that
  // was chosen but is empty falls through to get its n/a line.
  if (!reference || reference->Total > 0) return HoverText(histogram, v, reference.value_or(ByteHistogram{}));
  const QString text = HoverText(histogram, v);
  return v < 0 || v > 255 ? text : text + QStringLiteral("\r\nReference: n/a");
}

QString MapHoverText(std::uint64_t begin, std::uint64_t end, double entropy) {
  // Plain decimal offsets, so they can be typed into Open Range as shown.
  const std::uint64_t last = end > begin ? end - 1 : begin;
  QLocale locale = UserLocale();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  const QString bits =
      entropy < 0 ? QStringLiteral("n/a") : locale.toString(entropy, 'f', 2) + QStringLiteral(" bits per byte");
  return QStringLiteral("Offset: %1\r\nDecimal: %2-%3\r\nEntropy: %4")
      .arg(HexRangeText(begin, end), QString::number(begin), QString::number(last), bits);
}
