// Main > Open Recent: the files last shown, newest first, kept across runs
// in config.ini's [Recent] section.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>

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

}  // namespace
