// Main > Open Recent: the files last shown, newest first, kept across runs
// in config.ini's [Recent] section.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Main.h"
#include "RecentMenu.h"
#include "TempDir.h"

namespace {

class OpenRecentTest : public ::testing::Test {
 protected:
  // Opens the window with the test's settings file, on firstArgument; the
  // program itself is the file "self".
  void Open(const std::string& firstArgument = {}) {
    TStartup startup;
    startup.SettingsPath = dir_ / "config.ini";
    startup.TableFolder = dir_ / "Generated/";
    startup.FirstArgument = firstArgument;
    startup.SelfPath = dir_.Write("self", "self program");
    form_ = std::make_unique<TFormMain>(startup);
    form_->ErrorReporter = [this](const QString& message) { errors_.push_back(message); };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    WaitForCount();
  }

  void WaitForCount() const { QTRY_VERIFY_WITH_TIMEOUT(!form_->Counting(), 20000); }

  void Show(const std::string& path) const {
    form_->LoadFile(path);
    WaitForCount();
  }

  TRecentMenu* Menu() const { return form_->findChild<TRecentMenu*>(QStringLiteral("OpenRecent1")); }

  // The menu's items as the user reads them.
  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    for (const QAction* item : Menu()->actions()) items.push_back(item->text().toStdString());
    return items;
  }

  std::string Config() const {
    std::ifstream in(dir_ / "config.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempDir dir_;
  std::unique_ptr<TFormMain> form_;
  std::vector<QString> errors_;
};

TEST_F(OpenRecentTest, HoldsTheLastEightFilesNewestFirstAcrossRuns) {
  std::filesystem::create_directory(dir_ / "sub");
  std::vector<std::string> files;
  for (const char* name : {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"}) {
    files.push_back(dir_.Write(name, name));
  }
  files.push_back(dir_.Write("sub/last", "y"));
  Open();
  // The program shown in place of a file is no recent file.
  ASSERT_NE(Menu(), nullptr);
  EXPECT_FALSE(Menu()->isEnabled());
  EXPECT_TRUE(Items().empty());
  // The item follows Open File in the Main menu.
  const QList<QAction*> main = form_->findChild<QMenu*>(QStringLiteral("Main1"))->actions();
  const qsizetype open = main.indexOf(form_->findChild<QAction*>(QStringLiteral("OpenFile1")));
  ASSERT_GE(open, 0);
  ASSERT_LT(open + 1, main.size());
  EXPECT_EQ(main[open + 1], Menu()->menuAction());

  for (const std::string& file : files) Show(file);
  Show(files[5]);  // shown again: moves to the top, listed once
  const std::vector<std::string> expected = {
      "&1 " + files[5], "&2 " + files[10], "&3 " + files[9], "&4 " + files[8],
      "&5 " + files[7], "&6 " + files[6],  "&7 " + files[4], "&8 " + files[3],
  };
  EXPECT_EQ(Items(), expected);

  // Choosing an item shows its file.
  Menu()->actions()[3]->trigger();
  WaitForCount();
  EXPECT_EQ(form_->FileName(), files[8]);
  EXPECT_EQ(Items()[0], "&1 " + files[8]);

  form_->close();
  form_.reset();
  const std::string config = Config();
  EXPECT_NE(config.find("[Recent]\nFile1=" + files[8] + "\nFile2=" + files[5] + "\n"), std::string::npos) << config;

  // The next run lists them again, and its open dialog starts in the folder
  // of the file last opened, though it shows the program itself.
  Open();
  EXPECT_EQ(Items()[0], "&1 " + files[8]);
  EXPECT_EQ(Items().size(), 8u);
  form_->LoadFile(files[10]);
  WaitForCount();
  form_->close();
  form_.reset();
  Open();
  QString folder;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    folder = dialog->directory().absolutePath();
    dialog->reject();
  });
  form_->findChild<QAction*>(QStringLiteral("OpenFile1"))->trigger();
  EXPECT_EQ(folder, QString::fromStdString(dir_ / "sub"));
  EXPECT_EQ(form_->FileName(), dir_ / "self");
}

TEST_F(OpenRecentTest, AGoneFileIsDroppedWithAMessage) {
  const std::string kept = dir_.Write("kept", "abc");
  const std::string gone = dir_.Write("gone & lost", "abcd");
  Open(kept);
  Show(gone);
  EXPECT_EQ(Items(), (std::vector<std::string>{"&1 " + dir_.Path() + "/gone && lost", "&2 " + kept}));
  std::filesystem::remove(gone);

  Menu()->actions()[0]->trigger();
  WaitForCount();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains(QStringLiteral("gone & lost"))) << errors_[0].toStdString();
  EXPECT_EQ(Items(), (std::vector<std::string>{"&1 " + kept}));
  // What was shown stays shown.
  EXPECT_EQ(form_->FileName(), gone);

  form_->close();
  form_.reset();
  const std::string config = Config();
  EXPECT_NE(config.find("File1=" + kept + "\nFile2=\n"), std::string::npos) << config;
}

// Runs the rest of a scope in folder, as a user starting the program there.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentFolder() { std::filesystem::current_path(before_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path before_;
};

TEST_F(OpenRecentTest, ARelativeArgumentIsListedAbsoluteAndOpensTheSameFileFromElsewhere) {
  std::filesystem::create_directories(dir_ / "here/data");
  std::filesystem::create_directories(dir_ / "other/data");
  const std::string first = dir_.Write("here/data/three", "AAA");
  dir_.Write("other/data/three", "BBBBBBBBBB");  // same relative name, other bytes
  {
    const CurrentFolder in(dir_ / "here");
    Open("data/three");
    EXPECT_EQ(form_->Histogram().Total, 3);
    EXPECT_EQ(Items(), (std::vector<std::string>{"&1 " + first}));
    form_->close();
    form_.reset();
  }
  EXPECT_NE(Config().find("File1=" + first + "\n"), std::string::npos) << Config();

  const CurrentFolder in(dir_ / "other");
  Open();
  ASSERT_EQ(Items().size(), 1u);
  Menu()->actions()[0]->trigger();
  WaitForCount();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(form_->FileName(), first);
  EXPECT_EQ(form_->Histogram().Total, 3);
  EXPECT_EQ(form_->Histogram().Counts['A'], 3u);
}

TEST_F(OpenRecentTest, RelativeEntriesOfEarlierVersionsAreLeftOut) {
  const std::string kept = dir_.Write("kept", "abc");
  dir_.Write("config.ini", "[Recent]\nFile1=data/three\nFile2=" + kept + "\nFile3=./x\n");
  Open();
  EXPECT_EQ(Items(), (std::vector<std::string>{"&1 " + kept}));
  form_->close();
  form_.reset();
  EXPECT_NE(Config().find("[Recent]\nFile1=" + kept + "\nFile2=\nFile3=\n"), std::string::npos) << Config();
}

TEST_F(OpenRecentTest, ALongPathIsShownWithItsMiddleLeftOut) {
  std::string folder = dir_.Path();
  while (folder.size() < 3800) {
    folder += "/" + std::string(200, 'd');
    std::filesystem::create_directory(folder);
  }
  const std::string path = folder + "/tail & end";
  std::ofstream(path) << "xyz";
  Open();
  Show(path);
  ASSERT_EQ(Items().size(), 1u);
  const QString text = Menu()->actions()[0]->text();
  EXPECT_TRUE(text.startsWith(QStringLiteral("&1 ") + QString::fromStdString(dir_.Path()).left(8))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("tail && end"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
  EXPECT_LT(Menu()->sizeHint().width(), 900);
  EXPECT_EQ(Menu()->actions()[0]->toolTip().toStdString(), path);
}

// A listed file swapped for a FIFO: the window reads no streams, and says
// so rather than how vistrel-stat reads one.
TEST_F(OpenRecentTest, AListedFileNowAPipeIsNotShownAndTheMessageSaysWhy) {
  const std::string kept = dir_.Write("kept", "abc");
  const std::string piped = dir_.Write("piped", "abcd");
  Open(kept);
  Show(piped);
  std::filesystem::remove(piped);
  ASSERT_EQ(::mkfifo(piped.c_str(), 0600), 0);
  Menu()->actions()[0]->trigger();
  WaitForCount();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].startsWith(QStringLiteral("The window cannot show \"") + QString::fromStdString(piped)))
      << errors_[0].toStdString();
  EXPECT_FALSE(errors_[0].contains(QStringLiteral("read as a stream"))) << errors_[0].toStdString();
  EXPECT_EQ(form_->FileName(), piped);  // what was shown stays shown
  EXPECT_EQ(form_->Histogram().Total, 4);
}

// A settings file too large to be one is not read: the start says so and
// why, once, and the close does not say it again as a failed save.
TEST_F(OpenRecentTest, AnOversizedSettingsFileIsToldAtStartOnce) {
  std::string big = "[General]\nBarWidth=9\n";
  big.resize(17u << 20, ';');
  dir_.Write("config.ini", big);
  Open();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !errors_.empty(); }, 5000));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains(QStringLiteral("are not read: it is larger than 16 MiB"))) << errors_[0].toStdString();
  EXPECT_EQ(form_->Settings().BarWidth, TSettings{}.BarWidth);
  form_->close();
  form_.reset();
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "config.ini"), big.size());
}

}  // namespace
