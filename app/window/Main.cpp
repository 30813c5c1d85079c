#include "Main.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

#include "AboutBox.h"
#include "BuildStamp.h"
#include "BytesPane.h"
#include "ByteViews.h"
#include "ExtraFigures.h"
#include "PinnedValue.h"
#include "CompareMenu.h"
#include "EntropyStrip.h"
#include "FileLoader.h"
#include "GeneratedMenu.h"
#include "GraphOptions.h"
#include "GraphView.h"
#include "InputKind.h"
#include "LocalPath.h"
#include "OpenFileDialog.h"
#include "PairMapView.h"
#include "PaneLayout.h"
#include "ProgramIcon.h"
#include "ProgramIdentity.h"
#include "ReadoutTexts.h"
#include "RecentFiles.h"
#include "RecentMenu.h"
#include "RegionsPanel.h"
#include "RegionsView.h"
#include "StatisticsPanel.h"
#include "StatusPanels.h"
#include "TableFile.h"
#include "TypeJob.h"
#include "UserLocale.h"
#include "WindowPlacement.h"
#include "ZvFile.h"

namespace {

// The fixed widths of panels 1 to 4; panel 0 takes what is left.
constexpr int kFixedPanelsWidth = 180 + 180 + 100 + 100;

// "Vistrel  <name>", with " [0x4B00-0x1C2BF]" inside for a range.
QString Caption(const std::string& fileName, const QString& range = {}) {
  return QStringLiteral("Vistrel  <") + FromLocal(ExtractFileName(fileName)) + range + u'>';
}

}  // namespace

TFormMain::TFormMain(TStartup startup, QWidget* parent)
    : QMainWindow(parent), startup_(std::move(startup)) {
  ErrorReporter = [this](const QString& message) { QMessageBox::warning(this, QStringLiteral("Vistrel"), message); };
  FormCreate();
}

TFormMain::~TFormMain() = default;

void TFormMain::FormCreate() {
  setObjectName(QStringLiteral("FormMain"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  setMinimumSize(256, 128);
  setWindowIcon(ProgramIcon());

  imgGraph_ = new GraphView(this);
  imgGraph_->setObjectName(QStringLiteral("ImgGraph"));
  imgGraph_->installEventFilter(this);
  setCentralWidget(imgGraph_);
  statusMain_ = new TStatusPanels(this);
  statusMain_->setObjectName(QStringLiteral("StatusMain"));
  setStatusBar(statusMain_);
  statistics_ = new StatisticsPanel(this);
  addDockWidget(Qt::RightDockWidgetArea, statistics_);
  statistics_->hide();
  menus_ = BuildMainMenus(this, [this] {
    return ExportSource{imgGraph_->WholePicture(), imgGraph_->WholeSize(), shownPath_, histogram_,
                        [this] { return ShownSerialFigures(); },
                        settings_.BytePairs ? byteViews_->Extras()->Pairs() : std::vector<std::uint64_t>{},
                        [this] { return ShownType(); },
                        settings_.Regions && !range_ && shownTable_.empty() ? regions_->Found() : std::nullopt};
  });
  loader_ = new TFileLoader(statusMain_, menus_.CancelCounting, this);
  menus_.Compare->ShowProgressIn(statusMain_, menus_.CancelCounting);
  ConnectMenus();

  // 1. The caption names the program and its build until a file is shown.
  const QString title = QStringLiteral("Zolvik Vistrel ") + FormatBuildStamp(BuildStamp, true);
  setWindowTitle(title);
  SetProgramIdentity();
  // 2. Files dropped on the window are shown.
  setAcceptDrops(true);
  // 3. The open dialog is made afresh for each use (OpenFile_Click).
  // 4. Size, place and show the window as it was last closed.
  settings_ = LoadPlacedSettings(startup_.SettingsPath, *this);
  if (const std::string why = SettingsUnreadable(startup_.SettingsPath); !why.empty()) {
    // Said once, now: the close would else report a failed save alone.
    saveFailureTold_ = true;
    ReportError(QStringLiteral("The settings in \"%1\" are not read: %2.\nThe window starts with the defaults, and the "
                               "file is kept as it is: the settings of this session are not saved to it.")
                    .arg(FromLocal(startup_.SettingsPath), QString::fromLocal8Bit(why)));
  }
  ShowAsSaved(*this, settings_);
  // 5.
  ShowSettings(menus_, settings_);
  statistics_->setVisible(settings_.Statistics);
  byteViews_ = new TByteViews(this, menus_, settings_, statistics_, imgGraph_);
  pinned_ = new TPinnedValue(this, menus_, imgGraph_, statistics_, byteViews_->Bytes());
  connect(pinned_, &TPinnedValue::Failed, this, &TFormMain::ReportError);
  connect(byteViews_, &TByteViews::Failed, this, &TFormMain::ReportError);
  regions_ = new TRegionsView(this, menus_, settings_, statistics_);
  connect(regions_, &TRegionsView::RangeChosen, this, [this](quint64 begin, quint64 end) { LoadRange(begin, end); });
  connect(regions_, &TRegionsView::Changed, this, &TFormMain::DrawGraph);
  loader_->TakeSerial = [this] { return settings_.Statistics; };
  // The user's own places and sizes of the panes, else a share that keeps
  // most of the height for the graph; which panes show is the settings'.
  auto* paneSizes = new PaneSizesWatch(this);
  if (RestorePanes(*this, settings_.Panes)) {
    paneSizes->SetUserSized();
    statistics_->setVisible(settings_.Statistics);
    byteViews_->Bytes()->setVisible(settings_.Bytes);
    byteViews_->Pairs()->setVisible(settings_.BytePairs);
    regions_->Panel()->setVisible(settings_.Regions);
  } else {
    // Once the window has its size on screen: the shares are of that.
    QTimer::singleShot(0, this, [this] {
      const TPaneLayout panes{this, imgGraph_, statistics_, regions_->Panel(), byteViews_->Bytes(),
                              byteViews_->Pairs()};
      ShareUnderGraph(panes);
      ShareBeside(panes);
    });
  }
  // 6.
  menus_.Generated->Fill(startup_.TableFolder);
  const std::vector<ReferenceTable> tables = LoadReferenceTables(startup_.TableFolder);
  statistics_->SetReferenceTables(tables);
  regions_->SetTables(tables);
  typeJob_ = new TTypeJob(this);
  const std::vector<InstructionSetTable> sets = LoadInstructionSets(InstructionSetFolder(startup_.TableFolder));
  regions_->SetInstructionSets(sets);
  typeJob_->SetInstructionSets(sets);
  connect(typeJob_, &TTypeJob::CodeFound, statistics_, &StatisticsPanel::SetCode);
  connect(typeJob_, &TTypeJob::Finished, this, [this](const std::optional<FileType>& type) {
    shownType_ = type;
    statistics_->SetFileType(type ? QString::fromLocal8Bit(type->Description) : QStringLiteral("n/a"));
    ShowInfo();
  });
  connect(imgGraph_, &GraphView::OffsetPointed, this, [this](quint64 offset) {
    pointed_ = offset;
    ShowInfo();
  });
  connect(pinned_, &TPinnedValue::SearchEnded, this, &TFormMain::ShowInfo);
  menus_.Compare->Fill(tables);
  menus_.Compare->Choose(settings_.CompareWith);
  // 7. A start without a file to show shows the program itself; so does a
  // named file that cannot be shown (missing, a folder, a device,
  // unreadable), with a message that says why.
  menus_.OpenRecent->Fill(settings_.RecentFiles);
  if (!settings_.RecentFiles.empty()) folder_ = FromLocal(ExtractFilePath(settings_.RecentFiles.front()));
  if (startup_.FirstArgument.empty() || !LoadFile(startup_.FirstArgument)) ShowProgramItself();
  started_ = true;

  connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { SaveSettingsNow(); });
}

void TFormMain::ConnectMenus() {
  connect(menus_.OpenFile, &QAction::triggered, this, &TFormMain::OpenFile_Click);
  connect(menus_.OpenRecent, &TRecentMenu::FileChosen, this, &TFormMain::OpenRecent_Click);
  connect(menus_.OpenRange, &QAction::triggered, this, &TFormMain::OpenRange_Click);
  menus_.Exporter->ErrorReporter = [this](const QString& message) { ErrorReporter(message); };
  connect(menus_.About, &QAction::triggered, this,
          [this] { ShowAboutBox(this, BuildStamp, QStringLiteral("Vistrel")); });
  connect(menus_.CancelCounting, &QAction::triggered, this, &TFormMain::CancelCounting_Click);
  connect(menus_.Close, &QAction::triggered, this, &QWidget::close);
  connect(menus_.IgnoreZero, &QAction::triggered, this, &TFormMain::IgnoreZero_Click);
  for (QAction* action : {menus_.IncreaseBarwidth, menus_.DecreaseBarwidth}) {
    connect(action, &QAction::triggered, this, [this, action] { BarwidthChange_Click(action); });
  }
  connect(menus_.GraphOptions, &TGraphOptions::Changed, this, [this] {
    menus_.GraphOptions->Store(settings_);
    UpdateLayout();
  });
  connect(menus_.Statistics, &QAction::triggered, this, &TFormMain::Statistics_Click);
  connect(menus_.WholeFile, &QAction::triggered, this, &TFormMain::WholeFile_Click);
  connect(menus_.Generated, &TGeneratedMenu::TableChosen, this, &TFormMain::GeneratedTable_Click);
  connect(menus_.Compare, &TCompareMenu::Changed, this, &TFormMain::ShowReference);
  connect(menus_.Compare, &TCompareMenu::Failed, this, &TFormMain::ReportError);

  // A chosen row marks its bar; a bar under the pointer chooses its row.
  // With the panel off neither happens.
  connect(statistics_, &StatisticsPanel::ValueSelected, this, [this](int v) {
    if (settings_.Statistics) imgGraph_->SetMarkedValue(v);
  });
  connect(imgGraph_, &GraphView::HoveredValueChanged, this, [this](int v) {
    if (settings_.Statistics) statistics_->SelectValue(v);
  });
  connect(imgGraph_, &GraphView::RangeChosen, this, [this](quint64 begin, quint64 end) { LoadRange(begin, end); });
  connect(loader_, &TFileLoader::Finished, this, &TFormMain::CountFinished);
  // One Cancel Counting for the file's count and the reference's.
  const auto cancelWhileCounting = [this] {
    menus_.CancelCounting->setEnabled(loader_->Running() || menus_.Compare->Counting());
  };
  connect(loader_, &TFileLoader::Finished, this, cancelWhileCounting);
  connect(menus_.Compare, &TCompareMenu::CountEnded, this, cancelWhileCounting);
}

bool TFormMain::LoadFile(const std::string& path) { return loader_->Start(path); }

bool TFormMain::LoadRange(std::uint64_t begin, std::uint64_t end) {
  if (fileName_.empty() || !shownTable_.empty() || end <= begin) return false;
  // Marked from now on: the end of a count this one replaces redraws the
  // graph, and must not take the new selection's mark with it.
  countingRange_ = ByteRange{begin, end};
  const bool started = loader_->Start(fileName_, ByteRange{begin, end});
  if (countingRange_) DrawGraph();  // still counting: marked meanwhile (Open Range too)
  return started;
}

bool TFormMain::Counting() const { return loader_->Running(); }

void TFormMain::CancelCounting_Click() {
  loader_->Cancel();
  menus_.Compare->CancelCount();
}

void TFormMain::CountFinished(const TCountOutcome& outcome) {
  const std::string& path = outcome.Request.Path;
  if (countingRange_ && outcome.Request.Length && outcome.Request.Offset == countingRange_->Begin &&
      outcome.Request.Offset + *outcome.Request.Length == countingRange_->End) {
    countingRange_.reset();  // this range's own end: shown, or the mark goes
  }
  // The program shown in place of a file is not a file the user opened.
  const bool programItself = std::exchange(programItself_, false) && path == startup_.SelfPath;
  switch (outcome.Status) {
    case CountStatus::Done:
      // The chosen value is of the file it was chosen in.
      if (path != fileName_) {
        ClearChosenValue();
        pointed_.reset();
      }
      byteViews_->Shown(path, outcome.Request.Offset, outcome.Request.Length, outcome.Result.Serial);
      pinned_->Shown(path, outcome.Request.Offset,
                     outcome.Request.Offset + static_cast<std::uint64_t>(outcome.Result.Histogram.Total),
                     outcome.Request.Length ? nullptr : &outcome.Result.Blocks);
      if (outcome.Request.Length) {
        ShowRange(outcome.Result.Histogram,
                  {outcome.Request.Offset, outcome.Request.Offset + *outcome.Request.Length});
        break;
      }
      if (!programItself || folder_.isEmpty()) folder_ = FromLocal(ExtractFilePath(path));
      if (!programItself) {
        // Listed absolute: Open Recent of a later run started elsewhere
        // must open this file, not one of the same name there.
        settings_.RecentFiles = WithRecentFile(settings_.RecentFiles, ExpandFileName(path));
        menus_.OpenRecent->Fill(settings_.RecentFiles);
      }
      shownTable_.clear();
      map_ = MapOf(outcome.Result);
      regions_->Shown(path, outcome.Result.Blocks, outcome.Result.Changed);
      ShowLoaded(outcome.Result.Histogram, path, path);
      if (outcome.Result.Changed) {
        SetStatusText(0, FromLocal(path) + QStringLiteral("  (changed while being read)"));
      }
      break;
    case CountStatus::Failed:
      // vistrel-stat reads pipes to their end; the window shows only what
      // has a size, and says so rather than how the other program reads it.
      if (InspectInput(path).Kind == InputKind::Stream) {
        ReportError(QStringLiteral("The window cannot show \"%1\": it is a pipe, socket or terminal, which has no "
                                   "size to draw. vistrel-stat counts it as a stream.")
                        .arg(FromLocal(path)));
      } else {
        ReportError(QStringLiteral("Cannot read \"%1\":\n%2").arg(FromLocal(path), QString::fromLocal8Bit(outcome.Error)));
      }
      // A first file that fails late in its count leaves nothing shown: the
      // program itself is shown instead. (An early failure is FormCreate's.)
      if (started_ && fileName_.empty() && path != startup_.SelfPath) {
        QTimer::singleShot(0, this, [this] { ShowProgramItself(); });
      }
      break;
    case CountStatus::Cancelled:
      // Asked for: nothing to say, nothing shown changes. Only a first file
      // stopped before it was shown leaves the window empty; it then shows
      // the program itself, as for a first file that cannot be read (unless
      // another count took the stopped one's place).
      if (started_ && fileName_.empty() && path != startup_.SelfPath) {
        QTimer::singleShot(0, this, [this] {
          if (fileName_.empty() && !Counting()) ShowProgramItself();
        });
      }
      break;
  }
  // A drag's selection that was not counted gives way to what is shown.
  if (outcome.Status != CountStatus::Done) DrawGraph();
}

void TFormMain::ShowRange(const ByteHistogram& histogram, const ByteRange& part) {
  // The whole file's counts are kept once, for Whole File.
  ByteHistogram whole = range_ ? range_->Whole : histogram_;
  ShowLoaded(histogram, fileName_, fileName_);
  range_ = ShownRange{part, std::move(whole)};
  menus_.WholeFile->setEnabled(true);
  const QString range = QStringLiteral(" [") + HexRangeText(part.Begin, part.End) + u']';
  setWindowTitle(Caption(fileName_, range));
  SetStatusText(0, FromLocal(fileName_) + range);
  DrawGraph();
}

void TFormMain::WholeFile_Click() {
  if (!range_) return;
  const ByteHistogram whole = range_->Whole;
  ShowLoaded(whole, fileName_, fileName_);
  byteViews_->Shown(fileName_, 0, std::nullopt, std::nullopt);
  pinned_->Shown(fileName_, 0, static_cast<std::uint64_t>(whole.Total), nullptr);
}

bool TFormMain::LoadTable(const std::string& path) {
  loader_->CancelAndWait();
  ByteHistogram table;
  std::string error;
  if (!LoadTableFile(path, table, &error)) {
    ReportError(QStringLiteral("Cannot show the table \"%1\":\n%2").arg(FromLocal(path), QString::fromLocal8Bit(error)));
    return false;
  }
  shownTable_ = path;
  map_ = {};  // a table has no offsets
  regions_->Shown({}, {}, false);
  ShowLoaded(table, ExtractFileName(path), path);
  byteViews_->Shown({}, 0, std::nullopt, std::nullopt);
  pinned_->Shown({}, 0, 0, nullptr);
  return true;
}

void TFormMain::ShowLoaded(const ByteHistogram& histogram, const std::string& fileName,
                           const std::string& shownPath) {
  range_.reset();
  menus_.WholeFile->setEnabled(false);
  histogram_ = histogram;
  fileName_ = fileName;
  shownPath_ = shownPath;
  setWindowTitle(Caption(fileName_));
  SetStatusText(0, FromLocal(shownPath));
  statistics_->SetHistogram(histogram_);
  menus_.Generated->MarkShown(shownTable_);
  DrawGraph();
  TypeShownSoon();
}

void TFormMain::TypeShownSoon() {
  statistics_->SetFileType({});
  statistics_->SetCode(shownTable_.empty() ? QString() : QStringLiteral("n/a"));
  shownType_.reset();
  ShowInfo();
  if (std::exchange(typePending_, true)) return;
  QTimer::singleShot(0, this, [this] {
    typePending_ = false;
    if (!shownTable_.empty()) return typeJob_->Start(shownTable_);
    if (range_) return typeJob_->Start(fileName_, range_->Part.Begin, range_->Part.End - range_->Part.Begin);
    typeJob_->Start(fileName_);
  });
}

std::optional<FileType> TFormMain::ShownType() const {
  // The worker's answer once it came; asked here only before that.
  if (shownType_) return *shownType_;
  if (!shownTable_.empty()) return SystemMagic().OfFile(shownTable_);
  if (fileName_.empty()) return std::nullopt;
  if (!range_) return SystemMagic().OfFile(fileName_);
  return SystemMagic().OfRange(fileName_, range_->Part.Begin, range_->Part.End - range_->Part.Begin);
}

std::optional<SerialFigures> TFormMain::ShownSerialFigures() {
  if (fileName_.empty() || !shownTable_.empty()) return std::nullopt;
  if (byteViews_->Serial()) return byteViews_->Serial();
  CountRequest request;
  request.Path = fileName_;
  if (range_) {
    request.Offset = range_->Part.Begin;
    request.Length = range_->Part.End - range_->Part.Begin;
  }
  request.Serial = true;
  CountResult result;
  if (CountFile(request, result) != CountStatus::Done) return std::nullopt;
  return result.Serial;
}

void TFormMain::ShowReference() {
  const auto& reference = menus_.Compare->Reference();
  reference ? statistics_->SetReference(reference->Name, reference->Histogram) : statistics_->ClearReference();
  DrawGraph();
}

void TFormMain::SetStatusText(int index, const QString& text) { statusMain_->SetText(index, text); }

void TFormMain::UpdateLayout() {
  statusMain_->SetPanelWidth(0, frameGeometry().width() - kFixedPanelsWidth);
  if (loader_) loader_->PlaceProgress();
  if (menus_.Compare) menus_.Compare->PlaceProgress();
  if (settings_.FitToWindow) settings_.BarWidth = imgGraph_->FitBarWidth(settings_.CountAxis);
  DrawGraph();
}

void TFormMain::DrawGraph() {
  const auto texts = StatusTexts(histogram_, settings_.IgnoreZero, settings_.BarWidth);
  for (int panel = 1; panel <= 4; ++panel) SetStatusText(panel, texts[panel - 1]);

  GraphPicture picture = WithSettings(imgGraph_->Picture(), histogram_, settings_, palette());
  picture.Map = map_;
  if (regions_) regions_->Draw(picture);
  picture.Reference = menus_.Compare->Reference() ? menus_.Compare->Reference()->Histogram : ByteHistogram{};
  picture.ReferenceChosen = menus_.Compare->Reference().has_value();
  if (!imgGraph_->Dragging()) {
    // The range being counted, else the range shown.
    const std::optional<ByteRange> marked = countingRange_ ? countingRange_
                                            : range_       ? std::optional(range_->Part)
                                                           : std::nullopt;
    picture.SelectionBegin = marked ? marked->Begin : 0;
    picture.SelectionEnd = marked ? marked->End : 0;
  }
  imgGraph_->SetPicture(picture);
}

void TFormMain::OpenFile_Click() {
  const QString chosen = AskFileToOpen(this, folder_);
  if (!chosen.isEmpty()) LoadFile(ToLocal(chosen));
}

void TFormMain::ShowProgramItself() {
  programItself_ = true;
  LoadFile(startup_.SelfPath);
}

void TFormMain::OpenRecent_Click(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    std::erase(settings_.RecentFiles, path);
    menus_.OpenRecent->Fill(settings_.RecentFiles);
    ReportError(QStringLiteral("\"%1\" is gone; it is taken off Open Recent.").arg(FromLocal(path)));
    return;
  }
  LoadFile(path);
}

void TFormMain::OpenRange_Click() {
  if (fileName_.empty() || !shownTable_.empty()) {
    ReportError(QStringLiteral("Open Range counts a part of a file; a table has no offsets."));
    return;
  }
  if (!openRangeDialog_) openRangeDialog_ = new TOpenRangeDialog(this);
  QString error;
  const auto chosen = openRangeDialog_->Ask(range_ ? range_->Part : ByteRange{}, fileName_, &error);
  if (chosen) LoadRange(chosen->Begin, chosen->End);
  if (!error.isEmpty()) ReportError(error);
}

void TFormMain::ReportError(const QString& message) {
  // While the window is being built, a message waits until the window is up
  // behind it (and until a test has put in its own reporter).
  if (started_) return ErrorReporter(message);
  QTimer::singleShot(0, this, [this, message] { ErrorReporter(message); });
}

void TFormMain::IgnoreZero_Click() {
  settings_.IgnoreZero = !settings_.IgnoreZero;
  menus_.IgnoreZero->setChecked(settings_.IgnoreZero);
  DrawGraph();
}

void TFormMain::Statistics_Click() {
  settings_.Statistics = !settings_.Statistics;
  menus_.Statistics->setChecked(settings_.Statistics);
  statistics_->setVisible(settings_.Statistics);
  byteViews_->StatisticsToggled();
  // The mark belongs to the panel's chosen row: it goes and comes with it.
  imgGraph_->SetMarkedValue(settings_.Statistics ? statistics_->SelectedValue() : -1);
}

void TFormMain::BarwidthChange_Click(QAction* sender) {
  // A step of its own ends fitting, from the width fitting chose.
  settings_.FitToWindow = false;
  menus_.GraphOptions->Show(settings_);
  settings_.BarWidth = std::clamp(settings_.BarWidth + sender->data().toInt(), kMinBarWidth, kMaxBarWidth);
  UpdateLayout();
}

void TFormMain::GeneratedTable_Click(const std::string& path) {
  LoadTable(path);
  menus_.Generated->MarkShown(shownTable_);  // a table that failed to load takes no mark
}

void TFormMain::SaveSettingsNow() {
  settings_.ExportFolder = menus_.Exporter->Folder();
  settings_.CompareWith = menus_.Compare->ReferencePath();
  settings_.Panes = SavedPanes(*this);
  StorePlacement(*this, settings_);
  // A failed save is told once: a session ends with a close, and the
  // desktop's logout request may save once more before it.
  std::string error;
  const bool saved = MakeSettingsFolder(startup_.SettingsPath, &error) &&
                     SaveSettings(startup_.SettingsPath, settings_, &error);
  if (!saved && !saveFailureTold_) {
    saveFailureTold_ = true;
    ErrorReporter(QStringLiteral("Cannot save the settings to \"%1\":\n%2")
                      .arg(FromLocal(startup_.SettingsPath), QString::fromLocal8Bit(error)));
  }
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // The count's thread ends at its next read; the job waits for it when the
  // window goes.
  loader_->Cancel();
  SaveSettingsNow();  // a reference still being counted is saved as chosen
  menus_.Compare->CancelCount();
  event->accept();
}

void TFormMain::ShowInfo() {
  const QLocale locale = UserLocale();
  const auto offset = [&locale](std::uint64_t at) {
    return QStringLiteral("0x") + QString::number(at, 16).toUpper() + QStringLiteral(" (") +
           locale.toString(static_cast<qulonglong>(at)) + u')';
  };
  QStringList parts;
  if (shownType_ && *shownType_) {
    // The short form: what comes before the first comma of file(1)'s words.
    parts << QString::fromLocal8Bit((*shownType_)->Description).section(u',', 0, 0).trimmed();
  }
  if (pointed_) parts << QStringLiteral("Pointer: ") + offset(*pointed_);
  if (pinned_->Found()) parts << QStringLiteral("Found: ") + offset(*pinned_->Found());
  statusMain_->SetInfo(parts.join(QStringLiteral("   ")));
}

void TFormMain::ClearChosenValue() {
  statistics_->Table()->clearSelection();
  imgGraph_->SetMarkedValue(-1);
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
  const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !Counting();
  if (escape && pinned_->Finding()) {
    pinned_->Escape();  // stops the search alone
    return;
  }
  // Escape takes back both marks at once: the pinned value and the chosen.
  if (escape && (pinned_->Pinned() >= 0 || imgGraph_->Picture().MarkedValue >= 0 || statistics_->SelectedValue() >= 0)) {
    pinned_->Escape();
    ClearChosenValue();
    return;
  }
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !Counting() && range_) {
    WholeFile_Click();
    return;
  }
  TriggerKeypadBarwidth(menus_, *event);
  QMainWindow::keyPressEvent(event);
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFileOfDrop(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
  const QString file = LocalFileOfDrop(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  LoadFile(ToLocal(file));
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  // Every resize of the window reaches the graph; the layout follows it.
  if (watched == centralWidget() && event->type() == QEvent::Resize) UpdateLayout();
  return QMainWindow::eventFilter(watched, event);
}
