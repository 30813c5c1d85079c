#include "RecordRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <limits>

namespace {

constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

std::nullopt_t Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return std::nullopt;
}

// Whether every number in the values of the top-level keys "counts" and
// "size" of a JSON object that parsed is written as a whole number: digits,
// no fraction, no exponent. The parser reads 9007199254740993.0 as a double,
// which loses the last unit; such a count is no count a record holds. A key
// written with escapes is checked as if it were one of them.
bool CountsWrittenWhole(std::string_view json) {
  int depth = 0;
  bool checking = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"') {
      const std::size_t start = ++i;
      while (i < json.size() && json[i] != '"') i += json[i] == '\\' ? 2 : 1;
      const std::string_view text = json.substr(start, std::min(i, json.size()) - start);
      const std::size_t next = json.find_first_not_of(" \t\r\n", i + 1);
      if (depth == 1 && next != std::string_view::npos && json[next] == ':') {
        checking = text == "counts" || text == "size" || text.find('\\') != std::string_view::npos;
      }
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == ',' && depth == 1) {
      checking = false;
    } else if (checking && (c == '-' || (c >= '0' && c <= '9'))) {
      const std::size_t end = json.find_first_not_of("0123456789+-.eE", i);
      const std::string_view number = json.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
      if (number.find_first_of(".eE") != std::string_view::npos) return false;
      i += number.size() - 1;
    }
  }
  return true;
}

}  // namespace

std::optional<ByteHistogram> HistogramFromJsonRecord(std::string_view line, std::string* error) {
  RecordHeading heading;
  return ReadJsonRecord(line, heading, error);
}

std::optional<ByteHistogram> ReadJsonRecord(std::string_view line, RecordHeading& heading, std::string* error) {
  QJsonParseError parse{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size())), &parse);
  if (parse.error != QJsonParseError::NoError) return Fail(error, "not JSON: " + parse.errorString().toStdString());
  if (!document.isObject()) return Fail(error, "not a JSON object");
  const QJsonObject object = document.object();
  heading.Path = object.value(QStringLiteral("path")).toString();
  const QJsonValue kind = object.value(QStringLiteral("record"));
  if (kind.isUndefined()) {
    heading.Kind = heading.Path == QStringLiteral("total") ? RecordKind::Total : RecordKind::File;
  } else if (kind == QStringLiteral("file")) {
    heading.Kind = RecordKind::File;
  } else if (kind == QStringLiteral("total")) {
    heading.Kind = RecordKind::Total;
  } else {
    return Fail(error, "\"record\" is neither \"file\" nor \"total\"");
  }
  const QJsonValue counts = object.value(QStringLiteral("counts"));
  if (!counts.isArray() || counts.toArray().size() != 256) return Fail(error, "no \"counts\" of 256 numbers");
  const QJsonArray array = counts.toArray();
  ByteHistogram histogram;
  std::uint64_t total = 0;
  for (int v = 0; v < 256; ++v) {
    // Integers are read as 64-bit integers, not through a double, so that
    // counts above 2^53 stay exact.
    const qint64 count = array.at(v).toInteger(-1);
    if (count < 0) return Fail(error, "count " + std::to_string(v) + " is not a whole number from 0 to 2^63-1");
    if (static_cast<std::uint64_t>(count) > kLargest - total) return Fail(error, "the counts add up past 2^63-1");
    histogram.Counts[static_cast<std::size_t>(v)] = static_cast<std::uint64_t>(count);
    total += static_cast<std::uint64_t>(count);
  }
  histogram.Total = static_cast<std::int64_t>(total);
  // A record agrees with itself: its size is the sum of its counts. One
  // that does not was edited or cut, and its counts cannot be trusted.
  const QJsonValue size = document.object().value(QStringLiteral("size"));
  if (!size.isDouble() || size.toInteger(-1) < 0) return Fail(error, "no \"size\" that is a whole number");
  if (static_cast<std::uint64_t>(size.toInteger()) != total) {
    return Fail(error, "its \"size\" (" + std::to_string(size.toInteger()) + ") is not the sum of its counts (" +
                           std::to_string(total) + ")");
  }
  if (!CountsWrittenWhole(line)) return Fail(error, "a count or the size is not written as a whole number");
  return histogram;
}

bool AddHistogram(ByteHistogram& sum, const ByteHistogram& other) {
  if (other.Total < 0 || static_cast<std::uint64_t>(other.Total) > kLargest - static_cast<std::uint64_t>(sum.Total)) {
    return false;
  }
  // Every count is at most its total, so no count can pass the limit when
  // the totals do not.
  for (std::size_t v = 0; v < 256; ++v) sum.Counts[v] += other.Counts[v];
  sum.Total += other.Total;
  return true;
}
