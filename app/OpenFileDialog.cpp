/*
 * Asks for one existing file in a modal dialog that lives for a single call.
 */
#include "OpenFileDialog.h"

#include <QFileDialog>

QString AskFileToOpen(QWidget* parent, const QString& folder) {
  QFileDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Every file, names without a dot included.
  dialog.setNameFilter(QStringLiteral("All Files (*)"));
  dialog.setDirectory(folder);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  // Accepting with an empty selection gives the same empty text as cancelling.
  return files.isEmpty() ? QString() : files.first();
}
