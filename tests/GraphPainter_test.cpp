#include <gtest/gtest.h>

#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include "GraphFile.h"

#include "GraphPainter.h"
#include "PaintedInPieces.h"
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

ByteHistogram Counts(std::initializer_list<std::pair<int, std::uint64_t>> counts) {
  return Picture(counts).Histogram;
}

TEST(ReferenceHeightTest, BarsAndReferenceAreScaledAsSharesAgainstTheLargerPeakShare) {
  // Bars of shares 0.2 and 0.8 against a reference of 0.5 and 0.5, and
  // against one whose single value (share 1) outgrows the bars' peak.
  const GraphPicture even = [] {
    GraphPicture picture = Picture({{0, 100}, {1, 400}});
    picture.Reference = Counts({{0, 1}, {1, 1}});
    return picture;
  }();
  const GraphPicture single = [&] {
    GraphPicture picture = even;
    picture.Reference = Counts({{5, 1}});
    return picture;
  }();
  struct Case { const GraphPicture* picture; GraphScale scale; int value, bar, reference; };
  const Case cases[] = {
      {&even, GraphScale::Linear, 0, 50, 125},       {&even, GraphScale::Linear, 1, 200, 125},
      {&even, GraphScale::SquareRoot, 0, 100, 158},  {&even, GraphScale::SquareRoot, 1, 200, 158},
      {&even, GraphScale::Logarithmic, 0, 153, 184}, {&even, GraphScale::Logarithmic, 1, 200, 184},  // log 251 / log 401
      {&single, GraphScale::Linear, 1, 160, 0},      {&single, GraphScale::Linear, 5, 0, 200},
      {&single, GraphScale::Linear, 0, 40, 0},       {&single, GraphScale::SquareRoot, 1, 178, 0},
  };
  for (const Case& c : cases) {
    GraphPicture picture = *c.picture;
    picture.Scale = c.scale;
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.scale) << " value " << c.value);
    EXPECT_EQ(BarHeight(picture, c.value, 200), c.bar);
    EXPECT_EQ(ReferenceHeight(picture, c.value, 200), c.reference);
  }
}

TEST(ReferenceHeightTest, EqualSharesStandEquallyHighWhateverTheSizes) {
  for (int scale = 0; scale < kGraphScales; ++scale) {
    SCOPED_TRACE(scale);
    GraphPicture picture = Picture({{7, 10}, {8, 30}, {9, 1}});
    picture.Reference = Counts({{7, 10'000}, {8, 30'000}, {9, 1000}});
    picture.Scale = static_cast<GraphScale>(scale);
    for (const int v : {7, 8, 9, 10}) EXPECT_EQ(ReferenceHeight(picture, v, 250), BarHeight(picture, v, 250)) << v;
  }
}

TEST(ReferenceHeightTest, IgnoreZeroEmptyHistogramAndNoReference) {
  // Ignore Zero leaves value 0 out of both peaks: 100 of 1000 against the
  // reference's 0.5 puts bar 1 at a fifth; value 0 stands full height.
  GraphPicture picture = Picture({{0, 900}, {1, 100}});
  picture.Reference = Counts({{0, 1}, {1, 1}});
  picture.IgnoreZero = true;
  EXPECT_EQ(BarHeight(picture, 1, 200), 40);
  EXPECT_EQ(BarHeight(picture, 0, 200), 200);
  EXPECT_EQ(ReferenceHeight(picture, 1, 200), 200);
  EXPECT_EQ(ReferenceHeight(picture, 0, 200), 200);

  // Nothing shown yet: the reference alone, against its own peak.
  GraphPicture empty;
  empty.Reference = Counts({{3, 1}, {4, 2}});
  EXPECT_TRUE(HasReference(empty));
  EXPECT_EQ(ReferenceHeight(empty, 4, 200), 200);
  EXPECT_EQ(ReferenceHeight(empty, 3, 200), 100);

  // Without a reference there is no outline, and bars keep their own peak.
  GraphPicture plain = Picture({{0, 100}, {1, 400}});
  EXPECT_FALSE(HasReference(plain));
  EXPECT_EQ(ReferenceHeight(plain, 1, 200), 0);
  EXPECT_EQ(BarHeight(plain, 0, 200), 50);
  for (const int v : {-1, 256}) EXPECT_EQ(ReferenceHeight(picture, v, 200), 0) << v;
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
    GraphPicture picture = Ragged(barWidth, GraphScale::Logarithmic, true);
    const QSize size(std::min(GraphWidth(picture) + 40, 3000), 90);
    const QImage whole = RenderGraph(picture, size);
    EXPECT_EQ(PaintedInPieces(picture, size, QSize(37, 29), Qt::magenta), whole) << barWidth;
    // Gridlines and their labels too.
    picture.CountGrid = true;
    const QSize tall(size.width(), 300);
    EXPECT_EQ(PaintedInPieces(picture, tall, QSize(37, 29), Qt::magenta), RenderGraph(picture, tall)) << barWidth;
  }
}

TEST(CountGridTest, RoundCountsAtLeastAGapApartBelowThePeak) {
  // A peak of a million over 500 rows: log1p(c) / log1p(1e6) and
  // sqrt(c / 1e6) of them.
  struct Case {
    GraphScale scale;
    int barsHeight;
    std::uint64_t peak;
    std::vector<std::uint64_t> counts;
  };
  const Case cases[] = {
      {GraphScale::Logarithmic, 500, 1'000'000, {1, 10, 100, 1'000, 10'000, 100'000}},
      {GraphScale::SquareRoot, 500, 1'000'000, {5'000, 20'000, 50'000, 100'000, 200'000, 500'000}},
      // Few rows leave room for few lines; the top keeps room for a label.
      {GraphScale::Logarithmic, 60, 1'000'000, {1'000}},
      {GraphScale::Linear, 500, 1'000'000, {}},
      {GraphScale::Logarithmic, 500, 1, {}},
      {GraphScale::SquareRoot, 500, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.scale) << " " << c.barsHeight << " " << c.peak);
    GraphPicture picture;
    picture.CountGrid = true;
    picture.Scale = c.scale;
    picture.Histogram.Counts[7] = c.peak;
    picture.Histogram.Total = c.peak;
    std::vector<std::uint64_t> counts;
    int below = 0;
    for (const CountGridLine& line : CountGridLines(picture, c.barsHeight)) {
      counts.push_back(line.Count);
      // Each line stands where a bar of its count would end.
      picture.Histogram.Counts[9] = line.Count;
      EXPECT_EQ(line.Height, BarHeight(picture, 9, c.barsHeight)) << line.Count;
      EXPECT_GE(line.Height, below + kGridGap);
      below = line.Height;
    }
    EXPECT_EQ(counts, c.counts);
    picture.CountGrid = false;
    EXPECT_TRUE(CountGridLines(picture, c.barsHeight).empty());
  }
  const std::pair<std::uint64_t, const char*> labels[] = {
      {0, "0"}, {1, "1"}, {500, "500"}, {1'000, "1k"}, {20'000, "20k"}, {1'500, "1500"}, {5'000'000'000, "5G"}};
  for (const auto& [count, text] : labels) EXPECT_EQ(CountGridLabel(count), QString::fromLatin1(text));
}

TEST_F(GraphPainterTest, GridlinesRunBehindTheBarsWithTheirCountsAtTheRight) {
  GraphPicture picture = Ragged(4, GraphScale::Logarithmic, false);
  picture.CountGrid = true;
  const int height = 300;
  const QImage image = RenderGraph(picture, QSize(1024, height));
  const std::vector<CountGridLine> lines = CountGridLines(picture, height);
  ASSERT_FALSE(lines.empty());
  for (const CountGridLine& line : lines) {
    const int y = height - line.Height;
    // Value 0 has no bar: the line crosses its column; value 200, the
    // tallest, stands in front of it.
    EXPECT_NE(image.pixel(1, y), picture.Back.rgb()) << line.Count;
    EXPECT_EQ(image.pixel(801, y), picture.Bars[0].rgb()) << line.Count;
    // The label's text, at the right end, over the line: its smoothed
    // edges have colours neither the background nor a bar has.
    int ink = 0;
    for (int x = 990; x < 1024; ++x) {
      for (int row = y - kGridGap / 2; row < y; ++row) {
        const QRgb pixel = image.pixel(x, row);
        ink += pixel != picture.Back.rgb() && pixel != picture.Bars[0].rgb() && pixel != picture.Bars[1].rgb();
      }
    }
    EXPECT_GT(ink, 0) << line.Count;
  }
  // Linear heights read as shares: no gridlines.
  picture.Scale = GraphScale::Linear;
  GraphPicture plain = picture;
  plain.CountGrid = false;
  EXPECT_EQ(RenderGraph(picture, QSize(1024, height)), RenderGraph(plain, QSize(1024, height)));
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

class ReferenceOutlineTest : public ::testing::Test {
 protected:
  // Bars of share 1/2 at 100 and 101; a reference of share 1/4 at 98..101,
  // so its outline stands at half the bars' peak over 98..101 and lies on
  // the bottom elsewhere.
  static GraphPicture Compared(int barWidth, GraphScale scale) {
    GraphPicture picture = Picture({{100, 1}, {101, 1}});
    picture.Reference = Counts({{98, 1}, {99, 1}, {100, 1}, {101, 1}});
    picture.BarWidth = barWidth;
    picture.Scale = scale;
    return picture;
  }
  // The colour of a column's pixels top to bottom, one letter each: R the
  // reference, B a bar, . the background.
  static std::string Column(const QImage& image, const GraphPicture& picture, int x, int top, int bottom) {
    std::string column;
    for (int y = top; y <= bottom; ++y) {
      const QRgb pixel = image.pixel(x, y);
      column += pixel == picture.ReferenceColor.rgb()                                    ? 'R'
                : pixel == picture.Bars[0].rgb() || pixel == picture.Bars[1].rgb() ? 'B'
                : pixel == picture.Back.rgb()                                            ? '.'
                                                                                         : '?';
    }
    return column;
  }
};

TEST_F(ReferenceOutlineTest, OutlineRunsAlongTheReferenceHeightInEachScale) {
  // 100 rows of bars: the reference stands 50 high (linear), sqrt(1/2) of
  // the way (70) and log 1.5 / log 2 of it (58).
  struct Case { GraphScale scale; int height; };
  const Case cases[] = {{GraphScale::Linear, 50}, {GraphScale::SquareRoot, 70}, {GraphScale::Logarithmic, 58}};
  for (const int barWidth : {1, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "width " << barWidth << " scale " << static_cast<int>(c.scale));
      const GraphPicture picture = Compared(barWidth, c.scale);
      ASSERT_EQ(ReferenceHeight(picture, 99, 100), c.height);
      const QImage image = RenderGraph(picture, QSize(GraphWidth(picture), 100));
      const int line = barWidth >= 4 ? 2 : 1;
      const int top = 100 - c.height - (line - 1);  // the line's first row
      // The middle of a bar: 99 has no bar, 100 stands full height, 50 has
      // neither bar nor reference, so its line lies on the bottom.
      const int middle = barWidth / 2;
      EXPECT_EQ(Column(image, picture, 99 * barWidth + middle, top - 1, top + line),
                '.' + std::string(line, 'R') + '.');
      EXPECT_EQ(Column(image, picture, 100 * barWidth + middle, top - 1, top + line),
                'B' + std::string(line, 'R') + 'B');
      EXPECT_EQ(Column(image, picture, 50 * barWidth + middle, 100 - line - 1, 99), '.' + std::string(line, 'R'));
      // The step from the bottom up to 98's level joins in one column per
      // pixel of thickness, from the level down to the bottom.
      const int join = 98 * barWidth - 1;
      for (int x = join; x < join + line; ++x) {
        EXPECT_EQ(Column(image, picture, x, top - 1, 99), '.' + std::string(100 - top, 'R')) << "column " << x;
      }
      EXPECT_EQ(Column(image, picture, join - 1, 95, 99), std::string(5 - line, '.') + std::string(line, 'R'));
    }
  }
}

TEST_F(ReferenceOutlineTest, OutlineStaysInTheBarsAreaAndLeavesOtherPicturesAlone) {
  // With the ruler on, a line on the bottom ends above the ruler's ink, and
  // a reference peak above the bars' is drawn on the top row, not lost.
  GraphPicture picture = Compared(4, GraphScale::Linear);
  picture.Reference = Counts({{98, 1}, {99, 1}, {100, 1}, {101, 1}, {7, 100}});
  picture.Ruler = true;
  const int height = 120;
  const int bars = BarsHeight(picture, height);
  const QImage image = RenderGraph(picture, QSize(GraphWidth(picture), height));
  EXPECT_EQ(Column(image, picture, 50 * 4 + 1, bars - 3, bars - 1), ".RR");
  for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, bars), picture.Bars[0].rgb()) << x;
  EXPECT_EQ(Column(image, picture, 7 * 4 + 1, 0, 2), "RR.");

  // No reference, or one with nothing in it, draws exactly the bars alone.
  GraphPicture plain = picture;
  plain.Reference = ByteHistogram{};
  const QImage bare = RenderGraph(plain, image.size());
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < height; ++y) ASSERT_NE(bare.pixel(x, y), picture.ReferenceColor.rgb()) << x << "," << y;
  }
}

TEST_F(ReferenceOutlineTest, PaintingInPiecesGivesTheWholeOutline) {
  for (const int barWidth : {1, 2, 4, 7}) {
    SCOPED_TRACE(barWidth);
    // Ragged bars and a ragged reference with gaps, every step a different
    // size, some over the bars and some under them.
    GraphPicture picture;
    for (int v = 0; v < 256; ++v) {
      picture.Histogram.Counts[v] = static_cast<std::uint64_t>((v * 37) % 101);
      picture.Reference.Counts[v] = v % 5 == 0 ? 0 : static_cast<std::uint64_t>((v * 53) % 97);
      picture.Histogram.Total += static_cast<std::int64_t>(picture.Histogram.Counts[v]);
      picture.Reference.Total += static_cast<std::int64_t>(picture.Reference.Counts[v]);
    }
    picture.BarWidth = barWidth;
    const QSize size(GraphWidth(picture) + 20, 80);
    const QImage whole = RenderGraph(picture, size);
    EXPECT_EQ(PaintedInPieces(picture, size, QSize(13, 17), Qt::green), whole);
  }
}

TEST_F(ReferenceOutlineTest, SvgCarriesTheOutlineAsOneShape) {
  const GraphPicture picture = Compared(4, GraphScale::Linear);
  const QByteArray svg = GraphSvg(picture, QSize(GraphWidth(picture), 100));
  QXmlStreamReader xml(svg);
  // A shape without a fill of its own takes its group's.
  int outlines = 0;
  std::vector<QString> fills;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isEndElement()) fills.pop_back();
    if (!xml.isStartElement()) continue;
    const QString fill = xml.attributes().value(QStringLiteral("fill")).toString();
    fills.push_back(fill.isEmpty() && !fills.empty() ? fills.back() : fill);
    const QStringView name = xml.name();
    if ((name == u"polygon" || name == u"path" || name == u"polyline") && fills.back() == picture.ReferenceColor.name()) {
      ++outlines;
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(outlines, 1);
  // Drawn, the shape covers the very pixels of the picture.
  for (const int barWidth : {1, 4}) {
    GraphPicture ragged = Compared(barWidth, GraphScale::SquareRoot);
    for (int v = 0; v < 256; ++v) ragged.Reference.Counts[v] += static_cast<std::uint64_t>((v * 53) % 7);
    ragged.Reference.Total = 0;
    for (const std::uint64_t count : ragged.Reference.Counts) ragged.Reference.Total += static_cast<std::int64_t>(count);
    const QSize size(GraphWidth(ragged), 60);
    QSvgRenderer renderer(GraphSvg(ragged, size));
    ASSERT_TRUE(renderer.isValid());
    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    EXPECT_EQ(drawn, RenderGraph(ragged, size)) << barWidth;
  }
  GraphPicture plain = picture;
  plain.Reference = ByteHistogram{};
  EXPECT_FALSE(GraphSvg(plain, QSize(GraphWidth(plain), 100)).contains(picture.ReferenceColor.name().toLatin1()));
}

}  // namespace
