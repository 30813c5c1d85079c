// The window as a whole: every pane repaints after a resize, the histogram
// keeps the most room, the file strip spans the window, and the marks of a
// pinned value come and go with it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <QScreen>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QWindow>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "BytesPane.h"
#include "ByteViews.h"
#include "EntropyStrip.h"
#include "GraphPicture.h"
#include "RegionBand.h"
#include "GraphPainter.h"
#include "GraphView.h"
#include "BlockCounts.h"
#include "CountAxis.h"
#include "Main.h"
#include "OpenWindow.h"
#include "PinnedValue.h"
#include "PairMapView.h"
#include "RegionsPanel.h"
#include "RegionsView.h"
#include "StatisticsPanel.h"
#include "StatusPanels.h"
#include "LocaleGuard.h"
#include "TempDir.h"

namespace {

const QRgb kBack = qRgb(127, 191, 223);

class WorkbenchWindowTest : public ::testing::Test {
 protected:
  // options come first: of a key given twice the first counts.
  TFormMain& Open(const std::string& bytes, const std::string& options, int width, int height) {
    dir_.Write("config.ini", "[General]\n" + options + "BarWidth=4\n[Window]\nWidth=" + std::to_string(width) +
                                 "\nHeight=" + std::to_string(height) + "\nLeft=0\nTop=0\n");
    file_ = dir_.Write("shown.bin", bytes);
    form_ = OpenWindow(dir_, file_, &errors_);
    Settle();
    return *form_;
  }
  // Lets every pending layout and paint run.
  static void Settle() {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      QTest::qWait(20);
    }
  }
  // The window's pixels as the screen has them: its backing store, not a
  // fresh painting of its widgets.
  QImage OnScreen() const {
    return form_->windowHandle()->screen()->grabWindow(form_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The share of the pixels of widget's rectangle in shot that are black.
  double BlackShare(const QImage& shot, const QWidget* widget) const {
    const QRect r(widget->mapTo(form_.get(), QPoint(0, 0)), widget->size());
    int black = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        if (!shot.rect().contains(x, y)) continue;
        ++all;
        if (qGray(shot.pixel(x, y)) < 16) ++black;
      }
    }
    return all == 0 ? 1.0 : static_cast<double>(black) / all;
  }

  TempDir dir_;
  std::string file_;
  std::unique_ptr<TFormMain> form_;
  std::vector<QString> errors_;
};

constexpr const char* kEveryPane = "Statistics=1\nBytes=1\nBytePairs=1\nEntropyMap=1\nRegions=1\nRuler=1\n";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 0, 1, 2, ... 255 repeated.
std::string Ramp(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 256);
  return bytes;
}

// A window made smaller and larger again paints every pane anew: the
// statistics' figures and the docks' titles read on the window's own
// background, never on black or on what the graph left there.
TEST_F(WorkbenchWindowTest, EveryPaneRepaintsAfterShrinkAndGrow) {
  Open(Ramp(1 << 16), "Statistics=1\nRegions=1\nEntropyMap=1\n", 1280, 720);
  const QRgb window = form_->palette().color(QPalette::Window).rgb();
  for (const QSize size : {QSize(800, 500), QSize(1000, 600), QSize(1280, 720), QSize(820, 520)}) {
    SCOPED_TRACE(size.width());
    // As a window manager resizes it: through the platform window.
    form_->windowHandle()->resize(size);
    Settle();
    const QImage shot = OnScreen();
    ASSERT_FALSE(shot.isNull());
    for (const QLabel* label : form_->Statistics()->findChildren<QLabel*>()) {
      if (!label->isVisible() || label->text().isEmpty()) continue;
      EXPECT_LT(BlackShare(shot, label), 0.5) << label->text().toStdString();
      // The figure's background is the window's, not a stripe of the graph.
      // (A label scrolled partly out of the panel's view has its corner
      // hidden.)
      const QPoint inside(label->width() - 1, label->height() - 1);
      const QPoint corner = label->mapTo(form_.get(), inside);
      if (shot.rect().contains(corner) && label->visibleRegion().contains(inside)) {
        EXPECT_EQ(shot.pixel(corner), window) << label->text().toStdString();
      }
    }
    for (const QDockWidget* dock : form_->findChildren<QDockWidget*>()) {
      if (!dock->isVisible()) continue;
      EXPECT_LT(BlackShare(shot, dock), 0.5) << dock->windowTitle().toStdString();
    }
  }
}

// With every pane on at 1280 x 720 the bars keep at least half of the
// height under the menu; the bytes pane shows a whole row, and the regions
// table of a file of few regions is no taller than its rows.
TEST_F(WorkbenchWindowTest, TheHistogramKeepsMostOfTheHeightWithEveryPaneOn) {
  Open(Ramp(1 << 16), kEveryPane, 1280, 720);
  ASSERT_TRUE(QTest::qWaitFor([this] { return form_->Regions()->Found().has_value(); }, 10000));
  Settle();
  GraphView& graph = *form_->Graph();
  const int underMenu = form_->height() - form_->menuBar()->height();
  const int bars = BarsHeight(graph.Picture(), graph.viewport()->height());
  EXPECT_GE(2 * bars, underMenu) << bars << " of " << underMenu;
  const BytesPane& bytes = *form_->ByteViews()->Bytes();
  EXPECT_GE(bytes.widget()->width(), bytes.RowWidth()) << bytes.width() << " " << form_->ByteViews()->Pairs()->width() << " " << form_->ByteViews()->Pairs()->minimumSizeHint().width() << " " << form_->Statistics()->width();
  const RegionsPanel& regions = *form_->Regions()->Panel();
  ASSERT_LE(regions.Table()->rowCount(), 3);
  EXPECT_LE(regions.height(), regions.PreferredHeight() + 2) << regions.minimumSizeHint().height();
  // The value table keeps the rest of the side: many rows, not a handful.
  const QTableView& table = *form_->Statistics()->Table();
  EXPECT_GE(table.viewport()->height() / table.verticalHeader()->defaultSectionSize(), 12);
}

// Sizes the user dragged come back at the next start; which panes show is
// still the settings' choice.
TEST_F(WorkbenchWindowTest, PaneSizesComeBackAtTheNextStart) {
  Open(Ramp(1 << 16), kEveryPane, 1280, 720);
  BytesPane* bytes = form_->ByteViews()->Bytes();
  form_->resizeDocks({bytes}, {260}, Qt::Vertical);
  Settle();
  const int height = bytes->height();
  ASSERT_NE(height, 0);
  form_->close();
  form_.reset();
  const std::string saved = ReadText(dir_ / "config.ini");
  EXPECT_NE(saved.find("Panes="), std::string::npos);
  EXPECT_NE(saved.find("Bytes=1"), std::string::npos);
  form_ = OpenWindow(dir_, file_, &errors_);
  Settle();
  EXPECT_EQ(form_->ByteViews()->Bytes()->height(), height);
  EXPECT_TRUE(form_->ByteViews()->Pairs()->isVisible());
  EXPECT_TRUE(form_->Statistics()->isVisible());
  EXPECT_TRUE(errors_.empty());
}

// A side the user has dragged narrower keeps its width when the next file's
// regions arrive, though their columns want more; a first start fits them.
TEST_F(WorkbenchWindowTest, ADraggedSideKeepsItsWidthForTheNextFile) {
  std::string bytes;
  for (int line = 0; line < 800; ++line) bytes += "The quick brown fox jumps over the lazy dog. ";
  bytes.append(60000, '\0');
  std::uint32_t state = 7;
  for (int j = 0; j < 60000; ++j) {
    state = state * 1664525u + 1013904223u;
    bytes += static_cast<char>(state >> 24);
  }
  Open(bytes, "Statistics=1\nRegions=1\n", 1280, 720);
  ASSERT_TRUE(QTest::qWaitFor([this] { return form_->Regions()->Found().has_value(); }, 10000));
  Settle();
  RegionsPanel& side = *form_->Regions()->Panel();
  const int fitted = side.width();
  // The separator left of the side docks, dragged 150 px to the right.
  const QPoint from(side.mapTo(form_.get(), QPoint(0, 0)).x() - 2, side.mapTo(form_.get(), QPoint(0, side.height() / 2)).y());
  const QPoint to = from + QPoint(150, 0);
  // Through the window, as a pointer's events come: the press finds what is
  // under it, and the moves go where the press went.
  QWindow* window = form_->windowHandle();
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(window, from + QPoint(20, 0));
  QTest::mouseMove(window, to);
  QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
  Settle();
  const int dragged = side.width();
  ASSERT_LT(dragged, fitted - 100);

  const std::string other = dir_.Write("other.bin", bytes + bytes);
  ASSERT_TRUE(form_->LoadFile(other));
  ASSERT_TRUE(QTest::qWaitFor([this, &other] { return form_->FileName() == other && !form_->Counting(); }));
  ASSERT_TRUE(QTest::qWaitFor([this] { return form_->Regions()->Found().has_value(); }, 10000));
  Settle();
  EXPECT_EQ(side.width(), dragged);
}

// A hand-edited or foreign layout is refused as a whole: the panes are
// shared as at a first start and the settings still say which show.
TEST_F(WorkbenchWindowTest, AMangledLayoutIsIgnored) {
  Open(Ramp(1 << 10), std::string(kEveryPane) + "Panes=not*base64!\n\n\n\n\n\nAAAA\n", 1280, 720);
  EXPECT_TRUE(form_->ByteViews()->Bytes()->isVisible());
  EXPECT_TRUE(form_->Regions()->Panel()->isVisible());
  EXPECT_GT(form_->Graph()->height(), 300);
  EXPECT_TRUE(errors_.empty());
}

// At bar width 8 the bars are twice as wide as the window, yet the entropy
// strip and the regions band show the whole file across the window, and
// stay put while the bars scroll.
TEST_F(WorkbenchWindowTest, TheFileStripSpansTheWindowAtBarWidthEight) {
  Open(Ramp(1 << 18), "BarWidth=8\nEntropyMap=1\nRegions=1\n", 1280, 720);
  ASSERT_TRUE(QTest::qWaitFor([this] { return form_->Regions()->Found().has_value(); }, 10000));
  Settle();
  GraphView& graph = *form_->Graph();
  const int width = graph.viewport()->width();
  ASSERT_GT(GraphWidth(graph.Picture()), width);
  const GraphPicture& picture = graph.Picture();
  EXPECT_EQ(StripWidthOf(picture), width);
  EXPECT_EQ(MapSpanAt(picture, 0).Begin, 0u);
  EXPECT_EQ(MapSpanAt(picture, width - 1).End, std::uint64_t{1} << 18);
  const int height = graph.viewport()->height();
  const QRect strip = MapStripRect(picture, height);
  const QRect band = RegionBandRect(picture, height);
  const QColor random = EntropyColor(8);
  const auto shown = [&graph] { return graph.viewport()->grab().toImage(); };
  for (const int scroll : {0, graph.horizontalScrollBar()->maximum()}) {
    SCOPED_TRACE(scroll);
    graph.horizontalScrollBar()->setValue(scroll);
    Settle();
    const QImage image = shown();
    for (const int x : {1, width / 2, width - 2}) {
      EXPECT_EQ(image.pixelColor(x, strip.bottom()), random) << x;
      EXPECT_NE(image.pixelColor(x, band.top() + band.height() / 2).rgb(), kBack) << x;
    }
  }
}

// A pinned bar is drawn apart from a chosen one; Escape takes back both,
// and another file starts with neither.
TEST_F(WorkbenchWindowTest, EscapeAndANewFileClearThePinnedAndTheChosenMark) {
  Open(Ramp(1 << 16), "Statistics=1\nEntropyMap=1\n", 1280, 720);
  GraphView& graph = *form_->Graph();
  const int w = graph.Picture().BarWidth;
  const auto columnColour = [&graph, w](int v) {
    return graph.viewport()->grab().toImage().pixelColor(v * w + 1, graph.viewport()->height() / 2 - 40).rgb();
  };
  const auto click = [&graph, w](int v) {
    QTest::mouseClick(graph.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(v * w + 1 - graph.ScrollX(), 20));
  };
  const QRgb plain = columnColour('A');
  click('A');
  ASSERT_EQ(form_->Pinned()->Pinned(), 'A');
  form_->Statistics()->SelectValue('C');
  ASSERT_EQ(graph.Picture().MarkedValue, 'C');
  const QRgb pinned = columnColour('A');
  const QRgb chosen = columnColour('C');
  EXPECT_EQ(pinned, graph.Picture().OccurrenceColor.rgb());
  EXPECT_EQ(chosen, graph.Picture().Mark.rgb());
  EXPECT_NE(pinned, chosen);

  // Neither mark left: no pinned value, no chosen row, plain bars.
  const auto expectCleared = [&] {
    EXPECT_EQ(form_->Pinned()->Pinned(), -1);
    EXPECT_EQ(form_->Statistics()->SelectedValue(), -1);
    EXPECT_EQ(graph.Picture().MarkedValue, -1);
    EXPECT_EQ(graph.Picture().PinnedValue, -1);
    EXPECT_EQ(columnColour('A'), plain);
    EXPECT_EQ(columnColour('C'), plain);
  };
  QTest::keyClick(form_.get(), Qt::Key_Escape);
  expectCleared();

  // Pinned and chosen again, then another file: neither comes along.
  click('A');
  form_->Statistics()->SelectValue('C');
  ASSERT_EQ(form_->Pinned()->Pinned(), 'A');
  const std::string other = dir_.Write("other.bin", Ramp(1 << 12));
  ASSERT_TRUE(form_->LoadFile(other));
  ASSERT_TRUE(QTest::qWaitFor([this, &other] { return form_->FileName() == other && !form_->Counting(); }));
  Settle();
  expectCleared();
}

// A value spread evenly over the file gives an even strip, whatever the
// columns' seams against the blocks: each column shows its share, not the
// sum of the blocks it touches.
TEST(OccurrenceStripTest, EvenDataDrawsAnEvenStripWithoutAComb) {
  for (const int width : {300, 700, 1024, 1500}) {
    SCOPED_TRACE(width);
    GraphPicture picture;
    picture.MapStrip = true;
    picture.Map.Length = 1000003;
    picture.Map.Entropy.assign(1000, 8.0);
    picture.PinnedValue = 'A';
    picture.StripWidth = width;
    const BlockGrid grid = BlockGrid::For(picture.Map.Length, 1000);
    for (std::uint64_t i = 0; i < grid.Blocks; ++i) picture.Occurrences.push_back(grid.Size(i) / 4);
    QImage image(width, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintGraph(painter, picture, image.height(), image.rect());
    painter.end();
    const QRect strip = MapStripRect(picture, image.height());
    int least = strip.height(), most = 0;
    for (int x = 0; x < width; ++x) {
      int bar = 0;
      while (bar < strip.height() && image.pixelColor(x, strip.bottom() - bar) == picture.OccurrenceColor) ++bar;
      least = std::min(least, bar);
      most = std::max(most, bar);
    }
    EXPECT_GE(least, most - 1);
    EXPECT_GT(least, 0);
  }
}

// The wheel over the bytes pane reads on through the file and back; the
// status bar names the shown bytes' type and the offset a find reached.
TEST_F(WorkbenchWindowTest, TheWheelScrollsTheBytesAndTheStatusBarSaysWhere) {
  Open(Ramp(1 << 16), "Statistics=1\nBytes=1\nEntropyMap=1\n", 1280, 720);
  BytesPane& bytes = *form_->ByteViews()->Bytes();
  QWidget* text = bytes.findChild<QPlainTextEdit*>(QStringLiteral("BytesText"))->viewport();
  const auto wheel = [text](int delta) {
    QWheelEvent event(QPointF(10, 10), text->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(text, &event);
  };
  ASSERT_EQ(bytes.FirstOffset(), 0u);
  for (int i = 0; i < 20 && bytes.FirstOffset() == 0; ++i) wheel(-120);
  EXPECT_GT(bytes.FirstOffset(), 0u);
  for (int i = 0; i < 40 && bytes.FirstOffset() > 0; ++i) wheel(120);
  EXPECT_EQ(bytes.FirstOffset(), 0u);

  // Pinned 'A' and found from the start: at 0x41, named in the status bar.
  GraphView& graph = *form_->Graph();
  QTest::mouseClick(graph.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint('A' * graph.Picture().BarWidth + 1 - graph.ScrollX(), 20));
  QTest::keyClick(form_.get(), Qt::Key_F3);
  ASSERT_TRUE(QTest::qWaitFor([this] { return form_->Pinned()->Found().has_value(); }, 10000));
  EXPECT_TRUE(form_->Status()->Info().contains(QStringLiteral("Found: 0x41 (65)"))) << form_->Status()->Info().toStdString();
  // The type's short form: file(1)'s words up to the first comma.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->Statistics()->ShownFigure(QStringLiteral("Type")).isEmpty(); }, 10000));
  const QString type = form_->Statistics()->ShownFigure(QStringLiteral("Type")).section(u',', 0, 0).trimmed();
  EXPECT_TRUE(form_->Status()->Info().startsWith(type + QStringLiteral("   "))) << form_->Status()->Info().toStdString();
}

}  // namespace

namespace {

// Counts that rise with the value, the last six values the tallest: on the
// square-root scale the gridline labels once stood over bars FA-FF.
std::string RisingToTheEnd() {
  std::string bytes;
  for (int v = 0; v < 256; ++v) bytes.append(v >= 0xFA ? 100000 : 1 + v * 50, static_cast<char>(v));
  return bytes;
}

// Whether column x of the bars shows bar colour from the bottom up to height
// rows: nothing drawn over the bar.
bool BarIsWhole(const QImage& image, const GraphPicture& picture, int x, int barsHeight, int height) {
  for (int row = 1; row <= height; ++row) {
    const QRgb pixel = image.pixel(x, barsHeight - row);
    if (pixel != picture.Bars[0].rgb() && pixel != picture.Bars[1].rgb()) return false;
  }
  return true;
}

}  // namespace

// The count axis beside the bars gives counts and the scale's name on every
// scale; the gridlines' labels are in it, never over a bar, and the lowest
// lines of the logarithmic scale show across the tall bars.
TEST_F(WorkbenchWindowTest, TheCountAxisNamesCountsAndScaleOnEveryScale) {
  for (const int scale : {0, 1, 2}) {
    SCOPED_TRACE(scale);
    Open(RisingToTheEnd(), "CountAxis=1\nScale=" + std::to_string(scale) + "\n", 1280, 720);
    GraphView& graph = *form_->Graph();
    const GraphPicture& picture = graph.Picture();
    ASSERT_TRUE(picture.CountAxis);
    const int barsHeight = BarsHeight(picture, graph.viewport()->height());
    const QRect axis = graph.AxisRect();
    // Right after the 256 bars of width 4.
    EXPECT_EQ(axis.left(), 1024);
    const std::vector<CountGridLine> ticks = CountAxisTicks(picture, barsHeight);
    ASSERT_GE(ticks.size(), 2u);
    const QImage image = graph.viewport()->grab().toImage();
    for (const CountGridLine& tick : ticks) {
      EXPECT_EQ(image.pixel(axis.left() + 2, barsHeight - tick.Height), picture.Bars[0].rgb()) << tick.Count;
      EXPECT_LE(CountAtHeight(picture, tick.Height, barsHeight), tick.Count * 1.1) << tick.Count;
    }
    // Bars FA-FF stand whole (even columns; the dotted lines take odd ones).
    for (int v = 0xFA; v <= 0xFF; ++v) {
      EXPECT_TRUE(BarIsWhole(image, picture, v * 4, barsHeight, BarHeight(picture, v, barsHeight))) << v;
    }
    // The readout over the axis names the scale and the count at that height.
    QTest::mouseMove(graph.viewport(), QPoint(axis.left() + 10, barsHeight / 2));
    const QString readout = graph.viewport()->toolTip();
    EXPECT_TRUE(readout.startsWith(QStringLiteral("Count, ") +
                                   QString::fromLatin1(std::array{"Linear", "Square Root", "Logarithmic"}[scale])))
        << readout.toStdString();
    EXPECT_TRUE(readout.contains(QStringLiteral("\nAt this height: "))) << readout.toStdString();
    if (scale == 2) {
      // The line of 10 crosses bar FF dotted in the background's colour.
      const auto ten = std::find_if(ticks.begin(), ticks.end(), [](const CountGridLine& t) { return t.Count == 10; });
      ASSERT_NE(ten, ticks.end());
      EXPECT_EQ(image.pixel(0xFF * 4 + 1, barsHeight - ten->Height), picture.Back.rgb());
      EXPECT_EQ(image.pixel(0xFF * 4, barsHeight - ten->Height), picture.Bars[1].rgb());
    }
  }
}

// Without the axis the square-root scale's labels stand where the bars are
// lower, never over bars FA-FF; Y shows the axis, and at bar width 8 the last
// bar scrolls to stand beside it.
TEST_F(WorkbenchWindowTest, GridLabelsLeaveTheBarsAndYShowsTheAxis) {
  Open(RisingToTheEnd(), "Scale=1\nBarWidth=8\n", 1280, 720);
  GraphView& graph = *form_->Graph();
  const int barsHeight = BarsHeight(graph.Picture(), graph.viewport()->height());
  graph.horizontalScrollBar()->setValue(graph.horizontalScrollBar()->maximum());
  Settle();
  QImage image = graph.viewport()->grab().toImage();
  const int x0 = graph.ScrollX();
  for (int v = 0xFA; v <= 0xFF; ++v) {
    for (int dx = 0; dx < 8; ++dx) {
      EXPECT_TRUE(BarIsWhole(image, graph.Picture(), v * 8 + dx - x0, barsHeight,
                             BarHeight(graph.Picture(), v, barsHeight)))
          << v;
    }
  }
  EXPECT_TRUE(graph.AxisRect().isEmpty());
  QTest::keyClick(form_.get(), Qt::Key_Y);
  EXPECT_TRUE(form_->Settings().CountAxis);
  graph.horizontalScrollBar()->setValue(graph.horizontalScrollBar()->maximum());
  Settle();
  const QRect axis = graph.AxisRect();
  EXPECT_EQ(axis.right(), graph.viewport()->width() - 1);
  EXPECT_EQ(256 * 8 - graph.ScrollX(), axis.left());
  image = graph.viewport()->grab().toImage();
  EXPECT_EQ(image.pixel(axis.left() - 1, graph.viewport()->height() / 2 - 100), graph.Picture().Bars[1].rgb());
  form_->close();
  form_.reset();
  EXPECT_NE(ReadText(dir_ / "config.ini").find("CountAxis=1"), std::string::npos);
}

// The entropy strip's colour scale is on screen: a bar from 0 to 8 bits in
// the offsets' row, apart from the offsets' labels, at any window width.
TEST_F(WorkbenchWindowTest, TheEntropyStripShowsItsColourScale) {
  for (const QSize size : {QSize(800, 500), QSize(1280, 720), QSize(1600, 1000)}) {
    SCOPED_TRACE(size.width());
    Open(Ramp(1 << 16), "EntropyMap=1\n", size.width(), size.height());
    GraphView& graph = *form_->Graph();
    const GraphPicture& picture = graph.Picture();
    const int height = graph.viewport()->height();
    const QRect legend = MapLegendRect(picture, height);
    ASSERT_FALSE(legend.isEmpty());
    EXPECT_TRUE(MapOffsetsRect(picture, height).contains(legend));
    const QImage image = graph.viewport()->grab().toImage();
    // The colours run from none to 8 bits, left to right, mid-row.
    const int y = legend.center().y();
    std::vector<QColor> row;
    for (int x = legend.left(); x <= legend.right(); ++x) row.push_back(image.pixelColor(x, y));
    const auto none = std::find(row.begin(), row.end(), EntropyColor(0));
    const auto full = std::find(row.begin(), row.end(), EntropyColor(8));
    ASSERT_NE(none, row.end());
    ASSERT_NE(full, row.end());
    EXPECT_LT(none, full);
    // The end's offset keeps its place right of the bar: its text is ink on
    // the background between the bar and the row's end.
    int ink = 0;
    for (int x = legend.right() + 1; x < graph.viewport()->width(); ++x) {
      ink += image.pixelColor(x, y) != picture.Back ? 1 : 0;
    }
    EXPECT_GT(ink, 5);
  }
}

// A reference taller than the full height (its zeros, with Ignore Zero on)
// is cut at the top, and a chevron there says so; values the outline
// reaches in full carry none.
TEST_F(WorkbenchWindowTest, AnOutlineCutAtTheTopCarriesASign) {
  std::string reference(1000, '\0');
  for (int v = 1; v < 256; ++v) reference.append(10, static_cast<char>(v));
  const std::string path = dir_.Write("reference.bin", reference);
  std::string shown;
  for (int v = 1; v < 256; ++v) shown.append(40, static_cast<char>(v));
  Open(shown, "IgnoreZero=1\nCompareWith=" + path + "\n", 1280, 720);
  GraphView& graph = *form_->Graph();
  ASSERT_TRUE(QTest::qWaitFor([&graph] { return HasReference(graph.Picture()); }, 10000));
  Settle();
  const GraphPicture& picture = graph.Picture();
  EXPECT_TRUE(ReferenceCut(picture, 0));
  EXPECT_FALSE(ReferenceCut(picture, 'A'));
  const QImage image = graph.viewport()->grab().toImage();
  const auto signed_ = [&](int v) {
    const int centre = std::max(5, v * picture.BarWidth + (picture.BarWidth - 1) / 2);
    return image.pixelColor(centre, 6) == picture.ReferenceColor &&
           image.pixelColor(centre - 3, 8) == picture.ReferenceColor &&
           image.pixelColor(centre + 3, 8) == picture.ReferenceColor;
  };
  EXPECT_TRUE(signed_(0));
  EXPECT_FALSE(signed_('A'));
}

// Every count the window shows is grouped in the user's locale, as the
// status bar's size is: the readout's "Count:", the status bar and the
// value table agree.
TEST_F(WorkbenchWindowTest, CountsFollowTheUsersGroupingEverywhere) {
  struct Case {
    const char* locale;
    const char* count;
  };
  for (const Case c : {Case{"en_US", "290,531"}, Case{"de_DE", "290.531"}}) {
    SCOPED_TRACE(c.locale);
    const LocaleGuard locale(c.locale);
    Open(std::string(290531, 'A') + "B", "Statistics=1\n", 1280, 720);
    GraphView& graph = *form_->Graph();
    QTest::mouseMove(graph.viewport(), QPoint('A' * graph.Picture().BarWidth + 1 - graph.ScrollX(), 100));
    const QString readout = graph.viewport()->toolTip();
    EXPECT_TRUE(readout.startsWith(QStringLiteral("Count: ") + QString::fromLatin1(c.count) + u'\n'))
        << readout.toStdString();
    const QTableView& table = *form_->Statistics()->Table();
    bool listed = false;
    for (int row = 0; row < table.model()->rowCount(); ++row) {
      for (int column = 0; column < table.model()->columnCount(); ++column) {
        listed |= table.model()->index(row, column).data().toString() == QString::fromLatin1(c.count);
      }
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(form_->Status()->Text(1), QStringLiteral("Data Size: ") + QString::fromLatin1(c.count).replace(
                                                                            QStringLiteral("531"), QStringLiteral("532")));
    form_.reset();
  }
}

// A range that starts inside a row: the bytes pane's first row shows the
// bytes before the range's start greyed, the range's own in full ink; the
// whole file again has none greyed.
TEST_F(WorkbenchWindowTest, TheBytesPaneMarksWhereTheRangeStarts) {
  Open(std::string(4096, 'M'), "Bytes=1\n", 1280, 720);
  ASSERT_TRUE(form_->LoadRange(0x105, 0x300));
  ASSERT_TRUE(QTest::qWaitFor([this] { return form_->Histogram().Total == 0x300 - 0x105 && !form_->Counting(); }));
  Settle();
  BytesPane& bytes = *form_->ByteViews()->Bytes();
  ASSERT_EQ(bytes.FirstOffset(), 0x100u);
  EXPECT_TRUE(bytes.Dimmed(0x104));
  EXPECT_FALSE(bytes.Dimmed(0x105));
  EXPECT_TRUE(bytes.Dimmed(0x300));
  auto* text = bytes.findChild<QPlainTextEdit*>(QStringLiteral("BytesText"));
  // The darkest pixel of the byte's hex digits in the first row: ink for a
  // byte of the range, lighter for one before it.
  const auto darkest = [text](int column) {
    const QImage image = text->viewport()->grab().toImage();
    QTextCursor cursor(text->document()->firstBlock());
    const int at = 8 + 2 + column * 3 + (column >= 8 ? 1 : 0);
    cursor.setPosition(at);
    const QRect left = text->cursorRect(cursor);
    cursor.setPosition(at + 2);
    const QRect right = text->cursorRect(cursor);
    int least = 255;
    for (int y = left.top(); y <= left.bottom(); ++y) {
      for (int x = left.left() + 1; x < right.left(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
    }
    return least;
  };
  const int before = darkest(4);
  const int inside = darkest(5);
  EXPECT_GT(before, inside + 40) << before << " " << inside;


  form_->findChild<QAction*>(QStringLiteral("WholeFile1"))->trigger();
  ASSERT_TRUE(QTest::qWaitFor([this] { return form_->Histogram().Total == 4096 && !form_->Counting(); }));
  Settle();
  EXPECT_FALSE(form_->ByteViews()->Bytes()->Dimmed(0x104));
}

// At 800 x 500 and larger, with every pane on, the bytes pane shows a whole
// row, offset to text, beside no pane that cuts it; from 1280 x 720 on the
// regions table's eight columns fit without scrolling sideways on a file of
// many regions.
TEST_F(WorkbenchWindowTest, TheBytesRowAndTheRegionsColumnsFitTheirPanes) {
  // Text, zeros, noise and more text: regions of several kinds.
  std::string bytes;
  for (int i = 0; i < 3; ++i) {
    for (int line = 0; line < 800; ++line) bytes += "The quick brown fox jumps over the lazy dog. ";
    bytes.append(60000, '\0');
    std::uint32_t state = 12345 + i;
    for (int j = 0; j < 60000; ++j) {
      state = state * 1664525u + 1013904223u;
      bytes += static_cast<char>(state >> 24);
    }
  }
  for (const QSize size : {QSize(800, 500), QSize(1280, 720), QSize(1600, 1000)}) {
    SCOPED_TRACE(size.width());
    Open(bytes, kEveryPane, size.width(), size.height());
    ASSERT_TRUE(QTest::qWaitFor([this] { return form_->Regions()->Found().has_value(); }, 10000));
    Settle();
    const BytesPane& pane = *form_->ByteViews()->Bytes();
    EXPECT_GE(pane.widget()->width(), pane.RowWidth());
    const QRect bytesRect(pane.mapTo(form_.get(), QPoint(0, 0)), pane.size());
    const QRect statisticsRect(form_->Statistics()->mapTo(form_.get(), QPoint(0, 0)), form_->Statistics()->size());
    EXPECT_FALSE(bytesRect.intersects(statisticsRect));
    const QTableWidget& table = *form_->Regions()->Panel()->Table();
    ASSERT_GE(table.rowCount(), 4);
    if (size.width() >= 1280) {
      EXPECT_FALSE(table.horizontalScrollBar()->isVisible());
      int columns = 0;
      for (int column = 0; column < table.columnCount(); ++column) columns += table.columnWidth(column);
      EXPECT_LE(columns, table.viewport()->width());
      // The value table keeps a useful number of rows.
      const QTableView& values = *form_->Statistics()->Table();
      EXPECT_GE(values.viewport()->height() / values.verticalHeader()->defaultSectionSize(), 8);
    }
    form_.reset();
  }
}

// A program's long type takes two lines of the statistics at the most, its
// whole text in the tooltip, and leaves the value table its rows.
TEST_F(WorkbenchWindowTest, ALongTypeLeavesTheValueTableItsRows) {
  Open(ReadText("/bin/bash"), kEveryPane, 1280, 720);
  StatisticsPanel& statistics = *form_->Statistics();
  ASSERT_TRUE(QTest::qWaitFor([&statistics] { return statistics.ShownFigure("Type").contains("ELF"); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([this] { return form_->Regions()->Found().has_value(); }, 10000));
  Settle();
  const auto* type = statistics.findChild<QLabel*>(QStringLiteral("FileType"));
  ASSERT_NE(type, nullptr);
  EXPECT_GT(type->fontMetrics().horizontalAdvance(type->text()), 3 * type->width());
  EXPECT_LE(type->height(), 2 * type->fontMetrics().lineSpacing());
  EXPECT_EQ(type->toolTip(), type->text());
  const QTableView& values = *statistics.Table();
  EXPECT_GE(values.viewport()->height() / values.verticalHeader()->defaultSectionSize(), 8);
  // The regions that came after the window was laid out get their rows: no
  // drag happened, so the side is fitted to them.
  const QTableWidget& regions = *form_->Regions()->Panel()->Table();
  ASSERT_GE(regions.rowCount(), 4);
  EXPECT_GE(regions.viewport()->height() / regions.verticalHeader()->defaultSectionSize(), 4);
}

// Fit to Window fits the bars beside the count axis: all 256 and the axis
// show without a scroll bar.
TEST_F(WorkbenchWindowTest, FitToWindowLeavesRoomForTheCountAxis) {
  Open(Ramp(1 << 12), "FitToWindow=1\nCountAxis=1\n", 1280, 720);
  GraphView& graph = *form_->Graph();
  const int width = graph.viewport()->width();
  EXPECT_EQ(form_->Settings().BarWidth, (width - kCountAxisWidth) / 256);
  EXPECT_FALSE(graph.horizontalScrollBar()->isVisible());
  EXPECT_LE(graph.AxisRect().right(), width - 1);
  EXPECT_EQ(graph.AxisRect().left(), GraphWidth(graph.Picture()));
}
