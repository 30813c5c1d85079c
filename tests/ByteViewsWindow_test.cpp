// The views of the bytes in the window: the Bytes pane, the Byte Pairs map
// and ent's figures in the statistics panel.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QLabel>
#include <QToolTip>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "BytesPane.h"
#include "ByteViews.h"
#include "Exporter.h"
#include "EntropyStrip.h"
#include "ExtraFigures.h"
#include "GraphView.h"
#include "LocaleGuard.h"
#include "Main.h"
#include "OpenWindow.h"
#include "OccurrenceStrip.h"
#include "PairMapView.h"
#include "PaneLayout.h"
#include "PinnedValue.h"
#include "StatisticsPanel.h"
#include "StatusPanels.h"
#include "TempDir.h"

namespace {

class ByteViewsWindowTest : public ::testing::Test {
 protected:
  TFormMain& Open(const std::string& bytes, const std::string& options = {}) {
    dir_.Write("config.ini", "[General]\nBarWidth=4\n" + options + "[Window]\nWidth=1100\nHeight=700\nLeft=0\nTop=0\n");
    file_ = dir_.Write("shown.bin", bytes);
    form_ = OpenWindow(dir_, file_, &errors_);
    return *form_;
  }
  TByteViews& Views() const { return *form_->ByteViews(); }
  void Press(Qt::Key key) const { QTest::keyClick(form_.get(), key); }
  bool WaitForExtras() const {
    return QTest::qWaitFor([this] { return !Views().Extras()->Running(); }, 10000);
  }

  TempDir dir_;
  std::string file_;
  std::unique_ptr<TFormMain> form_;
  std::vector<QString> errors_;
};

// 0, 1, 2, ... 255 repeated: the byte at offset o is o % 256.
std::string Ramp(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 256);
  return bytes;
}

// The panes under the graph leave the statistics panel the window's height
// and take no more than their share of it: the rest is the graph's.
TEST_F(ByteViewsWindowTest, PanesUnderTheGraphKeepTheStatisticsPanelsHeight) {
  Open(Ramp(1 << 16), "Statistics=1\n");
  const int panelHeight = form_->Statistics()->height();
  Press(Qt::Key_B);
  Press(Qt::Key_D);
  ASSERT_TRUE(Views().Bytes()->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([this] { return Views().Bytes()->height() > 0 && Views().Pairs()->isVisible(); }));
  QApplication::processEvents();
  EXPECT_EQ(form_->Statistics()->height(), panelHeight);
  const int least = std::max(Views().Bytes()->minimumSizeHint().height(), Views().Pairs()->minimumSizeHint().height());
  const int underMenu = form_->height() - form_->menuBar()->height() - form_->Status()->height();
  EXPECT_GE(Views().Bytes()->height(), least);
  EXPECT_LE(Views().Bytes()->height(), std::max(least, static_cast<int>(kUnderGraphShare * underMenu)));
  EXPECT_EQ(Views().Pairs()->height(), Views().Bytes()->height());
}

TEST_F(ByteViewsWindowTest, BShowsTheFilesBytesWhereThePointerIsOnTheStrip) {
  Open(Ramp(1 << 20), "EntropyMap=1\n");
  EXPECT_FALSE(Views().Bytes()->isVisible());
  Press(Qt::Key_B);
  ASSERT_TRUE(Views().Bytes()->isVisible());
  EXPECT_TRUE(form_->findChild<QAction*>(QStringLiteral("Bytes1"))->isChecked());
  EXPECT_TRUE(Views().Bytes()->Text().startsWith(
      QStringLiteral("00000000  00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  ................\n"
                     "00000010  10 11 12 13")))
      << Views().Bytes()->Text().left(200).toStdString();

  // The pointer over column 500 of the strip shows the row of its first offset.
  GraphView& graph = *form_->Graph();
  const QRect strip = MapStripRect(graph.Picture(), graph.viewport()->height());
  ASSERT_FALSE(strip.isEmpty());
  const MapSpan span = MapSpanAt(graph.Picture(), 500);
  ASSERT_FALSE(span.Empty());
  QTest::mouseMove(graph.viewport(), QPoint(500, strip.center().y()));
  const std::uint64_t row = span.Begin - span.Begin % 16;
  EXPECT_EQ(Views().Bytes()->FirstOffset(), row);
  const QString text = Views().Bytes()->Text();
  const QString expected = QString::number(row, 16).toUpper().rightJustified(8, u'0') + QStringLiteral("  ") +
                           QString::number(row % 256, 16).toUpper().rightJustified(2, u'0') + u' ';
  EXPECT_TRUE(text.startsWith(expected)) << text.left(80).toStdString() << " / " << expected.toStdString();

  Press(Qt::Key_B);
  EXPECT_FALSE(Views().Bytes()->isVisible());
}

TEST_F(ByteViewsWindowTest, BytesRowsShowTheEndOfTheFileAndText) {
  const std::uint8_t bytes[] = {'H', 'i', 0, 0x7F, 0xFF};
  EXPECT_EQ(BytesRowText(0x1230, bytes, 5, 8).toStdString(),
            // Blanks for 11 missing bytes, the gap after the eighth, and one
            // before the text.
            "00001230  48 69 00 7F FF " + std::string(11 * 3 + 1 + 1, ' ') + "Hi...");
}

// The lit cells of the map are exactly the pairs the file holds.
TEST_F(ByteViewsWindowTest, DDrawsTheMapOfThePairsPresent) {
  const LocaleGuard locale("en_US");
  Open("abcab\x01\xff" + std::string(1000, 'z'));
  Press(Qt::Key_D);
  ASSERT_TRUE(Views().Pairs()->isVisible());
  ASSERT_TRUE(WaitForExtras());
  const QImage& image = Views().Pairs()->Image();
  ASSERT_EQ(image.size(), QSize(256, 256));
  const std::set<std::pair<int, int>> present = {{'a', 'b'}, {'b', 'c'}, {'c', 'a'}, {'b', 1}, {1, 0xff}, {0xff, 'z'},
                                                 {'z', 'z'}};
  for (int b = 0; b < 256; ++b) {
    for (int a = 0; a < 256; ++a) {
      EXPECT_EQ(qGray(image.pixel(a, b)) > 0, present.count({a, b}) == 1) << a << "," << b;
    }
  }
  // The most frequent pair is the brightest; the pointer names pairs.
  EXPECT_EQ(qGray(image.pixel('z', 'z')), 255);
  PairMapCanvas* canvas = Views().Pairs()->Canvas();
  // Tall enough that every pair has pixels of its own.
  form_->resizeDocks({Views().Pairs()}, {400}, Qt::Vertical);
  QTest::qWait(50);  // the docks' layout settles
  ASSERT_GE(canvas->MapRect().width(), 256);
  const QRect map = canvas->MapRect();
  // The middle of pair (a, b)'s cell on a map scaled to its pane.
  const auto cell = [&map](int a, int b) {
    return QPoint(map.left() + (2 * a + 1) * map.width() / 512, map.top() + (2 * b + 1) * map.height() / 512);
  };
  const QPoint over = cell('a', 'b');
  EXPECT_EQ(canvas->ReadoutAt(over), QStringLiteral("$61 $62 (ab): 2 times"));
  QTest::mouseMove(canvas, over);
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("$61 $62 (ab): 2 times"));
  EXPECT_EQ(canvas->ReadoutAt(cell('z', 'z')),
            QStringLiteral("$7A $7A (zz): 999 times"));

  // Export Image writes the map beside the graph while it is shown.
  ASSERT_TRUE(form_->Exporter()->ExportImage(QString::fromStdString(dir_ / "graph.png")));
  const QImage exported(QString::fromStdString(dir_ / "graph-pairs.png"));
  ASSERT_EQ(exported.size(), QSize(512, 512));
  EXPECT_EQ(exported.scaled(256, 256), image.convertToFormat(exported.format()));

  // Hidden and shown again: no new count, the same map.
  Press(Qt::Key_D);
  Press(Qt::Key_D);
  EXPECT_FALSE(Views().Extras()->Running());
  EXPECT_EQ(Views().Pairs()->Image(), image);
}

TEST_F(ByteViewsWindowTest, PanelShowsEntsFiguresAlsoWhenTurnedOnLater) {
  const LocaleGuard locale("en_US");
  // "hello\n": ent -t gives -0.223779 and 4.000000.
  Open("hello\n", "Statistics=1\n");
  StatisticsPanel& panel = *form_->Statistics();
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Serial correlation")), QStringLiteral("-0.223779"));
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Monte Carlo pi")), QStringLiteral("4.000000 (error 27.32%)"));

  // With the panel off the count goes without them; turning it on takes them.
  Press(Qt::Key_S);
  form_->LoadFile(dir_.Write("ramp", Ramp(600)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->Counting(); }));
  EXPECT_FALSE(Views().Serial());
  Press(Qt::Key_S);
  ASSERT_TRUE(WaitForExtras());
  // 0..255 and on from 0: each byte one more than the one before but
  // for 255, 0 and the wrap 87, 0.
  // (a Python script of exact fractions gives 0.97957077).
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Serial correlation")), QStringLiteral("0.979571"));
  EXPECT_NE(panel.ShownFigure(QStringLiteral("Monte Carlo pi")), QStringLiteral("n/a"));
}

}  // namespace

namespace {

// 'A' at offsets 100, 5000 and 70000 of 128 KiB of 'x'.
std::string Sparse() {
  std::string bytes(128 << 10, 'x');
  for (const std::size_t at : {100u, 5000u, 70000u}) bytes[at] = 'A';
  return bytes;
}

class PinnedValueWindowTest : public ByteViewsWindowTest {
 protected:
  QImage StripImage() const {
    GraphView& graph = *form_->Graph();
    const QRect strip = MapStripRect(graph.Picture(), graph.viewport()->height());
    return graph.viewport()->grab(strip).toImage();
  }
  void ClickBar(int v) const {
    GraphView& graph = *form_->Graph();
    const int x = v * graph.Picture().BarWidth + 1 - graph.ScrollX();
    QTest::mouseClick(graph.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 20));
  }
  bool FindAndWait(bool next) const {
    QTest::keyClick(form_.get(), Qt::Key_F3, next ? Qt::NoModifier : Qt::ShiftModifier);
    return QTest::qWaitFor([this] { return !form_->Pinned()->Finding(); }, 10000);
  }
};

TEST_F(PinnedValueWindowTest, AClickPinsTheValueAndTheStripShowsWhereItIs) {
  const LocaleGuard locale("en_US");
  Open(Sparse(), "EntropyMap=1\nBytes=1\n");
  const QImage before = StripImage();
  ClickBar('A');
  EXPECT_EQ(form_->Pinned()->Pinned(), 'A');
  const QImage pinned = StripImage();
  EXPECT_NE(pinned, before);
  // Lit columns only where the blocks hold an 'A': three narrow places.
  const GraphPicture& picture = form_->Graph()->Picture();
  ASSERT_FALSE(picture.Occurrences.empty());
  int lit = 0;
  for (int x = 0; x < pinned.width(); ++x) lit += pinned.pixelColor(x, pinned.height() - 1) == picture.OccurrenceColor;
  EXPECT_GT(lit, 0);
  EXPECT_LT(lit, pinned.width() / 10);
  // The readout over the strip counts the value in the block there.
  std::uint64_t blocks = 0;
  const int column = static_cast<int>(70000 * static_cast<std::uint64_t>(StripWidthOf(picture)) / picture.Map.Length);
  EXPECT_EQ(OccurrencesAt(picture, column, blocks), 1u);
  EXPECT_EQ(OccurrenceHoverText('A', 1234, 1), QStringLiteral("$41: 1,234 in this block"));

  // The same bar again unpins; so does Escape.
  ClickBar('A');
  EXPECT_EQ(form_->Pinned()->Pinned(), -1);
  EXPECT_EQ(StripImage(), before);
  ClickBar('A');
  QTest::keyClick(form_.get(), Qt::Key_Escape);
  EXPECT_EQ(form_->Pinned()->Pinned(), -1);
}

TEST_F(PinnedValueWindowTest, F3FindsTheNextAndShiftF3ThePreviousOccurrence) {
  Open(Sparse(), "EntropyMap=1\nBytes=1\n");
  // Nothing pinned: F3 does nothing.
  QTest::keyClick(form_.get(), Qt::Key_F3);
  EXPECT_FALSE(form_->Pinned()->Found());
  ClickBar('A');
  const std::uint64_t expected[] = {100, 5000, 70000};
  for (const std::uint64_t at : expected) {
    ASSERT_TRUE(FindAndWait(true));
    ASSERT_TRUE(form_->Pinned()->Found());
    EXPECT_EQ(*form_->Pinned()->Found(), at);
    // The bytes pane shows the row of the byte found, and the strip marks it.
    EXPECT_EQ(form_->ByteViews()->Bytes()->FirstOffset(), at - at % 16);
    EXPECT_EQ(form_->Graph()->Picture().FoundOffset, at);
  }
  // Past the last one: it stays where it was.
  ASSERT_TRUE(FindAndWait(true));
  EXPECT_EQ(*form_->Pinned()->Found(), 70000u);
  ASSERT_TRUE(FindAndWait(false));
  EXPECT_EQ(*form_->Pinned()->Found(), 5000u);
  EXPECT_TRUE(form_->ByteViews()->Bytes()->Text().contains(QStringLiteral("41")));
}

// A file deleted since it was shown: F3 and the figures taken later say
// why they have nothing, instead of a bare beep and "n/a".
TEST_F(PinnedValueWindowTest, ASearchOrFiguresOfAFileGoneSinceSayWhy) {
  Open(Sparse(), "EntropyMap=1\nBytes=1\n");
  ClickBar('A');
  std::filesystem::remove(file_);
  ASSERT_TRUE(FindAndWait(true));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].startsWith(QStringLiteral("Cannot search \"") + QString::fromStdString(file_)))
      << errors_[0].toStdString();
  EXPECT_TRUE(errors_[0].contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << errors_[0].toStdString();
  Press(Qt::Key_S);  // the statistics panel wants ent's figures, which the count did not take
  ASSERT_TRUE(WaitForExtras());
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_TRUE(errors_[1].startsWith(QStringLiteral("Cannot take the serial figures of \""))) << errors_[1].toStdString();
  // Told once: nothing is counted again until another file is shown.
  Press(Qt::Key_S);
  Press(Qt::Key_S);
  ASSERT_TRUE(WaitForExtras());
  EXPECT_EQ(errors_.size(), 2u);
}

// Byte Pairs turned on while the first file is still being counted: the
// pane says that its pairs follow, not that a table has no byte order.
TEST_F(ByteViewsWindowTest, BytePairsDuringTheFirstCountSayTheyFollow) {
  dir_.Write("config.ini", "[General]\nBarWidth=4\n[Window]\nWidth=1100\nHeight=700\nLeft=0\nTop=0\n");
  file_ = dir_ / "sparse.bin";
  std::filesystem::resize_file(dir_.Write("sparse.bin", ""), std::uintmax_t{8} << 30);
  form_ = OpenWindow(dir_, file_, &errors_);
  if (!form_->Counting()) GTEST_SKIP() << "the count ended before the pane could be turned on";
  Press(Qt::Key_D);
  QStringList texts;
  for (const QLabel* label : Views().Pairs()->findChildren<QLabel*>()) texts << label->text();
  form_->close();
  EXPECT_FALSE(texts.join(u'|').contains(QStringLiteral("table"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("once the file being counted is shown")))
      << texts.join(u'|').toStdString();
}

}  // namespace
