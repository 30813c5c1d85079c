// How the window's panes share its space. The histogram is what the window
// is for: it keeps most of the height, and the panes take what their
// contents need of the rest, each no more. The user's own dragged sizes and
// places are kept in config.ini and come back at the next start.
#pragma once

#include <QObject>
#include <string>

class BytesPane;
class GraphView;
class PairMapView;
class QDockWidget;
class QMainWindow;
class RegionsPanel;

struct TPaneLayout {
  QMainWindow* Window = nullptr;
  GraphView* Graph = nullptr;
  QDockWidget* Statistics = nullptr;
  RegionsPanel* Regions = nullptr;
  BytesPane* Bytes = nullptr;
  PairMapView* Pairs = nullptr;
};

// The share of the height under the menu that the panes under the graph take
// at most, and the least height the graph keeps when the panes want more.
inline constexpr double kUnderGraphShare = 0.3;
inline constexpr int kGraphMinimumHeight = 200;
// The width the pair map wants at the least beside a whole row of bytes, and
// the share of a window too narrow for both and the side docks that the side
// docks keep.
inline constexpr int kPairMapLeast = 220;
inline constexpr double kNarrowSideShare = 0.32;
// The least width the side docks are narrowed to beside the panes under the
// graph before those take the corner.
inline constexpr int kSideLeast = 260;
// The share of the window's width the side docks take at most to show the
// regions table's columns.
inline constexpr double kRegionsSideShare = 0.45;

// Sizes the panes under the graph: in a window too narrow for them beside
// the side docks, the side docks narrow, to kSideLeast at the least; where
// even that is too wide, the panes under the graph take the whole width and
// the side keeps kNarrowSideShare of it; the bytes pane as wide as a whole row
// (offset, 16 bytes and their text), the byte-pair map the rest; both as tall
// as kUnderGraphShare of the height allows, never leaving the graph less
// than kGraphMinimumHeight while their own minimum allows it.
void ShareUnderGraph(const TPaneLayout& panes);

// Sizes the regions table beside the statistics panel: as wide as its
// columns want, up to kRegionsSideShare of the window; as tall as its rows
// when they are few, at most a third of the side, so that the value table
// keeps the rest.
void ShareBeside(const TPaneLayout& panes);

// The window's docks as they are placed and sized now, as text for
// config.ini (one line, no blanks); RestorePanes takes it back. False when
// the text does not hold a layout of these docks, which then keep theirs.
// Which docks are shown is the settings' business, not this text's: the
// caller shows or hides them after a restore.
std::string SavedPanes(const QMainWindow& window);
bool RestorePanes(QMainWindow& window, const std::string& saved);

// Whether the pane sizes are the user's own: the user has dragged a
// separator between the docks (a press on the window itself, where the
// separators are, not on a pane), or the sizes came back from config.ini.
// A file's new contents then resize no pane; showing a pane still gives it
// a share. One watch a window, its child.
class PaneSizesWatch : public QObject {
  // Found again by findChild, which tells classes apart by their meta-object.
  Q_OBJECT

 public:
  explicit PaneSizesWatch(QMainWindow* window);
  bool UserSized() const { return userSized_; }
  void SetUserSized() { userSized_ = true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool userSized_ = false;
};

// True when the window's PaneSizesWatch says the sizes are the user's own.
bool UserSizedPanes(const QMainWindow& window);
