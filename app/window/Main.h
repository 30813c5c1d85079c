// The main window: the graph of one file's bytes, its figures in the status
// bar, the commands and the readout of the bar under the pointer.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ByteHistogram.h"
#include "CountFile.h"
#include "FileType.h"
#include "ReferenceTables.h"
#include "GraphPicture.h"
#include "MainMenus.h"
#include "OpenRangeDialog.h"
#include "Settings.h"
#include "Startup.h"

class QAction;
class TFileLoader;
struct TCountOutcome;
class GraphView;
class StatisticsPanel;
class TByteViews;
class TPinnedValue;
class TRegionsView;
class TTypeJob;
class TStatusPanels;

class TFormMain : public QMainWindow {
  Q_OBJECT
 public:
  // Builds the window, applies the settings, shows it and loads the first
  // file.
  explicit TFormMain(TStartup startup, QWidget* parent = nullptr);
  ~TFormMain() override;

  // Starts counting the file at path on a worker thread, after stopping a
  // count that runs, and returns; the window shows the file when the count
  // ends. A small file is waited for briefly, so that it is usually shown
  // when this returns. When the file cannot be read nothing shown changes
  // and ErrorReporter is told why (once the window is up, for the first
  // file); returns false when that happened before returning, true
  // otherwise. A cancelled count changes nothing either.
  bool LoadFile(const std::string& path);

  // Counts offsets [begin, end) of the file shown and shows them alone, as
  // LoadFile does, keeping the whole file's counts for Whole File. False
  // (and nothing changes) when a table is shown, the range is empty, or the
  // count failed before returning.
  bool LoadRange(std::uint64_t begin, std::uint64_t end);

  // True while a count started by LoadFile runs.
  bool Counting() const;

  // Shows a stored table, stopping a running count first. When the table
  // cannot be read, nothing shown changes and ErrorReporter is told why;
  // returns false then.
  bool LoadTable(const std::string& path);

  void SetStatusText(int index, const QString& text);
  // Sizes status panel 0 to the window, then draws.
  void UpdateLayout();
  // Redraws status panels 1 to 4 and the graph from the histogram and the
  // settings.
  void DrawGraph();

  const ByteHistogram& Histogram() const { return histogram_; }
  const std::string& FileName() const { return fileName_; }
  const TSettings& Settings() const { return settings_; }
  GraphView* Graph() const { return imgGraph_; }
  TStatusPanels* Status() const { return statusMain_; }
  StatisticsPanel* Statistics() const { return statistics_; }
  TByteViews* ByteViews() const { return byteViews_; }
  TPinnedValue* Pinned() const { return pinned_; }
  TRegionsView* Regions() const { return regions_; }
  TExporter* Exporter() const { return menus_.Exporter; }
  // The path the shown counts came from: the file, or the table's file.
  const std::string& ShownPath() const { return shownPath_; }

  // How a failed load or a failed save of the settings is reported; a
  // message box unless replaced (tests record the text instead).
  std::function<void(const QString& message)> ErrorReporter;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void ConnectMenus();
  void SaveSettingsNow();

  void OpenFile_Click();
  void OpenRecent_Click(const std::string& path);
  // Shows the program's own file, as the window does when it has no file to
  // show; that one does not go into Open Recent.
  void ShowProgramItself();
  void OpenRange_Click();
  void IgnoreZero_Click();
  void Statistics_Click();
  void BarwidthChange_Click(QAction* sender);
  void GeneratedTable_Click(const std::string& path);
  void CancelCounting_Click();
  // Unchooses the statistics table's row and the bar it marks.
  void ClearChosenValue();
  // The status bar's line of the type, the pointer's offset and the offset
  // found last.
  void ShowInfo();

  void CountFinished(const TCountOutcome& outcome);

  // Reports a failed load through ErrorReporter, once the window is up.
  void ReportError(const QString& message);
  void ShowRange(const ByteHistogram& histogram, const ByteRange& part);
  void WholeFile_Click();
  // Draws and measures against the Compare With menu's reference, or none.
  void ShowReference();
  void ShowLoaded(const ByteHistogram& histogram, const std::string& fileName, const std::string& shownPath);
  // ent's serial figures of the file or range shown, read now when the count
  // did not take them; none for a table or a failed read.
  std::optional<SerialFigures> ShownSerialFigures();
  // What libmagic names the shown bytes: the file, its range or the table.
  std::optional<FileType> ShownType() const;
  // Names the type of what is shown in the statistics panel, on a worker,
  // once the window has settled what that is (a range is set after its
  // counts are shown).
  void TypeShownSoon();

  TStartup startup_;
  TSettings settings_;
  ByteHistogram histogram_;
  std::string fileName_;
  EntropyMapData map_;  // of the file shown; empty for a table
  // While a range of the file is shown: which, and the whole file's counts.
  struct ShownRange {
    ByteRange Part;
    ByteHistogram Whole;
  };
  std::optional<ShownRange> range_;
  std::optional<ByteRange> countingRange_;  // a range being counted, marked until it ends
  TOpenRangeDialog* openRangeDialog_ = nullptr;
  std::string shownPath_;
  bool saveFailureTold_ = false;
  std::string shownTable_;  // the path of the table shown, empty for a file
  QString folder_;          // the last shown file's folder, where Open starts
  bool started_ = false;    // the window is built and the first file loaded
  bool programItself_ = false;  // the count running shows the program in place of a file

  TMainMenus menus_;
  GraphView* imgGraph_ = nullptr;
  TStatusPanels* statusMain_ = nullptr;
  StatisticsPanel* statistics_ = nullptr;
  TFileLoader* loader_ = nullptr;
  TByteViews* byteViews_ = nullptr;
  TPinnedValue* pinned_ = nullptr;
  TRegionsView* regions_ = nullptr;
  TTypeJob* typeJob_ = nullptr;
  bool typePending_ = false;
  // The type of what is shown, as the worker named it; none until it has.
  std::optional<std::optional<FileType>> shownType_;
  std::optional<std::uint64_t> pointed_;  // the offset last under the pointer on the strip
};
