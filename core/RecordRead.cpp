/*
 * Reads a histogram back from one line of JSON and adds histograms together. Both keep the same
 * rule: a total never passes 2^63 - 1, because it is stored as a signed 64-bit number. Parsing
 * takes the heading first and then checks the counts one by one, giving nothing and a reason at
 * the first problem.
 */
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

}  // namespace

std::optional<ByteHistogram> HistogramFromJsonRecord(std::string_view line, std::string* error) {
  RecordHeading heading;
  return ReadJsonRecord(line, heading, error);
}

// The heading is filled in before the counts are checked, so it may already have changed when the
// result is empty.
std::optional<ByteHistogram> ReadJsonRecord(std::string_view line, RecordHeading& heading, std::string* error) {
  QJsonParseError parse{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size())), &parse);
  if (parse.error != QJsonParseError::NoError) return Fail(error, "not JSON: " + parse.errorString().toStdString());
  if (!document.isObject()) return Fail(error, "not a JSON object");
  const QJsonObject object = document.object();
  heading.Path = object.value(QStringLiteral("path")).toString();
  const QJsonValue kind = object.value(QStringLiteral("record"));
  // Without a "record" key the path decides, and a path of exactly "total" means a total. A key
  // that is present but null is not undefined and ends in the error below.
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
    // Comparing with the room left avoids overflow: total is at most kLargest here, so the
    // subtraction cannot wrap.
    if (static_cast<std::uint64_t>(count) > kLargest - total) return Fail(error, "the counts add up past 2^63-1");
    histogram.Counts[static_cast<std::size_t>(v)] = static_cast<std::uint64_t>(count);
    total += static_cast<std::uint64_t>(count);
  }
  histogram.Total = static_cast<std::int64_t>(total);
  return histogram;
}

// Checks the limit before touching anything, so sum is unchanged when this returns false.
// sum.Total must not be negative.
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
