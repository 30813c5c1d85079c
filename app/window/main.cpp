// The program's entry: one window, shown until it is closed.
#include <QApplication>

#include "Main.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The desktop entry the window belongs to, so that task bars show its
  // name and icon (the Wayland app id; a hint on X11).
  QGuiApplication::setDesktopFileName(QStringLiteral(VISTREL_APP_ID));
  TFormMain formMain(TStartup::FromApplication(argc > 1 ? argv[1] : nullptr));
  return application.exec();
}
