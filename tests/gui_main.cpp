// The main of the window tests: one QApplication for all cases, offscreen
// unless another platform is chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv) {
  // The offscreen platform's own screen (800 x 600) is smaller than the
  // window's default size, which the window bounds by the screen; the tests
  // run on a screen of a desktop's size instead.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VISTREL_TEST_SCREEN);
  }
  QApplication application(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
