/*
 * Builds the menu bar from top to bottom, so the order of the calls is the order of the items the
 * user sees. Small helpers create the plain items, separators and menus and give them their object
 * names, while the parts with logic of their own are built by their classes and hooked in at their
 * place. The returned struct holds plain pointers, through which ShowSettings later sets the check
 * marks and TriggerKeypadBarwidth fires the two bar width items.
 */
#include "MainMenus.h"

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>

#include "CompareMenu.h"
#include "GeneratedMenu.h"
#include "GraphOptions.h"
#include "RecentMenu.h"

namespace {

QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {}) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  // The default key is an empty sequence, which leaves the item without a shortcut.
  if (!key.isEmpty()) action->setShortcut(key);
  return action;
}

QAction* AddSeparator(QMenu* menu, const char* name) {
  QAction* separator = menu->addSeparator();
  separator->setObjectName(QString::fromLatin1(name));
  return separator;
}

QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& caption) {
  QMenu* menu = bar->addMenu(caption);
  menu->setObjectName(QString::fromLatin1(name));
  return menu;
}

}  // namespace

TMainMenus BuildMainMenus(QMainWindow* window, std::function<ExportSource()> exportSource) {
  TMainMenus menus;
  QMenuBar* bar = window->menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));

  QMenu* main1 = AddMenu(bar, "Main1", QStringLiteral("&Main"));
  menus.OpenFile = AddItem(main1, "OpenFile1", QStringLiteral("&Open File..."), QKeySequence(Qt::CTRL | Qt::Key_O));
  // addMenu does not take ownership of a menu passed to it, so the window is made the parent and
  // deletes it.
  menus.OpenRecent = new TRecentMenu(window);
  main1->addMenu(menus.OpenRecent);
  menus.OpenRange = AddItem(main1, "OpenRange1", QStringLiteral("Open &Range..."));
  // Created before the exporter, whose constructor takes this separator.
  QAction* n2 = AddSeparator(main1, "N2");
  menus.Exporter = new TExporter(main1, n2, window, std::move(exportSource));
  menus.About = AddItem(main1, "About1", QStringLiteral("&About..."), QKeySequence(Qt::Key_F1));
  AddSeparator(main1, "N1");
  menus.CancelCounting =
      AddItem(main1, "CancelCounting1", QStringLiteral("Cancel Co&unting"), QKeySequence(Qt::Key_Escape));
  // The shortcut of a disabled action does not fire, so Escape stays free for the window's own key
  // handling until this item is enabled.
  menus.CancelCounting->setEnabled(false);
  AddSeparator(main1, "N4");
  // Alt+Q, and Ctrl+Q as most programs close.
  menus.Close = AddItem(main1, "Close1", QStringLiteral("&Close"));
  // The first of several shortcuts is the one the menu shows, here Alt+Q.
  menus.Close->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_Q)});

  QMenu* options1 = AddMenu(bar, "Options1", QStringLiteral("&Options"));
  menus.IgnoreZero = AddItem(options1, "IgnoreZero1", QStringLiteral("Ignore Zero"), QKeySequence(Qt::Key_Z));
  menus.IgnoreZero->setCheckable(true);
  AddSeparator(options1, "N3");
  // Increase is the main keyboard's '=' key, '+' with Shift; the keypad's
  // '+' reaches it too, since a keypad key that has no shortcut of its own
  // matches the plain one. Decrease is the keypad's '/' and the main
  // keyboard's '-' (the keypad's '-' matches that); its caption names the
  // keys in words, as Qt would show the keypad's '/' as "Num+/".
  menus.IncreaseBarwidth = AddItem(options1, "IncreaseBarwidth1", QStringLiteral("Increase Barwidth"));
  menus.IncreaseBarwidth->setShortcuts({QKeySequence(Qt::Key_Equal), QKeySequence(Qt::Key_Plus)});
  // The sign is the direction of the step, so one handler can serve both bar width items by
  // reading it.
  menus.IncreaseBarwidth->setData(1);
  // Text after the tab fills the shortcut column and is display only; it has to be kept in step
  // with the keys set below.
  menus.DecreaseBarwidth = AddItem(options1, "DecreaseBarwidth1", QStringLiteral("Decrease Barwidth\tKeypad /, -"));
  menus.DecreaseBarwidth->setShortcuts(
      {QKeySequence(Qt::KeypadModifier | Qt::Key_Slash), QKeySequence(Qt::Key_Minus)});
  menus.DecreaseBarwidth->setData(-1);
  // The constructor appends its items at once, which places them between the bar width items and
  // Regions.
  menus.GraphOptions = new TGraphOptions(options1, window);
  menus.Regions = AddItem(options1, "Regions1", QStringLiteral("Regions"), QKeySequence(Qt::Key_G));
  menus.Regions->setCheckable(true);
  AddSeparator(options1, "N5");
  menus.Statistics = AddItem(options1, "Statistics1", QStringLiteral("Statistics"), QKeySequence(Qt::Key_S));
  menus.Statistics->setCheckable(true);
  menus.Bytes = AddItem(options1, "Bytes1", QStringLiteral("Bytes"), QKeySequence(Qt::Key_B));
  menus.Bytes->setCheckable(true);
  menus.BytePairs = AddItem(options1, "BytePairs1", QStringLiteral("Byte Pairs"), QKeySequence(Qt::Key_D));
  menus.BytePairs->setCheckable(true);
  menus.FindNext = AddItem(options1, "FindNext1", QStringLiteral("Find Next"), QKeySequence(Qt::Key_F3));
  menus.FindPrevious =
      AddItem(options1, "FindPrevious1", QStringLiteral("Find Previous"), QKeySequence(Qt::SHIFT | Qt::Key_F3));
  menus.Compare = new TCompareMenu(window);
  options1->addMenu(menus.Compare);
  // Back from a range of the file to all of it; Escape does it too when no
  // count runs.
  menus.WholeFile = AddItem(options1, "WholeFile1", QStringLiteral("Whole File"));
  menus.WholeFile->setEnabled(false);

  menus.Generated = new TGeneratedMenu(window);
  bar->addMenu(menus.Generated);
  // The struct is copied out, but its pointers stay owned by Qt's object tree and must not be used
  // once the window is gone.
  return menus;
}

void TriggerKeypadBarwidth(const TMainMenus& menus, const QKeyEvent& event) {
  // Without this test a '+' or '-' of the main keyboard that arrives here would change the bar
  // width as well.
  if (!(event.modifiers() & Qt::KeypadModifier)) return;
  if (event.key() == Qt::Key_Plus) menus.IncreaseBarwidth->trigger();
  if (event.key() == Qt::Key_Minus) menus.DecreaseBarwidth->trigger();
  // The comparison is exact, unlike the two above: Ctrl with the keypad's '/' does nothing here,
  // while Ctrl with its '+' still triggers Increase.
  if (event.key() == Qt::Key_Slash && event.modifiers() == Qt::KeypadModifier) menus.DecreaseBarwidth->trigger();
}

void ShowSettings(const TMainMenus& menus, const TSettings& settings) {
  // setChecked emits toggled but not triggered, so a handler connected to triggered does not run
  // while stored values are being shown.
  menus.IgnoreZero->setChecked(settings.IgnoreZero);
  menus.GraphOptions->Show(settings);
  menus.Statistics->setChecked(settings.Statistics);
  menus.Bytes->setChecked(settings.Bytes);
  menus.BytePairs->setChecked(settings.BytePairs);
  menus.Regions->setChecked(settings.Regions);
  menus.Exporter->SetFolder(settings.ExportFolder);
}
