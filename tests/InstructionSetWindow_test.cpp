// The instruction set in the window: the regions table's ISA column, the
// band's readout and the statistics panel's "Code:" line, on a file of
// three processors' code.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include <filesystem>
#include <memory>

#include "ElfSection.h"
#include "GraphView.h"
#include "LocaleGuard.h"
#include "Main.h"
#include "OpenWindow.h"
#include "RegionBand.h"
#include "RegionsPanel.h"
#include "RegionsView.h"
#include "StatisticsPanel.h"
#include "TempDir.h"

#ifndef VISTREL_ISA_FOLDER
#error "VISTREL_ISA_FOLDER must name the build's InstructionSets folder"
#endif

namespace {

TEST(InstructionSetWindowTest, RegionsTableBandAndCodeLineNameEachProcessor) {
  const LocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedStates));
  TempDir dir;
  // The tables beside the window's table folder, as an installed copy has them.
  std::filesystem::copy(VISTREL_ISA_FOLDER, dir / "InstructionSets");
  std::vector<std::uint64_t> starts;
  const std::string bytes = ThreeProcessorsCode(&starts);
  ASSERT_GT(bytes.size(), 150'000u);
  dir.Write("config.ini", "[General]\nBarWidth=4\nRegions=1\nStatistics=1\n[Window]\nWidth=1700\nHeight=500\nLeft=0\nTop=0\n");
  const auto form = OpenWindow(dir, dir.Write("firmware.bin", bytes));
  QTableWidget* table = form->Regions()->Panel()->Table();
  QTRY_VERIFY(table->rowCount() > 0);
  ASSERT_EQ(table->rowCount(), 3);
  ASSERT_EQ(table->columnCount(), 8);
  EXPECT_EQ(table->horizontalHeaderItem(7)->text(), QStringLiteral("ISA"));
  const char* names[] = {"x86-64 (little, 64-bit)", "arm64 (little, 64-bit)", "riscv64 (little, 64-bit)"};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(table->item(row, 7)->text().startsWith(QString::fromLatin1(names[row]))) << table->item(row, 7)->text().toStdString();
    EXPECT_EQ(table->item(row, 2)->text(), QStringLiteral("machine-code"));
  }

  // The band's readout over the middle part names its processor.
  GraphView& view = *form->Graph();
  const int bandY = RegionBandRect(view.Picture(), view.viewport()->height()).center().y();
  int middle = -1;
  for (int x = 0; x < view.viewport()->width() && middle < 0; ++x) {
    if (RegionAtColumn(view.Picture(), x) == 1) middle = x + 20;
  }
  ASSERT_GE(middle, 0);
  QTest::mouseMove(view.viewport(), QPoint(middle, bandY));
  QTRY_VERIFY(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("ISA: arm64 (little, 64-bit)"))) << QToolTip::text().toStdString();

  // The Code: line of the range a row shows, and of the whole file again.
  StatisticsPanel* panel = form->Statistics();
  QTRY_VERIFY(!panel->ShownFigure(QStringLiteral("Code")).isEmpty());
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(2, 0)).center());
  QTRY_VERIFY(panel->ShownFigure(QStringLiteral("Code")).startsWith(QString::fromLatin1(names[2])));
  ASSERT_TRUE(form->LoadRange(starts[1], starts[2]));
  QTRY_VERIFY(panel->ShownFigure(QStringLiteral("Code")).startsWith(QString::fromLatin1(names[1])));
  // Text is no code of any set.
  const std::string text = "Plain words on plain lines, and nothing a processor would run.\n";
  std::string prose;
  while (prose.size() < 20000) prose += text;
  ASSERT_TRUE(form->LoadFile(dir.Write("words.txt", prose)));
  QTRY_COMPARE(panel->ShownFigure(QStringLiteral("Code")), QStringLiteral("none"));
}

}  // namespace
