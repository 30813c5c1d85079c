/*
 * Turns the byte counts of one input into text, either a single line of JSON or 256 CSV rows. The
 * JSON path computes the derived figures from the histogram, then adds the optional parts that the
 * comparison holds and leaves out the keys of those it does not. Paths are raw bytes: JSON needs
 * them mapped to UTF-16 first, while CSV copies them unchanged apart from quoting.
 */
#include "RecordFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <limits>

#include "ByteFigures.h"
#include "WideSum.h"

namespace {

// The length of the valid UTF-8 sequence at text[i], or 0 when the byte
// there does not start one (overlong forms, surrogates and values above
// U+10FFFF are invalid). The code point goes to cp.
std::size_t Utf8Sequence(const std::string& text, std::size_t i, char32_t& cp) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
  // comparisons below would go wrong.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t length = 0;
  char32_t min = 0;
  // The lead byte gives the length, the top bits of the code point and the smallest value that
  // needs this length. E2 82 AC starts with cp = 2 and takes six bits from each later byte, giving
  // 0x82 and then 0x20AC.
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    // Continuation bytes (0x80 to 0xBF) and 0xF8 to 0xFF cannot start a sequence.
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 decodes to 0, which is below 0x80. On any return of
  // 0, cp may hold a partial value and must not be used.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Counts above 2^63 - 1 cannot be JSON integers in Qt; they go as doubles.
QJsonValue CountValue(std::uint64_t count) {
  if (count <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return static_cast<qint64>(count);
  return static_cast<double>(count);
}

// to_chars without a precision writes the shortest text that reads back as the same double, and it
// ignores the locale, so the decimal sign is always a point and cannot clash with the CSV comma.
std::string ShortestDouble(double value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b,c becomes "a""b,c".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

// Decodes the path as UTF-8 and maps each byte that is not part of a valid sequence to a lone low
// surrogate, 0xDC00 plus the byte, so 0xFF becomes U+DCFF. Utf8Sequence rejects encoded
// surrogates, so such a unit cannot come from valid text and the original bytes stay recoverable.
// After a bad byte the scan moves on by one, so a valid sequence right behind it is still decoded.
QString PathForJson(const std::string& path) {
  QString result;
  result.reserve(static_cast<qsizetype>(path.size()));
  for (std::size_t i = 0; i < path.size();) {
    char32_t cp = 0;
    const std::size_t length = Utf8Sequence(path, i, cp);
    if (length == 0) {
      result += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(path[i])));
      ++i;
    } else {
      result += QString::fromUcs4(&cp, 1);
      i += length;
    }
  }
  return result;
}

QByteArray JsonRecord(const std::string& path, const ByteHistogram& histogram, const RecordComparison& comparison) {
  const ByteFigures f = ComputeByteFigures(histogram);
  QJsonArray counts;
  for (const std::uint64_t c : histogram.Counts) counts.append(CountValue(c));
  QJsonObject record{
      {QStringLiteral("path"), PathForJson(path)},
      {QStringLiteral("size"), static_cast<qint64>(f.Size)},
      {QStringLiteral("counts"), counts},
      {QStringLiteral("entropy"), f.Entropy},
      {QStringLiteral("chi_square"), f.ChiSquare},
      {QStringLiteral("chi_square_p"), f.ChiSquareP},
      {QStringLiteral("mean"), f.Mean},
      {QStringLiteral("distinct"), f.Distinct},
      {QStringLiteral("peak_value"), f.PeakValue},
      {QStringLiteral("peak_count"), CountValue(f.PeakCount)},
      {QStringLiteral("printable_share"), f.PrintableShare},
      {QStringLiteral("zero_share"), f.ZeroShare},
  };
  // The divergence may be missing although a reference was given; the key then stays, with null as
  // its value.
  if (comparison.Reference) {
    record.insert(QStringLiteral("compare"), QJsonObject{{QStringLiteral("reference"), PathForJson(*comparison.Reference)},
                                                         {QStringLiteral("divergence"), comparison.ReferenceDivergence
                                                                                         ? QJsonValue(*comparison.ReferenceDivergence)
                                                                                         : QJsonValue(QJsonValue::Null)}});
  }
  if (comparison.Closest) {
    record.insert(QStringLiteral("closest"), QJsonObject{{QStringLiteral("name"), *comparison.Closest},
                                                         {QStringLiteral("divergence"), comparison.ClosestDivergence}});
  }
  if (comparison.EntropyMap) {
    QJsonArray map;
    for (const double e : *comparison.EntropyMap) map.append(e);
    record.insert(QStringLiteral("entropy_map"), map);
  }
  if (comparison.Serial) {
    const auto orNull = [](const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
    record.insert(QStringLiteral("serial_correlation"), orNull(comparison.Serial->SerialCorrelation));
    record.insert(QStringLiteral("monte_carlo_pi"), orNull(comparison.Serial->MonteCarloPi));
  }
  // The pairs hold addresses, so the lists are not copied; the first dereference gives the member
  // that may be empty, the second its counts.
  for (const auto& [name, list] : {std::pair{QStringLiteral("pairs"), &comparison.Pairs},
                                     std::pair{QStringLiteral("occurrence_map"), &comparison.OccurrenceMap}}) {
    if (!*list) continue;
    QJsonArray array;
    for (const std::uint64_t c : **list) array.append(CountValue(c));
    record.insert(name, array);
  }
  // Two levels of absence: an empty outer value leaves both keys out, while a present outer value
  // with no type inside writes both as null.
  if (comparison.Type) {
    const std::optional<FileType>& type = *comparison.Type;
    record.insert(QStringLiteral("type"), type ? QJsonValue(QString::fromStdString(type->Description)) : QJsonValue());
    record.insert(QStringLiteral("mime"), type ? QJsonValue(QString::fromStdString(type->Mime)) : QJsonValue());
  }
  if (comparison.Regions) {
    QJsonArray regions;
    for (const Region& r : *comparison.Regions) {
      QJsonObject region{
          {QStringLiteral("offset"), CountValue(r.Offset)},
          {QStringLiteral("length"), CountValue(r.Length)},
          {QStringLiteral("entropy"), r.Figures.Entropy},
          {QStringLiteral("chi_square"), r.Figures.ChiSquare},
          {QStringLiteral("chi_square_p"), r.Figures.ChiSquareP},
          {QStringLiteral("mean"), r.Figures.Mean},
          {QStringLiteral("kind"), QString::fromLatin1(RegionKindName(r.Kind).data(),
                                                       static_cast<qsizetype>(RegionKindName(r.Kind).size()))},
          {QStringLiteral("closest"),
           r.Closest.empty() ? QJsonValue()
                             : QJsonValue(QJsonObject{{QStringLiteral("name"), QString::fromStdString(r.Closest)},
                                                      {QStringLiteral("divergence"), r.ClosestDivergence}})},
      };
      // Only constant regions carry a fill key, so a reader must not expect it on the other kinds.
      if (r.Kind == RegionKind::Constant) region.insert(QStringLiteral("fill"), r.Fill);
      region.insert(QStringLiteral("confidence"), r.Confidence);
      region.insert(QStringLiteral("second"), QString::fromLatin1(RegionKindName(r.Second).data(),
                                                                   static_cast<qsizetype>(RegionKindName(r.Second).size())));
      region.insert(QStringLiteral("type"), r.Type.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(r.Type)));
      regions.append(region);
    }
    record.insert(QStringLiteral("regions"), regions);
  }
  // Compact output has no line breaks of its own, so the added newline makes each record exactly
  // one line.
  return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
}

std::string CsvHeader() { return "path,value,count,share\n"; }

// Writes one row per byte value, zero counts included, and leaves the header to CsvHeader. A count
// of 1 for value 65 out of a total of 4 in a.bin gives a.bin,65,1,0.25.
std::string CsvRows(const std::string& path, const ByteHistogram& histogram) {
  const std::string field = CsvField(path);
  const WideSum sum(histogram.Counts);
  const long double total = sum.ToLongDouble();
  std::string rows;
  rows.reserve(256 * (field.size() + 32));
  for (int v = 0; v < 256; ++v) {
    const std::uint64_t c = histogram.Counts[v];
    // With no bytes counted, the shares are written as 0 instead of dividing zero by zero.
    const double share = total == 0 ? 0.0 : static_cast<double>(static_cast<long double>(c) / total);
    rows += field + ',' + std::to_string(v) + ',' + std::to_string(c) + ',' + ShortestDouble(share) + '\n';
  }
  return rows;
}
