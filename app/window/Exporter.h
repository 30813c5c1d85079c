// Getting the graph and the counts out of the window: Main > "Export
// Image..." (PNG, or SVG for a name ending in .svg), "Export Counts..." (CSV,
// or JSON Lines for .json/.jsonl, the bytes vistrel-stat --format writes) and
// "Copy Graph and Counts" (Ctrl+C: the image and the CSV text in one
// clipboard entry). Files are written whole or not at all.
#pragma once

#include <QObject>
#include <QSize>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ByteHistogram.h"
#include "GraphPicture.h"
#include "Regions.h"
#include "FileType.h"
#include "SerialFigures.h"

class QAction;
class QFileDialog;
class QMenu;
class QWidget;

// What the window shows: the picture with the size of the whole graph (every
// bar, the height of the view) and the counts with the path they came from.
struct ExportSource {
  GraphPicture Picture;
  QSize Size;
  std::string Path;
  ByteHistogram Histogram;
  // ent's serial figures of the bytes shown, asked for only by a JSON export
  // (they may need a read of the file); none for a table.
  std::function<std::optional<SerialFigures>()> Serial;
  // The byte-pair counts while the Byte Pairs view shows them, else empty:
  // Export Image then also writes the map, as NAME-pairs.png beside NAME.
  std::vector<std::uint64_t> Pairs;
  // What libmagic names the bytes shown, asked for only by a JSON export.
  std::function<std::optional<FileType>()> Type;
  // The regions of the file while the window shows them with the whole
  // file; a JSON export then writes them as vistrel-stat --regions does.
  std::optional<std::vector<Region>> Regions;
};

class TExporter : public QObject {
  Q_OBJECT
 public:
  // Inserts the three items into menu before the item before; the dialogs
  // belong to window. source gives what is shown at the time of a command.
  TExporter(QMenu* menu, QAction* before, QWidget* window, std::function<ExportSource()> source);

  // The folder the dialogs open in; set by every successful export.
  const std::string& Folder() const { return folder_; }
  void SetFolder(const std::string& folder) { folder_ = folder; }

  // Writes the picture to fileName: SVG when it ends in .svg, else PNG.
  // False when it cannot be written; ErrorReporter is told why, and no file
  // (and no part of one) is left where there was none.
  bool ExportImage(const QString& fileName);
  // Writes the counts as JSON Lines when json is set, else as CSV. As above.
  bool ExportCounts(const QString& fileName, bool json);
  // Puts the image and the CSV text on the clipboard.
  void Copy();

  // How a failed export is reported; set by the window.
  std::function<void(const QString& message)> ErrorReporter;

 private:
  void ExportImage_Click();
  void ExportCounts_Click();
  // Runs dialog in the remembered folder, suggesting the shown file's name
  // with suffix; the chosen name, or empty when cancelled.
  QString AskFileName(QFileDialog* dialog, const QString& suffix);
  bool Write(const QString& fileName, const QByteArray& bytes);

  std::function<ExportSource()> source_;
  std::string folder_;
  QFileDialog* imageDialog_ = nullptr;
  QFileDialog* countsDialog_ = nullptr;
};
