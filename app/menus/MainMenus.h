// The window's menu bar: the Main, Options and Generated menus with their
// captions, keys and object names, in their order. Building them connects
// nothing; the window wires each item to what it does.
#pragma once

#include <functional>

#include "Exporter.h"
#include "Settings.h"

class QAction;
class QKeyEvent;
class QMainWindow;
class TCompareMenu;
class TGeneratedMenu;
class TGraphOptions;
class TRecentMenu;

struct TMainMenus {
  // Main
  QAction* OpenFile = nullptr;
  TRecentMenu* OpenRecent = nullptr;  // filled by the window with the files last shown
  QAction* OpenRange = nullptr;
  TExporter* Exporter = nullptr;  // Export Image..., Export Counts..., Copy
  QAction* About = nullptr;
  QAction* CancelCounting = nullptr;  // disabled until a count runs
  QAction* Close = nullptr;
  // Options
  QAction* IgnoreZero = nullptr;
  QAction* IncreaseBarwidth = nullptr;  // data +1
  QAction* DecreaseBarwidth = nullptr;  // data -1
  TGraphOptions* GraphOptions = nullptr;
  QAction* Regions = nullptr;  // G
  QAction* Statistics = nullptr;
  QAction* Bytes = nullptr;      // B
  QAction* BytePairs = nullptr;  // D
  QAction* FindNext = nullptr;      // F3, enabled while a value is pinned
  QAction* FindPrevious = nullptr;  // Shift+F3, the same
  TCompareMenu* Compare = nullptr;  // filled by the window with the tables
  QAction* WholeFile = nullptr;  // disabled until a range is shown
  // Generated
  TGeneratedMenu* Generated = nullptr;
};

// Fills window's menu bar. exportSource tells the exporter what is shown at
// the time of an export.
TMainMenus BuildMainMenus(QMainWindow* window, std::function<ExportSource()> exportSource);

// The keypad's '+' and '-' change the bar width whatever modifiers are held.
// The keypad's '/' reaches the window's key handler when the platform's
// shortcut matching does not tell keypad keys apart (X11 does not), so that
// Decrease's own shortcut never saw it. Triggers the item event stands for,
// if any; the window still passes the key on.
void TriggerKeypadBarwidth(const TMainMenus& menus, const QKeyEvent& event);

// Sets the check marks of the items that settings decide, and the export
// folder.
void ShowSettings(const TMainMenus& menus, const TSettings& settings);
