/*
 * Keeps the two dock panes and the statistics panel in step with the range on screen. Shown passes
 * a new range straight to the bytes pane and to extras_, whose Changed signal leads back to
 * Refresh. Refresh turns the state of extras_ into a pair table, a progress display or a message.
 * The flags in settings_, not the panes' own visibility, decide what is counted, so a flag has to
 * change before Refresh runs.
 */
#include "ByteViews.h"

#include <QAction>
#include <QMainWindow>
#include <algorithm>
#include <cstdint>

#include "BytesPane.h"
#include "ExtraFigures.h"
#include "GraphView.h"
#include "MainMenus.h"
#include "PaneLayout.h"
#include "PairMapView.h"
#include "StatisticsPanel.h"

TByteViews::TByteViews(QMainWindow* window, const TMainMenus& menus, TSettings& settings,
                       StatisticsPanel* statistics, GraphView* graph)
    : QObject(window),
      window_(window),
      settings_(settings),
      statistics_(statistics),
      bytesAction_(menus.Bytes),
      pairsAction_(menus.BytePairs),
      extras_(new TExtraFigures(this)),
      bytes_(new BytesPane(window)),
      pairs_(new PairMapView(window)) {
  // Both under the graph, side by side; the statistics panel keeps the
  // height of the window (the bottom right corner is the right side's).
  window->setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
  window->addDockWidget(Qt::BottomDockWidgetArea, bytes_);
  window->addDockWidget(Qt::BottomDockWidgetArea, pairs_);
  window->splitDockWidget(bytes_, pairs_, Qt::Horizontal);
  bytes_->setVisible(settings_.Bytes);
  pairs_->setVisible(settings_.BytePairs);
  FitUnderGraph();
  connect(bytesAction_, &QAction::triggered, this, &TByteViews::Bytes_Click);
  connect(pairsAction_, &QAction::triggered, this, &TByteViews::BytePairs_Click);
  connect(extras_, &TExtraFigures::Changed, this, &TByteViews::Refresh);
  connect(extras_, &TExtraFigures::Failed, this, &TByteViews::Failed);
  // Once pairs are at hand the view shows them, so the progress of a further count is not passed
  // on to it.
  connect(extras_, &TExtraFigures::Progress, this, [this](quint64 counted, quint64 length) {
    if (extras_->Pairs().empty()) pairs_->SetProgress(counted, length);
  });
  connect(pairs_, &PairMapView::CancelClicked, extras_, &TExtraFigures::Cancel);
  connect(graph, &GraphView::OffsetPointed, this, [this](quint64 offset) {
    if (settings_.Bytes) bytes_->ShowAt(offset);
  });
}

void TByteViews::Shown(const std::string& path, std::uint64_t offset, std::optional<std::uint64_t> length,
                       std::optional<SerialFigures> serial) {
  shown_ = true;
  bytes_->SetFile(path);
  // The end saturates instead of wrapping round: offset 4096 with length 512 ends at 4608, but
  // offset UINT64_MAX - 9 with length 100 adds only 9 and ends at UINT64_MAX.
  bytes_->SetRange(offset, length ? std::optional(offset + std::min(*length, UINT64_MAX - offset)) : std::nullopt);
  bytes_->ShowAt(offset);
  // Must come before Refresh, which reads the serial figures and pairs back from extras_.
  extras_->SetShown(path, offset, length, std::move(serial));
  Refresh();
}

void TByteViews::StatisticsToggled() { Refresh(); }

const std::optional<SerialFigures>& TByteViews::Serial() const { return extras_->Serial(); }

void TByteViews::Bytes_Click() {
  // The setting leads and the menu item's check mark follows it. setChecked does not emit
  // triggered, so this slot is not entered again.
  settings_.Bytes = !settings_.Bytes;
  bytesAction_->setChecked(settings_.Bytes);
  bytes_->setVisible(settings_.Bytes);
  FitUnderGraph();
}

void TByteViews::BytePairs_Click() {
  settings_.BytePairs = !settings_.BytePairs;
  pairsAction_->setChecked(settings_.BytePairs);
  pairs_->setVisible(settings_.BytePairs);
  FitUnderGraph();
  if (settings_.BytePairs) extras_->Resume();
  Refresh();
}

void TByteViews::FitUnderGraph() {
  TPaneLayout panes;
  panes.Window = window_;
  panes.Bytes = bytes_;
  panes.Pairs = pairs_;
  ShareUnderGraph(panes);
}

void TByteViews::Refresh() {
  // Only what a shown view needs is counted; a count for a view that was
  // hidden since goes on, as its result is wanted again soon.
  if (!extras_->Running()) extras_->Want(settings_.Statistics, settings_.BytePairs);
  statistics_->SetSerialFigures(extras_->Serial());
  if (!extras_->HasBytes()) {
    pairs_->Finished();
    // Before the first count ends nothing is shown yet, table or file.
    pairs_->SetMessage(shown_ ? QStringLiteral("A table has no byte order: no pairs to show.")
                              : QStringLiteral("The byte pairs are counted once the file being counted is shown."));
  } else if (!extras_->Pairs().empty()) {
    // Pairs at hand are tested before a running count, so they stay visible while something else
    // is counted.
    pairs_->Finished();
    pairs_->SetPairs(extras_->Pairs());
  } else if (extras_->CountingPairs()) {
    pairs_->SetMessage(QStringLiteral("Counting the byte pairs..."));
    // Zero of one means nothing done yet; the real figures come with the next Progress signal.
    pairs_->SetProgress(0, 1);
  } else {
    // Neither pairs nor a count of them: a hidden view gets an empty message, as none was asked
    // for.
    pairs_->Finished();
    pairs_->SetMessage(settings_.BytePairs ? QStringLiteral("The count of the byte pairs was cancelled.")
                                           : QString());
  }
}
