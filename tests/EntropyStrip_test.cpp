#include <gtest/gtest.h>

#include <QPainter>

#include "EntropyStrip.h"
#include "GraphPainter.h"
#include "PaintedInPieces.h"
#include "GraphPicture.h"

namespace {

// A picture 1024 columns wide (bar width 4) over a map of the given blocks.
GraphPicture MapPicture(std::uint64_t length, std::vector<double> entropy) {
  GraphPicture picture;
  picture.BarWidth = 4;
  picture.MapStrip = true;
  picture.Map.Entropy = std::move(entropy);
  picture.Map.Length = length;
  return picture;
}

TEST(MapSpanTest, ColumnsShareTheLengthEvenly) {
  struct Case {
    const char* what;
    std::uint64_t length;
    int x;
    std::uint64_t begin, end;
    double entropy;
  };
  constexpr std::uint64_t kHuge = std::uint64_t{1} << 62;
  const Case cases[] = {
      {"first column", 10240, 0, 0, 10, 0},
      {"last column", 10240, 1023, 10230, 10240, 8},
      {"a column across two blocks has their mean", 10240, 341, 3410, 3420, 2},
      {"fewer bytes than columns: one byte each", 100, 10, 0, 1, 0},
      {"fewer bytes than columns: the last byte", 100, 1023, 99, 100, 0},
      {"past 2^64 when multiplied", kHuge, 1023, kHuge / 1024 * 1023, kHuge, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> entropy = c.length == 10240 ? std::vector<double>{0, 4, 8} : std::vector<double>{0};
    const MapSpan span = MapSpanAt(MapPicture(c.length, entropy), c.x);
    EXPECT_EQ(span.Begin, c.begin);
    EXPECT_EQ(span.End, c.end);
    EXPECT_DOUBLE_EQ(span.Entropy, c.entropy);
  }
  const GraphPicture picture = MapPicture(10240, {0, 4, 8});
  EXPECT_TRUE(MapSpanAt(picture, -1).Empty());
  EXPECT_TRUE(MapSpanAt(picture, 1024).Empty());
  EXPECT_TRUE(MapSpanAt(GraphPicture{}, 0).Empty());
}

TEST(MapSpanTest, ADragCoversBothEndsInEitherOrder) {
  const GraphPicture picture = MapPicture(10240, {0, 4, 8});
  for (const auto& [a, b] : {std::pair{2, 5}, std::pair{5, 2}}) {
    const MapSpan span = MapSpanBetween(picture, a, b);
    EXPECT_EQ(span.Begin, 20u);
    EXPECT_EQ(span.End, 60u);
  }
  // Beyond the strip the drag stops at its ends.
  const MapSpan all = MapSpanBetween(picture, -50, 5000);
  EXPECT_EQ(all.Begin, 0u);
  EXPECT_EQ(all.End, 10240u);
  EXPECT_DOUBLE_EQ(all.Entropy, 4);
  // With fewer bytes than columns the drag ends at the last byte.
  const MapSpan tiny = MapSpanBetween(MapPicture(3, {1}), 0, 1023);
  EXPECT_EQ(tiny.Begin, 0u);
  EXPECT_EQ(tiny.End, 3u);
  EXPECT_TRUE(MapSpanBetween(GraphPicture{}, 0, 10).Empty());
}

class EntropyStripTest : public ::testing::Test {
 protected:
  // Three blocks of entropy 0, 4 and 8 under a full-height bar of value 0.
  static GraphPicture ThreeBlocks(bool ruler) {
    GraphPicture picture = MapPicture(3 * 4096, {0, 4, 8});
    picture.Histogram.Counts[0] = 1;
    picture.Histogram.Total = 1;
    picture.Ruler = ruler;
    return picture;
  }
  // The rows from the strip's bottom up in colour at column x.
  static int ColumnHeight(const QImage& image, int x, int bottom, QRgb colour) {
    int h = 0;
    while (bottom - h >= 0 && image.pixel(x, bottom - h) == colour) ++h;
    return h;
  }
};

TEST_F(EntropyStripTest, StripLiesUnderTheBarsAndTheRulerWithColumnsOfEachBlocksEntropy) {
  constexpr int kHeight = 200;
  for (const bool ruler : {false, true}) {
    SCOPED_TRACE(ruler);
    const GraphPicture picture = ThreeBlocks(ruler);
    const QImage image = RenderGraph(picture, QSize(1024, kHeight));
    const QRect strip = MapStripRect(picture, kHeight);
    // The offset labels take the bottom rows, the strip lies on them.
    const int bottom = kHeight - 1 - kMapOffsetsHeight;
    EXPECT_EQ(strip, QRect(0, bottom - kMapStripHeight + 1, 1024, kMapStripHeight));
    EXPECT_EQ(MapOffsetsRect(picture, kHeight), QRect(0, kHeight - kMapOffsetsHeight, 1024, kMapOffsetsHeight));
    // The ruler of byte values lies right under the bars, above the strip.
    const int barsHeight = BarsHeight(picture, kHeight);
    EXPECT_EQ(barsHeight, strip.top() - (ruler ? kRulerHeight : 0));
    EXPECT_EQ(RulerRect(picture, kHeight), ruler ? QRect(0, barsHeight, 1024, kRulerHeight) : QRect());
    // Value 0's bar ends just above the ruler or the strip, whose first rows
    // are the ink.
    EXPECT_EQ(image.pixel(0, barsHeight - 1), picture.Bars[0].rgb());
    EXPECT_EQ(image.pixel(500, barsHeight), picture.Bars[0].rgb());
    EXPECT_EQ(image.pixel(500, strip.top()), picture.Bars[0].rgb());
    // Columns: none for entropy 0, half the room for 4, all of it for 8.
    const int room = kMapStripHeight - 2;
    EXPECT_EQ(image.pixel(100, bottom), picture.Back.rgb());
    EXPECT_EQ(ColumnHeight(image, 500, bottom, EntropyColor(4).rgb()), room / 2);
    EXPECT_EQ(ColumnHeight(image, 1000, bottom, EntropyColor(8).rgb()), room);
  }
  EXPECT_NE(EntropyColor(0), EntropyColor(4));
}

TEST(EntropyColorTest, ViridisFromDarkPurpleToYellowLighterAtEveryStep) {
  EXPECT_EQ(EntropyColor(0), QColor(68, 1, 84));
  EXPECT_EQ(EntropyColor(4), QColor(33, 145, 140));
  EXPECT_EQ(EntropyColor(8), QColor(253, 231, 37));
  EXPECT_EQ(EntropyColor(-1), EntropyColor(0));
  EXPECT_EQ(EntropyColor(9), EntropyColor(8));
  // Lighter for more entropy all the way, so that the order reads without
  // colour vision too (a rainbow gets darker again past yellow).
  const auto luminance = [](const QColor& c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); };
  for (double e = 0; e < 8; e += 0.125) {
    EXPECT_LT(luminance(EntropyColor(e)), luminance(EntropyColor(e + 0.125))) << e;
  }
}

TEST_F(EntropyStripTest, OffsetLabelsNameTheStartTheQuartersAndTheEndInHex) {
  GraphPicture picture = ThreeBlocks(false);
  const auto labels = MapOffsetLabels(picture);
  const char* texts[] = {"0x0", "0xC00", "0x1800", "0x2400", "0x3000"};
  for (int q = 0; q <= 4; ++q) {
    EXPECT_EQ(labels[q].X, 256 * q);
    EXPECT_EQ(labels[q].Offset, 3u * 4096 * q / 4);
    EXPECT_EQ(labels[q].Text, QString::fromLatin1(texts[q]));
  }
  // Past 2^64 when multiplied, the quarters stay exact.
  picture.Map.Length = std::uint64_t{1} << 62;
  EXPECT_EQ(MapOffsetLabels(picture)[3].Text, QStringLiteral("0x3000000000000000"));

  // Painted: a tick at each quarter in the band's top rows, and ink of a
  // label under each where there is room; in a narrow picture long labels
  // leave out the quarters but keep the start and the end.
  const auto inkIn = [](const QImage& image, const GraphPicture& p, int left, int right) {
    const QRect band = MapOffsetsRect(p, image.height());
    int ink = 0;
    for (int y = band.top() + 3; y <= band.bottom(); ++y) {
      for (int x = std::max(left, 0); x <= std::min(right, image.width() - 1); ++x) ink += image.pixel(x, y) != p.Back.rgb();
    }
    return ink;
  };
  picture = ThreeBlocks(false);
  const QImage wide = RenderGraph(picture, QSize(1024, 200));
  const QRect band = MapOffsetsRect(picture, 200);
  for (const int x : {0, 256, 512, 768, 1023}) EXPECT_EQ(wide.pixel(x, band.top() + 1), picture.Bars[0].rgb()) << x;
  for (const int x : {0, 512, 1000}) EXPECT_GT(inkIn(wide, picture, x - 20, x + 20), 0) << x;

  picture.BarWidth = 1;
  picture.Map.Length = std::uint64_t{1} << 62;
  const QImage narrow = RenderGraph(picture, QSize(256, 200));
  EXPECT_GT(inkIn(narrow, picture, 0, 20), 0);
  EXPECT_GT(inkIn(narrow, picture, 235, 255), 0);
  EXPECT_EQ(inkIn(narrow, picture, 124, 132), 0);
}

TEST_F(EntropyStripTest, SelectionTintsExactlyTheColumnsOfItsOffsets) {
  GraphPicture picture = ThreeBlocks(false);
  const QImage plain = RenderGraph(picture, QSize(1024, 200));
  // Offsets 120..239 lie in columns 10 to 19 (12 bytes a column).
  picture.SelectionBegin = 120;
  picture.SelectionEnd = 240;
  const QImage image = RenderGraph(picture, QSize(1024, 200));
  const int y = MapStripRect(picture, 200).top() + 3;
  for (int x = 0; x < 1024; ++x) ASSERT_EQ(image.pixel(x, y) != plain.pixel(x, y), x >= 10 && x < 20) << x;
  // Nothing else of the picture changes.
  for (int x = 0; x < 1024; x += 7) ASSERT_EQ(image.pixel(x, 10), plain.pixel(x, 10)) << x;
}

TEST_F(EntropyStripTest, PaintingInPiecesGivesTheWholeStrip) {
  GraphPicture picture = ThreeBlocks(true);
  picture.SelectionBegin = 5000;
  picture.SelectionEnd = 9000;
  const QSize size(1100, 130);
  const QImage whole = RenderGraph(picture, size);
  EXPECT_EQ(PaintedInPieces(picture, size, QSize(37, 29), Qt::magenta), whole);
}

TEST_F(EntropyStripTest, TurnedOffOrWithoutAMapTheStripDrawsNothingOfTheMap) {
  GraphPicture picture = ThreeBlocks(false);
  picture.MapStrip = false;
  GraphPicture none = picture;
  none.Map = {};
  EXPECT_EQ(RenderGraph(picture, QSize(1024, 200)), RenderGraph(none, QSize(1024, 200)));
  EXPECT_TRUE(MapStripRect(picture, 200).isEmpty());
  // Shown without a map: the strip's line and its background only.
  none.MapStrip = true;
  const QImage empty = RenderGraph(none, QSize(1024, 200));
  const QRect strip = MapStripRect(none, 200);
  for (int x = 0; x < 1024; x += 5) {
    ASSERT_EQ(empty.pixel(x, strip.top()), none.Bars[0].rgb());
    for (int y = strip.top() + 1; y <= strip.bottom(); ++y) ASSERT_EQ(empty.pixel(x, y), none.Back.rgb());
  }
}

}  // namespace
