// The Generated menu: one item per stored table in the table folder, named
// after its file, and a check mark on the item of the table shown.
#pragma once

#include <QMenu>
#include <string>

class QActionGroup;

class TGeneratedMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TGeneratedMenu(QWidget* parent = nullptr);

  // Adds an item for each regular file in folder whose name ends in ".vtb"
  // (any case), in the order FindFilesIn gives.
  void Fill(const std::string& folder);

  // Checks the item of the table at path and clears every other mark; an
  // empty path (a file is shown) clears them all.
  void MarkShown(const std::string& path);

 signals:
  // The user chose the item of the table at path.
  void TableChosen(const std::string& path);

 private:
  QActionGroup* items_;
};
