/*
 * Writes one histogram as a line of JSON or as 256 CSV rows. Both rest on one UTF-8 decoder that
 * walks a path sequence by sequence, so that valid text is kept and other bytes are escaped, as
 * lone surrogates in JSON and as \xNN in CSV. The JSON is built as text in the order of the calls:
 * a nested object is finished first and then put into its parent as it is. Optional members are
 * written only when the comparison carries them.
 */
#include "RecordFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "ByteFigures.h"
#include "WideSum.h"

namespace {

// The length of the valid UTF-8 sequence at text[i], or 0 when the byte
// there does not start one (overlong forms, surrogates and values above
// U+10FFFF are invalid). The code point goes to cp.
std::size_t Utf8Sequence(const std::string& text, std::size_t i, char32_t& cp) {
  // Read as unsigned because plain char may be signed: 0xC3 would then be negative and pass the
  // ASCII test below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t length = 0;
  // The smallest code point that needs this many bytes. A result below it is an overlong form: C0
  // 80 decodes to 0, under the 0x80 of two bytes, and is refused.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid from its first byte. The callers that
  // escape take that one byte and try again at the next.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: C3 A9 starts with 3, then 3 * 64 + 0x29 gives 0xE9.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Without a precision, to_chars gives the fewest digits that read back as the same double, with a
// point as separator in every locale, as JSON and the comma-separated rows need. The shortest form
// of a double fits the 32 characters.
std::string ShortestDouble(double value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// True when text is valid UTF-8 throughout.
bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t length = Utf8Sequence(text, i, cp);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Works in two steps: the path as text, then quotes around it where CSV needs them. A path in
// valid UTF-8 keeps its backslashes single; only one that needs \xNN escapes has them doubled.
std::string CsvField(const std::string& path) {
  std::string text;
  if (IsUtf8(path)) {
    text = path;
  } else {
    // Not text: the bytes outside UTF-8 as \xNN, backslashes doubled so
    // that the escapes read back unambiguously.
    for (std::size_t i = 0; i < path.size();) {
      char32_t cp = 0;
      const std::size_t length = Utf8Sequence(path, i, cp);
      if (length == 0) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(path[i]));
        text += escape;
        ++i;
      } else {
        if (path[i] == '\\') text += '\\';
        text.append(path, i, length);
        i += length;
      }
    }
  }
  // A space at either end is quoted too, because some CSV readers strip spaces that stand outside
  // quotes.
  const bool quoted = text.find_first_of(",\"\r\n") != std::string::npos ||
                      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quoted) return text;
  std::string field = "\"";
  for (const char c : text) {
    // A quote inside a quoted field is written twice, so a"b becomes "a""b".
    if (c == '"') field += '"';
    field += c;
  }
  return field + '"';
}

// One JSON object written member by member in the order given: the order
// is part of the records' layout (path first), which a map of members such
// as QJsonObject would sort away.
class JsonObjectText {
 public:
  // Writes the opening brace or the comma as well, so each Key must be followed by exactly one
  // value. The name is copied without escaping and must need none.
  JsonObjectText& Key(std::string_view name) {
    text_ += first_ ? "{\"" : ",\"";
    first_ = false;
    text_.append(name);
    text_ += "\":";
    return *this;
  }
  // Takes finished JSON, such as an array or the result of a nested object's Close(), and adds it
  // unchanged; plain text has to go through String.
  JsonObjectText& Raw(std::string_view json) {
    text_.append(json);
    return *this;
  }
  JsonObjectText& Null() { return Raw("null"); }
  JsonObjectText& Whole(std::uint64_t value) { return Raw(std::to_string(value)); }
  JsonObjectText& Whole(std::int64_t value) { return Raw(std::to_string(value)); }
  JsonObjectText& Whole(int value) { return Raw(std::to_string(value)); }
  JsonObjectText& Double(double value) {
    text_ += DoubleText(value);
    return *this;
  }
  JsonObjectText& OptionalDouble(const std::optional<double>& value) { return value ? Double(*value) : Null(); }
  JsonObjectText& String(const std::string& bytes) {
    text_ += StringText(bytes);
    return *this;
  }
  std::string Close() {
    // An object without members has had no Key to write its opening brace, so both braces are
    // added here. The text is then moved out, which makes Close the last call on an object.
    text_ += first_ ? "{}" : "}";
    return std::move(text_);
  }

  // A double that reads back the same, always with a fraction or an
  // exponent; JSON has no infinities or NaN, so those are null.
  static std::string DoubleText(double value) {
    if (!std::isfinite(value)) return "null";
    std::string text = ShortestDouble(value);
    // 3 becomes 3.0, while 1e+20 already has an exponent and stays. Readers that tell whole
    // numbers from fractions thus see one type for a member.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
  }

  // bytes as a JSON string: valid UTF-8 kept, each other byte as the lone
  // surrogate \udcXX; quotes, backslashes and controls escaped.
  static std::string StringText(const std::string& bytes) {
    std::string text = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
      char32_t cp = 0;
      const std::size_t length = Utf8Sequence(bytes, i, cp);
      char escape[8];
      if (length == 0) {
        std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<unsigned char>(bytes[i]));
        text += escape;
        ++i;
        continue;
      }
      if (cp == '"' || cp == '\\') {
        text += '\\';
        text += static_cast<char>(cp);
      } else if (cp == '\n') {
        text += "\\n";
      } else if (cp == '\r') {
        text += "\\r";
      } else if (cp == '\t') {
        text += "\\t";
      } else if (cp < 0x20 || cp == 0x7F) {
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp));
        text += escape;
      } else {
        text.append(bytes, i, length);
      }
      i += length;
    }
    return text + '"';
  }

 private:
  std::string text_;
  bool first_ = true;
};

// write turns one element into JSON text. The comma goes before each element but the first, so an
// empty list gives [].
template <typename Numbers, typename Write>
std::string JsonArray(const Numbers& numbers, Write write) {
  std::string text = "[";
  bool first = true;
  for (const auto& n : numbers) {
    if (!first) text += ',';
    first = false;
    text += write(n);
  }
  return text + ']';
}

std::string WholeArray(const std::vector<std::uint64_t>& counts) {
  return JsonArray(counts, [](std::uint64_t c) { return std::to_string(c); });
}

// {"name", "endian", "bits", "confidence", "second"} of a guess; null for none.
std::string IsaText(const std::optional<InstructionSetGuess>& guess) {
  if (!guess) return "null";
  JsonObjectText isa;
  isa.Key("name").String(guess->Name);
  isa.Key("endian").String(guess->Endian);
  isa.Key("bits").Whole(guess->Bits);
  isa.Key("confidence").Double(guess->Confidence);
  // An empty Second becomes null, so a reader needn't treat an empty name as a special case.
  if (guess->Second.empty()) {
    isa.Key("second").Null();
  } else {
    isa.Key("second").String(guess->Second);
  }
  return isa.Close();
}

}  // namespace

// Maps a path as JsonObjectText::StringText does, but into a QString: byte 0xFF becomes the single
// unit U+DCFF. Change the two together, or a path from here will no longer equal the one parsed
// from a record.
QString PathForJson(const std::string& path) {
  QString result;
  // Enough for any path: an invalid byte gives one UTF-16 unit, and a sequence of four bytes gives
  // two.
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
  JsonObjectText record;
  record.Key("path").String(path);
  record.Key("record").Raw(comparison.Kind == RecordKind::Total ? "\"total\"" : "\"file\"");
  record.Key("schema").Whole(kRecordSchema);
  record.Key("size").Whole(f.Size);
  record.Key("counts").Raw(JsonArray(histogram.Counts, [](std::uint64_t c) { return std::to_string(c); }));
  record.Key("entropy").Double(f.Entropy);
  // Double writes a figure that is infinite or NaN as null, so the key is there even when the
  // figure has no finite value.
  record.Key("chi_square").Double(f.ChiSquare);
  record.Key("chi_square_p").Double(f.ChiSquareP);
  record.Key("mean").Double(f.Mean);
  record.Key("distinct").Whole(f.Distinct);
  record.Key("peak_value").Whole(f.PeakValue);
  record.Key("peak_count").Whole(f.PeakCount);
  record.Key("printable_share").Double(f.PrintableShare);
  record.Key("zero_share").Double(f.ZeroShare);
  if (comparison.Serial) {
    record.Key("serial_correlation").OptionalDouble(comparison.Serial->SerialCorrelation);
    record.Key("monte_carlo_pi").OptionalDouble(comparison.Serial->MonteCarloPi);
  }
  // Two optionals give three cases: with the outer one unset neither key appears, with only the
  // inner one unset both are null, and otherwise both hold text.
  if (comparison.Type) {
    const std::optional<FileType>& type = *comparison.Type;
    if (type) {
      record.Key("type").String(type->Description);
      record.Key("mime").String(type->Mime);
    } else {
      record.Key("type").Null();
      record.Key("mime").Null();
    }
  }
  // The outer optional decides whether the key appears; IsaText turns an empty inner one into
  // null.
  if (comparison.Isa) record.Key("isa").Raw(IsaText(*comparison.Isa));
  if (comparison.Reference) {
    JsonObjectText compare;
    compare.Key("reference").String(*comparison.Reference);
    compare.Key("divergence").OptionalDouble(comparison.ReferenceDivergence);
    record.Key("compare").Raw(compare.Close());
  }
  if (comparison.Closest) {
    JsonObjectText closest;
    closest.Key("name").String(comparison.Closest->toStdString());
    closest.Key("divergence").Double(comparison.ClosestDivergence);
    record.Key("closest").Raw(closest.Close());
  }
  if (comparison.EntropyMap) {
    // DoubleText keeps a fraction on whole values, so an entry of 8 is written as 8.0.
    record.Key("entropy_map").Raw(JsonArray(*comparison.EntropyMap, &JsonObjectText::DoubleText));
  }
  if (comparison.Pairs) record.Key("pairs").Raw(WholeArray(*comparison.Pairs));
  if (comparison.OccurrenceMap) record.Key("occurrence_map").Raw(WholeArray(*comparison.OccurrenceMap));
  if (comparison.Regions && comparison.Kind == RecordKind::Total) {
    // A sum of files is no one run of bytes to split: its regions are not
    // defined, and null says so where an empty array would claim none.
    record.Key("regions").Null();
  } else if (comparison.Regions) {
    record.Key("regions").Raw(JsonArray(*comparison.Regions, [](const Region& r) {
      JsonObjectText region;
      region.Key("offset").Whole(r.Offset);
      region.Key("length").Whole(r.Length);
      region.Key("kind").String(std::string(RegionKindName(r.Kind)));
      // Only a constant region has this key. The cast picks the int overload of Whole, so the fill
      // is written as a number.
      if (r.Kind == RegionKind::Constant) region.Key("fill").Whole(static_cast<int>(r.Fill));
      region.Key("entropy").Double(r.Figures.Entropy);
      region.Key("chi_square").Double(r.Figures.ChiSquare);
      region.Key("chi_square_p").Double(r.Figures.ChiSquareP);
      region.Key("mean").Double(r.Figures.Mean);
      if (r.Closest.empty()) {
        region.Key("closest").Null();
      } else {
        JsonObjectText closest;
        closest.Key("name").String(r.Closest);
        closest.Key("divergence").Double(r.ClosestDivergence);
        region.Key("closest").Raw(closest.Close());
      }
      region.Key("confidence").Double(r.Confidence);
      region.Key("second").String(std::string(RegionKindName(r.Second)));
      if (r.Type.empty()) {
        region.Key("type").Null();
      } else {
        region.Key("type").String(r.Type);
      }
      // Unlike the record's own isa, a region without a guess has no key at all, so null does not
      // occur here.
      if (r.Kind == RegionKind::MachineCode && r.Isa) region.Key("isa").Raw(IsaText(r.Isa));
      return region.Close();
    }));
  }
  // The line feed ends the record, so records can follow one another as lines. Those inside
  // strings are escaped by StringText and can't split one.
  const std::string text = record.Close() + '\n';
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string CsvHeader() { return "path,value,count,share\n"; }

std::string CsvRows(const std::string& path, const ByteHistogram& histogram) {
  const std::string field = CsvField(path);
  // 256 counts of 64 bits can add up to more than 64 bits hold, so the total is not summed in a
  // plain std::uint64_t.
  const WideSum sum(histogram.Counts);
  const long double total = sum.ToLongDouble();
  std::string rows;
  // An estimate to save reallocations, not a limit: a long count beside a long share takes more
  // than 32 characters, and the string then grows.
  rows.reserve(256 * (field.size() + 32));
  for (int v = 0; v < 256; ++v) {
    const std::uint64_t c = histogram.Counts[v];
    // With a total of 0 the share is 0 instead of a division by zero, and an empty histogram still
    // gives all 256 rows.
    const double share = total == 0 ? 0.0 : static_cast<double>(static_cast<long double>(c) / total);
    rows += field + ',' + std::to_string(v) + ',' + std::to_string(c) + ',' + ShortestDouble(share) + '\n';
  }
  return rows;
}
