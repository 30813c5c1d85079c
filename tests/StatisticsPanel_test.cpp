// The statistics panel in the real window: the command and its setting, the
// figures, the table's sorting and the link between rows and bars.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "ByteFigures.h"
#include "ByteTableModel.h"
#include "FigureTexts.h"
#include "GraphView.h"
#include "LocaleGuard.h"
#include "Main.h"
#include "StatisticsPanel.h"
#include "TableFile.h"
#include "OpenWindow.h"
#include "TempDir.h"
#include "ZvIni.h"

namespace {

class StatisticsPanelTest : public ::testing::Test {
 protected:
  std::string WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  // A file whose counts are given per byte value.
  std::string WriteCounts(const std::string& name, std::initializer_list<std::pair<int, int>> counts) const {
    std::string bytes;
    for (const auto& [value, count] : counts) bytes.append(count, static_cast<char>(value));
    return WriteFile(name, bytes);
  }

  TFormMain& Open(const std::string& file) {
    form_ = OpenWindow(dir_, file);
    return *form_;
  }

  StatisticsPanel& Panel() const { return *form_->Statistics(); }
  QAction* Command() const { return form_->findChild<QAction*>(QStringLiteral("Statistics1")); }
  QAbstractItemModel& Table() const { return *Panel().Table()->model(); }
  QString Cell(int row, int column) const { return Table().index(row, column).data().toString(); }

  // The values of the table's rows from the top.
  std::vector<int> RowValues() const {
    std::vector<int> values;
    for (int row = 0; row < Table().rowCount(); ++row) values.push_back(Cell(row, ByteTableModel::ValueColumn).toInt());
    return values;
  }

  TempDir dir_;
  std::unique_ptr<TFormMain> form_;
};

TEST_F(StatisticsPanelTest, CommandShowsThePanelAndTheSettingKeepsIt) {
  const std::string file = WriteCounts("f", {{'a', 3}, {'b', 1}});
  Open(file);
  ASSERT_NE(Command(), nullptr);
  EXPECT_EQ(Command()->text(), QStringLiteral("Statistics"));
  EXPECT_EQ(Command()->shortcut(), QKeySequence(Qt::Key_S));
  EXPECT_FALSE(Command()->isChecked());
  EXPECT_FALSE(Panel().isVisible()) << "new views start off";
  EXPECT_EQ(form_->dockWidgetArea(&Panel()), Qt::RightDockWidgetArea);

  QTest::keyClick(form_.get(), Qt::Key_S);
  EXPECT_TRUE(Command()->isChecked());
  EXPECT_TRUE(Panel().isVisible());
  EXPECT_LT(form_->Graph()->geometry().right(), Panel().geometry().left());
  form_->close();
  EXPECT_EQ(TZvIni(dir_ / "config.ini").ReadInteger("General", "Statistics", -1), 1);

  Open(file);
  EXPECT_TRUE(Panel().isVisible());
  EXPECT_TRUE(Command()->isChecked());
  // S works with the table focused, too.
  Panel().Table()->setFocus();
  QTest::keyClick(Panel().Table(), Qt::Key_S);
  EXPECT_FALSE(Panel().isVisible());
  form_->close();
  EXPECT_EQ(TZvIni(dir_ / "config.ini").ReadInteger("General", "Statistics", -1), 0);

  WriteFile("config.ini", "[General]\nStatistics=on\n");
  Open(file);
  EXPECT_FALSE(Panel().isVisible());
  EXPECT_FALSE(Command()->isChecked());
}

TEST_F(StatisticsPanelTest, FiguresAndRowsMatchTheCore) {
  for (const char* locale : {"en_US", "de_DE"}) {
    SCOPED_TRACE(locale);
    const LocaleGuard guard(locale);
    const std::string file = WriteCounts("f", {{0, 1}, {9, 2}, {'a', 1234}, {0xE9, 3}});
    Open(file);
    Command()->trigger();
    const std::vector<FigureText> expected = FigureTexts(ComputeByteFigures(form_->Histogram()));
    ASSERT_EQ(expected.size(), 9u);
    for (const FigureText& figure : expected) {
      EXPECT_EQ(Panel().ShownFigure(figure.Label), figure.Text) << figure.Label.toStdString();
    }
    const bool german = std::string(locale) == "de_DE";
    EXPECT_EQ(Panel().ShownFigure(QStringLiteral("Size")), german ? "1.240 bytes" : "1,240 bytes");

    // Rows in value order: value, hex, the readout's name or character,
    // count, share.
    const std::vector<std::array<const char*, 5>> rows = {
        {"0", "$00", "NULL", "1", german ? "0,08%" : "0.08%"},
        {"9", "$09", "Horizontal Tab", "2", german ? "0,16%" : "0.16%"},
        {"97", "$61", "a", german ? "1.234" : "1,234", german ? "99,52%" : "99.52%"},
        {"128", "$80", "\u20AC", "0", german ? "0,00%" : "0.00%"},
        {"233", "$E9", "\u00E9", "3", german ? "0,24%" : "0.24%"},
    };
    for (const auto& row : rows) {
      const int r = std::stoi(row[0]);
      for (int column = 0; column < 5; ++column) EXPECT_EQ(Cell(r, column).toStdString(), row[column]) << r;
    }

    // A new file replaces figures and counts.
    ASSERT_TRUE(form_->LoadFile(WriteCounts("g", {{'z', 5}})));
    EXPECT_EQ(Panel().ShownFigure(QStringLiteral("Entropy")), german ? "0,000000 bits per byte" : "0.000000 bits per byte");
    EXPECT_EQ(Cell('z', ByteTableModel::CountColumn), QStringLiteral("5"));
    EXPECT_EQ(Cell('a', ByteTableModel::CountColumn), QStringLiteral("0"));
  }
}

TEST_F(StatisticsPanelTest, EveryColumnSorts) {
  // Counts chosen so that count order differs from value order; 1000 and
  // 999 sort as numbers, not as text.
  Open(WriteCounts("f", {{'b', 1000}, {'a', 999}, {200, 5}, {1, 7}}));
  Command()->trigger();
  QTableView& table = *Panel().Table();
  EXPECT_EQ(RowValues()[0], 0);
  EXPECT_EQ(RowValues()[255], 255);

  table.sortByColumn(ByteTableModel::CountColumn, Qt::DescendingOrder);
  const std::vector<int> byCount = RowValues();
  EXPECT_EQ(std::vector<int>(byCount.begin(), byCount.begin() + 5), (std::vector<int>{'b', 'a', 1, 200, 0}));
  table.sortByColumn(ByteTableModel::ShareColumn, Qt::AscendingOrder);
  const std::vector<int> byShare = RowValues();
  EXPECT_EQ(std::vector<int>(byShare.end() - 4, byShare.end()), (std::vector<int>{200, 1, 'a', 'b'}));
  table.sortByColumn(ByteTableModel::HexColumn, Qt::DescendingOrder);
  EXPECT_EQ(RowValues()[0], 255);
  EXPECT_EQ(RowValues()[255], 0);
  table.sortByColumn(ByteTableModel::ValueColumn, Qt::DescendingOrder);
  EXPECT_EQ(RowValues()[0], 255);

  // Character sorts by the shown text: "Acknowledge" (6) comes before "B".
  table.sortByColumn(ByteTableModel::CharColumn, Qt::AscendingOrder);
  const std::vector<int> byName = RowValues();
  const auto at = [&](int v) { return std::find(byName.begin(), byName.end(), v) - byName.begin(); };
  EXPECT_LT(at(6), at('B'));
  EXPECT_LT(at('A'), at('B'));

  // Clicking a header sorts too.
  QTest::mouseClick(table.horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(table.horizontalHeader()->sectionViewportPosition(ByteTableModel::CountColumn) + 5, 5));
  EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), ByteTableModel::CountColumn);
}

TEST_F(StatisticsPanelTest, ChosenRowMarksItsBarAndAHoveredBarChoosesItsRow) {
  Open(WriteCounts("f", {{'A', 10}, {'B', 10}}));
  GraphView& graph = *form_->Graph();
  const int width = graph.Picture().BarWidth;

  // With the panel off the pointer chooses nothing and nothing is marked.
  QTest::mouseMove(graph.viewport(), QPoint(width * 'B' + 1, 10));
  EXPECT_EQ(Panel().SelectedValue(), -1);
  EXPECT_EQ(graph.Picture().MarkedValue, -1);

  Command()->trigger();
  QApplication::processEvents();
  EXPECT_EQ(graph.Picture().MarkedValue, -1);
  const QImage unmarked = graph.viewport()->grab().toImage();
  Panel().SelectValue('A');
  EXPECT_EQ(graph.Picture().MarkedValue, 'A');
  // The mark shows on screen in its bar's columns and nowhere else.
  const QImage marked = graph.viewport()->grab().toImage();
  ASSERT_EQ(marked.size(), unmarked.size());
  for (int x = 0; x < marked.width(); x += 1) {
    const bool inBar = x >= width * 'A' && x < width * ('A' + 1);
    bool differs = false;
    for (int y = 0; y < marked.height() && !differs; ++y) differs = marked.pixel(x, y) != unmarked.pixel(x, y);
    if (!inBar) {
      ASSERT_FALSE(differs) << "x " << x;
    }
  }
  bool markVisible = false;
  for (int x = width * 'A'; x < width * ('A' + 1); ++x) {
    for (int y = 0; y < marked.height(); ++y) markVisible |= marked.pixel(x, y) != unmarked.pixel(x, y);
  }
  EXPECT_TRUE(markVisible);

  // A click on a row of a sorted table marks that row's value.
  Panel().Table()->sortByColumn(ByteTableModel::CountColumn, Qt::DescendingOrder);
  const QModelIndex second = Panel().Table()->model()->index(1, 0);
  QTest::mouseClick(Panel().Table()->viewport(), Qt::LeftButton, {}, Panel().Table()->visualRect(second).center());
  EXPECT_EQ(Panel().SelectedValue(), 'B');
  EXPECT_EQ(graph.Picture().MarkedValue, 'B');

  // The bar under the pointer chooses its row, which is scrolled into view.
  QTest::mouseMove(graph.viewport(), QPoint(width * 200 + 1, 10));
  EXPECT_EQ(Panel().SelectedValue(), 200);
  EXPECT_EQ(graph.Picture().MarkedValue, 200);
  const QModelIndex current = Panel().Table()->currentIndex();
  EXPECT_TRUE(Panel().Table()->viewport()->rect().intersects(Panel().Table()->visualRect(current)));

  // Turning the panel off takes the mark away; on again brings it back.
  Command()->trigger();
  EXPECT_EQ(graph.Picture().MarkedValue, -1);
  Command()->trigger();
  EXPECT_EQ(graph.Picture().MarkedValue, 200);
}

}  // namespace

namespace {

// The panel names the nearest table of the Generated folder.
TEST_F(StatisticsPanelTest, LooksLikeNamesTheNearestTable) {
  std::filesystem::create_directory(dir_ / "Generated");
  ByteHistogram zeros, letters;
  zeros.Counts[0] = 1000;
  for (int v = 'a'; v <= 'z'; ++v) letters.Counts[v] = 10;
  ASSERT_TRUE(WriteTableFile(dir_ / "Generated/Zero Padding.vtb", zeros));
  ASSERT_TRUE(WriteTableFile(dir_ / "Generated/Letters.vtb", letters));

  const LocaleGuard guard("de_DE");
  Open(WriteCounts("f", {{0, 99}, {1, 1}}));
  Command()->trigger();
  // Shares (0.99, 0.01) against (1, 0): the divergence works out to 0.00502.
  EXPECT_EQ(Panel().ShownFigure(QStringLiteral("Looks like")), QStringLiteral("Zero Padding (0,005)"));
  ASSERT_TRUE(form_->LoadFile(WriteCounts("g", {{'q', 3}, {'u', 3}})));
  EXPECT_EQ(Panel().ShownFigure(QStringLiteral("Looks like")).left(9), QStringLiteral("Letters ("));
  ASSERT_TRUE(form_->LoadFile(WriteFile("empty", "")));
  EXPECT_EQ(Panel().ShownFigure(QStringLiteral("Looks like")), QStringLiteral("n/a"));
}

// The comparison figures on a panel of its own, as the window hands it a
// reference and new histograms.
TEST(StatisticsPanelComparison, ShowsFollowsAndHidesTheComparison) {
  const LocaleGuard locale("en_US");
  const auto only = [](int value, std::uint64_t count) {
    ByteHistogram h;
    h.Counts[value] = count;
    h.Total = static_cast<std::int64_t>(count);
    return h;
  };
  StatisticsPanel panel;
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  const auto shown = [&](const char* widget) {
    const QLabel* text = panel.findChild<QLabel*>(QString::fromLatin1(widget));
    return text != nullptr && text->isVisible();
  };
  const char* widgets[] = {"ComparedWith", "Divergence", "DiffersMost"};
  for (const char* widget : widgets) EXPECT_FALSE(shown(widget)) << widget << " before any reference";
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Divergence")), QString());

  // Set before anything is counted: nothing to compare yet.
  panel.SetReference(QStringLiteral("Zeros"), only(0, 50));
  for (const char* widget : widgets) EXPECT_TRUE(shown(widget)) << widget;
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Compared with")), QStringLiteral("Zeros"));
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Divergence")), QStringLiteral("n/a"));

  // Each new histogram is compared again: disjoint, then the same shares.
  panel.SetHistogram(only('a', 3));
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Divergence")), QStringLiteral("1.0000"));
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Differs most")), QStringLiteral("$00: 0.00% vs 100.00%\n$61: 100.00% vs 0.00%"));
  panel.SetHistogram(only(0, 7));
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Divergence")), QStringLiteral("0.0000"));
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Differs most")), QStringLiteral("none"));
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Size")), QStringLiteral("7 bytes"));

  // Another reference replaces the first against the shown histogram.
  panel.SetReference(QStringLiteral("/tmp/a.bin"), only('a', 1));
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Compared with")), QStringLiteral("/tmp/a.bin"));
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Divergence")), QStringLiteral("1.0000"));

  // Cleared, the figures go and stay gone through later counts.
  panel.ClearReference();
  panel.SetHistogram(only('a', 9));
  for (const char* widget : widgets) EXPECT_FALSE(shown(widget)) << widget << " after clearing";
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Divergence")), QString());
  EXPECT_EQ(panel.ShownFigure(QStringLiteral("Size")), QStringLiteral("9 bytes"));
}

}  // namespace
