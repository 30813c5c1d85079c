// Where the window finds its data, and what it shows first.
#pragma once

#include <string>

struct TStartup {
  std::string SettingsPath;   // "config.ini", beside the program or the user's own
  std::string TableFolder;    // the folder of stored tables, with a trailing '/'
  std::string FirstArgument;  // the first command-line argument, empty when none
  std::string SelfPath;       // shown when the argument names no file

  // The running program's: files beside its executable, and the first
  // command-line argument as the system gave it (nullptr when none).
  static TStartup FromApplication(const char* firstArgument);
};
