/*
 * Turns the user's pick, made in a modal dialog or by a drop, into one local path; in both
 * functions an empty string means there is nothing to open.
 */
#include "OpenFileDialog.h"

#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

QString AskFileToOpen(QWidget* parent, const QString& folder, const QString& title) {
  QFileDialog dialog(parent);
  dialog.setWindowTitle(title);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Every file, names without a dot included.
  dialog.setNameFilter(QStringLiteral("All Files (*)"));
  dialog.setDirectory(folder);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

QString LocalFileOfDrop(const QMimeData* data) {
  if (!data) return {};
  // Web links are passed over, so one listed ahead of a file does not hide it.
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}
