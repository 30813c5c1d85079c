// The real window as the window tests open it: on file, with the settings
// file and the table folder ("Generated/") inside a test's own folder, and
// the file standing in for the program itself.
#pragma once

#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "Main.h"
#include "TempDir.h"

// Failures the window reports go into errors, when given, instead of
// message boxes. Returns once the window is on screen.
inline std::unique_ptr<TFormMain> OpenWindow(const TempDir& dir, const std::string& file,
                                             std::vector<QString>* errors = nullptr) {
  TStartup startup;
  startup.SettingsPath = dir / "config.ini";
  startup.TableFolder = dir / "Generated/";
  startup.FirstArgument = file;
  startup.SelfPath = file;
  auto form = std::make_unique<TFormMain>(startup);
  if (errors) form->ErrorReporter = [errors](const QString& message) { errors->push_back(message); };
  EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  return form;
}
