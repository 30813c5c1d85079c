// The file's regions in the window: Options > Regions (G) shows them as a
// band of kind colours over the entropy strip, with a legend, and as a
// table docked under the statistics panel. They are found on a worker from
// the whole file's count (its per-block counts: no second count), once per
// file and only while shown; a new file stops a search that runs. A click on
// a row of the table chooses that region's offsets (RangeChosen), which the
// window shows as it shows a drag across the strip.
#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BlockCounts.h"
#include "GraphPicture.h"
#include "ReferenceTables.h"
#include "Regions.h"
#include "Settings.h"

class QAction;
class QMainWindow;
class RegionsPanel;
class StatisticsPanel;
class TRegionsJob;
struct TMainMenus;

class TRegionsView : public QObject {
  Q_OBJECT
 public:
  // Docks the table in window under statistics, shown as settings say, and
  // wires the menu's Regions item. settings must outlive this object.
  TRegionsView(QMainWindow* window, const TMainMenus& menus, TSettings& settings, StatisticsPanel* statistics);

  // The tables that name the regions' closest table, for every later file.
  void SetTables(std::vector<ReferenceTable> tables);
  // The instruction sets code regions are named with (an ISA column).
  void SetInstructionSets(std::vector<InstructionSetTable> sets);

  // The window shows the whole file at path, whose count gave blocks;
  // changed: the file changed while it was counted. An empty path: a table
  // is shown, which has no regions.
  void Shown(const std::string& path, const BlockCounts& blocks, bool changed);

  // Puts the band (when Regions is on) and the regions found into picture.
  void Draw(GraphPicture& picture) const;

  // The regions of the file shown, when found.
  const std::optional<std::vector<Region>>& Found() const { return regions_; }

  RegionsPanel* Panel() const { return panel_; }

 signals:
  // A row of the table chose offsets [begin, end) of the file.
  void RangeChosen(quint64 begin, quint64 end);
  // The band changed: the graph is drawn again.
  void Changed();

 private:
  void Regions_Click();
  // Starts the search when the regions are shown and not yet found, and
  // shows what is at hand.
  void Refresh();
  void JobFinished();
  // Gives the table the height of its rows, as far as the side allows.
  void Fit();

  QMainWindow* window_;
  StatisticsPanel* statistics_;
  TSettings& settings_;
  QAction* action_;
  RegionsPanel* panel_;
  TRegionsJob* job_;
  std::shared_ptr<const std::vector<ReferenceTable>> tables_;
  std::shared_ptr<const std::vector<InstructionSetTable>> sets_;
  std::string path_;  // the file shown; empty for a table or none
  BlockCounts blocks_;
  bool changed_ = false;
  std::optional<std::vector<Region>> regions_;  // of path_, once found
};
