// The graph control showing a picture compared with a reference: what it
// paints and what its readout says, through a real pointer over real bars.
#include <gtest/gtest.h>

#include <QCursor>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "GraphPainter.h"
#include "GraphView.h"
#include "LocaleGuard.h"

namespace {

ByteHistogram Counts(std::initializer_list<std::pair<int, std::uint64_t>> counts) {
  ByteHistogram histogram;
  for (const auto& [value, count] : counts) {
    histogram.Counts[value] = count;
    histogram.Total += static_cast<std::int64_t>(count);
  }
  return histogram;
}

class GraphViewCompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.resize(700, 300);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
  }

  // 'A' 3 of 4 and 'B' 1 of 4, against a reference of 'B' alone.
  static GraphPicture Compared() {
    GraphPicture picture;
    picture.Histogram = Counts({{'A', 3}, {'B', 1}});
    picture.Reference = Counts({{'B', 10}});
    return picture;
  }

  QImage Shown() { return view_.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  LocaleGuard locale_{"en_US"};
  GraphView view_;
};

TEST_F(GraphViewCompareTest, ShowsTheOutlineAsThePictureHasIt) {
  // Scrolled, the control shows the part of the picture under it, outline
  // and all, painted only where exposed.
  GraphPicture picture = Compared();
  view_.SetPicture(picture);
  view_.horizontalScrollBar()->setValue(100);
  QApplication::processEvents();
  const QImage shown = Shown();
  const int height = shown.height();
  const QImage whole = RenderGraph(picture, QSize(GraphWidth(picture), height));
  EXPECT_EQ(shown, whole.copy(100, 0, shown.width(), height));
  // 'B' of the reference stands full height: its line runs along the top.
  EXPECT_EQ(shown.pixel('B' * 4 + 1 - 100, 0), picture.ReferenceColor.rgb());

  // Ended, the outline goes and the bars take their own peak again.
  picture.Reference = ByteHistogram{};
  view_.SetPicture(picture);
  QApplication::processEvents();
  const QImage plain = Shown();
  EXPECT_EQ(plain, RenderGraph(picture, QSize(GraphWidth(picture), height)).copy(100, 0, plain.width(), height));
  EXPECT_EQ(plain.pixel('A' * 4 + 1 - 100, 0), picture.Bars[1].rgb());
}

TEST_F(GraphViewCompareTest, ReadoutAddsTheReferenceShareWhileThereIsOne) {
  view_.SetPicture(Compared());
  QTest::mouseMove(view_.viewport(), QPoint('B' * 4 + 1, 10));
  QTRY_VERIFY(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Count: 1\nNum: 066\nHex: $42\nChr: B\nPercent: 25.00%\nReference: 100.00%"));
  // A new picture under the resting pointer: the line follows it away.
  GraphPicture plain = Compared();
  plain.Reference = ByteHistogram{};
  view_.SetPicture(plain);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Count: 1\nNum: 066\nHex: $42\nChr: B\nPercent: 25.00%"));
}

}  // namespace
