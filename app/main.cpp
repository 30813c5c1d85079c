// The program's entry: one window, shown until it is closed.
#include <QApplication>

#include "Main.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TFormMain formMain(TStartup::FromApplication(argc > 1 ? argv[1] : nullptr));
  return application.exec();
}
