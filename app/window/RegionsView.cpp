/*
 * Keeps the regions of the file shown in step with the menu item, the docked table and the graph.
 * Shown brings in a new file and drops the old regions; Refresh starts the job when regions are
 * wanted but absent, and JobFinished stores its result and calls Refresh again to fill the table.
 * regions_ is the state they share: no value means not found yet, an empty list means found and
 * none.
 */
#include "RegionsView.h"

#include <QAction>
#include <QMainWindow>

#include "LocalPath.h"
#include "MainMenus.h"
#include "PaneLayout.h"
#include "RegionBand.h"
#include "RegionsJob.h"
#include "RegionsPanel.h"
#include "StatisticsPanel.h"
#include "UserLocale.h"
#include "ZvFile.h"

TRegionsView::TRegionsView(QMainWindow* window, const TMainMenus& menus, TSettings& settings,
                           StatisticsPanel* statistics)
    : QObject(window),
      window_(window),
      statistics_(statistics),
      settings_(settings),
      action_(menus.Regions),
      panel_(new RegionsPanel(window)),
      job_(new TRegionsJob(this)),
      tables_(std::make_shared<const std::vector<ReferenceTable>>()) {
  window->addDockWidget(Qt::RightDockWidgetArea, panel_);
  window->splitDockWidget(statistics, panel_, Qt::Vertical);
  panel_->setVisible(settings_.Regions);
  // The statistics' figures and value table want more room than the
  // regions, which are at most a few screens of rows.
  window->resizeDocks({statistics, panel_}, {3, 2}, Qt::Vertical);
  connect(action_, &QAction::triggered, this, &TRegionsView::Regions_Click);
  connect(job_, &TRegionsJob::Finished, this, &TRegionsView::JobFinished);
  connect(panel_, &RegionsPanel::RegionChosen, this, [this](int index) {
    // The list may have been reset since the row was filled. A region at 4096 of length 512 is
    // sent as [4096, 4608).
    if (!regions_ || index < 0 || static_cast<std::size_t>(index) >= regions_->size()) return;
    const Region& region = (*regions_)[static_cast<std::size_t>(index)];
    emit RangeChosen(region.Offset, region.Offset + region.Length);
  });
}

void TRegionsView::SetInstructionSets(std::vector<InstructionSetTable> sets) {
  sets_ = std::make_shared<const std::vector<InstructionSetTable>>(std::move(sets));
}

void TRegionsView::SetTables(std::vector<ReferenceTable> tables) {
  tables_ = std::make_shared<const std::vector<ReferenceTable>>(std::move(tables));
}

void TRegionsView::Shown(const std::string& path, const BlockCounts& blocks, bool changed) {
  // Cancelled before path_ changes: JobFinished stores the job's regions without checking which
  // file they belong to.
  job_->Cancel();
  path_ = path;
  blocks_ = path.empty() ? BlockCounts{} : blocks;
  changed_ = changed;
  regions_.reset();
  Refresh();
  emit Changed();
}

void TRegionsView::Draw(GraphPicture& picture) const {
  picture.RegionBand = settings_.Regions;
  // Assigned even when off or not found, so a reused picture keeps no regions of an earlier
  // drawing.
  picture.Regions = settings_.Regions && regions_ ? BandRegionsOf(*regions_) : std::vector<BandRegion>{};
}

// Hiding neither stops a running search nor drops regions_, so showing them again needs no second
// search for the same file. setChecked does not emit triggered, so this does not call itself.
void TRegionsView::Regions_Click() {
  settings_.Regions = !settings_.Regions;
  action_->setChecked(settings_.Regions);
  panel_->setVisible(settings_.Regions);
  Refresh();
  Fit();
  emit Changed();
}

void TRegionsView::Fit() {
  TPaneLayout panes;
  panes.Window = window_;
  panes.Statistics = statistics_;
  panes.Regions = panel_;
  ShareBeside(panes);
}

void TRegionsView::Refresh() {
  if (path_.empty()) {
    panel_->Show({}, QStringLiteral("A table has no offsets: no regions to show."));
    return;
  }
  if (!blocks_.Kept()) {
    // An empty list, not an absent one: the answer is known and no job is needed.
    regions_ = std::vector<Region>{};
    panel_->Show({}, QStringLiteral("An empty file has no regions."));
    return;
  }
  // The Running test keeps an off-and-on click during a search from starting another.
  if (!regions_ && settings_.Regions && !job_->Running()) job_->Start(path_, blocks_, tables_, sets_);
  if (!regions_) {
    panel_->Show({}, settings_.Regions ? QStringLiteral("Finding the regions...") : QString());
    return;
  }
  QString note = QStringLiteral("%1 regions of %2")
                     .arg(UserLocale().toString(static_cast<qulonglong>(regions_->size())),
                          FromLocal(ExtractFileName(path_)));
  if (regions_->size() == 1) note = QStringLiteral("1 region of %1").arg(FromLocal(ExtractFileName(path_)));
  if (changed_) note += QStringLiteral(" (changed while being read: the regions are of the bytes read)");
  panel_->Show(BandRegionsOf(*regions_), note);
}

void TRegionsView::JobFinished() {
  // Set before Refresh, which would otherwise still see no regions.
  regions_ = job_->Regions();
  Refresh();
  // A file's regions widen the side for their columns, unless the user has
  // sized the panes.
  if (!UserSizedPanes(*window_)) Fit();
  emit Changed();
}
