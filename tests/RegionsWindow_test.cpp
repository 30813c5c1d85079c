// The regions in the window: Options > Regions, its band, table, readout
// and clicks, and its setting.
#include <gtest/gtest.h>

#include <QAction>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <random>

#include "GraphPicture.h"
#include "GraphView.h"
#include "LocaleGuard.h"
#include "Main.h"
#include "OpenWindow.h"
#include "ReadoutTexts.h"
#include "RegionBand.h"
#include "RegionsPanel.h"
#include "RegionsView.h"
#include "TableFile.h"
#include "TempDir.h"
#include "ZeroTextRandom.h"
#include "ZvIni.h"

namespace {

class RegionsWindowTest : public ::testing::Test {
 protected:
  // The window, 1700 x 400 with bars 4 wide (a band of 1024 columns beside
  // the regions table), on the file of ZeroTextRandom(), with the options
  // given.
  TFormMain& Open(const std::string& options = {}) {
    dir_.Write("config.ini", "[General]\nBarWidth=4\n" + options +
                                 "[Window]\nWidth=1700\nHeight=400\nLeft=0\nTop=0\n");
    bytes_ = ZeroTextRandom();
    form_ = OpenWindow(dir_, dir_.Write("parts.bin", bytes_), &errors_);
    return *form_;
  }

  GraphView& View() const { return *form_->Graph(); }
  QWidget* Viewport() const { return View().viewport(); }
  QImage Bitmap() const { return Viewport()->grab().toImage(); }
  QAction* Action(const char* name) const { return form_->findChild<QAction*>(QString::fromLatin1(name)); }
  QTableWidget* Table() const { return form_->Regions()->Panel()->Table(); }
  int BandY() const { return RegionBandRect(View().Picture(), Viewport()->height()).center().y(); }

  // The counts of offsets [begin, end) of the file.
  ByteHistogram CountsOf(std::uint64_t begin, std::uint64_t end) const {
    ByteHistogram histogram;
    for (std::uint64_t i = begin; i < end; ++i) ++histogram.Counts[static_cast<std::uint8_t>(bytes_[i])];
    histogram.Total = static_cast<std::int64_t>(end - begin);
    return histogram;
  }

  // Waits until the count that a choice started has been shown.
  void WaitShown(std::uint64_t total) {
    QTRY_VERIFY(!form_->Counting() && form_->Histogram().Total == static_cast<std::int64_t>(total));
  }

  TempDir dir_;
  std::string bytes_;
  std::unique_ptr<TFormMain> form_;
  std::vector<QString> errors_;
};

TEST_F(RegionsWindowTest, GShowsTheBandAndTheTableAndARowShowsItsRegion) {
  const LocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedStates));
  Open();
  ASSERT_FALSE(Action("Regions1")->isChecked());
  EXPECT_EQ(Action("Regions1")->shortcut(), QKeySequence(Qt::Key_G));
  EXPECT_FALSE(form_->Regions()->Panel()->isVisible());
  EXPECT_TRUE(RegionBandRect(View().Picture(), Viewport()->height()).isEmpty());

  QTest::keyClick(form_.get(), Qt::Key_G);
  EXPECT_TRUE(Action("Regions1")->isChecked());
  EXPECT_TRUE(form_->Regions()->Panel()->isVisible());
  QTRY_VERIFY(Table()->rowCount() > 0);
  // Zeros, text and random bytes: three regions, each on its own part.
  const std::vector<BandRegion>& regions = View().Picture().Regions;
  ASSERT_EQ(regions.size(), 3u);
  ASSERT_EQ(Table()->rowCount(), 3);
  EXPECT_EQ(regions[0].Kind, RegionKind::Constant);
  EXPECT_EQ(regions[1].Offset, kPart);
  EXPECT_EQ(regions[2].Offset, 2 * kPart);
  // The regions' lengths sum to the count's total: they tile what was counted.
  std::uint64_t lengths = 0;
  for (const BandRegion& region : regions) lengths += region.Length;
  EXPECT_EQ(lengths, static_cast<std::uint64_t>(form_->Histogram().Total));
  EXPECT_EQ(Table()->item(1, 0)->text(), QStringLiteral("0x10000"));
  EXPECT_EQ(Table()->item(1, 1)->text(), QStringLiteral("65,536"));
  EXPECT_EQ(Table()->item(0, 2)->text(), QStringLiteral("constant 0x00"));
  // The band shows each part in its kind's colour, read back from the screen.
  const QImage shown = Bitmap();
  for (const int x : {100, 500, 1000}) {
    SCOPED_TRACE(x);
    const int region = RegionAtColumn(View().Picture(), x);
    ASSERT_GE(region, 0);
    EXPECT_EQ(shown.pixel(x, BandY()), RegionKindColor(regions[static_cast<std::size_t>(region)].Kind).rgb());
  }

  // A click on the text's row shows its counts, as a drag over it would.
  const QString wholeTitle = form_->windowTitle();
  QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {}, Table()->visualItemRect(Table()->item(1, 2)).center());
  WaitShown(kPart);
  EXPECT_EQ(form_->Histogram(), CountsOf(kPart, 2 * kPart));
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Vistrel  <parts.bin [0x10000-0x1FFFF]>"));
  EXPECT_TRUE(Action("WholeFile1")->isEnabled());
  // The band still shows the whole file's regions.
  EXPECT_EQ(View().Picture().Regions.size(), 3u);

  // Escape returns to the whole file.
  QTest::keyClick(form_.get(), Qt::Key_Escape);
  WaitShown(bytes_.size());
  EXPECT_EQ(form_->windowTitle(), wholeTitle);

  // A click on the band's random part shows that region.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(1000, BandY()));
  WaitShown(kPart);
  EXPECT_EQ(form_->Histogram(), CountsOf(2 * kPart, 3 * kPart));
  QTest::keyClick(form_.get(), Qt::Key_Escape);
  WaitShown(bytes_.size());

  // Kept in the settings file.
  form_->close();
  EXPECT_EQ(TZvIni(dir_ / "config.ini").ReadInteger("General", "Regions", -1), 1);
}

TEST_F(RegionsWindowTest, BandReadoutNamesTheRegion) {
  const LocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedStates));
  Open("Regions=1\n");
  QTRY_VERIFY(!View().Picture().Regions.empty());
  QTest::mouseMove(Viewport(), QPoint(500, BandY()));
  QTRY_VERIFY(QToolTip::isVisible());
  const QString text = QToolTip::text();
  for (const char* part : {"Region: 0x10000-0x1FFFF", "Length: 65,536 bytes", "Kind: ", "Entropy: ", "Chi-square p: ",
                           "Closest: "}) {
    EXPECT_TRUE(text.contains(QString::fromLatin1(part))) << part << " in " << text.toStdString();
  }
}

TEST_F(RegionsWindowTest, AFileChangedSinceItsCountGetsTheRegionsOfTheBytesCounted) {
  Open();
  const ByteHistogram counted = form_->Histogram();
  // Shorter and of other bytes by the time the regions are looked for: the
  // seams cannot be read, the regions stand on the counts taken.
  dir_.Write("parts.bin", std::string(10000, 'x'));
  QTest::keyClick(form_.get(), Qt::Key_G);
  QTRY_VERIFY(form_->Regions()->Found().has_value());
  const std::vector<Region>& regions = *form_->Regions()->Found();
  ASSERT_FALSE(regions.empty());
  ByteHistogram sum;
  std::uint64_t next = 0;
  for (const Region& region : regions) {
    EXPECT_EQ(region.Offset, next);
    next += region.Length;
    for (int v = 0; v < 256; ++v) sum.Counts[v] += region.Histogram.Counts[v];
    sum.Total += region.Histogram.Total;
  }
  EXPECT_EQ(next, 3 * kPart);
  EXPECT_EQ(sum, counted);
  EXPECT_EQ(Table()->rowCount(), static_cast<int>(regions.size()));
}

TEST_F(RegionsWindowTest, OffByDefaultAndNotWrittenUntilChanged) {
  Open();
  EXPECT_FALSE(form_->Settings().Regions);
  form_->close();
  EXPECT_EQ(TZvIni(dir_ / "config.ini").ReadInteger("General", "Regions", -1), -1);
}

TEST_F(RegionsWindowTest, ATableAndAnEmptyFileHaveNoRegions) {
  Open("Regions=1\n");
  QTRY_VERIFY(Table()->rowCount() > 0);
  ASSERT_TRUE(form_->LoadFile(dir_.Write("empty.bin", "")));
  QTRY_VERIFY(!form_->Counting() && form_->Histogram().Total == 0);
  EXPECT_EQ(Table()->rowCount(), 0);
  EXPECT_TRUE(View().Picture().Regions.empty());
  EXPECT_TRUE(form_->Regions()->Panel()->Note().contains(QStringLiteral("no regions")));

  ByteHistogram table;
  table.Counts[65] = 3;
  table.Total = 3;
  ASSERT_TRUE(WriteTableFile(dir_ / "letters.vtb", table));
  ASSERT_TRUE(form_->LoadTable(dir_ / "letters.vtb"));
  EXPECT_EQ(Table()->rowCount(), 0);
  EXPECT_TRUE(View().Picture().Regions.empty());
  EXPECT_TRUE(form_->Regions()->Panel()->Note().contains(QStringLiteral("no regions")));
}

}  // namespace
