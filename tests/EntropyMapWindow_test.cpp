// The entropy map strip in the window: its setting, its pixels, its readout.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QTest>
#include <QToolTip>

#include <filesystem>
#include <memory>
#include <random>

#include "EntropyStrip.h"
#include "GraphPicture.h"
#include "GraphView.h"
#include "LocaleGuard.h"
#include "Main.h"
#include "Settings.h"
#include "StatusPanels.h"
#include "OpenWindow.h"
#include "TempDir.h"
#include "ZeroTextRandom.h"
#include "ZvIni.h"

namespace {

class EntropyMapWindowTest : public ::testing::Test {
 protected:
  // The window, 1024 x 400 with bars 4 wide (a graph and strip of 1024
  // columns: the strip spans the window), with the options given on the
  // file of ZeroTextRandom().
  TFormMain& Open(const std::string& options = {}) {
    dir_.Write("config.ini", "[General]\nBarWidth=4\n" + options +
                                 "[Window]\nWidth=1024\nHeight=400\nLeft=0\nTop=0\n");
    file_ = dir_.Write("parts.bin", ZeroTextRandom());
    form_ = OpenWindow(dir_, file_, &errors_);
    return *form_;
  }

  GraphView& View() const { return *form_->Graph(); }
  QWidget* Viewport() const { return View().viewport(); }
  QImage Bitmap() const { return Viewport()->grab().toImage(); }
  QAction* Action(const char* name) const { return form_->findChild<QAction*>(QString::fromLatin1(name)); }
  // The readout after moving the pointer to a viewport position.
  QString ReadoutAt(const QPoint& at) const {
    QTest::mouseMove(Viewport(), at);
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); })) return QStringLiteral("(no readout)");
    return QToolTip::text();
  }

  TempDir dir_;
  std::string file_;
  std::unique_ptr<TFormMain> form_;
  std::vector<QString> errors_;
};

TEST_F(EntropyMapWindowTest, TheCountRecordsTheMapOfEachPart) {
  Open();
  const EntropyMapData& map = View().Picture().Map;
  ASSERT_EQ(map.Length, 3 * kPart);
  ASSERT_EQ(map.Entropy.size(), 48u);
  for (std::size_t i = 0; i < 48; ++i) {
    SCOPED_TRACE(i);
    if (i < 16) EXPECT_EQ(map.Entropy[i], 0);
    else if (i < 32) EXPECT_TRUE(map.Entropy[i] > 3.5 && map.Entropy[i] < 5) << map.Entropy[i];
    else EXPECT_GT(map.Entropy[i], 7.9);
  }
}

TEST_F(EntropyMapWindowTest, StripComesAndGoesWithItsSettingAndIsRemembered) {
  Open();
  ASSERT_FALSE(Action("EntropyMap1")->isChecked());
  EXPECT_EQ(Action("EntropyMap1")->shortcut(), QKeySequence(Qt::Key_E));
  EXPECT_EQ(Action("EntropyMap1")->text(), QStringLiteral("Entropy Map"));
  const QImage off = Bitmap();
  const int bottom = off.height() - 1;
  // A column over the random part: its entropy's colour at the bottom with
  // the strip, a bar or the background without.
  const QRgb random = EntropyColor(MapSpanAt(View().Picture(), 1000).Entropy).rgb();
  EXPECT_NE(off.pixel(1000, bottom), random);
  // Value 0, the tallest bar, stands on the bottom row.
  EXPECT_EQ(off.pixel(0, bottom), qRgb(128, 64, 32));

  QTest::keyClick(form_.get(), Qt::Key_E);
  EXPECT_TRUE(Action("EntropyMap1")->isChecked());
  EXPECT_TRUE(form_->Settings().EntropyMap);
  const QImage on = Bitmap();
  // The strip's columns stand on its offset labels.
  const int stripBottom = bottom - kMapOffsetsHeight;
  EXPECT_EQ(on.pixel(1000, stripBottom), random);
  EXPECT_EQ(on.pixel(100, stripBottom), qRgb(127, 191, 223));  // zeros: no column
  // The text part stands about half high, in its own colour.
  const QRgb text = EntropyColor(MapSpanAt(View().Picture(), 500).Entropy).rgb();
  EXPECT_EQ(on.pixel(500, stripBottom), text);
  EXPECT_NE(text, random);
  // The bars make room above the strip.
  const int top = stripBottom + 1 - kMapStripHeight;
  EXPECT_EQ(on.pixel(0, top - 1), qRgb(128, 64, 32));
  EXPECT_EQ(on.pixel(600, top), qRgb(128, 64, 32));  // the strip's line

  // The ruler goes right under the bars, above the strip, which stays.
  QTest::keyClick(form_.get(), Qt::Key_R);
  EXPECT_EQ(Bitmap().pixel(1000, stripBottom), random);
  EXPECT_EQ(Bitmap().pixel(600, top - kRulerHeight), qRgb(128, 64, 32));  // the ruler's line

  form_->close();
  EXPECT_EQ(TZvIni(dir_ / "config.ini").ReadInteger("General", "EntropyMap", -1), 1);
  Open("EntropyMap=1\n");
  EXPECT_TRUE(Action("EntropyMap1")->isChecked());
  EXPECT_EQ(Bitmap().pixel(1000, stripBottom), random);

  QTest::keyClick(form_.get(), Qt::Key_E);
  EXPECT_FALSE(View().Picture().MapStrip);
  EXPECT_EQ(Bitmap(), off);
  form_->close();
  EXPECT_EQ(TZvIni(dir_ / "config.ini").ReadInteger("General", "EntropyMap", -1), 0);
}

TEST_F(EntropyMapWindowTest, ReadoutOverTheStripNamesTheOffsetsAndTheirEntropy) {
  const LocaleGuard locale("de_DE");
  Open("EntropyMap=1\n");
  const int y = Viewport()->height() - 5;
  // 192 bytes a column: column 100 holds 19200..19391, all zeros.
  EXPECT_EQ(ReadoutAt(QPoint(100, y)),
            QStringLiteral("Offset: 0x4B00-0x4BBF\nDecimal: 19200-19391\nEntropy: 0,00 bits per byte\n"
                           "Scale: 0 (dark purple) to 8 (yellow) bits per byte"));
  EXPECT_EQ(View().HoveredValue(), -1);
  // Column 1000 holds 192000..192191, inside block 46 of the random part.
  const double e = View().Picture().Map.Entropy[46];
  EXPECT_EQ(ReadoutAt(QPoint(1000, y)),
            QStringLiteral("Offset: 0x2EE00-0x2EEBF\nDecimal: 192000-192191\nEntropy: %1 bits per byte\n"
                           "Scale: 0 (dark purple) to 8 (yellow) bits per byte")
                .arg(QLocale().toString(e, 'f', 2)));
  // Above the strip the bars' readout is back.
  EXPECT_TRUE(ReadoutAt(QPoint(1000, 10)).startsWith(QStringLiteral("Count: ")));
  EXPECT_EQ(View().HoveredValue(), 250);
}

TEST_F(EntropyMapWindowTest, DragCountsTheRangeAloneAndEscapeReturnsToTheWholeFile) {
  Open("EntropyMap=1\n");
  const ByteHistogram whole = form_->Histogram();
  const QString wholeTitle = form_->windowTitle();
  ASSERT_FALSE(Action("WholeFile1")->isEnabled());
  const int y = Viewport()->height() - 5;
  // Columns 100 to 600 hold offsets 19200 to 115391 (0x4B00-0x1C2BF).
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, QPoint(600, y));
  QTest::mouseMove(Viewport(), QPoint(300, y));
  // While dragging the selection so far is drawn.
  EXPECT_TRUE(View().Dragging());
  EXPECT_EQ(View().Picture().SelectionBegin, 300u * 192);
  EXPECT_EQ(View().Picture().SelectionEnd, 601u * 192);
  QTest::mouseMove(Viewport(), QPoint(100, y));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, QPoint(100, y));
  QTRY_COMPARE(form_->Histogram().Total, 115392 - 19200);

  const std::string bytes = ZeroTextRandom().substr(19200, 115392 - 19200);
  ByteHistogram expected;
  for (const char c : bytes) ++expected.Counts[static_cast<std::uint8_t>(c)];
  expected.Total = static_cast<std::int64_t>(bytes.size());
  EXPECT_EQ(form_->Histogram(), expected);
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Vistrel  <parts.bin [0x4B00-0x1C2BF]>"));
  EXPECT_EQ(form_->Status()->Text(0), QString::fromStdString(file_) + QStringLiteral(" [0x4B00-0x1C2BF]"));
  EXPECT_EQ(form_->Status()->Text(1), QStringLiteral("Data Size: 96,192"));
  EXPECT_TRUE(Action("WholeFile1")->isEnabled());
  // The strip still maps the whole file and marks the range on it.
  EXPECT_EQ(View().Picture().Map.Length, 3 * kPart);
  EXPECT_EQ(View().Picture().SelectionBegin, 19200u);
  EXPECT_EQ(View().Picture().SelectionEnd, 115392u);

  // Escape shows the whole file's figures again, without a count.
  QTest::keyClick(form_.get(), Qt::Key_Escape);
  EXPECT_FALSE(form_->Counting());
  EXPECT_EQ(form_->Histogram(), whole);
  EXPECT_EQ(form_->windowTitle(), wholeTitle);
  EXPECT_EQ(form_->Status()->Text(0), QString::fromStdString(file_));
  EXPECT_FALSE(Action("WholeFile1")->isEnabled());
  EXPECT_EQ(View().Picture().SelectionEnd, 0u);

  // Options > Whole File does the same; a click that does not move chooses
  // nothing.
  ASSERT_TRUE(form_->LoadRange(4096, 8192));
  QTRY_COMPARE(form_->Histogram().Total, 4096);
  EXPECT_EQ(form_->Histogram().Counts[0], 4096u);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(900, y));
  EXPECT_FALSE(form_->Counting());
  EXPECT_EQ(form_->Histogram().Total, 4096);
  EXPECT_EQ(View().Picture().SelectionBegin, 4096u);
  Action("WholeFile1")->trigger();
  EXPECT_EQ(form_->Histogram(), whole);
}

TEST_F(EntropyMapWindowTest, ARangeOfAFileThatShrankFailsAndChangesNothing) {
  Open("EntropyMap=1\n");
  const ByteHistogram whole = form_->Histogram();
  std::filesystem::resize_file(file_, 1000);
  form_->LoadRange(2000, 3000);
  QTRY_COMPARE(errors_.size(), std::size_t{1});
  EXPECT_TRUE(errors_[0].contains(QStringLiteral("past the end"))) << errors_[0].toStdString();
  EXPECT_EQ(form_->Histogram(), whole);
  EXPECT_FALSE(Action("WholeFile1")->isEnabled());
  EXPECT_EQ(View().Picture().SelectionEnd, 0u);
}

// Fills in and accepts the Open Range dialog once it shows.
void AnswerOpenRange(const QString& offset, const QString& length) {
  QTimer::singleShot(0, [offset, length] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->objectName(), QStringLiteral("OpenRangeDialog1"));
    dialog->findChild<QLineEdit*>(QStringLiteral("RangeOffset"))->setText(offset);
    dialog->findChild<QLineEdit*>(QStringLiteral("RangeLength"))->setText(length);
    QTest::keyClick(dialog, Qt::Key_Return);
  });
}

TEST_F(EntropyMapWindowTest, OpenRangeCountsWhatIsTypedAndRefusesBadRanges) {
  Open();
  const ByteHistogram whole = form_->Histogram();
  struct Case { const char* offset; const char* length; std::int64_t total; const char* caption; };
  const Case good[] = {
      {"0x10000", "16", 16, "Vistrel  <parts.bin [0x10000-0x1000F]>"},       // hex offset: text
      {"128K", "0x10000", 65536, "Vistrel  <parts.bin [0x20000-0x2FFFF]>"},   // the random part
      {"196607", "1", 1, "Vistrel  <parts.bin [0x2FFFF-0x2FFFF]>"},          // the last byte
  };
  for (const Case& c : good) {
    SCOPED_TRACE(c.offset);
    AnswerOpenRange(QString::fromLatin1(c.offset), QString::fromLatin1(c.length));
    Action("OpenRange1")->trigger();
    QTRY_COMPARE(form_->windowTitle(), QString::fromLatin1(c.caption));
    EXPECT_EQ(form_->Histogram().Total, c.total);
  }
  EXPECT_EQ(form_->Histogram().Counts['T'], 0u);
  QTest::keyClick(form_.get(), Qt::Key_Escape);
  ASSERT_EQ(form_->Histogram(), whole);

  struct Bad { const char* offset; const char* length; const char* says; };
  const Bad bad[] = {
      {"196608", "1", "past the end"},
      {"0", "196609", "past the end"},
      {"0xFFFFFFFFFFFFFFFF", "2", "past the end"},
      {"12ab", "1", "not a range"},
      {"0", "0", "not a range"},
      {"", "10", "not a range"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.offset);
    errors_.clear();
    AnswerOpenRange(QString::fromLatin1(b.offset), QString::fromLatin1(b.length));
    Action("OpenRange1")->trigger();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].contains(QString::fromLatin1(b.says))) << errors_[0].toStdString();
    EXPECT_FALSE(form_->Counting());
    EXPECT_EQ(form_->Histogram(), whole);
    EXPECT_FALSE(Action("WholeFile1")->isEnabled());
  }
}

// A range still being counted keeps its mark when a new one replaces it
// (the first one's end redraws the graph), and the mark goes back to what is
// shown when the count is stopped.
TEST_F(EntropyMapWindowTest, ARangeBeingCountedStaysMarkedWhenItReplacesAnother) {
  Open();
  // The file shown grows into a huge sparse one: its ranges take seconds.
  constexpr std::uint64_t kHuge = std::uint64_t{1} << 40;
  std::filesystem::resize_file(file_, kHuge);
  EXPECT_TRUE(form_->LoadRange(0, kHuge));
  EXPECT_TRUE(form_->Counting());
  EXPECT_EQ(View().Picture().SelectionBegin, 0u);
  EXPECT_EQ(View().Picture().SelectionEnd, kHuge);
  EXPECT_TRUE(form_->LoadRange(kHuge / 2, kHuge));
  EXPECT_TRUE(form_->Counting());
  EXPECT_EQ(View().Picture().SelectionBegin, kHuge / 2);
  EXPECT_EQ(View().Picture().SelectionEnd, kHuge);
  QTest::keyClick(form_.get(), Qt::Key_Escape);
  QTRY_VERIFY(!form_->Counting());
  EXPECT_EQ(View().Picture().SelectionBegin, 0u);
  EXPECT_EQ(View().Picture().SelectionEnd, 0u);
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
