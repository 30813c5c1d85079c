#include "ProgramIdentity.h"

#include <QGuiApplication>

void SetProgramIdentity() {
  // Not setApplicationDisplayName: X11 captions would then end in it.
  QCoreApplication::setApplicationName(QStringLiteral("vistrel"));
  QGuiApplication::setDesktopFileName(QStringLiteral(VISTREL_APP_ID));
}
