// The window's exports: picture files, counts files and the clipboard, checked
// against vistrel-stat's output for the same file and settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <filesystem>
#include <functional>
#include <memory>

#include "CountFile.h"
#include "Exporter.h"
#include "GraphView.h"
#include "Main.h"
#include "TableFile.h"
#include "OpenWindow.h"
#include "DeviceFiles.h"
#include "TempDir.h"

#ifndef VISTREL_STAT_PATH
#error "VISTREL_STAT_PATH must name the vistrel-stat program"
#endif

namespace {

class ExportTest : public ::testing::Test {
 protected:
  // Opens the window on a file with the given bytes and settings file text.
  TFormMain& Open(const std::string& bytes, const std::string& config = {}) {
    dir_.Write("config.ini", config);
    form_ = OpenWindow(dir_, dir_.Write("shown.bin", bytes), &errors_);
    return *form_;
  }

  // Runs vistrel-stat with args; its standard output, or a failure.
  static QByteArray Stat(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(VISTREL_STAT_PATH), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
  }

  // Exports through the menu item and its dialog, choosing fileName once the
  // dialog is up.
  void ExportThroughDialog(const char* item, const char* dialogName, const QString& fileName) {
    auto* dialog = form_->findChild<QFileDialog*>(QString::fromLatin1(dialogName));
    ASSERT_NE(dialog, nullptr);
    WhenShown(dialog, [dialog, fileName] {
      // Typed, as a user does: selectFile leaves a focused name field alone.
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->setText(fileName);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    form_->findChild<QAction*>(QString::fromLatin1(item))->trigger();
  }

  // Runs action once dialog is on screen.
  static void WhenShown(QFileDialog* dialog, std::function<void()> action) {
    QTimer::singleShot(10, dialog, [dialog, action] {
      if (dialog->isVisible()) {
        action();
      } else {
        WhenShown(dialog, action);
      }
    });
  }

  static QString Q(const std::string& path) { return QString::fromStdString(path); }

  TempDir dir_;
  std::unique_ptr<TFormMain> form_;
  std::vector<QString> errors_;
};

// A file with every byte value, unevenly: 256 bars of different heights.
std::string EveryValue() {
  std::string bytes;
  for (int v = 0; v < 256; ++v) bytes.append(static_cast<std::size_t>(1 + v % 37), static_cast<char>(v));
  return bytes;
}

TEST_F(ExportTest, PictureEqualsTheToolsForTheSameSettings) {
  // A reference to compare with, and the entropy map of as many blocks as
  // the window takes of the file.
  std::filesystem::create_directory(dir_ / "Generated");
  ByteHistogram reference;
  for (int v = 0; v < 256; v += 3) reference.Counts[v] = 1 + v;
  for (const std::uint64_t count : reference.Counts) reference.Total += count;
  ASSERT_TRUE(WriteTableFile(dir_ / "Generated/Ref.vtb", reference));
  const std::string bytes = EveryValue() + std::string(5000, '\0');
  const QString mapBlocks = QString::number(MapBlocksFor(bytes.size()));
  const std::string compareWith = "CompareWith=" + (dir_ / "Generated/Ref.vtb") + "\n";

  struct Case { std::string config; QStringList toolArgs; };
  const std::vector<Case> cases = {
      {"[General]\nBarWidth=4\n", {}},
      {"[General]\nBarWidth=2\nScale=1\nRuler=1\n", {"--scale", "sqrt", "--ruler"}},
      {"[General]\nBarWidth=3\nScale=2\nIgnoreZero=1\n", {"--scale", "log", "--ignore-zero"}},
      {"[General]\nBarWidth=4\nRuler=1\nEntropyMap=1\n" + compareWith,
       {"--ruler", "--map", mapBlocks, "--compare", Q(dir_ / "Generated/Ref.vtb")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    // Names of their own: an existing one would make the dialog ask first.
    std::filesystem::remove(dir_ / "window.png");
    std::filesystem::remove(dir_ / "tool.png");
    Open(bytes, c.config);
    ExportThroughDialog("ExportImage1", "ExportImageDialog1", Q(dir_ / "window.png"));
    ASSERT_TRUE(errors_.empty());
    const QImage exported(Q(dir_ / "window.png"));
    const int width = form_->Settings().BarWidth * 256;
    ASSERT_EQ(exported.size(), QSize(width, form_->Graph()->viewport()->height()));

    QStringList args = c.toolArgs;
    args << "--png" << Q(dir_ / "tool.png") << "--bar-width" << QString::number(form_->Settings().BarWidth) << "--size"
         << QStringLiteral("%1x%2").arg(width).arg(exported.height()) << Q(form_->ShownPath());
    Stat(args);
    const QImage tool(Q(dir_ / "tool.png"));
    ASSERT_EQ(tool.size(), exported.size());
    EXPECT_TRUE(tool.convertToFormat(QImage::Format_RGB32) == exported.convertToFormat(QImage::Format_RGB32));
    // And both are what the window shows where it shows the whole graph.
    const QImage screen = form_->Graph()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The window's file strips span the window rather than the bars; above
    // them the two are alike.
    const int shown = std::min(screen.width(), width);
    const int rows = FileStripsTop(form_->Graph()->Picture(), screen.height());
    EXPECT_TRUE(screen.copy(0, 0, shown, rows) == exported.convertToFormat(QImage::Format_RGB32).copy(0, 0, shown, rows));
  }
}

TEST_F(ExportTest, RegionsBandAndRecordEqualTheTools) {
  // The window names the regions with the tables the tool uses.
  std::filesystem::create_directory(dir_ / "Generated");
  const std::filesystem::path toolTables = std::filesystem::path(VISTREL_STAT_PATH).parent_path() / "Generated";
  if (std::filesystem::is_directory(toolTables)) {
    for (const auto& entry : std::filesystem::directory_iterator(toolTables)) {
      std::filesystem::copy_file(entry.path(), dir_ / "Generated" / entry.path().filename());
    }
  }
  // Zeros, text and the bytes of every value: regions of several kinds.
  std::string bytes(40000, '\0');
  while (bytes.size() < 90000) bytes += "Regions of alike bytes, each named after what it holds.\n";
  for (int i = 0; i < 40; ++i) bytes += EveryValue();
  const QString mapBlocks = QString::number(MapBlocksFor(bytes.size()));
  Open(bytes, "[General]\nBarWidth=4\nRuler=1\nEntropyMap=1\nRegions=1\n");
  QTRY_VERIFY(!form_->Graph()->Picture().Regions.empty());
  ASSERT_GT(form_->Graph()->Picture().Regions.size(), 1u);

  ExportThroughDialog("ExportImage1", "ExportImageDialog1", Q(dir_ / "window.png"));
  ASSERT_TRUE(errors_.empty());
  const QImage exported(Q(dir_ / "window.png"));
  Stat({"--png", Q(dir_ / "tool.png"), "--ruler", "--map", mapBlocks, "--regions", "--bar-width", "4", "--size",
        QStringLiteral("1024x%1").arg(exported.height()), Q(form_->ShownPath())});
  const QImage tool(Q(dir_ / "tool.png"));
  ASSERT_EQ(tool.size(), exported.size());
  EXPECT_TRUE(tool.convertToFormat(QImage::Format_RGB32) == exported.convertToFormat(QImage::Format_RGB32));

  // Export Counts writes the regions as --regions does, while they are shown.
  ExportThroughDialog("ExportCounts1", "ExportCountsDialog1", Q(dir_ / "counts.json"));
  ASSERT_TRUE(errors_.empty());
  const QByteArray record = QByteArray::fromStdString(dir_.Read("counts.json"));
  EXPECT_TRUE(record.contains("\"regions\""));
  EXPECT_EQ(record, Stat({"--format", "json", "--regions", Q(form_->ShownPath())}));
  // Not once they are hidden.
  form_->findChild<QAction*>(QStringLiteral("Regions1"))->trigger();
  ExportThroughDialog("ExportCounts1", "ExportCountsDialog1", Q(dir_ / "plain.json"));
  EXPECT_EQ(QByteArray::fromStdString(dir_.Read("plain.json")), Stat({"--format", "json", Q(form_->ShownPath())}));
}

TEST_F(ExportTest, SvgIsXmlWith256Bars) {
  Open(EveryValue(), "[General]\nBarWidth=2\n");
  ExportThroughDialog("ExportImage1", "ExportImageDialog1", Q(dir_ / "graph.svg"));
  ASSERT_TRUE(errors_.empty());
  QFile file(Q(dir_ / "graph.svg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  // Bars are the rectangles filled with the two bar colours.
  int bars = 0;
  std::vector<QString> fills;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QString fill = xml.attributes().value(QStringLiteral("fill")).toString();
      fills.push_back(fill.isEmpty() && !fills.empty() ? fills.back() : fill);
      if (xml.name() == QStringLiteral("rect") &&
          (fills.back() == QStringLiteral("#804020") || fills.back() == QStringLiteral("#874b2d"))) {
        ++bars;
      }
    } else if (xml.isEndElement()) {
      fills.pop_back();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(bars, 256);
}

TEST_F(ExportTest, CountsEqualTheToolsCsvAndJson) {
  Open(EveryValue());
  struct Case { const char* name; const char* format; };
  for (const Case c : {Case{"counts.csv", "csv"}, Case{"counts.json", "json"}, Case{"counts.jsonl", "json"}}) {
    SCOPED_TRACE(c.name);
    ExportThroughDialog("ExportCounts1", "ExportCountsDialog1", Q(dir_ / c.name));
    ASSERT_TRUE(errors_.empty());
    EXPECT_EQ(QByteArray::fromStdString(dir_.Read(c.name)),
              Stat({QStringLiteral("--format"), QString::fromLatin1(c.format), Q(form_->ShownPath())}));
  }
  // A name without a suffix takes the chosen filter's.
  auto* dialog = form_->findChild<QFileDialog*>(QStringLiteral("ExportCountsDialog1"));
  dialog->selectNameFilter(dialog->nameFilters().at(1));
  ExportThroughDialog("ExportCounts1", "ExportCountsDialog1", Q(dir_ / "plain"));
  EXPECT_EQ(dir_.Read("plain.json"), dir_.Read("counts.json"));
}

TEST_F(ExportTest, FailedExportLeavesNoFileAndSaysSoOnce) {
  Open(EveryValue());
  const std::string blocker = dir_.Write("file", "not a folder");
  for (const char* name : {"file/graph.png", "file/graph.svg"}) {
    errors_.clear();
    EXPECT_FALSE(form_->Exporter()->ExportImage(Q(dir_ / name)));
    EXPECT_EQ(errors_.size(), 1u);
  }
  errors_.clear();
  ExportThroughDialog("ExportCounts1", "ExportCountsDialog1", Q(dir_ / "file/counts.csv"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains(QStringLiteral("file/counts.csv"))) << errors_[0].toStdString();
  // Nothing was written anywhere in the folder.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"config.ini", "file", "shown.bin"}));
  EXPECT_EQ(dir_.Read("file"), "not a folder");
}

// A FIFO or device chosen as the export goes on being one, and the file shown
// is never written over, whatever name the dialog gives it.
TEST_F(ExportTest, ExportKeepsFifosAndDevicesAndNeverWritesTheFileShown) {
  Open(EveryValue());
  std::filesystem::create_symlink("shown.bin", dir_ / "soft");
  std::filesystem::create_hard_link(dir_ / "shown.bin", dir_ / "hard.csv");
  for (const char* name : {"shown.bin", "soft", "hard.csv"}) {
    errors_.clear();
    EXPECT_FALSE(form_->Exporter()->ExportCounts(Q(dir_ / name), false)) << name;
    ASSERT_EQ(errors_.size(), 1u) << name;
    EXPECT_TRUE(errors_[0].contains(QStringLiteral("file shown"))) << errors_[0].toStdString();
    EXPECT_EQ(dir_.Read("shown.bin"), EveryValue());
  }

  FifoReader fifo(dir_ / "fifo");
  ASSERT_TRUE(fifo.Made());
  errors_.clear();
  fifo.Listen();
  EXPECT_TRUE(form_->Exporter()->ExportImage(Q(fifo.Path())));
  EXPECT_TRUE(fifo.Received().starts_with("\x89PNG"));
  // With nobody reading, the window says so rather than wait.
  EXPECT_FALSE(form_->Exporter()->ExportCounts(Q(fifo.Path()), true));
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(IsFifo(fifo.Path()));

  const std::string null = dir_ / "null";
  if (const std::string why = MakeCharDevice(null, 1, 3); !why.empty()) GTEST_SKIP() << why;
  errors_.clear();
  EXPECT_TRUE(form_->Exporter()->ExportCounts(Q(null), false));
  EXPECT_TRUE(form_->Exporter()->ExportImage(Q(null)));
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(IsCharDevice(null));
}

TEST_F(ExportTest, TheFolderOfTheLastExportIsRemembered) {
  std::filesystem::create_directory(dir_ / "out");
  Open(EveryValue());
  ExportThroughDialog("ExportImage1", "ExportImageDialog1", Q(dir_ / "out/a.png"));
  ASSERT_TRUE(errors_.empty());
  form_->close();
  EXPECT_NE(dir_.Read("config.ini").find("ExportFolder=" + (dir_ / "out") + "\n"), std::string::npos)
      << dir_.Read("config.ini");
  // The next session's dialogs open there.
  Open(EveryValue(), dir_.Read("config.ini"));
  auto* dialog = form_->findChild<QFileDialog*>(QStringLiteral("ExportCountsDialog1"));
  QString opened;
  WhenShown(dialog, [&] {
    opened = dialog->directory().absolutePath();
    QMetaObject::invokeMethod(dialog, "reject");
  });
  form_->findChild<QAction*>(QStringLiteral("ExportCounts1"))->trigger();
  EXPECT_EQ(opened, Q(dir_ / "out"));
}

TEST_F(ExportTest, CtrlCCopiesTheImageAndTheCsvText) {
  Open(EveryValue());
  QApplication::clipboard()->clear();
  QTest::keyClick(form_.get(), Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->hasImage());
  ASSERT_TRUE(data->hasText());
  const QImage image = qvariant_cast<QImage>(data->imageData());
  EXPECT_EQ(image.size(), QSize(form_->Settings().BarWidth * 256, form_->Graph()->viewport()->height()));
  EXPECT_EQ(data->text().toUtf8(), Stat({QStringLiteral("--format"), QStringLiteral("csv"), Q(form_->ShownPath())}));
}

}  // namespace
