/*
 * Checks that a byte histogram survives the trip through a JSON record, that adding two histograms
 * refuses to overflow, and that malformed records are turned down with a reason.
 */
#include "RecordRead.h"

#include <gtest/gtest.h>

#include <string>

#include "RecordFormat.h"

namespace {

// Counts beyond a double's 53 bits come back exactly from the record
// JsonRecord wrote.
TEST(RecordRead, ReadsBackWhatJsonRecordWroteExactly) {
  ByteHistogram histogram;
  // 2^60 + 1 needs 61 bits, so a reader going through a double would return 2^60 and fail the
  // comparison below.
  histogram.Counts[0] = (std::uint64_t{1} << 60) + 1;
  histogram.Counts[255] = 3;
  histogram.Total = static_cast<std::int64_t>(histogram.Counts[0] + 3);
  const QByteArray line = JsonRecord("a\nb", histogram);
  std::string error;
  const auto read = HistogramFromJsonRecord(line.toStdString(), &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(*read, histogram);

  ByteHistogram sum = histogram;
  EXPECT_TRUE(AddHistogram(sum, histogram));
  EXPECT_EQ(sum.Counts[0], 2 * histogram.Counts[0]);
  ByteHistogram big;
  big.Counts[1] = std::uint64_t{1} << 62;
  big.Total = std::int64_t{1} << 62;
  ByteHistogram full = big;
  EXPECT_TRUE(AddHistogram(full, ByteHistogram{}));
  EXPECT_FALSE(AddHistogram(full, big));  // 2^63 does not fit
  EXPECT_EQ(full, big);                   // and nothing was added
}

TEST(RecordRead, RefusesWhatIsNoRecord) {
  for (const char* line : {"", "not json", "[1,2]", "{\"counts\":[1,2,3]}", "{\"size\":4}"}) {
    SCOPED_TRACE(line);
    std::string error;
    EXPECT_FALSE(HistogramFromJsonRecord(line, &error));
    EXPECT_FALSE(error.empty());
  }
  std::string counts = "{\"counts\":[1.5";
  // 255 zeros after the first value make 256 entries, so the array has the right length and only
  // the fraction, or below the minus sign, can cause the refusal.
  for (int i = 1; i < 256; ++i) counts += ",0";
  EXPECT_FALSE(HistogramFromJsonRecord(counts + "]}"));
  counts = "{\"counts\":[-1";
  for (int i = 1; i < 256; ++i) counts += ",0";
  EXPECT_FALSE(HistogramFromJsonRecord(counts + "]}"));
}

}  // namespace
