#include <gtest/gtest.h>

#include <QPainter>

#include "GraphPainter.h"
#include "GraphPicture.h"

namespace {

GraphPicture Picture(std::initializer_list<std::pair<int, std::uint64_t>> counts) {
  GraphPicture picture;
  for (const auto& [value, count] : counts) {
    picture.Histogram.Counts[value] = count;
    picture.Histogram.Total += static_cast<std::int64_t>(count);
  }
  return picture;
}

TEST(BarHeightTest, EachScaleMapsCountsToTheirHeights) {
  // Peak 9999 at value 1; ratios worked out by hand for a 200-pixel area:
  // square root of 2500/9999 is not exact, so the square-root rows use a
  // peak of 10000 instead.
  const GraphPicture logPicture = Picture({{1, 9999}, {2, 99}, {3, 9}, {4, 0}});
  const GraphPicture sqrtPicture = Picture({{1, 10000}, {2, 2500}, {3, 100}, {4, 0}});
  struct Case { GraphScale scale; const GraphPicture* picture; int value, height; };
  const Case cases[] = {
      {GraphScale::Linear, &sqrtPicture, 1, 200},     {GraphScale::Linear, &sqrtPicture, 2, 50},
      {GraphScale::Linear, &sqrtPicture, 3, 2},       {GraphScale::Linear, &sqrtPicture, 4, 0},
      {GraphScale::SquareRoot, &sqrtPicture, 1, 200}, {GraphScale::SquareRoot, &sqrtPicture, 2, 100},
      {GraphScale::SquareRoot, &sqrtPicture, 3, 20},  {GraphScale::SquareRoot, &sqrtPicture, 4, 0},
      {GraphScale::Logarithmic, &logPicture, 1, 200}, {GraphScale::Logarithmic, &logPicture, 2, 100},  // log 100 / log 10000
      {GraphScale::Logarithmic, &logPicture, 3, 50},  {GraphScale::Logarithmic, &logPicture, 4, 0},   // log 10 / log 10000
  };
  for (const Case& c : cases) {
    GraphPicture picture = *c.picture;
    picture.Scale = c.scale;
    EXPECT_EQ(BarHeight(picture, c.value, 200), c.height) << static_cast<int>(c.scale) << " value " << c.value;
  }
}

TEST(BarHeightTest, AnyCountShowsInTheNonLinearScalesButNotAlwaysInLinear) {
  GraphPicture picture = Picture({{0, 1'000'000'000'000ULL}, {1, 1}});
  const int expected[kGraphScales] = {0, 1, 1};  // linear keeps truncating to 0
  for (int scale = 0; scale < kGraphScales; ++scale) {
    picture.Scale = static_cast<GraphScale>(scale);
    EXPECT_EQ(BarHeight(picture, 1, 20), expected[scale]) << scale;
    EXPECT_EQ(BarHeight(picture, 0, 20), 20) << scale;
    EXPECT_EQ(BarHeight(picture, 2, 20), 0) << scale;
  }
}

TEST(BarHeightTest, ValuesAboveThePeakAndNoPeakStandFullHeight) {
  for (int scale = 0; scale < kGraphScales; ++scale) {
    SCOPED_TRACE(scale);
    GraphPicture picture = Picture({{0, 5000}, {7, 10}});
    picture.Scale = static_cast<GraphScale>(scale);
    picture.IgnoreZero = true;
    EXPECT_EQ(BarHeight(picture, 0, 300), 300);
    EXPECT_EQ(BarHeight(picture, 7, 300), 300);

    GraphPicture zeros = Picture({{0, 3}});
    zeros.Scale = picture.Scale;
    zeros.IgnoreZero = true;  // no peak left: value 0 stands full height
    EXPECT_EQ(BarHeight(zeros, 0, 300), 300);
    EXPECT_EQ(BarHeight(zeros, 1, 300), 0);
    EXPECT_EQ(BarHeight(Picture({}), 0, 300), 0);
  }
}

TEST(ValueAtTest, MapsColumnsToValues) {
  GraphPicture picture;
  picture.BarWidth = 4;
  EXPECT_EQ(ValueAt(picture, 0), 0);
  EXPECT_EQ(ValueAt(picture, 263), 65);
  EXPECT_EQ(ValueAt(picture, 1023), 255);
  EXPECT_EQ(ValueAt(picture, 1024), -1);
  EXPECT_EQ(ValueAt(picture, -1), -1);
}

class GraphPainterTest : public ::testing::Test {
 protected:
  // A ragged histogram touching every value, so every bar has a height.
  static GraphPicture Ragged(int barWidth, GraphScale scale, bool ruler) {
    GraphPicture picture;
    for (int v = 0; v < 256; ++v) picture.Histogram.Counts[v] = static_cast<std::uint64_t>((v * 37) % 101 + (v == 200 ? 5000 : 0));
    picture.BarWidth = barWidth;
    picture.Scale = scale;
    picture.Ruler = ruler;
    return picture;
  }
};

TEST_F(GraphPainterTest, BarsStandOnTheBottomInAlternatingColours) {
  const GraphPicture picture = Ragged(3, GraphScale::SquareRoot, false);
  const QImage image = RenderGraph(picture, QSize(800, 120));
  for (int v = 0; v < 256; ++v) {
    const int h = BarHeight(picture, v, 120);
    for (int x = v * 3; x < v * 3 + 3; ++x) {
      if (h > 0) {
        ASSERT_EQ(image.pixel(x, 120 - h), picture.Bars[v % 2].rgb()) << v;
      }
      if (h < 120) {
        ASSERT_EQ(image.pixel(x, 119 - h), picture.Back.rgb()) << v;
      }
    }
  }
  for (int x = 768; x < 800; ++x) ASSERT_EQ(image.pixel(x, 0), picture.Outside.rgb()) << x;
}

TEST_F(GraphPainterTest, PaintingInPiecesGivesTheWholePicture) {
  // A view repaints only what was exposed; pieces must join seamlessly,
  // labels and ticks included, however the pieces fall.
  for (const int barWidth : {1, 5, 64}) {
    const GraphPicture picture = Ragged(barWidth, GraphScale::Logarithmic, true);
    const QSize size(std::min(GraphWidth(picture) + 40, 3000), 90);
    const QImage whole = RenderGraph(picture, size);
    QImage pieces(size, QImage::Format_RGB32);
    pieces.fill(Qt::magenta);
    QPainter painter(&pieces);
    for (int x = 0; x < size.width(); x += 37) {
      for (int y = 0; y < size.height(); y += 29) PaintGraph(painter, picture, size.height(), QRect(x, y, 37, 29));
    }
    painter.end();
    EXPECT_EQ(pieces, whole) << barWidth;
  }
}

TEST_F(GraphPainterTest, RulerTicksSitOnTheBarEdgesEvery16Values) {
  for (const int barWidth : {1, 4, 64}) {
    SCOPED_TRACE(barWidth);
    GraphPicture picture = Ragged(barWidth, GraphScale::Linear, true);
    const int height = 100;
    const QImage image = RenderGraph(picture, QSize(GraphWidth(picture), height));
    const int top = BarsHeight(picture, height);
    EXPECT_EQ(top, height - kRulerHeight);
    // The bars end above the strip; its first row is a line in the ink.
    EXPECT_EQ(BarHeight(picture, 200, top), top);
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, top), picture.Bars[0].rgb()) << x;
    // Just under the line, above any label, only the ticks are inked.
    for (int x = 0; x < image.width(); ++x) {
      const bool tick = x % (16 * barWidth) == 0;
      ASSERT_EQ(image.pixel(x, top + 2), tick ? picture.Bars[0].rgb() : picture.Back.rgb()) << x;
    }
    // Labels stand in the strip right of every other tick, never beyond 32 values.
    for (int v = 0; v < 256; v += 32) {
      int inked = 0;
      for (int x = v * barWidth + 2; x < (v + 16) * barWidth + (barWidth == 1 ? 16 : 0) && x < image.width(); ++x) {
        for (int y = top + 3; y < height; ++y) inked += image.pixel(x, y) != picture.Back.rgb();
      }
      EXPECT_GT(inked, 4) << "label of " << v;
    }
  }
}

TEST_F(GraphPainterTest, TheMarkedValueStandsOut) {
  GraphPicture picture = Picture({{10, 100}, {11, 50}});
  picture.BarWidth = 4;
  const QImage plain = RenderGraph(picture, QSize(1024, 100));
  for (const int marked : {11, 12}) {  // a value with a bar, and one without
    picture.MarkedValue = marked;
    const QImage image = RenderGraph(picture, QSize(1024, 100));
    for (int x = 0; x < 1024; x += 2) {
      const bool inColumn = x / 4 == marked;
      EXPECT_EQ(image.pixel(x, 2) != plain.pixel(x, 2), inColumn) << marked << " at " << x;
    }
    if (marked == 11) {
      EXPECT_EQ(image.pixel(44, 99), picture.Mark.rgb());
    }
  }
  picture.MarkedValue = -1;
  EXPECT_EQ(RenderGraph(picture, QSize(1024, 100)), plain);
}

}  // namespace
