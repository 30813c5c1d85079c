#include "RecentMenu.h"

#include <QAction>
#include <QFontMetrics>

#include "LocalPath.h"

namespace {

// The widest a path is shown, in pixels: a long one has its middle left out.
constexpr int kMaxItemWidth = 600;

}  // namespace

TRecentMenu::TRecentMenu(QWidget* parent) : QMenu(QStringLiteral("Open Recen&t"), parent) {
  setObjectName(QStringLiteral("OpenRecent1"));
  menuAction()->setObjectName(QStringLiteral("OpenRecentMenu1"));
  setEnabled(false);
  setToolTipsVisible(true);
}

void TRecentMenu::Fill(const std::vector<std::string>& paths) {
  clear();
  int number = 1;
  for (const std::string& path : paths) {
    // The first nine are reached by their digit; an '&' in a name is shown.
    // A long path keeps its start and its name, the middle left out, so the
    // menu stays narrow; the whole path is the item's tip.
    const QString full = FromLocal(path);
    QString caption = fontMetrics().elidedText(full, Qt::ElideMiddle, kMaxItemWidth).replace(u'&', QStringLiteral("&&"));
    if (number <= 9) caption = QStringLiteral("&%1 ").arg(number) + caption;
    QAction* item = addAction(caption);
    item->setObjectName(QStringLiteral("OpenRecentFile%1").arg(number));
    item->setToolTip(full);
    connect(item, &QAction::triggered, this, [this, path] { emit FileChosen(path); });
    ++number;
  }
  setEnabled(!paths.empty());
}
