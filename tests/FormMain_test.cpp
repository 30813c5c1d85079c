/*
 * Drives the main window with key presses, mouse moves, menu actions and direct calls, then checks
 * what it shows and saves: title, status panels, graph pixels, tooltips, menu marks and the
 * settings file. The base fixture keeps settings, tables and data files in a temporary folder;
 * tests write what they need there, and Open then builds a window on it. Error messages go into a
 * list instead of a message box. Small files are shown by the time a load returns, while tests of
 * long counts use a huge sparse file and run the event loop to see progress and the end. Two
 * derived fixtures add helpers for the view options and for the menu of table files.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <chrono>
#include <memory>

#include "GraphOptions.h"
#include "GraphPicture.h"
#include "GraphView.h"
#include "Main.h"
#include "Settings.h"
#include "StatusPanels.h"
#include "TableFile.h"
#include "TempDir.h"
#include "ZvIni.h"

namespace {

// The colours expected when the settings name none: background, bars of even byte values, bars of
// odd ones. Pixels are compared with them exactly, so a change of the defaults has to be made here
// too.
const QRgb kBack = qRgb(127, 191, 223);
const QRgb kEven = qRgb(128, 64, 32);
const QRgb kOdd = qRgb(135, 75, 45);
// The count gridlines of the square-root and logarithmic scales: a third of
// the way from the background to the even bars' colour.
const QRgb kGrid = qRgb(127, 148, 159);

class FormMainTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }

  // Overwrites a file of the same name. The folder must exist already, since an output stream
  // creates none.
  std::string WriteFile(const std::string& name, const std::string& bytes) const {
    const std::string path = Path(name);
    // The unnamed stream is destroyed at the end of this statement, so the bytes are on file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // A file whose counts are given per byte value.
  std::string WriteCounts(const std::string& name, std::initializer_list<std::pair<int, int>> counts) const {
    std::string bytes;
    // Equal bytes are written in one run, as the order does not matter to a histogram: {65, 3}
    // gives "AAA". Values above 127 become the char with the same bits.
    for (const auto& [value, count] : counts) bytes.append(count, static_cast<char>(value));
    return WriteFile(name, bytes);
  }

  std::string ConfigPath() const { return Path("config.ini"); }

  void WriteConfig(const std::string& text) const { WriteFile("config.ini", text); }

  // Opens the window on firstArgument, with the test's own settings file and
  // table folder.
  TFormMain& Open(const std::string& firstArgument = {}, const std::string& tableFolder = "Generated/") {
    TStartup startup;
    startup.SettingsPath = settingsPath_.empty() ? ConfigPath() : settingsPath_;
    startup.TableFolder = Path(tableFolder);
    startup.FirstArgument = firstArgument;
    // What the window falls back to when it has no file to show. It is written anew at each Open,
    // so its content is known.
    startup.SelfPath = WriteFile("self", "self program");
    // When a test calls Open again, the new window is built before the assignment destroys the old
    // one, so both exist for a moment.
    form_ = std::make_unique<TFormMain>(startup);
    // Set after the constructor has run, so a message about the first file gets into the list if
    // the window raises it later, from the event loop. The startup test waits for it for that
    // reason.
    form_->ErrorReporter = [this](const QString& message) { errors_.push_back(message); };
    // Runs the event loop until the window is on screen; sizes and pixels read before that might
    // not be final.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    return *form_;
  }

  // The graph's pixels as they are on screen.
  QImage Bitmap() const { return form_->Graph()->viewport()->grab().toImage(); }
  // The height of the viewport, which is less than that of the graph widget while a horizontal
  // scroll bar is shown.
  int ImageHeight() const { return Bitmap().height(); }

  // The height of the bar of value v: pixels of its colour up from the bottom
  // (a gridline just above it is no part of it).
  int BarHeight(int v) const {
    const QImage image = Bitmap();
    // The leftmost column of the bar, in an unscrolled graph: at width 4, value 10 is read at
    // column 40. The column must lie inside the viewport.
    const int x = form_->Settings().BarWidth * v;
    int height = 0;
    // The height is compared first, so a bar that reaches the top edge ends the loop before a row
    // above the image is read. Background in the bottom row gives 0.
    while (height < image.height() && image.pixel(x, image.height() - 1 - height) != kBack &&
           image.pixel(x, image.height() - 1 - height) != kGrid) {
      ++height;
    }
    return height;
  }

  // Finds the action by its object name, not by its caption, and gives null when there is none.
  QAction* Action(const char* name) const { return form_->findChild<QAction*>(QString::fromLatin1(name)); }

  // Runs the event loop until the window's count has ended and been shown.
  void WaitForCount() const {
    QTRY_VERIFY_WITH_TIMEOUT(!form_->Counting(), 20000);
  }

  // A file of a terabyte of holes: counting it takes far longer than any test.
  std::string HugeSparseFile() const {
    const std::string path = Path("huge");
    std::ofstream(path, std::ios::binary).close();
    // Growing an empty file leaves a hole, so on a file system with sparse files the terabyte
    // takes no disk space. The shift needs the wide type, as an int cannot hold 2 to the 40th.
    std::filesystem::resize_file(path, std::uintmax_t{1} << 40);
    return path;
  }

  QProgressBar* CountBar() const { return form_->findChild<QProgressBar*>(QStringLiteral("CountProgress")); }

  // Declared before form_ and so destroyed after it: the window goes while the folder of its files
  // is still there.
  TempDir dir_;
  std::string settingsPath_;  // ConfigPath() when empty
  std::unique_ptr<TFormMain> form_;
  // Messages pile up over several loads and windows of one test, so tests that count them anew
  // clear the list first.
  std::vector<QString> errors_;
};

TEST_F(FormMainTest, StartsWithTheProgramItselfWhenTheArgumentIsNoFile) {
  // A folder is treated here like a missing path: neither can be counted, and the program's own
  // file is shown instead.
  for (const std::string& argument : {std::string(), Path("missing"), dir_.Path()}) {
    Open(argument);
    EXPECT_EQ(form_->FileName(), Path("self"));
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Vistrel  <self>"));
  }
}

TEST_F(FormMainTest, CaptionAndPanelsNameTheLoadedFile) {
  const std::string path = WriteCounts("abc.bin", {{'a', 3}, {'b', 1}});
  Open(path);
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Vistrel  <abc.bin>"));
  TStatusPanels& status = *form_->Status();
  EXPECT_EQ(status.Text(0), QString::fromStdString(path));
  EXPECT_EQ(status.Text(1), QStringLiteral("Data Size: 4"));
  // The bytes over 256 times the tallest count: 4 / (256 * 3) = 0.52%.
  EXPECT_EQ(status.Text(2), QStringLiteral("Data Density: 0.52%"));
  EXPECT_EQ(status.Text(3), QStringLiteral("Barwidth: 4"));
  // The share of the tallest value in all bytes, here 3 of 4.
  EXPECT_EQ(status.Text(4), QStringLiteral("Y: 75.00%"));
  EXPECT_EQ(status.height(), 17);
  EXPECT_FALSE(status.isSizeGripEnabled());
  for (int i = 1; i < 5; ++i) EXPECT_EQ(status.PanelWidth(i), (i <= 2 ? 180 : 100));
}

TEST_F(FormMainTest, GraphIsBarWidthTimes256ByTheClientHeightAndScrollsWhenWider) {
  struct Case { int barWidth, width, height; };
  // The graphs are 256, 1024, 16384 and 1792 pixels wide, so the first two fit their windows and
  // the last two have to scroll.
  for (const Case c : {Case{1, 800, 400}, Case{4, 1280, 720}, Case{64, 600, 300}, Case{7, 300, 200}}) {
    WriteConfig("[General]\nBarWidth=" + std::to_string(c.barWidth) + "\n[Window]\nWidth=" + std::to_string(c.width) +
                "\nHeight=" + std::to_string(c.height) + "\nLeft=0\nTop=0\n");
    Open();
    SCOPED_TRACE(c.barWidth);
    const QWidget* client = form_->centralWidget();
    EXPECT_EQ(form_->size(), QSize(c.width, c.height));
    GraphView* graph = form_->Graph();
    EXPECT_EQ(client, graph);
    EXPECT_EQ(GraphWidth(graph->Picture()), c.barWidth * 256);
    // A scroll bar exactly when the graph is wider than the window; it
    // reaches the last bar and takes its height from the bars.
    const bool wider = c.barWidth * 256 > client->width();
    QScrollBar* bar = graph->horizontalScrollBar();
    EXPECT_EQ(bar->isVisible(), wider);
    // The range is the part of the graph that does not fit: 7 * 256 - 300 = 1492 in the last case,
    // and 0 when all of it fits.
    EXPECT_EQ(bar->maximum(), std::max(0, c.barWidth * 256 - client->width()));
    EXPECT_EQ(Bitmap().size(), QSize(client->width(), client->height() - (wider ? bar->height() : 0)));
    // The graph gets what the menu bar and the status bar of 17 pixels leave of the window's
    // height.
    EXPECT_EQ(client->height(), c.height - form_->menuBar()->height() - 17);
    // The first panel takes what the four fixed ones leave of the framed window: 2 * 180 + 2 * 100
    // = 560. In a narrower window it shrinks to 0 rather than below.
    EXPECT_EQ(form_->Status()->PanelWidth(0), std::max(0, form_->frameGeometry().width() - 560));
  }
  // A resize follows the new client height at once.
  form_->resize(700, 250);
  QScrollBar* bar = form_->Graph()->horizontalScrollBar();
  EXPECT_EQ(Bitmap().height(), form_->centralWidget()->height() - (bar->isVisible() ? bar->height() : 0));
  // The last case's bar width of 7 is still in force: 1792 - 700 = 1092.
  EXPECT_EQ(bar->maximum(), 7 * 256 - form_->centralWidget()->width());
}

TEST_F(FormMainTest, OneValueDrawsOneFullHeightBarInTheOddColour) {
  Open(WriteCounts("A", {{65, 1000}}));
  const QImage image = Bitmap();
  const int h = image.height();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // At width 4 the bar of value 65 covers columns 260 to 263, and 65 is odd.
      const bool inBar = x >= 65 * 4 && x < 66 * 4;
      // The graph ends at column 256 * 4 = 1024. To the right of it the viewport shows the
      // palette's window colour, not the graph's background.
      const QRgb beyond = form_->palette().color(QPalette::Window).rgb();
      ASSERT_EQ(image.pixel(x, y), inBar ? kOdd : x < 256 * 4 ? kBack : beyond) << x << "," << y;
    }
  }
}

TEST_F(FormMainTest, BarHeightsFollowTheRatiosToTheTallest) {
  Open(WriteCounts("ratios", {{10, 200}, {11, 100}, {12, 50}, {13, 1}}));
  const int h = ImageHeight();
  EXPECT_EQ(BarHeight(10), h);
  // Integer division cuts the fraction off, and the drawn bar must round down in the same way.
  EXPECT_EQ(BarHeight(11), h * 50 / 100);
  EXPECT_EQ(BarHeight(12), h * 25 / 100);
  // A count of 1 against 200 is half a percent: 3 pixels of an image 600 high.
  EXPECT_EQ(BarHeight(13), static_cast<int>(0.5L * h / 100));
  EXPECT_EQ(Bitmap().pixel(10 * 4, h - 1), kEven);
  EXPECT_EQ(Bitmap().pixel(11 * 4, h - 1), kOdd);
  // A smaller window keeps the bars proportional.
  form_->resize(form_->width(), 200);
  const int small = ImageHeight();
  EXPECT_EQ(BarHeight(11), small * 50 / 100);
}

TEST_F(FormMainTest, IgnoreZeroScalesToTheTallestOtherValue) {
  // Zero is a hundred times as frequent as value 1, which therefore gets a hundredth of the height
  // until zero is left out of the peak.
  Open(WriteCounts("zeros", {{0, 100000}, {1, 1000}}));
  const int h = ImageHeight();
  const QImage before = Bitmap();
  EXPECT_EQ(BarHeight(0), h);
  EXPECT_EQ(BarHeight(1), h / 100);

  QAction* ignoreZero = Action("IgnoreZero1");
  ignoreZero->trigger();
  EXPECT_TRUE(form_->Settings().IgnoreZero);
  EXPECT_TRUE(ignoreZero->isChecked());
  EXPECT_EQ(BarHeight(0), h);  // taller than the peak: up to the top edge
  EXPECT_EQ(BarHeight(1), h);
  // The peak is now value 1, but the figure still divides by all bytes, zeros included: 1000 /
  // 101000 = 0.99%.
  EXPECT_EQ(form_->Status()->Text(4), QStringLiteral("Y: 0.99%"));

  ignoreZero->trigger();
  EXPECT_FALSE(ignoreZero->isChecked());
  // The first image was taken with the option off, so switching it off again must bring back every
  // pixel.
  EXPECT_EQ(Bitmap(), before);
}

TEST_F(FormMainTest, BarWidthKeysStepByOneAndStayWithinRange) {
  Open(WriteCounts("k", {{1, 1}}));
  auto width = [&] { return form_->Settings().BarWidth; };
  struct Step { Qt::Key key; Qt::KeyboardModifiers modifiers; int change; };
  // From the default width of 4 the steps climb to 9 and come back to 5. That is well inside 1 to
  // 64, so no step can be hidden by the limits.
  const Step steps[] = {
      {Qt::Key_Equal, Qt::NoModifier, +1},
      {Qt::Key_Plus, Qt::NoModifier, +1},  // the same key with Shift
      {Qt::Key_Plus, Qt::KeypadModifier, +1},
      {Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, +1},
      {Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier | Qt::AltModifier, +1},
      {Qt::Key_Minus, Qt::KeypadModifier, -1},
      {Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier, -1},
      {Qt::Key_Slash, Qt::KeypadModifier, -1},
      {Qt::Key_Minus, Qt::NoModifier, -1},  // the main keyboard's minus, the key users try first
      {Qt::Key_Slash, Qt::NoModifier, 0},   // nor its slash
  };
  for (const Step& step : steps) {
    const int before = width();
    QTest::keyClick(form_.get(), step.key, step.modifiers);
    EXPECT_EQ(width(), before + step.change) << step.key << " " << step.modifiers.toInt();
    // The picture must follow at once, not just the setting.
    EXPECT_EQ(GraphWidth(form_->Graph()->Picture()), width() * 256);
  }

  // Where the platform's shortcut matching does not see the keypad (X11),
  // the keys reach the window itself: still one step each.
  for (const Step& step : {Step{Qt::Key_Slash, Qt::KeypadModifier, -1}, Step{Qt::Key_Plus, Qt::KeypadModifier, +1},
                           Step{Qt::Key_Minus, Qt::KeypadModifier, -1}}) {
    const int before = width();
    // Sending the event directly goes past Qt's shortcut lookup, which keyClick does run, so the
    // step has to come from the window's own key handling.
    QKeyEvent press(QEvent::KeyPress, step.key, step.modifiers);
    QApplication::sendEvent(form_.get(), &press);
    EXPECT_EQ(width(), before + step.change) << step.key;
  }
}

TEST_F(FormMainTest, BarWidthStaysWithinOneTo64) {
  struct Case { int stored, loaded; const char* action; int after; };
  // A stored width is brought into range when it is loaded, and a step may not leave the range: 0
  // loads as 1 and stays 1 when lowered, 999 loads as 64 and stays 64 when raised.
  const Case cases[] = {
      {2, 2, "DecreaseBarwidth1", 1}, {1, 1, "DecreaseBarwidth1", 1}, {0, 1, "DecreaseBarwidth1", 1},
      {63, 63, "IncreaseBarwidth1", 64}, {64, 64, "IncreaseBarwidth1", 64}, {999, 64, "IncreaseBarwidth1", 64},
  };
  for (const Case& c : cases) {
    WriteConfig("[General]\nBarWidth=" + std::to_string(c.stored) + "\n");
    Open();
    EXPECT_EQ(form_->Settings().BarWidth, c.loaded);
    Action(c.action)->trigger();
    EXPECT_EQ(form_->Settings().BarWidth, c.after) << c.stored;
    EXPECT_EQ(GraphWidth(form_->Graph()->Picture()), c.after * 256);
    EXPECT_EQ(form_->Status()->Text(3), QStringLiteral("Barwidth: %1").arg(c.after));
  }
}

// Alt and a letter must reach one item: within each menu of the menu bar
// (and in the bar itself) no two items are given the same letter.
TEST_F(FormMainTest, EveryMenuGivesEachAcceleratorLetterToOneItem) {
  Open();
  auto letterOf = [](const QString& caption) -> QChar {
    // Stopping one short of the end keeps caption[i + 1] in range when a caption ends in '&'. For
    // "Fish && &Chips" the doubled sign is stepped over and the letter is 'c'.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
      if (caption[i] != u'&') continue;
      if (caption[i + 1] != u'&') return caption[i + 1].toLower();
      ++i;  // "&&" is a plain '&'
    }
    return {};
  };
  auto expectDistinct = [&](const QString& where, const QList<QAction*>& actions) {
    std::map<QChar, QString> taken;
    for (const QAction* action : actions) {
      const QChar letter = letterOf(action->text());
      // Captions without a letter are left out; otherwise two of them would clash on the null
      // character.
      if (action->isSeparator() || letter.isNull()) continue;
      // A second emplace of the same letter leaves the first entry in place, so the message can
      // name both items.
      const auto [it, fresh] = taken.emplace(letter, action->text());
      EXPECT_TRUE(fresh) << where.toStdString() << ": " << it->second.toStdString() << " and "
                         << action->text().toStdString();
    }
  };
  expectDistinct(QStringLiteral("menu bar"), form_->menuBar()->actions());
  // Each call starts with an empty map, so a letter may be used again in another menu but not
  // twice within one.
  for (const QAction* item : form_->menuBar()->actions()) {
    if (item->menu()) expectDistinct(item->text(), item->menu()->actions());
  }
  EXPECT_EQ(Action("ExportCounts1")->text(), QStringLiteral("Export Cou&nts..."));
  EXPECT_EQ(Action("CancelCounting1")->text(), QStringLiteral("Cancel Co&unting"));
}

// Stopping the count of the command line's file before it is shown leaves no
// empty window: the program itself is shown, as for a file that cannot be
// read, without a message (the stop was asked for).
TEST_F(FormMainTest, CancellingTheFirstFilesCountShowsTheProgramItself) {
  Open(HugeSparseFile());
  // Open does not wait for the count, so the window is already on screen while the first file is
  // still being read.
  ASSERT_TRUE(form_->Counting());
  // With nothing shown yet the name is empty, which tells this state from the fallback that
  // follows.
  EXPECT_TRUE(form_->FileName().empty());
  QTest::keyClick(form_.get(), Qt::Key_Escape);
  QTRY_COMPARE(form_->FileName(), Path("self"));
  EXPECT_FALSE(form_->Counting());
  // The twelve bytes of "self program", the text Open writes for the program's own file.
  EXPECT_EQ(form_->Histogram().Total, 12);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(FormMainTest, MenuShortcutsAndCaptions) {
  Open();
  struct Item { const char* name; const char* caption; QKeySequence key; };
  const Item items[] = {
      {"OpenFile1", "&Open File...", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"About1", "&About...", QKeySequence(Qt::Key_F1)},
      {"Close1", "&Close", QKeySequence(Qt::ALT | Qt::Key_Q)},  // and Ctrl+Q
      {"IgnoreZero1", "Ignore Zero", QKeySequence(Qt::Key_Z)},
      {"IncreaseBarwidth1", "Increase Barwidth", QKeySequence(Qt::Key_Equal)},
      // The menu shows the keys in words after the tab ("Num+/" otherwise).
      {"DecreaseBarwidth1", "Decrease Barwidth\tKeypad /, -", QKeySequence(Qt::KeypadModifier | Qt::Key_Slash)},
      {"FitToWindow1", "Fit to Window", QKeySequence(Qt::Key_F)},
      {"Ruler1", "Ruler", QKeySequence(Qt::Key_R)},
      {"NextScale1", "Next Scale", QKeySequence(Qt::Key_L)},
  };
  for (const Item& item : items) {
    QAction* action = Action(item.name);
    // An action that is missing or renamed ends the test here, before its pointer is used.
    ASSERT_NE(action, nullptr) << item.name;
    EXPECT_EQ(action->text(), QString::fromLatin1(item.caption));
    EXPECT_EQ(action->shortcut(), item.key) << item.name;
  }
  // A real key press shows that the listed shortcut also works while the window has the focus.
  QTest::keyClick(form_.get(), Qt::Key_Z);
  EXPECT_TRUE(form_->Settings().IgnoreZero);
  EXPECT_TRUE(Action("IgnoreZero1")->isChecked());
}

TEST_F(FormMainTest, F1OpensTheAboutBoxAndEscapeReturns) {
  Open(WriteCounts("A", {{65, 1}}));
  QString title;
  // The About box blocks the key press that opens it, so the check is queued first and runs inside
  // the box's own event loop. Queued afterwards, it would never be reached.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    // Inside a lambda, a failed ASSERT leaves the lambda, not the test.
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  QTest::keyClick(form_.get(), Qt::Key_F1);
  EXPECT_EQ(title, QStringLiteral("About Vistrel"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(form_->FileName(), Path("A"));
}

TEST_F(FormMainTest, PointerReadoutNamesTheBarUnderThePointer) {
  Open(WriteCounts("A", {{65, 3}, {66, 1}}));
  QWidget* graph = form_->Graph()->viewport();
  // Column 263 is the last one of value 65's bar at width 4: 263 / 4 = 65 with the fraction cut
  // off.
  QTest::mouseMove(graph, QPoint(263, 10));
  // The move is handled in the event loop, so the tooltip is waited for rather than read at once.
  QTRY_VERIFY(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Count: 3\nNum: 065\nHex: $41\nChr: A\nPercent: 75.00%"));

  // The position read when the event is handled counts, not the event's own.
  QCursor::setPos(graph->mapToGlobal(QPoint(256 * 4 + 10, 10)));
  QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), graph->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(graph, &move);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("n/a"));
}

TEST_F(FormMainTest, OpenFileDialogListsEveryFileAndLoadsTheChosenOne) {
  Open();
  const std::string chosen = WriteCounts("README", {{5, 2}});  // a name without a dot
  // The plain star also matches a name without a dot, which the dialog's one filter depends on.
  EXPECT_TRUE(QDir::match(QStringLiteral("*"), QStringLiteral("README")));

  // Cancelling changes nothing; confirming loads the file.
  for (const bool confirm : {false, true}) {
    QStringList filters;
    // Queued before the action is triggered, because the dialog holds the trigger call until it is
    // closed.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->objectName(), QStringLiteral("OpenDialog1"));
      filters = dialog->nameFilters();
      dialog->selectFile(QString::fromStdString(chosen));
      // The slots are called by name, since QFileDialog keeps accept() protected.
      QMetaObject::invokeMethod(dialog, confirm ? "accept" : "reject");
    });
    Action("OpenFile1")->trigger();
    EXPECT_EQ(filters, QStringList(QStringLiteral("All Files (*)")));
    // The refused first turn must leave the program's own file in place; the second shows the
    // chosen one.
    EXPECT_EQ(form_->FileName(), confirm ? chosen : Path("self"));
  }
  EXPECT_EQ(form_->Histogram().Counts[5], 2u);
}

TEST_F(FormMainTest, OpenDialogStartsAfreshInTheShownFilesFolderAndLeavesNothingBehind) {
  std::filesystem::create_directory(Path("sub"));
  const std::string inSub = WriteCounts("sub/in-sub", {{3, 1}});
  const std::string target = WriteCounts("sub/target", {{4, 1}});
  const std::string outside = WriteCounts("outside", {{5, 1}});
  Open(inSub);
  // Each visit: the dialog opens in the shown file's folder with an empty
  // name, whatever the last visit typed; a typed name is taken.
  struct Visit { std::string before, typed; bool take; std::string folder, shown; };
  // The first visit leaves a typed name behind that the second must not find. The third loads a
  // file from another folder beforehand, so the dialog has to follow the shown file and not its
  // own last folder.
  const Visit visits[] = {
      {"", "left-over", false, Path("sub"), inSub},
      {"", "target", true, Path("sub"), target},
      {outside, "x", false, dir_.Path(), outside},
  };
  for (const Visit& visit : visits) {
    if (!visit.before.empty()) {
      ASSERT_TRUE(form_->LoadFile(visit.before));
    }
    QString folder, name;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      folder = dialog->directory().absolutePath();
      // The object name of the line edit in Qt's own file dialog. A dialog of the platform has no
      // such child, and the test would fail here.
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      // Read before anything is typed, so text kept from an earlier visit is seen.
      name = edit->text();
      QTest::keyClicks(edit, QString::fromStdString(visit.typed));
      if (visit.take) {
        // The typed name is taken as the dialog's Open button takes it.
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        // The dialog enables the button in response to the typed text, so the click has to wait
        // for that.
        QTRY_VERIFY(open->isEnabled());
        open->click();
      } else {
        dialog->reject();
      }
      // A dialog still open here would hang the test: close it, and fail.
      QTimer::singleShot(200, dialog, [dialog] {
        if (dialog->isVisible()) {
          ADD_FAILURE() << "the dialog stayed open";
          dialog->reject();
        }
      });
    });
    Action("OpenFile1")->trigger();
    EXPECT_EQ(folder, QString::fromStdString(visit.folder)) << visit.typed;
    EXPECT_EQ(name, QString()) << visit.typed;
    EXPECT_EQ(form_->FileName(), visit.shown);
    // No completion popup or dialog stays over the graph.
    QApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      EXPECT_TRUE(widget == form_.get() || !widget->isVisible()) << widget->metaObject()->className();
    }
  }
}

TEST_F(FormMainTest, StartupSaysWhyANamedFileCannotBeShownAndShowsTheProgram) {
  struct Case { std::string argument; const char* reason; };
  const Case cases[] = {
      {Path("missing"), "No such file"},
      {dir_.Path(), ""},
      {"/dev/null", ""},
      {"/proc/self/mem", ""},  // a regular file whose reading fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // The list outlives each case's window, so it is emptied for the count of one message below.
    errors_.clear();
    Open(c.argument);
    EXPECT_EQ(form_->FileName(), Path("self"));
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Vistrel  <self>"));
    // The reporter is attached after the window is built, so the message arrives while the event
    // loop runs.
    QTRY_COMPARE(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].contains(QString::fromStdString(c.argument))) << errors_[0].toStdString();
    EXPECT_TRUE(errors_[0].contains(QString::fromLatin1(c.reason))) << errors_[0].toStdString();
    EXPECT_GT(errors_[0].split(u'\n').size(), 1) << "a reason after the path";
  }
  // No argument, no message.
  errors_.clear();
  Open();
  // Gives a delayed message the chance to arrive; checking the list right after Open could miss
  // it.
  QApplication::processEvents();
  EXPECT_TRUE(errors_.empty());
}

TEST_F(FormMainTest, ReadoutFollowsWhatLiesUnderARestingPointer) {
  Open(WriteCounts("A", {{65, 3}, {66, 1}, {52, 9}}));
  GraphView* view = form_->Graph();
  // Attached before the pointer moves, so the very first change is recorded.
  QSignalSpy hovered(view, &GraphView::HoveredValueChanged);
  QTest::mouseMove(view->viewport(), QPoint(263, 10));
  QTRY_VERIFY(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("Count: 3\nNum: 065")));
  EXPECT_EQ(view->HoveredValue(), 65);
  ASSERT_FALSE(hovered.isEmpty());
  EXPECT_EQ(hovered.last().at(0).toInt(), 65);

  // A wider bar puts value 52 under the pointer (263 / 5).
  QTest::keyClick(form_.get(), Qt::Key_Equal);
  EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("Count: 9\nNum: 052"))) << QToolTip::text().toStdString();
  EXPECT_EQ(hovered.last().at(0).toInt(), 52);

  // A new histogram: same value, new count.
  ASSERT_TRUE(form_->LoadFile(WriteCounts("B", {{52, 2}})));
  EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("Count: 2\nNum: 052"))) << QToolTip::text().toStdString();

  // A scroll: at width 64, 263 + 3000 is value 50.
  for (int i = 0; i < 59; ++i) form_->findChild<QAction*>(QStringLiteral("IncreaseBarwidth1"))->trigger();
  ASSERT_EQ(form_->Settings().BarWidth, 64);
  view->horizontalScrollBar()->setValue(3000);
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Num: 050"))) << QToolTip::text().toStdString();
  EXPECT_EQ(view->HoveredValue(), 50);

  // Marking a value changes nothing of the readout.
  view->SetMarkedValue(50);
  EXPECT_EQ(view->Picture().MarkedValue, 50);
  EXPECT_EQ(view->HoveredValue(), 50);
  // 300 is no byte value. The mark is taken away, shown as -1, and does not wrap to some other
  // value.
  view->SetMarkedValue(300);
  EXPECT_EQ(view->Picture().MarkedValue, -1);
}

TEST_F(FormMainTest, HeldWidthKeysLeaveNoBacklogOfRedraws) {
  Open(WriteCounts("A", {{65, 3}}));
  // Paints still pending from the opening are done before counting starts.
  QApplication::processEvents();
  // Counts the graph's paints.
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      // The comparison adds 1 for a paint and 0 for any other event.
      paints += event->type() == QEvent::Paint;
      // Returning false passes the event on, so the viewport still paints while it is watched.
      return false;
    }
  } counter;
  form_->Graph()->viewport()->installEventFilter(&counter);
  // Forty steps from 4 end at 44, below the limit of 64, so every key press really changes the
  // width and asks for a redraw.
  for (int i = 0; i < 40; ++i) QTest::keyClick(form_.get(), Qt::Key_Equal);
  // Every step is done when its key is handled (the status bar repaints at
  // once, and the graph with it): at most one paint each, none left queued.
  EXPECT_EQ(form_->Settings().BarWidth, 44);
  EXPECT_LE(counter.paints, 40);
  const int during = counter.paints;
  QApplication::processEvents();
  // One late paint is allowed; a queue of redraws built up during the key presses would show as
  // many.
  EXPECT_LE(counter.paints - during, 1);
  form_->Graph()->viewport()->removeEventFilter(&counter);
}

TEST_F(FormMainTest, CtrlQClosesAndSavesLikeAltQ) {
  for (const auto modifier : {Qt::AltModifier, Qt::ControlModifier}) {
    Open();
    ASSERT_TRUE(form_->isVisible());
    // An earlier turn may have left the file there, so it is removed to show that this close
    // writes it.
    std::filesystem::remove(ConfigPath());
    QTest::keyClick(form_.get(), Qt::Key_Q, modifier);
    EXPECT_FALSE(form_->isVisible()) << modifier;
    EXPECT_TRUE(std::filesystem::exists(ConfigPath()));
  }
}

TEST_F(FormMainTest, DropLoadsTheFirstLocalFile) {
  Open();
  const std::string first = WriteCounts("first", {{1, 1}});
  const std::string second = WriteCounts("second", {{2, 1}});
  QMimeData data;
  // The first entry is a web address and has to be passed over. Of the two local files just the
  // first is loaded, as the counts of values 1 and 2 show.
  data.setUrls({QUrl(QStringLiteral("https://example.org/x")), QUrl::fromLocalFile(QString::fromStdString(first)),
                QUrl::fromLocalFile(QString::fromStdString(second))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &enter);
  // In a real drag Qt delivers the drop to a widget that has accepted the enter event, so both
  // halves are checked.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &drop);
  EXPECT_EQ(form_->FileName(), first);
  EXPECT_EQ(form_->Histogram().Counts[1], 1u);
  EXPECT_EQ(form_->Histogram().Counts[2], 0u);
}

TEST_F(FormMainTest, FailedLoadChangesNothing) {
  const std::string good = WriteCounts("good", {{7, 5}});
  Open(good);
  const QImage bitmap = Bitmap();
  const QString title = form_->windowTitle();
  // No file, a folder and a device fail in different ways. Each turn is compared with the state
  // from before the first one, so damage done by an earlier failure would still show.
  for (const std::string& bad : {Path("missing"), dir_.Path(), std::string("/dev/null")}) {
    errors_.clear();
    EXPECT_FALSE(form_->LoadFile(bad));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].contains(QString::fromStdString(bad))) << errors_[0].toStdString();
    EXPECT_EQ(form_->FileName(), good);
    EXPECT_EQ(form_->windowTitle(), title);
    EXPECT_EQ(form_->Status()->Text(0), QString::fromStdString(good));
    EXPECT_EQ(form_->Histogram().Counts[7], 5u);
    EXPECT_EQ(Bitmap(), bitmap);
  }
}

// A long count runs beside the event loop: timers fire, the progress bar
// shows, and Escape stops it with nothing changed and nothing said.
TEST_F(FormMainTest, LongCountRunsInTheBackgroundAndEscapeCancelsIt) {
  const std::string good = WriteCounts("good", {{7, 5}});
  Open(good);
  const QImage bitmap = Bitmap();
  const QString title = form_->windowTitle();
  EXPECT_FALSE(Action("CancelCounting1")->isEnabled());
  EXPECT_FALSE(CountBar()->isVisible());

  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  const auto start = std::chrono::steady_clock::now();
  // The load returns true once the count has begun; that does not yet mean the file is shown.
  EXPECT_TRUE(form_->LoadFile(HugeSparseFile()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(form_->Counting());
  EXPECT_TRUE(Action("CancelCounting1")->isEnabled());
  // The bar comes up with a delay, as a quick count must not show it, so it is waited for here.
  QTRY_VERIFY(CountBar()->isVisible());
  QTRY_VERIFY(CountBar()->text().contains(QStringLiteral("B/s")));
  // More than five ticks of a 10 ms timer show that the event loop kept running beside the count.
  QTRY_VERIFY(ticks > 5);
  // Still counting, so the checks above saw the middle of the count and not its end.
  EXPECT_TRUE(form_->Counting());

  QTest::keyClick(form_.get(), Qt::Key_Escape);
  // Escape asks for the stop; the count may end a little later, while the event loop runs.
  WaitForCount();
  EXPECT_FALSE(CountBar()->isVisible());
  EXPECT_FALSE(Action("CancelCounting1")->isEnabled());
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(form_->FileName(), good);
  EXPECT_EQ(form_->windowTitle(), title);
  EXPECT_EQ(form_->Status()->Text(0), QString::fromStdString(good));
  EXPECT_EQ(form_->Histogram().Counts[7], 5u);
  EXPECT_EQ(Bitmap(), bitmap);
}

TEST_F(FormMainTest, QuickCountShowsNoProgressBar) {
  Open();
  bool everShown = false;
  QTimer poll;
  // The flag keeps what any poll saw, so a bar that appears and goes again between two checks of
  // the test is still noticed.
  QObject::connect(&poll, &QTimer::timeout, [&] { everShown |= CountBar()->isVisible(); });
  poll.start(5);
  EXPECT_TRUE(form_->LoadFile(WriteCounts("small", {{1, 100}})));
  EXPECT_FALSE(form_->Counting());  // a small file is shown when the load returns
  EXPECT_EQ(form_->Histogram().Counts[1], 100u);
  // Leaves time for a delayed bar to come up after the count is already over.
  QTest::qWait(300);
  EXPECT_FALSE(everShown);
}

TEST_F(FormMainTest, ANewLoadCancelsTheRunningCount) {
  Open();
  EXPECT_TRUE(form_->LoadFile(HugeSparseFile()));
  EXPECT_TRUE(form_->Counting());
  const std::string second = WriteCounts("second", {{9, 3}});
  // Called while the huge file is still being counted. The load must end that count by itself,
  // without an Escape and without an error message.
  EXPECT_TRUE(form_->LoadFile(second));
  WaitForCount();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(form_->FileName(), second);
  EXPECT_EQ(form_->Histogram().Counts[9], 3u);
  // A total of exactly 3 shows that no zeros of the huge file were added to the new counts.
  EXPECT_EQ(form_->Histogram().Total, 3);

  // A table chosen during a count ends it too.
  EXPECT_TRUE(form_->LoadFile(HugeSparseFile()));
  ByteHistogram table;
  table.Counts[4] = 2;
  table.Total = 2;
  ASSERT_TRUE(WriteTableFile(Path("t.vtb"), table));
  EXPECT_TRUE(form_->LoadTable(Path("t.vtb")));
  // Checked without waiting: the count has to be over when LoadTable returns, unlike after Escape.
  EXPECT_FALSE(form_->Counting());
  // Time for a late result of the stopped count to arrive, which must not replace the table.
  QTest::qWait(50);
  EXPECT_EQ(form_->Histogram(), table);
}

TEST_F(FormMainTest, CloseDuringACountExitsPromptlyAndSavesTheSettings) {
  Open();
  form_->resize(700, 300);
  EXPECT_TRUE(form_->LoadFile(HugeSparseFile()));
  QTest::qWait(50);
  const auto start = std::chrono::steady_clock::now();
  form_->close();
  // Destroying the window is part of the measured time, so a destructor that waited for the whole
  // count would be caught too.
  form_.reset();
  // Counting the whole terabyte would take minutes; a stopped count ends
  // in well under a second, with room here for a sanitizer on a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  TZvIni ini(ConfigPath());
  // -1 is what the read gives when the key is missing, so it cannot pass for a saved width.
  EXPECT_EQ(ini.ReadInteger("Window", "Width", -1), 700);
}

TEST_F(FormMainTest, EmptyFileShowsAnEmptyGraphAndZeroFigures) {
  Open(WriteCounts("A", {{65, 10}}));
  ASSERT_TRUE(form_->LoadFile(WriteFile("empty", "")));
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Vistrel  <empty>"));
  const QImage image = Bitmap();
  // A step of 3 is smaller than the bar width of 4, so each of the 256 bars is sampled at least
  // once.
  for (int x = 0; x < 256 * 4; x += 3) ASSERT_EQ(image.pixel(x, image.height() - 1), kBack) << x;
  EXPECT_EQ(form_->Status()->Text(1), QStringLiteral("Data Size: 0"));
  // With no bytes and no tallest count both ratios would divide by zero; they are shown as zero
  // instead.
  EXPECT_EQ(form_->Status()->Text(2), QStringLiteral("Data Density: 0.00%"));
  EXPECT_EQ(form_->Status()->Text(4), QStringLiteral("Y: 0.00%"));
}

TEST_F(FormMainTest, OnlyZerosWithIgnoreZeroDrawsZeroAtFullHeight) {
  WriteConfig("[General]\nIgnoreZero=1\n");
  // With zero left out, the tallest count is 0. The bar of zero must still be drawn to the top
  // edge, and not fail on a division by that 0.
  Open(WriteCounts("zeros", {{0, 50}}));
  EXPECT_TRUE(Action("IgnoreZero1")->isChecked());
  EXPECT_EQ(BarHeight(0), ImageHeight());
  EXPECT_EQ(BarHeight(1), 0);
  // The figure belongs to the tallest value other than zero, and that has no bytes.
  EXPECT_EQ(form_->Status()->Text(4), QStringLiteral("Y: 0.00%"));
}

TEST_F(FormMainTest, SettingsColoursAreUsed) {
  // The settings write colours with blue first: $FF0000 is pure blue, as the expected qRgb(0, 0,
  // 255) shows.
  WriteConfig("[Colors]\nBack=$FF0000\nEvenBar=$00FF00\nOddBar=$0000FF\n");
  Open(WriteCounts("two", {{2, 1}, {3, 1}}));
  const QImage image = Bitmap();
  // Value 0 has no count here, so the top left corner is background.
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(2 * 4, image.height() - 1), qRgb(0, 255, 0));
  EXPECT_EQ(image.pixel(3 * 4, image.height() - 1), qRgb(255, 0, 0));
}

TEST_F(FormMainTest, CloseWritesThePlacement) {
  Open();
  form_->resize(900, 500);
  form_->move(30, 40);
  form_->close();
  TZvIni ini(ConfigPath());
  EXPECT_EQ(ini.ReadInteger("Window", "Width", -1), 900);
  EXPECT_EQ(ini.ReadInteger("Window", "Height", -1), 500);
  // Compared with the window's own position rather than 30 and 40, since a window manager may
  // place it differently.
  EXPECT_EQ(ini.ReadInteger("Window", "Left", -1), form_->x());
  EXPECT_EQ(ini.ReadInteger("Window", "Top", -1), form_->y());
  // 0 is stored for a normal window; the test of the maximised one expects 2.
  EXPECT_EQ(ini.ReadInteger("Window", "State", -1), 0);
  EXPECT_EQ(ini.ReadInteger("General", "BarWidth", -1), 4);
}

TEST_F(FormMainTest, MaximisedCloseKeepsTheEarlierPlacement) {
  WriteConfig("[Window]\nWidth=700\nHeight=400\nLeft=11\nTop=12\n");
  Open();
  // The width is changed too, to show that the other settings are saved although the placement is
  // kept.
  Action("IncreaseBarwidth1")->trigger();
  form_->showMaximized();
  // Lets the maximising take effect before the window closes; otherwise the old state might be
  // saved.
  QApplication::processEvents();
  Action("Close1")->trigger();
  TZvIni ini(ConfigPath());
  EXPECT_EQ(ini.ReadInteger("Window", "State", -1), 2);
  // The size from before maximising is stored, so a later return to the normal state has a size to
  // go back to.
  EXPECT_EQ(ini.ReadInteger("Window", "Width", -1), 700);
  EXPECT_EQ(ini.ReadInteger("Window", "Height", -1), 400);
  EXPECT_EQ(ini.ReadInteger("Window", "Left", -1), 11);
  EXPECT_EQ(ini.ReadInteger("Window", "Top", -1), 12);
  EXPECT_EQ(ini.ReadInteger("General", "BarWidth", -1), 5);
}

// The graph's view options: Fit to Window, the scales, the ruler.
class GraphOptionsTest : public FormMainTest {
 protected:
  // Opens the window of the given outer size on a file of the given counts.
  void OpenSized(int width, int height, const std::string& options,
                 std::initializer_list<std::pair<int, int>> counts = {{1, 1}}) {
    // The window section follows the options directly, so every line of the options must end in a
    // line feed.
    WriteConfig("[General]\n" + options + "[Window]\nWidth=" + std::to_string(width) +
                "\nHeight=" + std::to_string(height) + "\nLeft=0\nTop=0\n");
    Open(WriteCounts("f", counts));
  }
  GraphView& View() const { return *form_->Graph(); }
  QScrollBar& Bar() const { return *View().horizontalScrollBar(); }
  int Width() const { return form_->Settings().BarWidth; }
};

TEST_F(GraphOptionsTest, FitPicksTheWidestBarsThatFitAndFollowsResizes) {
  OpenSized(800, 400, "FitToWindow=1\n");
  EXPECT_TRUE(Action("FitToWindow1")->isChecked());
  struct Case { int window, barWidth; };
  // The width is the window's over 256 with the fraction cut off: 511 gives 1, and 1663 gives 6
  // since 7 would need 1792. The last case leaves 3 for the step that follows.
  for (const Case c : {Case{256, 1}, Case{511, 1}, Case{512, 2}, Case{1100, 4}, Case{1280, 5}, Case{1663, 6},
                       Case{800, 3}}) {
    form_->resize(c.window, 400);
    SCOPED_TRACE(c.window);
    // The expected widths hold only if the graph is as wide as the window, so that is made sure of
    // first.
    ASSERT_EQ(View().width(), c.window);
    EXPECT_EQ(Width(), c.barWidth);
    EXPECT_EQ(form_->Status()->Text(3), QStringLiteral("Barwidth: %1").arg(c.barWidth));
    EXPECT_FALSE(Bar().isVisible());
  }
  // A step of the width turns fitting off, from the fitted width.
  QTest::keyClick(form_.get(), Qt::Key_Equal);
  EXPECT_EQ(Width(), 4);
  EXPECT_FALSE(Action("FitToWindow1")->isChecked());
  form_->resize(1600, 400);
  // 1600 pixels have room for a width of 6, so staying at 4 shows that fitting is really off.
  EXPECT_EQ(Width(), 4);
  // F turns it on again.
  QTest::keyClick(form_.get(), Qt::Key_F);
  EXPECT_TRUE(form_->Settings().FitToWindow);
  EXPECT_EQ(Width(), 6);
}

TEST_F(GraphOptionsTest, ScrollBarExactlyWhenTheGraphIsWider) {
  struct Case { int barWidth, window; bool bar; };
  // The pairs sit on the edge: 4 * 256 = 1024 fits a window of 1024 but not one of 1023, and 5 *
  // 256 = 1280 likewise.
  for (const Case c : {Case{4, 1024, false}, Case{4, 1023, true}, Case{5, 1280, false}, Case{5, 1279, true},
                       Case{64, 1600, true}, Case{1, 256, false}}) {
    SCOPED_TRACE(testing::Message() << c.barWidth << " in " << c.window);
    OpenSized(c.window, 400, "BarWidth=" + std::to_string(c.barWidth) + "\n", {{255, 7}});
    ASSERT_EQ(View().width(), c.window);
    EXPECT_EQ(Bar().isVisible(), c.bar);
    if (!c.bar) continue;
    // Scrolled to the end, value 255's bar ends at the right edge.
    Bar().setValue(Bar().maximum());
    const QImage image = Bitmap();
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), kOdd);
    // One bar width further left lies value 254, which has no count and shows background.
    EXPECT_EQ(image.pixel(image.width() - 1 - c.barWidth, image.height() - 1), kBack);
  }
}

TEST_F(GraphOptionsTest, EachScaleGivesItsBarHeights) {
  // Fixtures whose ratios are exact: square roots of 1/4 and 1/100, and
  // logarithms log 100 / log 10000 and log 10 / log 10000.
  OpenSized(1100, 500, "", {{1, 10000}, {2, 2500}, {3, 100}});
  const int h = ImageHeight();
  EXPECT_TRUE(Action("Linear1")->isChecked());
  EXPECT_EQ(BarHeight(1), h);
  EXPECT_EQ(BarHeight(2), h / 4);
  EXPECT_EQ(BarHeight(3), h / 100);

  QTest::keyClick(form_.get(), Qt::Key_L);
  EXPECT_TRUE(Action("SquareRoot1")->isChecked());
  EXPECT_EQ(form_->Settings().Scale, 1);
  EXPECT_EQ(BarHeight(1), h);
  // The square root of 2500 / 10000 is a half, and that of 100 / 10000 a tenth.
  EXPECT_EQ(BarHeight(2), h / 2);
  EXPECT_EQ(BarHeight(3), h / 10);
  // A value without a count has no bar. The gridlines of this scale do not disturb the reading,
  // because BarHeight stops at their colour.
  EXPECT_EQ(BarHeight(4), 0);

  // The counts are one below powers of ten because the heights follow the logarithm of the count
  // plus one: log 100 / log 10000 is a half and log 10 / log 10000 a quarter.
  ASSERT_TRUE(form_->LoadFile(WriteCounts("log", {{1, 9999}, {2, 99}, {3, 9}})));
  QTest::keyClick(form_.get(), Qt::Key_L);
  EXPECT_TRUE(Action("Logarithmic1")->isChecked());
  EXPECT_EQ(BarHeight(1), h);
  EXPECT_EQ(BarHeight(2), h / 2);
  EXPECT_EQ(BarHeight(3), h / 4);
  // The figures stay counts.
  EXPECT_EQ(form_->Status()->Text(4), QStringLiteral("Y: 98.93%"));

  // The key goes round: from the last scale it returns to the linear one. The menu then picks a
  // scale directly, without passing the square root.
  QTest::keyClick(form_.get(), Qt::Key_L);
  EXPECT_TRUE(Action("Linear1")->isChecked());
  Action("Logarithmic1")->trigger();
  EXPECT_EQ(form_->Settings().Scale, 2);
  EXPECT_EQ(BarHeight(2), h / 2);
}

TEST_F(GraphOptionsTest, RulerTicksLineUpWithTheBarsAtEveryWidthAndScroll) {
  for (const int barWidth : {1, 4, 64}) {
    OpenSized(1100, 400, "BarWidth=" + std::to_string(barWidth) + "\n", {{16, 5}, {17, 5}});
    const int full = ImageHeight();
    QTest::keyClick(form_.get(), Qt::Key_R);
    ASSERT_TRUE(Action("Ruler1")->isChecked());
    const int h = ImageHeight();
    // The first row of the strip. It is drawn in the bottom rows of the picture itself, so the
    // image keeps its height and the bars end at row top - 1.
    const int top = h - kRulerHeight;
    // Bars shrink to make room for the strip: value 16 fills the rows above it.
    EXPECT_EQ(h, full);
    const QImage bars = Bitmap();
    EXPECT_EQ(bars.pixel(16 * barWidth, 0), kEven) << barWidth;
    EXPECT_EQ(bars.pixel(16 * barWidth, top - 1), kEven) << barWidth;
    for (const int scroll : {0, 3000, 100000}) {
      Bar().setValue(scroll);
      // The scroll bar limits what it is given, so the real position is read back. At widths 1 and
      // 4 the graph fits and stays at 0; at 64 the value 100000 becomes the maximum.
      const int x0 = Bar().value();
      const QImage image = Bitmap();
      // Stops at the end of the graph, since a narrow one leaves columns to its right where no
      // ticks belong.
      for (int x = 0; x < std::min(image.width(), GraphWidth(View().Picture()) - x0); ++x) {
        // A tick stands at the left edge of every sixteenth value: every 64 pixels at width 4,
        // counted from the start of the graph and not of the view.
        const bool tick = (x + x0) % (16 * barWidth) == 0;
        ASSERT_EQ(image.pixel(x, top + 2), tick ? kEven : kBack) << barWidth << " scrolled " << x0 << " at " << x;
        // The tick of value 16 touches its bar's left edge.
        if ((x + x0) == 16 * barWidth) {
          ASSERT_EQ(image.pixel(x, top - 1), kEven);
        }
      }
    }
  }
}

TEST_F(GraphOptionsTest, OptionsRoundTripThroughConfigIniAndBadValuesGiveTheDefault) {
  OpenSized(1100, 400, "");
  // Turns fitting on, moves the scale two steps on to the logarithmic one, and turns the ruler on.
  for (const Qt::Key key : {Qt::Key_F, Qt::Key_L, Qt::Key_L, Qt::Key_R}) QTest::keyClick(form_.get(), key);
  form_->close();
  TZvIni ini(ConfigPath());
  EXPECT_EQ(ini.ReadInteger("General", "FitToWindow", -1), 1);
  EXPECT_EQ(ini.ReadInteger("General", "Scale", -1), 2);
  EXPECT_EQ(ini.ReadInteger("General", "Ruler", -1), 1);
  // Fitting 1100 pixels gives 1100 / 256 = 4, the same as the default, so the stored width is 4
  // either way.
  EXPECT_EQ(ini.ReadInteger("General", "BarWidth", -1), 4);

  // The settings file is not rewritten here, so this window starts from what the last one saved.
  Open(WriteCounts("g", {{1, 1}}));
  EXPECT_TRUE(Action("FitToWindow1")->isChecked());
  EXPECT_TRUE(Action("Logarithmic1")->isChecked());
  EXPECT_TRUE(Action("Ruler1")->isChecked());
  EXPECT_EQ(View().Picture().Scale, GraphScale::Logarithmic);
  EXPECT_TRUE(View().Picture().Ruler);

  // The first three values are outside what each option accepts, and each falls back by itself:
  // the good width of 7 in the same section is still used.
  OpenSized(1100, 400, "FitToWindow=on\nScale=3\nRuler=2\nBarWidth=7\n");
  EXPECT_FALSE(Action("FitToWindow1")->isChecked());
  EXPECT_TRUE(Action("Linear1")->isChecked());
  EXPECT_FALSE(Action("Ruler1")->isChecked());
  EXPECT_EQ(Width(), 7);
  // All but the count's entropy map and the strips' width (the view's) comes
  // from the settings.
  GraphPicture expected = WithSettings(GraphPicture{}, form_->Histogram(), form_->Settings(), form_->palette());
  expected.Map = View().Picture().Map;
  expected.StripWidth = View().viewport()->width();
  // Comparing whole pictures also catches an option that is stored but not handed on to the view.
  EXPECT_EQ(View().Picture(), expected);
}

TEST_F(FormMainTest, ReadOnlyProgramFolderKeepsTheSettingsPerUser) {
  // The folder of an installed program that the user cannot write to.
  const std::string bin = Path("usr/bin/");
  std::filesystem::create_directories(bin);
  // Set for the one call that works out the path and removed right after, because the environment
  // is shared by all tests of the process.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Path("xdg")));
  settingsPath_ = SettingsPath(bin, false);
  qunsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(settingsPath_, Path("xdg/vistrel/config.ini"));

  Open();
  Action("IncreaseBarwidth1")->trigger();
  Action("IgnoreZero1")->trigger();
  form_->close();
  EXPECT_TRUE(errors_.empty());
  // Nothing may be written beside the program, and the missing right to do so is no error.
  EXPECT_FALSE(std::filesystem::exists(bin + "config.ini"));
  EXPECT_EQ(TZvIni(settingsPath_).ReadInteger("General", "BarWidth", -1), 5);

  // A second start must read the settings from the same place the first one wrote them to.
  Open();
  EXPECT_EQ(form_->Settings().BarWidth, 5);
  EXPECT_TRUE(form_->Settings().IgnoreZero);
  EXPECT_TRUE(Action("IgnoreZero1")->isChecked());
}

TEST_F(FormMainTest, FailedSaveIsToldOnceAndTheWindowStillCloses) {
  // A plain file in the place of a folder makes saving fail with ENOTDIR even for the superuser,
  // whom folder permissions would not stop.
  WriteFile("blocker", "a file where the settings folder should be");
  settingsPath_ = Path("blocker/vistrel/config.ini");
  Open();
  form_->close();
  EXPECT_FALSE(form_->isVisible());
  // The window is shown again so that a second close, and with it a second failed save, can
  // happen; the message count must stay at one.
  form_->show();
  form_->close();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains(QString::fromStdString(settingsPath_))) << errors_[0].toStdString();
  EXPECT_TRUE(errors_[0].contains(QString::fromLocal8Bit(std::strerror(ENOTDIR)))) << errors_[0].toStdString();
}

TEST_F(FormMainTest, SavedPlacementComesBackOntoTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The whole screen can be larger than the available area, which leaves out panels and docks. The
  // cases without a stored position are centred by it.
  const QSize screen = QGuiApplication::primaryScreen()->size();
  auto centred = [&](QSize size) {
    // Half of the free space goes on each side: a window 400 wide in an area 1920 wide starts 760
    // pixels in.
    return QRect(QPoint(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2), size);
  };
  struct Case {
    const char* name;
    std::string window;
    QRect expected;
  };
  // At -300 a window 400 wide has a quarter left on the screen and is centred; at -100 three
  // quarters are visible and it stays. Sizes too large are cut to the available area, negative
  // ones become 256 by 128.
  const Case cases[] = {
      {"far away", "Left=5000\nTop=5000\nWidth=400\nHeight=300\n", centred({400, 300})},
      {"three quarters left of the screen", "Left=-300\nTop=10\nWidth=400\nHeight=300\n", centred({400, 300})},
      {"one quarter left of the screen", "Left=-100\nTop=10\nWidth=400\nHeight=300\n", QRect(-100, 10, 400, 300)},
      {"huge", "Width=999999\nHeight=999999\n", QRect(QPoint((screen.width() - area.width()) / 2,
                                                            (screen.height() - area.height()) / 2), area.size())},
      {"negative, centred by the minimum size",
       "Width=-50\nHeight=-50\n", QRect(QPoint((screen.width() - 256) / 2, (screen.height() - 128) / 2), QSize(256, 128))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig("[Window]\n" + c.window);
    Open();
    EXPECT_EQ(QRect(form_->pos(), form_->size()), c.expected);
    form_->close();
    // What is saved is what was shown, so the next start is no worse.
    TZvIni ini(ConfigPath());
    EXPECT_EQ(ini.ReadInteger("Window", "Width", -1), c.expected.width());
    EXPECT_EQ(ini.ReadInteger("Window", "Height", -1), c.expected.height());
  }
}

// Works on the menu that lists the table files of the Generated folder. A test has to create that
// folder before writing tables into it, and writes them before Open so that the menu can list
// them.
class GeneratedMenuTest : public FormMainTest {
 protected:
  // A table file of the given counts, little-endian 32-bit, padded to size.
  std::string WriteTable(const std::string& name, std::initializer_list<std::pair<int, std::uint32_t>> counts,
                         std::size_t size = 1024) {
    // Values not named in the list keep a count of zero. The size must have room for the four
    // bytes of every value given.
    std::string bytes(size, '\0');
    for (const auto& [value, count] : counts) {
      // The lowest byte comes first: a count of 0x0102 for value 65 puts 02 at offset 260 and 01
      // at 261.
      for (int i = 0; i < 4; ++i) bytes[4 * value + i] = static_cast<char>(count >> (8 * i));
    }
    return WriteFile("Generated/" + name, bytes);
  }

  QStringList Captions() const {
    QStringList captions;
    for (QAction* item : form_->findChild<QMenu*>(QStringLiteral("Generated1"))->actions()) captions << item->text();
    return captions;
  }

  // Compares the caption as stored, with '&' doubled, so the table R&D is asked for as "R&&D".
  // Null when no item has that caption.
  QAction* Item(const QString& caption) const {
    for (QAction* item : form_->findChild<QMenu*>(QStringLiteral("Generated1"))->actions()) {
      if (item->text() == caption) return item;
    }
    return nullptr;
  }
};

TEST_F(GeneratedMenuTest, ListsTheTablesOfTheFolderInOrder) {
  std::filesystem::create_directory(Path("Generated"));
  // A folder whose name has the right ending must not be taken for a table.
  std::filesystem::create_directory(Path("Generated/sub.vtb"));
  WriteTable("text.vtb", {{32, 10}});
  WriteTable("Binary.VTB", {{0, 1}});
  WriteTable("x.y.vtb", {{1, 1}});
  WriteTable("b.vtb.old", {{1, 1}});
  WriteTable("R&D.vtb", {{1, 1}});
  WriteTable("notes.txt", {{1, 1}});
  Open();
  // The ending is recognised in capitals too, and just the last one is cut off, so x.y.vtb becomes
  // x.y. A '&' is doubled, as the menu would otherwise take it as the mark of an accelerator
  // letter.
  EXPECT_EQ(Captions(), QStringList({QStringLiteral("Binary"), QStringLiteral("R&&D"), QStringLiteral("text"),
                                     QStringLiteral("x.y")}));
}

TEST_F(GeneratedMenuTest, NoFolderGivesAnEmptyMenu) {
  Open();
  EXPECT_TRUE(Captions().isEmpty());
}

TEST_F(GeneratedMenuTest, ChoosingATableDrawsItsCounts) {
  std::filesystem::create_directory(Path("Generated"));
  const std::string path = WriteTable("x.y.vtb", {{65, 4}, {66, 2}});
  WriteTable("R&D.vtb", {{70, 1}});
  Open(WriteCounts("file", {{1, 1}}));
  Item(QStringLiteral("x.y"))->trigger();
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Vistrel  <x.y.vtb>"));
  EXPECT_EQ(form_->Status()->Text(0), QString::fromStdString(path));
  EXPECT_EQ(form_->Status()->Text(1), QStringLiteral("Data Size: 6"));
  // The table replaces the counts of the file shown before; nothing is added up.
  EXPECT_EQ(form_->Histogram().Counts[1], 0u);
  EXPECT_EQ(BarHeight(65), ImageHeight());
  EXPECT_EQ(BarHeight(66), ImageHeight() / 2);
  EXPECT_EQ(BarHeight(1), 0);

  EXPECT_TRUE(Item(QStringLiteral("x.y"))->isChecked());
  EXPECT_FALSE(Item(QStringLiteral("R&&D"))->isChecked());

  Item(QStringLiteral("R&&D"))->trigger();
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Vistrel  <R&D.vtb>"));
  EXPECT_EQ(BarHeight(70), ImageHeight());
  // The mark moves with the shown table, and stays when it is chosen again.
  EXPECT_FALSE(Item(QStringLiteral("x.y"))->isChecked());
  EXPECT_TRUE(Item(QStringLiteral("R&&D"))->isChecked());
  // Outside an exclusive group Qt toggles a checkable action each time it is triggered, so the
  // mark of a table chosen twice has to be kept on purpose.
  Item(QStringLiteral("R&&D"))->trigger();
  EXPECT_TRUE(Item(QStringLiteral("R&&D"))->isChecked());

  // A dropped file replaces the table, and no item is marked.
  EXPECT_TRUE(form_->LoadFile(WriteCounts("after", {{2, 1}})));
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Vistrel  <after>"));
  EXPECT_EQ(BarHeight(2), ImageHeight());
  for (QAction* item : form_->findChild<QMenu*>(QStringLiteral("Generated1"))->actions()) {
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked()) << item->text().toStdString();
  }
}

TEST_F(GeneratedMenuTest, ShortOrVanishedTableChangesNothing) {
  std::filesystem::create_directory(Path("Generated"));
  // One byte short of 256 counts of four bytes, the smallest shortage there is.
  WriteTable("short.vtb", {{1, 1}}, 1023);
  const std::string gone = WriteTable("gone.vtb", {{1, 1}});
  const std::string shown = WriteCounts("shown", {{9, 3}});
  Open(shown);
  // Removed after the menu was filled, so there is still an item that leads to the missing file.
  std::filesystem::remove(gone);
  const QImage before = Bitmap();
  for (const char* caption : {"short", "gone"}) {
    errors_.clear();
    Item(QString::fromLatin1(caption))->trigger();
    EXPECT_EQ(errors_.size(), 1u) << caption;
    EXPECT_EQ(form_->FileName(), shown);
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Vistrel  <shown>"));
    EXPECT_EQ(form_->Status()->Text(0), QString::fromStdString(shown));
    EXPECT_EQ(form_->Histogram().Counts[9], 3u);
    EXPECT_EQ(Bitmap(), before);
    EXPECT_FALSE(Item(QString::fromLatin1(caption))->isChecked()) << "a table not shown takes no mark";
  }
}

TEST_F(GeneratedMenuTest, SumsPastTwoToThe32ShowTheTrueSize) {
  std::filesystem::create_directory(Path("Generated"));
  // The counts add up to 2 * 4294967295 + 2 = 8589934592, which is 2 to the 33rd; a sum kept in 32
  // bits would come out as 0.
  WriteTable("big.vtb", {{0, 0xFFFFFFFFu}, {1, 0xFFFFFFFFu}, {2, 2}});
  Open();
  Item(QStringLiteral("big"))->trigger();
  EXPECT_EQ(form_->Histogram().Total, 2 * 4294967295LL + 2);
  EXPECT_EQ(form_->Status()->Text(1), QStringLiteral("Data Size: 8,589,934,592"));
}

// The program may be installed anywhere, and started from anywhere.
TEST_F(GeneratedMenuTest, ListsTheTablesWhateverTheFolderPathHolds) {
  // These characters mean something in name filters, wildcards or lists of paths. In the folder's
  // name they must be taken literally.
  for (const std::string folder : {"semi;colon/", "quote\"d/", "star*/", "angles<>/", "ask?/", "bar|/",
                                   "all of ;\"*<>?|/"}) {
    SCOPED_TRACE(folder);
    std::filesystem::create_directories(Path(folder + "Generated"));
    WriteFile(folder + "Generated/one.vtb", std::string(1024, '\0'));
    WriteFile(folder + "Generated/two.vtb", std::string(1024, '\0'));
    Open({}, folder + "Generated/");
    EXPECT_EQ(Captions(), QStringList({QStringLiteral("one"), QStringLiteral("two")}));
    ASSERT_NE(Item(QStringLiteral("two")), nullptr);
    Item(QStringLiteral("two"))->trigger();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(form_->Status()->Text(0), QString::fromStdString(Path(folder + "Generated/two.vtb")));
  }
}

TEST_F(GeneratedMenuTest, AFileNamedLikeTheMaskInTheWorkingDirectoryChangesNothing) {
  std::filesystem::create_directory(Path("Generated"));
  WriteTable("one.vtb", {{1, 1}});
  WriteTable("two.vtb", {{2, 1}});
  std::filesystem::create_directory(Path("cwd"));
  // A file whose name is the mask itself: a lookup in the working directory would find it and take
  // the mask for a plain file name.
  WriteFile("cwd/*.vtb", "");
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(Path("cwd"));
  Open();
  // The working directory belongs to the whole process, so it is put back before anything is
  // checked.
  std::filesystem::current_path(saved);
  EXPECT_EQ(Captions(), QStringList({QStringLiteral("one"), QStringLiteral("two")}));
}

}  // namespace
