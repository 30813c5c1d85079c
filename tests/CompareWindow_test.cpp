// Options > Compare With in the real window: the menu, the outline over the
// bars, the readout's reference line, the panel's figures, and the setting.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <filesystem>
#include <fstream>
#include <memory>

#include "CompareMenu.h"
#include "GraphPicture.h"
#include "GraphView.h"
#include "LocaleGuard.h"
#include "Main.h"
#include "StatisticsPanel.h"
#include "TableFile.h"
#include "OpenWindow.h"
#include "TempDir.h"
#include "ZvIni.h"

namespace {

class CompareWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "Generated");
    ByteHistogram low;  // values 0..15 alike
    for (int v = 0; v < 16; ++v) low.Counts[v] = 100;
    low.Total = 1600;
    ASSERT_TRUE(WriteTableFile(dir_ / "Generated/Low.vtb", low));
    ByteHistogram high;  // only value 255
    high.Counts[255] = 7;
    high.Total = 7;
    ASSERT_TRUE(WriteTableFile(dir_ / "Generated/High.vtb", high));
  }

  std::string WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  TFormMain& Open(const std::string& file) {
    form_ = OpenWindow(dir_, file, &errors_);
    return *form_;
  }

  QMenu* Menu() const { return form_->findChild<QMenu*>(QStringLiteral("CompareWith1")); }
  QAction* Item(const QString& text) const {
    for (QAction* item : Menu()->actions()) {
      if (item->text() == text) return item;
    }
    return nullptr;
  }
  QStringList CheckedItems() const {
    QStringList checked;
    for (QAction* item : Menu()->actions()) {
      if (item->isChecked()) checked << item->text();
    }
    return checked;
  }

  // The rows of column x that show the reference's colour.
  std::vector<int> OutlineRows(int x) const {
    const QImage image = form_->Graph()->viewport()->grab().toImage();
    const QRgb outline = form_->Graph()->Picture().ReferenceColor.rgb();
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
      if (image.pixel(x, y) == outline) rows.push_back(y);
    }
    return rows;
  }

  TempDir dir_;
  std::unique_ptr<TFormMain> form_;
  std::vector<QString> errors_;
};

TEST_F(CompareWindowTest, MenuListsTheTablesThenFileAndNoneAndStartsWithNone) {
  Open(WriteFile("f", "abc"));
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->title(), QStringLiteral("Compare &With"));
  QStringList captions;
  for (QAction* item : Menu()->actions()) captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
  EXPECT_EQ(captions, QStringList({"High", "Low", "-", "&File...", "&None"}));
  EXPECT_EQ(CheckedItems(), QStringList({"&None"}));
  EXPECT_EQ(form_->Graph()->Picture().Reference.Total, 0u) << "new views start off";
  EXPECT_TRUE(OutlineRows(0).empty());
}

TEST_F(CompareWindowTest, ATableIsOutlinedMeasuredAndRememberedUntilNone) {
  const LocaleGuard locale("C");
  // 16 values alike, as the table Low: the outline lies on the bars' tops.
  std::string bytes;
  for (int v = 0; v < 16; ++v) bytes.append(10, static_cast<char>(v));
  const std::string file = WriteFile("f", bytes);
  Open(file);
  Item("Low")->trigger();
  EXPECT_EQ(CheckedItems(), QStringList({"Low"}));
  EXPECT_EQ(form_->Graph()->Picture().Reference.Total, 1600u);
  // Over value 3's full-height bar, at the top; over value 100, which
  // neither has, along the bottom.
  const int width = form_->Settings().BarWidth;
  const int bottom = form_->Graph()->viewport()->height() - 1;
  const std::vector<int> over3 = OutlineRows(3 * width + width / 2);
  ASSERT_FALSE(over3.empty());
  EXPECT_LE(over3.back(), 1);
  const std::vector<int> over100 = OutlineRows(100 * width + width / 2);
  ASSERT_FALSE(over100.empty());
  EXPECT_GE(over100.front(), bottom - 1);
  EXPECT_EQ(form_->Statistics()->ShownFigure("Divergence").left(6), QStringLiteral("0.0000"));

  // The readout adds the reference's share of the value.
  const QPoint over(3 * width + 1, form_->Graph()->viewport()->height() - 2);
  QTest::mouseMove(form_->Graph()->viewport(), over);
  QTRY_VERIFY(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("6.25%"))) << QToolTip::text().toStdString();

  form_->close();
  EXPECT_EQ(TZvIni(dir_ / "config.ini").ReadString("General", "CompareWith", ""), dir_ / "Generated/Low.vtb");
  Open(file);
  EXPECT_EQ(CheckedItems(), QStringList({"Low"})) << "the comparison comes back";
  EXPECT_EQ(form_->Graph()->Picture().Reference.Total, 1600u);

  // Another table, then None.
  Item("High")->trigger();
  EXPECT_EQ(form_->Statistics()->ShownFigure("Divergence").left(6), QStringLiteral("1.0000"));
  Item("&None")->trigger();
  EXPECT_EQ(CheckedItems(), QStringList({"&None"}));
  EXPECT_EQ(form_->Graph()->Picture().Reference.Total, 0u);
  EXPECT_TRUE(OutlineRows(3 * width + width / 2).empty());
  EXPECT_TRUE(OutlineRows(100 * width + width / 2).empty());
  EXPECT_TRUE(form_->Statistics()->ShownFigure("Divergence").isEmpty());
  form_->close();
  EXPECT_EQ(TZvIni(dir_ / "config.ini").ReadString("General", "CompareWith", "?"), "");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(CompareWindowTest, FileIsCountedAndAFileThatCannotBeReadKeepsTheReferenceBefore) {
  const std::string file = WriteFile("f", std::string(5, 'x'));
  const std::string other = WriteFile("other", std::string(5, 'x') + std::string(5, 'y'));
  Open(file);
  auto chooseFile = [&](const std::string& chosen) {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->selectFile(QString::fromStdString(chosen));
      QMetaObject::invokeMethod(dialog, chosen.empty() ? "reject" : "accept");
    });
    Item("&File...")->trigger();
  };
  chooseFile(other);
  QTRY_COMPARE(form_->Graph()->Picture().Reference.Total, 10u);
  EXPECT_EQ(CheckedItems(), QStringList({"&File..."}));
  EXPECT_EQ(form_->Graph()->Picture().Reference.Counts['y'], 5u);

  // A folder cannot be counted (the dialog offers none; a saved setting
  // can): said, and the file before stays.
  std::filesystem::create_directory(dir_ / "folder");
  auto* menu = form_->findChild<TCompareMenu*>();
  menu->Choose(dir_ / "folder");
  QTRY_COMPARE(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].startsWith(QStringLiteral("Cannot compare with"))) << errors_[0].toStdString();
  EXPECT_EQ(form_->Graph()->Picture().Reference.Total, 10u);
  EXPECT_EQ(CheckedItems(), QStringList({"&File..."}));

  // A stored table by its own file, and a damaged one.
  WriteFile("bad.vtb", "short");
  menu->Choose(dir_ / "bad.vtb");
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(form_->Graph()->Picture().Reference.Total, 10u);
  // Cancelling the dialog changes nothing.
  chooseFile("");
  EXPECT_EQ(CheckedItems(), QStringList({"&File..."}));
  EXPECT_EQ(form_->Graph()->Picture().Reference.Total, 10u);
}

TEST_F(CompareWindowTest, ASavedReferenceThatIsGoneIsToldAndNoneIsShown) {
  WriteFile("config.ini", "[General]\nCompareWith=" + (dir_ / "gone.vtb") + "\n");
  Open(WriteFile("f", "abc"));
  QTRY_COMPARE(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains(QStringLiteral("gone.vtb")));
  EXPECT_EQ(CheckedItems(), QStringList({"&None"}));
  EXPECT_EQ(form_->Graph()->Picture().Reference.Total, 0u);
}

// A file as the reference is a count like the file's own: its progress shows
// (named as the reference's), Escape or Cancel Counting stop it and keep the
// reference before, and the choice stands while it counts, also when the
// window closes then.
TEST_F(CompareWindowTest, AReferenceBeingCountedShowsProgressCancelsAndIsSavedAsChosen) {
  // Holes read as zeros at the speed of memory, yet take seconds to count.
  const std::string huge = dir_ / "huge";
  std::ofstream(huge, std::ios::binary).close();
  std::filesystem::resize_file(huge, std::uintmax_t{1} << 40);
  const std::string file = WriteFile("f", "abc");
  Open(file);
  Item("Low")->trigger();
  auto* menu = form_->findChild<TCompareMenu*>();
  auto* cancel = form_->findChild<QAction*>(QStringLiteral("CancelCounting1"));
  auto* bar = form_->findChild<QProgressBar*>(QStringLiteral("ReferenceProgress"));
  ASSERT_NE(bar, nullptr);

  for (const bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "Escape" : "Cancel Counting");
    menu->Choose(huge);
    EXPECT_TRUE(menu->Counting());
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_EQ(CheckedItems(), QStringList({"&File..."}));
    QTRY_VERIFY(bar->isVisible() && bar->format().startsWith(QStringLiteral("Reference: ")));
    byKey ? QTest::keyClick(form_.get(), Qt::Key_Escape) : cancel->trigger();
    QTRY_VERIFY(!menu->Counting());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(CheckedItems(), QStringList({"Low"}));
    EXPECT_EQ(form_->Graph()->Picture().Reference.Total, 1600u);
    EXPECT_EQ(menu->ReferencePath(), dir_ / "Generated/Low.vtb");
  }

  // Closed mid-count: the file chosen is saved, and counted again next time.
  menu->Choose(huge);
  form_->close();
  EXPECT_EQ(TZvIni(dir_ / "config.ini").ReadString("General", "CompareWith", ""), huge);
  Open(file);
  menu = form_->findChild<TCompareMenu*>();
  EXPECT_TRUE(menu->Counting());
  EXPECT_EQ(CheckedItems(), QStringList({"&File..."}));
  form_->close();
  EXPECT_EQ(TZvIni(dir_ / "config.ini").ReadString("General", "CompareWith", ""), huge);
  EXPECT_TRUE(errors_.empty());
}

// An empty file as the reference has no shares: the panel and the readout
// say "n/a" rather than a divergence or a share of nothing.
TEST_F(CompareWindowTest, AnEmptyReferenceGivesNotApplicable) {
  std::string bytes;
  for (int v = 0; v < 16; ++v) bytes.append(10, static_cast<char>(v));
  Open(WriteFile("f", bytes));
  auto* menu = form_->findChild<TCompareMenu*>();
  menu->Choose(WriteFile("empty", ""));
  QTRY_VERIFY(menu->Reference().has_value());
  EXPECT_EQ(form_->Statistics()->ShownFigure("Divergence"), QStringLiteral("n/a"));
  const int width = form_->Settings().BarWidth;
  QTest::mouseMove(form_->Graph()->viewport(), QPoint(3 * width + 1, form_->Graph()->viewport()->height() - 2));
  QTRY_VERIFY(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().endsWith(QStringLiteral("\nReference: n/a"))) << QToolTip::text().toStdString();
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
