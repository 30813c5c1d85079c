/*
 * Sets what the shown counts are compared with and keeps the menu's check mark in step. Paths go
 * through Choose, which takes a listed or stored table at once and starts a job for other files;
 * Counted receives the job's end and replaces or keeps the reference. While counting_ holds a
 * path, ReferencePath and the mark follow it, though reference_ is still the earlier one.
 */
#include "CompareMenu.h"

#include <QActionGroup>
#include <QFileInfo>

#include "CountJob.h"
#include "CountProgressBar.h"
#include "LocalPath.h"
#include "OpenFileDialog.h"
#include "TableFile.h"
#include "ZvFile.h"

TCompareMenu::TCompareMenu(QWidget* window)
    : QMenu(QStringLiteral("Compare &With"), window), window_(window), job_(new TCountJob(this)),
      items_(new QActionGroup(this)) {
  setObjectName(QStringLiteral("CompareWith1"));
  connect(job_, &TCountJob::Finished, this, &TCompareMenu::Counted);
}

void TCompareMenu::Fill(const std::vector<ReferenceTable>& tables) {
  tables_ = tables;
  for (const ReferenceTable& table : tables_) {
    // The caption shows the title as it is: a '&' is no accelerator here.
    QAction* item = addAction(FromLocal(table.Title).replace(u'&', QStringLiteral("&&")));
    // MarkChosen finds a table's item by comparing this path byte for byte.
    item->setData(QByteArray::fromStdString(table.Path));
    item->setCheckable(true);
    items_->addAction(item);
    const std::string path = table.Path;
    connect(item, &QAction::triggered, this, [this, path] { Choose(path); });
  }
  if (!tables_.empty()) addSeparator();
  file_ = addAction(QStringLiteral("&File..."));
  file_->setObjectName(QStringLiteral("CompareFile1"));
  file_->setCheckable(true);
  items_->addAction(file_);
  connect(file_, &QAction::triggered, this, &TCompareMenu::ChooseFile);
  none_ = addAction(QStringLiteral("&None"));
  none_->setObjectName(QStringLiteral("CompareNone1"));
  none_->setCheckable(true);
  items_->addAction(none_);
  connect(none_, &QAction::triggered, this, [this] { Choose({}); });
  MarkChosen();
}

void TCompareMenu::Choose(const std::string& path) {
  job_->CancelAndWait();  // a file still being counted is no longer wanted
  if (path.empty()) return SetReference(std::nullopt);
  for (const ReferenceTable& table : tables_) {
    if (table.Path == path) return SetReference(TReference{path, FromLocal(table.Title), table.Histogram});
  }
  if (IsTablePath(path)) {
    TReference table{path, FromLocal(FileTitle(path)), {}};
    std::string error;
    if (LoadTableFile(path, table.Histogram, &error)) return SetReference(std::move(table));
    // Clicking an item has already moved the check mark to it, so it must be set back to the
    // reference that stays.
    MarkChosen();
    emit Failed(QStringLiteral("Cannot compare with the table \"%1\":\n%2")
                    .arg(FromLocal(path), QString::fromLocal8Bit(error)));
    return;
  }
  CountRequest request;
  request.Path = path;
  // Set before MarkChosen runs, so that "File..." is checked during the count while Reference()
  // still returns the earlier counts.
  counting_ = path;
  job_->Start(std::move(request));
  MarkChosen();
  if (bar_) bar_->Started([this] { return job_->Running(); });
  if (cancel_) cancel_->setEnabled(true);
}

std::string TCompareMenu::ReferencePath() const {
  if (!counting_.empty()) return counting_;
  return reference_ ? reference_->Path : std::string();
}

// Without this call bar_ and cancel_ stay null, and counting works with no display, hence the null
// tests elsewhere.
void TCompareMenu::ShowProgressIn(TStatusPanels* status, QAction* cancel) {
  bar_ = new TCountProgressBar(status, QStringLiteral("Reference"), 1);
  bar_->setObjectName(QStringLiteral("ReferenceProgress"));
  cancel_ = cancel;
  connect(job_, &TCountJob::Progress, bar_, &TCountProgressBar::Update);
}

void TCompareMenu::PlaceProgress() {
  if (bar_ && bar_->isVisible()) bar_->Place();
}

bool TCompareMenu::Counting() const { return job_->Running(); }

void TCompareMenu::CancelCount() { job_->Cancel(); }

void TCompareMenu::ChooseFile() {
  const QString chosen = AskFileToOpen(window_, folder_, QStringLiteral("Compare With File"));
  if (chosen.isEmpty()) return MarkChosen();  // cancelled: the mark goes back
  folder_ = QFileInfo(chosen).absolutePath();
  Choose(ToLocal(chosen));
}

void TCompareMenu::Counted(const TCountOutcome& outcome) {
  const std::string& path = outcome.Request.Path;
  // Cleared before the outcome is handled, since MarkChosen goes by ReferencePath: after a failed
  // count the mark would otherwise stay with the file that was dropped. path refers to the
  // outcome, so it remains valid.
  counting_.clear();
  if (bar_) bar_->Finished();
  switch (outcome.Status) {
    case CountStatus::Done:
      SetReference(TReference{path, FromLocal(ExtractFileName(path)), outcome.Result.Histogram});
      break;
    case CountStatus::Failed:
      MarkChosen();
      emit Failed(QStringLiteral("Cannot compare with \"%1\":\n%2")
                      .arg(FromLocal(path), QString::fromLocal8Bit(outcome.Error)));
      break;
    case CountStatus::Cancelled:
      MarkChosen();  // the reference before stays, and its mark comes back
      break;
  }
  emit CountEnded();
}

// Changed comes last, so that its receivers find the new reference and the mark already in place.
void TCompareMenu::SetReference(std::optional<TReference> reference) {
  reference_ = std::move(reference);
  MarkChosen();
  emit Changed();
}

void TCompareMenu::MarkChosen() {
  // Fill creates none_ last, so once it is set the other items exist too. A reference chosen
  // earlier gets its mark at the end of Fill.
  if (!none_) return;
  const std::string path = ReferencePath();
  // A path that matches no listed table falls to "File...". That item and "None" carry no data,
  // which reads as an empty string, so an empty path is kept out of the comparison.
  QAction* chosen = path.empty() ? none_ : file_;
  for (QAction* item : items_->actions()) {
    if (!path.empty() && item->data().toByteArray().toStdString() == path) chosen = item;
  }
  // The group is exclusive, so this unchecks the item marked before. setChecked does not emit
  // triggered, so Choose is not entered again.
  chosen->setChecked(true);
}
