#include "Main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "AboutBox.h"
#include "BuildStamp.h"
#include "ByteStats.h"
#include "CountJob.h"
#include "CountProgressBar.h"
#include "GeneratedMenu.h"
#include "Exporter.h"
#include "GraphOptions.h"
#include "GraphView.h"
#include "OpenRangeDialog.h"
#include "SizeText.h"
#include "OpenFileDialog.h"
#include "ProgramIcon.h"
#include "FigureTexts.h"
#include "ReadoutTexts.h"
#include "StatisticsPanel.h"
#include "StatusPanels.h"
#include "TableFile.h"
#include "WindowPlacement.h"
#include "ZvDataPath.h"
#include "ZvFile.h"

namespace {

// The fixed widths of panels 1 to 4; panel 0 takes what is left.
constexpr int kFixedPanelsWidth = 180 + 180 + 100 + 100;

// A count that ends sooner shows no progress at all, so the common small
// file does not make the status bar flicker.

// How long a load waits for the count of a small file before returning: long
// enough that its graph comes with the next paint (the window's first, for
// the command line's file), short enough not to be felt.
constexpr std::chrono::milliseconds kSmallFileWait(200);

QString FromLocal(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToLocal(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString Caption(const std::string& fileName) {
  return QStringLiteral("Vistrel  <") + FromLocal(ExtractFileName(fileName)) + u'>';
}

// The map a count recorded, as the strip draws it.
EntropyMapData MapOf(const CountResult& counted) {
  EntropyMapData map;
  map.Entropy = counted.EntropyMap;
  map.BlockSize = counted.MapBlockSize;
  map.Length = counted.Length;
  return map;
}

}  // namespace

TStartup TStartup::FromApplication(const char* firstArgument) {
  TStartup startup;
  startup.SettingsPath = ::SettingsPath();
  startup.TableFolder = ::TableFolder();
  startup.SelfPath = ExecutablePath();
  if (firstArgument) startup.FirstArgument = firstArgument;
  return startup;
}

TFormMain::TFormMain(TStartup startup, QWidget* parent)
    : QMainWindow(parent), startup_(std::move(startup)) {
  ErrorReporter = [this](const QString& message) {
    QMessageBox::warning(this, QStringLiteral("Vistrel"), message);
  };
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
  // A chosen row marks its bar; a bar under the pointer chooses its row.
  // With the panel off neither happens.
  connect(statistics_, &StatisticsPanel::ValueSelected, this, [this](int v) {
    if (settings_.Statistics) imgGraph_->SetMarkedValue(v);
  });
  connect(imgGraph_, &GraphView::RangeChosen, this, [this](quint64 begin, quint64 end) { LoadRange(begin, end); });
  connect(imgGraph_, &GraphView::HoveredValueChanged, this, [this](int v) {
    if (settings_.Statistics) statistics_->SelectValue(v);
  });
  countJob_ = new TCountJob(this);
  countBar_ = new TCountProgressBar(statusMain_);
  connect(countJob_, &TCountJob::Progress, countBar_, &TCountProgressBar::Update);
  connect(countJob_, &TCountJob::Finished, this, &TFormMain::CountFinished);
  CreateMenus();

  // 1. The caption names the program and its build until a file is shown.
  const QString title = QStringLiteral("Zolvik Vistrel ") + FormatBuildStamp(BuildStamp, true);
  setWindowTitle(title);
  QCoreApplication::setApplicationName(title);
  // 2. Files dropped on the window are shown.
  setAcceptDrops(true);
  // 3. The open dialog is made afresh for each use (OpenFile_Click).
  // 4. Size, place and show the window as it was last closed.
  ApplySettings();
  // 5.
  ignoreZero1_->setChecked(settings_.IgnoreZero);
  graphOptions_->Show(settings_);
  statistics1_->setChecked(settings_.Statistics);
  statistics_->setVisible(settings_.Statistics);
  exporter_->SetFolder(settings_.ExportFolder);
  // 6.
  generated1_->Fill(startup_.TableFolder);
  referenceTables_ = LoadReferenceTables(startup_.TableFolder);
  // 7. A start without a file to show shows the program itself; so does a
  // named file that cannot be shown (missing, a folder, a device,
  // unreadable), with a message that says why.
  if (startup_.FirstArgument.empty() || !LoadFile(startup_.FirstArgument)) LoadFile(startup_.SelfPath);
  started_ = true;

  connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { SaveSettingsNow(); });
}

void TFormMain::CreateMenus() {
  QMenuBar* mainMenu1 = menuBar();
  mainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  auto addItem = [](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) action->setShortcut(key);
    return action;
  };
  auto addSeparator = [](QMenu* menu, const char* name) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
  };

  QMenu* main1 = mainMenu1->addMenu(QStringLiteral("&Main"));
  main1->setObjectName(QStringLiteral("Main1"));
  connect(addItem(main1, "OpenFile1", QStringLiteral("&Open File..."), QKeySequence(Qt::CTRL | Qt::Key_O)),
          &QAction::triggered, this, &TFormMain::OpenFile_Click);
  connect(addItem(main1, "OpenRange1", QStringLiteral("Open &Range..."), {}), &QAction::triggered, this,
          &TFormMain::OpenRange_Click);
  QAction* n2 = addSeparator(main1, "N2");
  exporter_ = new TExporter(main1, n2, this, [this] {
    // The whole graph as shown, without the transient mark of a hovered or
    // chosen value.
    ExportSource shown;
    shown.Picture = imgGraph_->Picture();
    shown.Picture.MarkedValue = -1;
    shown.Size = QSize(GraphWidth(shown.Picture), imgGraph_->viewport()->height());
    shown.Path = shownPath_;
    shown.Histogram = histogram_;
    return shown;
  });
  exporter_->ErrorReporter = [this](const QString& message) { ErrorReporter(message); };
  connect(addItem(main1, "About1", QStringLiteral("&About..."), QKeySequence(Qt::Key_F1)),
          &QAction::triggered, this, &TFormMain::About_Click);
  addSeparator(main1, "N1");
  cancelCounting1_ = addItem(main1, "CancelCounting1", QStringLiteral("Cancel &Counting"), QKeySequence(Qt::Key_Escape));
  cancelCounting1_->setEnabled(false);
  connect(cancelCounting1_, &QAction::triggered, this, &TFormMain::CancelCounting_Click);
  addSeparator(main1, "N4");
  // Alt+Q, and Ctrl+Q as most programs close.
  QAction* close1 = addItem(main1, "Close1", QStringLiteral("&Close"), {});
  close1->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_Q)});
  connect(close1, &QAction::triggered, this, &TFormMain::Close_Click);

  QMenu* options1 = mainMenu1->addMenu(QStringLiteral("&Options"));
  options1->setObjectName(QStringLiteral("Options1"));
  ignoreZero1_ = addItem(options1, "IgnoreZero1", QStringLiteral("Ignore Zero"), QKeySequence(Qt::Key_Z));
  ignoreZero1_->setCheckable(true);
  connect(ignoreZero1_, &QAction::triggered, this, &TFormMain::IgnoreZero_Click);
  addSeparator(options1, "N3");
  // Increase is the main keyboard's '=' key, '+' with Shift; the keypad's
  // '+' reaches it too, since a keypad key that has no shortcut of its own
  // matches the plain one. Decrease is the keypad's '/' and the main
  // keyboard's '-' (the keypad's '-' matches that); its caption names the
  // keys in words, as Qt would show the keypad's '/' as "Num+/".
  increaseBarwidth1_ = addItem(options1, "IncreaseBarwidth1", QStringLiteral("Increase Barwidth"), {});
  increaseBarwidth1_->setShortcuts({QKeySequence(Qt::Key_Equal), QKeySequence(Qt::Key_Plus)});
  increaseBarwidth1_->setData(1);
  decreaseBarwidth1_ = addItem(options1, "DecreaseBarwidth1", QStringLiteral("Decrease Barwidth\tKeypad /, -"), {});
  decreaseBarwidth1_->setShortcuts({QKeySequence(Qt::KeypadModifier | Qt::Key_Slash), QKeySequence(Qt::Key_Minus)});
  decreaseBarwidth1_->setData(-1);
  for (QAction* action : {increaseBarwidth1_, decreaseBarwidth1_}) {
    connect(action, &QAction::triggered, this, [this, action] { BarwidthChange_Click(action); });
  }

  graphOptions_ = new TGraphOptions(options1, this);
  connect(graphOptions_, &TGraphOptions::Changed, this, [this] {
    graphOptions_->Store(settings_);
    UpdateLayout();
  });
  addSeparator(options1, "N5");
  statistics1_ = addItem(options1, "Statistics1", QStringLiteral("Statistics"), QKeySequence(Qt::Key_S));
  statistics1_->setCheckable(true);
  connect(statistics1_, &QAction::triggered, this, &TFormMain::Statistics_Click);
  // Back from a range of the file to all of it; Escape does it too when no
  // count runs.
  wholeFile1_ = addItem(options1, "WholeFile1", QStringLiteral("Whole File"), {});
  wholeFile1_->setEnabled(false);
  connect(wholeFile1_, &QAction::triggered, this, &TFormMain::WholeFile_Click);

  generated1_ = new TGeneratedMenu(this);
  mainMenu1->addMenu(generated1_);
  connect(generated1_, &TGeneratedMenu::TableChosen, this, &TFormMain::GeneratedTable_Click);
}

void TFormMain::ApplySettings() {
  const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1280, 1024);
  // A size from the file is bounded by the largest screen, so that a
  // hand-edited Width=999999 cannot make a window of gigabytes, and the
  // default place centres the size really used.
  QList<QRect> available;
  QSize largest = minimumSize();
  for (const QScreen* each : QGuiApplication::screens()) {
    available << each->availableGeometry();
    largest = largest.expandedTo(each->availableGeometry().size());
  }
  if (available.isEmpty()) largest = largest.expandedTo(screen);
  settings_ = LoadSettings(startup_.SettingsPath, screen.width(), screen.height(),
                           {minimumWidth(), minimumHeight(), largest.width(), largest.height()});
  // Width and Height are the window's size inside its frame, Left and Top the
  // frame's position: what the window reports at close, so a placement comes
  // back unchanged. One left on screens that are gone comes back onto the
  // primary screen.
  const QRect placed =
      PlaceOnScreens(QRect(settings_.Left, settings_.Top, settings_.Width, settings_.Height), available);
  settings_.Left = placed.x();
  settings_.Top = placed.y();
  settings_.Width = placed.width();
  settings_.Height = placed.height();
  resize(settings_.Width, settings_.Height);
  move(settings_.Left, settings_.Top);
  switch (settings_.State) {
    case 1: showMinimized(); break;
    case 2: showMaximized(); break;
    default: show(); break;
  }
}

bool TFormMain::LoadFile(const std::string& path) {
  CountRequest request;
  request.Path = path;
  // The entropy map is taken in the same pass, whether the strip is shown
  // or not, so that turning it on needs no second read.
  request.MapBlocks = MapBlocksFor(static_cast<std::uint64_t>(std::max<std::int64_t>(GetFileSize64(path), 0)));
  return StartCount(std::move(request), GetFileSize64(path));
}

bool TFormMain::LoadRange(std::uint64_t begin, std::uint64_t end) {
  if (fileName_.empty() || !shownTable_.empty() || end <= begin) return false;
  CountRequest request;
  request.Path = fileName_;
  request.Offset = begin;
  request.Length = end - begin;
  return StartCount(std::move(request), static_cast<std::int64_t>(end - begin));
}

bool TFormMain::StartCount(CountRequest request, std::int64_t bytes) {
  loadFailed_ = false;
  countJob_->Start(std::move(request));
  countBar_->Started([this] { return countJob_->Running(); });
  cancelCounting1_->setEnabled(true);
  // A missing path or anything but a regular file fails at once: wait too.
  if (bytes < static_cast<std::int64_t>(kMinBytesForThreads)) countJob_->Wait(kSmallFileWait);
  return !loadFailed_;
}

bool TFormMain::Counting() const { return countJob_->Running(); }

void TFormMain::CancelCounting_Click() { countJob_->Cancel(); }

void TFormMain::CountFinished(const TCountOutcome& outcome) {
  countBar_->Finished();
  cancelCounting1_->setEnabled(false);
  const std::string& path = outcome.Request.Path;
  switch (outcome.Status) {
    case CountStatus::Done:
      if (outcome.Request.Length) {
        ShowRange(outcome.Result.Histogram, outcome.Request.Offset, outcome.Request.Offset + *outcome.Request.Length);
        break;
      }
      folder_ = FromLocal(ExtractFilePath(path));
      shownTable_.clear();
      map_ = MapOf(outcome.Result);
      ShowLoaded(outcome.Result.Histogram, path, path);
      if (outcome.Result.Changed) {
        SetStatusText(0, FromLocal(path) + QStringLiteral("  (changed while being read)"));
      }
      break;
    case CountStatus::Failed:
      loadFailed_ = true;
      ReportError(QStringLiteral("Cannot read \"%1\":\n%2").arg(FromLocal(path), QString::fromLocal8Bit(outcome.Error)));
      // A first file that fails late in its count leaves nothing shown: the
      // program itself is shown instead. (An early failure is FormCreate's.)
      if (started_ && fileName_.empty() && path != startup_.SelfPath) {
        QTimer::singleShot(0, this, [this] { LoadFile(startup_.SelfPath); });
      }
      break;
    case CountStatus::Cancelled:
      break;  // asked for: nothing to say, nothing changes
  }
  // A drag's selection that was not counted gives way to what is shown.
  if (outcome.Status != CountStatus::Done) DrawGraph();
}

void TFormMain::ShowRange(const ByteHistogram& histogram, std::uint64_t begin, std::uint64_t end) {
  // The whole file's counts are kept once, for Whole File.
  std::optional<ByteHistogram> whole = wholeHistogram_ ? wholeHistogram_ : histogram_;
  ShowLoaded(histogram, fileName_, fileName_);
  wholeHistogram_ = std::move(whole);
  rangeBegin_ = begin;
  rangeEnd_ = end;
  wholeFile1_->setEnabled(true);
  const QString range = QStringLiteral(" [") + HexRangeText(begin, end) + u']';
  setWindowTitle(QStringLiteral("Vistrel  <") + FromLocal(ExtractFileName(fileName_)) + range + u'>');
  SetStatusText(0, FromLocal(fileName_) + range);
  DrawGraph();
}

void TFormMain::WholeFile_Click() {
  if (!wholeHistogram_) return;
  const ByteHistogram whole = *wholeHistogram_;
  ShowLoaded(whole, fileName_, fileName_);
}

bool TFormMain::LoadTable(const std::string& path) {
  countJob_->CancelAndWait();
  ByteHistogram table;
  std::string error;
  if (!LoadTableFile(path, table, &error)) {
    ReportError(QStringLiteral("Cannot show the table \"%1\":\n%2").arg(FromLocal(path), QString::fromLocal8Bit(error)));
    return false;
  }
  shownTable_ = path;
  map_ = {};  // a table has no offsets
  ShowLoaded(table, ExtractFileName(path), path);
  return true;
}

void TFormMain::ShowLoaded(const ByteHistogram& histogram, const std::string& fileName,
                           const std::string& shownPath) {
  wholeHistogram_.reset();
  rangeBegin_ = rangeEnd_ = 0;
  wholeFile1_->setEnabled(false);
  histogram_ = histogram;
  fileName_ = fileName;
  shownPath_ = shownPath;
  setWindowTitle(Caption(fileName_));
  SetStatusText(0, FromLocal(shownPath));
  statistics_->SetHistogram(histogram_);
  statistics_->SetLooksLike(referenceTables_.empty() ? QString()
                                                     : ClosestTableText(FindClosestTable(histogram_, referenceTables_)));
  generated1_->MarkShown(shownTable_);
  DrawGraph();
}

void TFormMain::SetStatusText(int index, const QString& text) { statusMain_->SetText(index, text); }

void TFormMain::UpdateLayout() {
  statusMain_->SetPanelWidth(0, frameGeometry().width() - kFixedPanelsWidth);
  if (countBar_ && countBar_->isVisible()) countBar_->Place();
  if (settings_.FitToWindow) settings_.BarWidth = imgGraph_->FitBarWidth();
  DrawGraph();
}

void TFormMain::DrawGraph() {
  const auto texts = StatusTexts(histogram_, settings_.IgnoreZero, settings_.BarWidth);
  for (int panel = 1; panel <= 4; ++panel) SetStatusText(panel, texts[panel - 1]);

  GraphPicture picture = WithSettings(imgGraph_->Picture(), histogram_, settings_, palette());
  picture.Map = map_;
  if (!imgGraph_->Dragging()) {
    picture.SelectionBegin = rangeBegin_;
    picture.SelectionEnd = rangeEnd_;
  }
  imgGraph_->SetPicture(picture);
}

void TFormMain::OpenFile_Click() {
  const QString chosen = AskFileToOpen(this, folder_);
  if (!chosen.isEmpty()) LoadFile(ToLocal(chosen));
}

void TFormMain::OpenRange_Click() {
  if (fileName_.empty() || !shownTable_.empty()) {
    ReportError(QStringLiteral("Open Range counts a part of a file; a table has no offsets."));
    return;
  }
  if (!openRangeDialog_) openRangeDialog_ = new TOpenRangeDialog(this);
  // A range shown is offered again, to be moved or widened.
  const bool range = wholeHistogram_.has_value();
  openRangeDialog_->SetTexts(range ? QStringLiteral("0x") + QString::number(rangeBegin_, 16).toUpper() : QStringLiteral("0"),
                             range ? QString::number(rangeEnd_ - rangeBegin_) : QString());
  if (openRangeDialog_->exec() != QDialog::Accepted) return;
  const auto offset = ParseSize(openRangeDialog_->OffsetText().toStdString());
  const auto length = ParseSize(openRangeDialog_->LengthText().toStdString());
  if (!offset || !length || *length == 0) {
    ReportError(QStringLiteral("The offset \"%1\" and length \"%2\" are not a range: give numbers such as 4096, "
                               "0x1000 or 64K, and a length of at least 1 byte.")
                    .arg(openRangeDialog_->OffsetText(), openRangeDialog_->LengthText()));
    return;
  }
  // The file as it is now decides; the count checks again as it starts.
  const std::int64_t size = GetFileSize64(fileName_);
  const auto bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0));
  if (*offset > bytes || *length > bytes - *offset) {
    ReportError(QStringLiteral("The range %1 (%2 bytes) ends past the end of \"%3\", which has %4 bytes.")
                    .arg(HexRangeText(*offset, *offset + std::min(*length, UINT64_MAX - *offset)),
                         QString::number(*length), FromLocal(fileName_), QString::number(bytes)));
    return;
  }
  LoadRange(*offset, *offset + *length);
}

void TFormMain::ReportError(const QString& message) {
  // While the window is being built, a message waits until the window is up
  // behind it (and until a test has put in its own reporter).
  if (started_) {
    ErrorReporter(message);
  } else {
    QTimer::singleShot(0, this, [this, message] { ErrorReporter(message); });
  }
}

void TFormMain::About_Click() { ShowAboutBox(this, BuildStamp, QStringLiteral("Vistrel")); }

void TFormMain::Close_Click() { close(); }

void TFormMain::IgnoreZero_Click() {
  settings_.IgnoreZero = !settings_.IgnoreZero;
  ignoreZero1_->setChecked(settings_.IgnoreZero);
  DrawGraph();
}

void TFormMain::Statistics_Click() {
  settings_.Statistics = !settings_.Statistics;
  statistics1_->setChecked(settings_.Statistics);
  statistics_->setVisible(settings_.Statistics);
  // The mark belongs to the panel's chosen row: it goes and comes with it.
  imgGraph_->SetMarkedValue(settings_.Statistics ? statistics_->SelectedValue() : -1);
}

void TFormMain::BarwidthChange_Click(QAction* sender) {
  // A step of its own ends fitting, from the width fitting chose.
  settings_.FitToWindow = false;
  graphOptions_->Show(settings_);
  settings_.BarWidth = std::clamp(settings_.BarWidth + sender->data().toInt(), kMinBarWidth, kMaxBarWidth);
  UpdateLayout();
}

void TFormMain::GeneratedTable_Click(const std::string& path) {
  LoadTable(path);
  generated1_->MarkShown(shownTable_);  // a table that failed to load takes no mark
}

void TFormMain::FormCloseQuery() { SaveSettingsNow(); }

void TFormMain::SaveSettingsNow() {
  const Qt::WindowStates state = windowState();
  settings_.ExportFolder = exporter_->Folder();
  settings_.State = state & Qt::WindowMinimized ? 1 : state & Qt::WindowMaximized ? 2 : 0;
  if (settings_.State == 0) {
    settings_.Left = x();
    settings_.Top = y();
    settings_.Width = width();
    settings_.Height = height();
  }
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
  countJob_->Cancel();
  FormCloseQuery();
  event->accept();
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !Counting() && wholeHistogram_) {
    WholeFile_Click();
    return;
  }
  // The keypad's '+' and '-' change the bar width whatever modifiers are
  // held; the key is still passed on. The keypad's '/' arrives here when the
  // platform's shortcut matching does not tell keypad keys apart (X11 does
  // not), so Decrease's own shortcut never saw it.
  if (event->modifiers() & Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Plus) BarwidthChange_Click(increaseBarwidth1_);
    if (event->key() == Qt::Key_Minus) BarwidthChange_Click(decreaseBarwidth1_);
    if (event->key() == Qt::Key_Slash && event->modifiers() == Qt::KeypadModifier) {
      decreaseBarwidth1_->trigger();
    }
  }
  QMainWindow::keyPressEvent(event);
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) {
    event->acceptProposedAction();
  }
}

void TFormMain::dropEvent(QDropEvent* event) {
  // The first local file of the drop is shown; the rest are ignored.
  for (const QUrl& url : event->mimeData()->urls()) {
    if (!url.isLocalFile()) continue;
    event->acceptProposedAction();
    LoadFile(ToLocal(url.toLocalFile()));
    return;
  }
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  // Every resize of the window reaches the graph; the layout follows it.
  if (watched == centralWidget() && event->type() == QEvent::Resize) UpdateLayout();
  return QMainWindow::eventFilter(watched, event);
}
