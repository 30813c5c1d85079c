#include "PaneLayout.h"

#include <QByteArray>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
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

}  // namespace

void ShareUnderGraph(const TPaneLayout& panes) {
  const bool bytes = !panes.Bytes->isHidden();
  const bool pairs = !panes.Pairs->isHidden();
  if (!bytes && !pairs) return;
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
    const int frame = std::max(0, panes.Bytes->width() - panes.Bytes->widget()->width());
    panes.Window->resizeDocks({panes.Bytes, panes.Pairs}, {panes.Bytes->RowWidth() + frame,
                              std::max(panes.Pairs->minimumSizeHint().width(), panes.Bytes->width() + panes.Pairs->width() - panes.Bytes->RowWidth() - frame)},
                              Qt::Horizontal);
  }
}

void ShareBeside(const TPaneLayout& panes) {
  if (panes.Regions->isHidden() || panes.Statistics->isHidden()) return;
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
