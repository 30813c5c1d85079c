// Main > Open Recent: one item per file last shown, newest first, each
// naming its path; disabled while there is none.
#pragma once

#include <QMenu>
#include <string>
#include <vector>

class TRecentMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TRecentMenu(QWidget* parent = nullptr);

  // Shows paths (bytes as the system gives them), in their order.
  void Fill(const std::vector<std::string>& paths);

 signals:
  // The user chose the item of the file at path.
  void FileChosen(const std::string& path);
};
