// The names the window gives the desktop.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "OpenWindow.h"

namespace {

TEST(WindowIdentity, ClassStaysVistrelAndTheEntryIsNamed) {
  TempDir dir;
  const std::string file = dir.Write("a.bin", "abc");
  const auto form = OpenWindow(dir, file);
  // X11 takes the window's class (WM_CLASS) from the application's name.
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("vistrel"));
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(VISTREL_APP_ID));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Vistrel  <a.bin>"));
}

}  // namespace
