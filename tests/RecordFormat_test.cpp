/*
 * Pins how a path's raw bytes and a histogram's comparison results are carried in a JSON record.
 * Paths are compared as UTF-16 code units, since escaped bytes are lone surrogates that a
 * conversion to UTF-8 would lose. Records are parsed back, so the order of members is left open.
 */
#include "RecordFormat.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

namespace {

// The path as JSON would carry it, as a list of UTF-16 code units.
std::vector<char16_t> Units(const std::string& bytes) {
  const QString s = PathForJson(bytes);
  return {s.utf16(), s.utf16() + s.size()};
}

TEST(PathForJson, KeepsUtf8AndEscapesEveryOtherByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char16_t> units;
  };
  // A byte that is not part of valid UTF-8 becomes 0xDC00 plus its value: E9 gives DCE9. A bad
  // sequence is escaped byte by byte, so the overlong C0 AF gives two units and never a slash.
  const std::vector<Case> cases = {
      {"ascii", "a/b", {u'a', u'/', u'b'}},
      {"two bytes", "\xC3\xA9", {0x00E9}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"four bytes", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {"latin-1", "caf\xE9", {u'c', u'a', u'f', 0xDCE9}},
      {"lone continuation", "\x80x", {0xDC80, u'x'}},
      {"overlong slash", "\xC0\xAF", {0xDCC0, 0xDCAF}},
      {"encoded surrogate", "\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},
      {"cut short", "\xE2\x82", {0xDCE2, 0xDC82}},
      {"stray FF", "\xFF", {0xDCFF}},
  };
  for (const Case& c : cases) EXPECT_EQ(Units(c.bytes), c.units) << c.name;
}

TEST(JsonRecord, CarriesTheComparisonMembersWhenGiven) {
  ByteHistogram h;
  h.Counts['a'] = 3;
  h.Total = 3;
  RecordComparison comparison;
  comparison.Reference = "ref.vtb";
  // 0.125 and 0.0625 are exact in binary, so they can be compared for equality after the round
  // trip through text.
  comparison.ReferenceDivergence = 0.125;
  comparison.Closest = QStringLiteral("English Text");
  comparison.ClosestDivergence = 0.0625;
  const QByteArray line = JsonRecord("f", h, comparison);
  ASSERT_TRUE(line.endsWith('\n'));
  // One record is one line: the only newline is the one that ends it.
  EXPECT_EQ(line.count('\n'), 1);
  const QJsonObject o = QJsonDocument::fromJson(line).object();
  EXPECT_EQ(o["compare"].toObject()["reference"].toString(), QStringLiteral("ref.vtb"));
  EXPECT_EQ(o["compare"].toObject()["divergence"].toDouble(), 0.125);
  EXPECT_EQ(o["closest"].toObject()["name"].toString(), QStringLiteral("English Text"));
  EXPECT_EQ(o["closest"].toObject()["divergence"].toDouble(), 0.0625);

  // A divergence that cannot be taken (an empty side) is null, not 0.
  comparison.ReferenceDivergence.reset();
  const QJsonObject none = QJsonDocument::fromJson(JsonRecord("f", h, comparison)).object();
  // The name of the reference stays, so a reader can tell a failed comparison from none.
  EXPECT_TRUE(none["compare"].toObject()["divergence"].isNull());
  EXPECT_EQ(none["compare"].toObject()["reference"].toString(), QStringLiteral("ref.vtb"));
}

}  // namespace
