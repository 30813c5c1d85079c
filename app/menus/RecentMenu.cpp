#include "RecentMenu.h"

#include <QAction>

#include "LocalPath.h"

TRecentMenu::TRecentMenu(QWidget* parent) : QMenu(QStringLiteral("Open Recen&t"), parent) {
  setObjectName(QStringLiteral("OpenRecent1"));
  menuAction()->setObjectName(QStringLiteral("OpenRecentMenu1"));
  setEnabled(false);
}

void TRecentMenu::Fill(const std::vector<std::string>& paths) {
  clear();
  int number = 1;
  for (const std::string& path : paths) {
    // The first nine are reached by their digit; an '&' in a name is shown.
    QString caption = FromLocal(path).replace(u'&', QStringLiteral("&&"));
    if (number <= 9) caption = QStringLiteral("&%1 ").arg(number) + caption;
    QAction* item = addAction(caption);
    item->setObjectName(QStringLiteral("OpenRecentFile%1").arg(number));
    connect(item, &QAction::triggered, this, [this, path] { emit FileChosen(path); });
    ++number;
  }
  setEnabled(!paths.empty());
}
