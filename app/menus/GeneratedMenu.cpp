#include "GeneratedMenu.h"

#include <QActionGroup>
#include <QFile>

#include "ReferenceTables.h"
#include "ZvFile.h"
#include "ZvList.h"

TGeneratedMenu::TGeneratedMenu(QWidget* parent) : QMenu(QStringLiteral("&Generated"), parent) {
  setObjectName(QStringLiteral("Generated1"));
  items_ = new QActionGroup(this);
  // Exclusive, yet with no mark at all while a file is shown.
  items_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
}

void TGeneratedMenu::Fill(const std::string& folder) {
  // The wrapped mask finds every name that contains ".vtb"; only regular
  // files whose names end in it are tables. The folder is one folder, however
  // its path reads, and the mask is a mask.
  for (const std::string& path : FindFilesIn(folder, {"*.vtb"}, kFaAnyFile, false)) {
    if (!IsFile(path) || !IsTablePath(path)) continue;
    // The caption shows the title as it is: a '&' is no accelerator here.
    const QString title = QFile::decodeName(QByteArray::fromStdString(FileTitle(path)));
    QAction* item = addAction(QString(title).replace(u'&', QStringLiteral("&&")));
    item->setData(QByteArray::fromStdString(path));
    item->setCheckable(true);
    items_->addAction(item);
    connect(item, &QAction::triggered, this, [this, path] { emit TableChosen(path); });
  }
}

void TGeneratedMenu::MarkShown(const std::string& path) {
  for (QAction* item : items_->actions()) {
    item->setChecked(!path.empty() && item->data().toByteArray().toStdString() == path);
  }
}
