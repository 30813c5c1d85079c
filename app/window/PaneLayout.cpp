#include "PaneLayout.h"

#include <QByteArray>
#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "BytesPane.h"
#include "GraphView.h"
#include "PairMapView.h"
#include "RegionsPanel.h"

namespace {

// The height inside the window that the graph and the docks share: under the
// menu, above the status bar.
int ClientHeight(const QMainWindow& window) {
  const int menu = window.menuBar() ? window.menuBar()->height() : 0;
  const int status = window.statusBar() ? window.statusBar()->height() : 0;
  return window.height() - menu - status;
}

// Marks a layout as this program's, so that another program's or an older
// layout is refused rather than half applied.
constexpr int kPanesVersion = 1;

// The width of a separator between docks, with a little to spare.
constexpr int kSeparatorRoom = 8;

}  // namespace

void ShareUnderGraph(const TPaneLayout& panes) {
  const bool bytes = !panes.Bytes->isHidden();
  const bool pairs = !panes.Pairs->isHidden();
  if (!bytes && !pairs) return;
  // Width first: a whole row of bytes and a pair map of some size. Where the
  // docks beside the graph would leave them less, the panes under the graph
  // take the window's whole width, and the side, beside the graph alone, is
  // narrowed to kNarrowSideShare of the window (its contents scroll).
  const int frame = std::max(0, panes.Bytes->width() - panes.Bytes->widget()->width());
  const int wanted = (bytes ? panes.Bytes->RowWidth() + frame : 0) + (pairs ? kPairMapLeast : 0);
  QList<QDockWidget*> side;
  int sideWidth = 0;
  for (QDockWidget* dock : panes.Window->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
    if (dock->isHidden() || dock->isFloating() || panes.Window->dockWidgetArea(dock) != Qt::RightDockWidgetArea) continue;
    side << dock;
    sideWidth = std::max(sideWidth, dock->sizeHint().width());
  }
  const bool squeezed = !side.isEmpty() && panes.Window->width() - sideWidth < wanted;
  // First the side narrows (it scrolls) and keeps the window's height; only
  // where that leaves it too little do the panes under the graph take the
  // corner.
  const int room = panes.Window->width() - wanted - 2 * kSeparatorRoom;
  const bool narrow = squeezed && room < kSideLeast;
  panes.Window->setCorner(Qt::BottomRightCorner, narrow ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea);
  if (squeezed) {
    const int width = narrow ? static_cast<int>(kNarrowSideShare * panes.Window->width()) : room;
    panes.Window->resizeDocks(side, QList<int>(side.size(), width), Qt::Horizontal);
  }
  const int client = ClientHeight(*panes.Window);
  const int share = static_cast<int>(kUnderGraphShare * client);
  const int least = std::max(bytes ? panes.Bytes->minimumSizeHint().height() : 0,
                             pairs ? panes.Pairs->minimumSizeHint().height() : 0);
  // The share, or what leaves the graph its minimum, but never below what
  // the panes need to show anything.
  const int height = std::max(least, std::min(share, client - kGraphMinimumHeight));
  QList<QDockWidget*> under;
  if (bytes) under << panes.Bytes;
  if (pairs) under << panes.Pairs;
  panes.Window->resizeDocks(under, QList<int>(under.size(), height), Qt::Vertical);
  if (bytes && pairs) {
    // The dock's own frame comes on top of its text's width.
    panes.Window->resizeDocks({panes.Bytes, panes.Pairs}, {panes.Bytes->RowWidth() + frame,
                              std::max(panes.Pairs->minimumSizeHint().width(), panes.Bytes->width() + panes.Pairs->width() - panes.Bytes->RowWidth() - frame)},
                              Qt::Horizontal);
  }
}

void ShareBeside(const TPaneLayout& panes) {
  if (panes.Regions->isHidden()) return;
  // The side as wide as the regions' columns want, up to kRegionsSideShare
  // of the window, where the panes under the graph do not take the corner.
  if (panes.Window->corner(Qt::BottomRightCorner) == Qt::RightDockWidgetArea && !panes.Regions->isFloating() &&
      panes.Window->dockWidgetArea(panes.Regions) == Qt::RightDockWidgetArea) {
    // Never so wide that the panes under the graph lose their whole row.
    int under = 0;
    for (QDockWidget* dock : panes.Window->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
      if (dock->isHidden() || dock->isFloating() || panes.Window->dockWidgetArea(dock) != Qt::BottomDockWidgetArea) continue;
      const auto* bytes = qobject_cast<const BytesPane*>(dock);
      // Each with a separator's room.
      under += kSeparatorRoom + (bytes ? bytes->RowWidth() + std::max(0, bytes->width() - bytes->widget()->width())
                                       : std::max(kPairMapLeast, dock->minimumSizeHint().width()));
    }
    const int cap = std::min(static_cast<int>(kRegionsSideShare * panes.Window->width()), panes.Window->width() - under);
    const int want = std::min(std::max(panes.Regions->ContentsWidth(), panes.Regions->width()), cap);
    if (want != panes.Regions->width()) {
      panes.Window->resizeDocks({panes.Regions}, {want}, Qt::Horizontal);
      // The panes under the graph share their narrower width anew.
      TPaneLayout shared = panes;
      shared.Bytes = panes.Window->findChild<BytesPane*>();
      shared.Pairs = panes.Window->findChild<PairMapView*>();
      // Once the docks have their new widths: the split reads them.
      if (shared.Bytes && shared.Pairs) QTimer::singleShot(0, panes.Window, [shared] { ShareUnderGraph(shared); });
    }
  }
  if (panes.Statistics->isHidden()) return;
  const int side = panes.Statistics->height() + panes.Regions->height();
  const int height = std::clamp(panes.Regions->PreferredHeight(), panes.Regions->minimumSizeHint().height(),
                                std::max(panes.Regions->minimumSizeHint().height(), side / 3));
  panes.Window->resizeDocks({panes.Statistics, panes.Regions}, {side - height, height}, Qt::Vertical);
}

std::string SavedPanes(const QMainWindow& window) {
  return window.saveState(kPanesVersion).toBase64().toStdString();
}

bool RestorePanes(QMainWindow& window, const std::string& saved) {
  if (saved.empty()) return false;
  const QByteArray state = QByteArray::fromBase64(QByteArray::fromStdString(saved), QByteArray::AbortOnBase64DecodingErrors);
  return !state.isEmpty() && window.restoreState(state, kPanesVersion);
}

PaneSizesWatch::PaneSizesWatch(QMainWindow* window) : QObject(window) { window->installEventFilter(this); }

bool PaneSizesWatch::eventFilter(QObject* watched, QEvent* event) {
  // Presses on a pane go to the pane's own widgets; those that reach the
  // window itself land between the docks.
  if (event->type() == QEvent::MouseButtonPress && watched == parent()) userSized_ = true;
  return false;
}

bool UserSizedPanes(const QMainWindow& window) {
  const auto* watch = window.findChild<const PaneSizesWatch*>(QString(), Qt::FindDirectChildrenOnly);
  return watch && watch->UserSized();
}
