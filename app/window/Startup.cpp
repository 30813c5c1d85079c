/*
 * Fills one TStartup from the path helpers and an argument that may be null.
 */
#include "Startup.h"

#include "Settings.h"
#include "ZvDataPath.h"
#include "ZvFile.h"

TStartup TStartup::FromApplication(const char* firstArgument) {
  TStartup startup;
  // The leading :: reaches the free functions, which the members of the same names hide here.
  startup.SettingsPath = ::SettingsPath();
  startup.TableFolder = ::TableFolder();
  startup.SelfPath = ExecutablePath();
  if (firstArgument) startup.FirstArgument = firstArgument;
  return startup;
}
