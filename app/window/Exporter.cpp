/*
 * Turns what source_ returns into image, CSV or JSON bytes and puts them in a file or on the
 * clipboard. The menu slots ask for a name and settle its suffix, then call ExportImage or
 * ExportCounts, which need no dialog and can be called directly. File output goes through Write,
 * which refuses the displayed file, reports its failures and remembers the folder. The content is
 * not kept between commands: source_ is asked afresh for each.
 */
#include "Exporter.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>

#include "GraphFile.h"
#include "GraphPainter.h"
#include "PairMap.h"
#include "LocalPath.h"
#include "RecordFormat.h"
#include "ZvFile.h"

namespace {

// These texts are also compared with selectedNameFilter to learn which format was chosen, so the
// dialogs and the slots must use the same constants.
const QString kPngFilter = QStringLiteral("PNG Image (*.png)");
const QString kSvgFilter = QStringLiteral("SVG Image (*.svg)");
const QString kCsvFilter = QStringLiteral("CSV Text (*.csv)");
const QString kJsonFilter = QStringLiteral("JSON Lines (*.json *.jsonl)");

QFileDialog* MakeDialog(QWidget* window, const char* name, const QString& caption, const QStringList& filters) {
  auto* dialog = new QFileDialog(window, caption);
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setNameFilters(filters);
  return dialog;
}

QByteArray CountsBytes(const ExportSource& shown, bool json) {
  if (json) {
    // Serial and Type may be unset, and calling an empty std::function throws, hence the tests.
    // What is not filled in here keeps the default of RecordComparison.
    RecordComparison extra;
    if (shown.Serial) extra.Serial = shown.Serial();
    if (shown.Type) extra.Type = shown.Type();
    extra.Regions = shown.Regions;
    return JsonRecord(shown.Path, shown.Histogram, extra);
  }
  return QByteArray::fromStdString(CsvHeader() + CsvRows(shown.Path, shown.Histogram));
}

// name with the suffix of the chosen filter when it has none of its own. A
// device or FIFO chosen as it is (/dev/null, a pipe) keeps its name.
QString WithSuffix(const QString& name, const QString& suffix) {
  const QFileInfo info(name);
  if (info.exists() && !info.isFile() && !info.isDir()) return name;
  // With the SVG filter "report" becomes "report.svg", while "report.v2" already has the suffix
  // "v2" and is kept.
  return info.suffix().isEmpty() ? name + u'.' + suffix : name;
}

}  // namespace

TExporter::TExporter(QMenu* menu, QAction* before, QWidget* window, std::function<ExportSource()> source)
    : QObject(menu), source_(std::move(source)) {
  auto addItem = [&](const char* name, const QString& caption) {
    auto* action = new QAction(caption, menu);
    action->setObjectName(QString::fromLatin1(name));
    // Each item goes directly before the same action, so the menu shows them in the order of the
    // calls below.
    menu->insertAction(before, action);
    return action;
  };
  connect(addItem("ExportImage1", QStringLiteral("&Export Image...")), &QAction::triggered, this,
          &TExporter::ExportImage_Click);
  connect(addItem("ExportCounts1", QStringLiteral("Export Cou&nts...")), &QAction::triggered, this,
          &TExporter::ExportCounts_Click);
  QAction* copy = addItem("CopyGraph1", QStringLiteral("Cop&y Graph and Counts"));
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  connect(copy, &QAction::triggered, this, &TExporter::Copy);

  imageDialog_ = MakeDialog(window, "ExportImageDialog1", QStringLiteral("Export Image"), {kPngFilter, kSvgFilter});
  countsDialog_ = MakeDialog(window, "ExportCountsDialog1", QStringLiteral("Export Counts"), {kCsvFilter, kJsonFilter});
}

QString TExporter::AskFileName(QFileDialog* dialog, const QString& suffix) {
  // Used only for the suggested folder and name. exec runs an event loop, so the view may change
  // while the dialog is open; the export asks source_ again afterwards.
  const ExportSource shown = source_();
  if (!folder_.empty()) dialog->setDirectory(FromLocal(folder_));
  else if (!shown.Path.empty()) dialog->setDirectory(QFileInfo(FromLocal(shown.Path)).absolutePath());
  // completeBaseName drops only the last suffix: "archive.tar.gz" is suggested as
  // "archive.tar.csv" for the counts.
  dialog->selectFile(QFileInfo(FromLocal(shown.Path)).completeBaseName() + u'.' + suffix);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().first();
}

void TExporter::ExportImage_Click() {
  QString name = AskFileName(imageDialog_, QStringLiteral("png"));
  if (name.isEmpty()) return;
  // The filter matters only for a name without a suffix. ExportImage goes by the name, so
  // "graph.svg" gives an SVG even under the PNG filter.
  name = WithSuffix(name, imageDialog_->selectedNameFilter() == kSvgFilter ? QStringLiteral("svg") : QStringLiteral("png"));
  ExportImage(name);
}

void TExporter::ExportCounts_Click() {
  QString name = AskFileName(countsDialog_, QStringLiteral("csv"));
  if (name.isEmpty()) return;
  const bool jsonChosen = countsDialog_->selectedNameFilter() == kJsonFilter;
  name = WithSuffix(name, jsonChosen ? QStringLiteral("json") : QStringLiteral("csv"));
  // The name's own suffix decides; any other suffix takes the chosen filter.
  const QString suffix = QFileInfo(name).suffix().toLower();
  // Under the JSON filter "counts.csv" is still written as CSV and "counts.txt" as JSON; under the
  // CSV filter "counts.txt" is CSV.
  const bool json = suffix == QStringLiteral("json") || suffix == QStringLiteral("jsonl") ||
                    (suffix != QStringLiteral("csv") && jsonChosen);
  ExportCounts(name, json);
}

bool TExporter::ExportImage(const QString& fileName) {
  const ExportSource shown = source_();
  const QByteArray bytes =
      IsSvgName(fileName) ? GraphSvg(shown.Picture, shown.Size) : GraphPng(shown.Picture, shown.Size);
  if (bytes.isEmpty()) {
    if (ErrorReporter) ErrorReporter(QStringLiteral("Cannot export to \"%1\":\nthe picture cannot be made").arg(fileName));
    return false;
  }
  if (!Write(fileName, bytes)) return false;
  if (shown.Pairs.empty()) return true;
  const QFileInfo info(fileName);
  // "graph.svg" gives "graph-pairs.png" in the same folder; the map is a PNG whatever the format
  // of the graph. The result is true only when both files were written, and a failure here leaves
  // the graph in place.
  const QString pairsName = info.dir().filePath(info.completeBaseName() + QStringLiteral("-pairs.png"));
  const QByteArray map = PairMapPng(shown.Pairs, QSize(512, 512));
  return !map.isEmpty() && Write(pairsName, map);
}

bool TExporter::ExportCounts(const QString& fileName, bool json) { return Write(fileName, CountsBytes(source_(), json)); }

bool TExporter::Write(const QString& fileName, const QByteArray& bytes) {
  const std::string path = ToLocal(fileName);
  std::string error;
  // Checked before ReplaceFile, which would otherwise put the export in place of the very file
  // being shown. The pair map passes this test too, since its name is derived and not chosen by
  // the user.
  if (IsSameRegularFile(path, source_().Path)) {
    if (ErrorReporter) {
      ErrorReporter(QStringLiteral("Cannot export to \"%1\":\nit is the file shown; nothing was written").arg(fileName));
    }
    return false;
  }
  // The size is passed explicitly because PNG data contains zero bytes, at which a plain C string
  // would end.
  if (!ReplaceFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &error)) {
    if (ErrorReporter) {
      ErrorReporter(QStringLiteral("Cannot export to \"%1\":\n%2").arg(fileName, QString::fromLocal8Bit(error)));
    }
    return false;
  }
  // Set only after a successful write, so a refused or failed export leaves the remembered folder
  // as it was.
  folder_ = ToLocal(QFileInfo(fileName).absolutePath());
  return true;
}

void TExporter::Copy() {
  // One snapshot serves both forms, so the picture and the text describe the same bytes.
  const ExportSource shown = source_();
  // The clipboard owns the data from here on.
  auto* data = new QMimeData;
  data->setImageData(RenderGraph(shown.Picture, shown.Size));
  // CSV needs neither Serial nor Type, so copying does not call them and causes no extra read of
  // the file through them.
  data->setText(QString::fromUtf8(CountsBytes(shown, false)));
  QGuiApplication::clipboard()->setMimeData(data);
}
