// The window program's command line: an optional FILE, --help and
// --version. Answering --help and --version needs no display, so the
// arguments are read before the application connects to one.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct WindowCommand {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  std::optional<std::string> file;  // the FILE to show, byte for byte as given; none without one
  std::string error;                // for UsageError: one line, without the program's name
};

// Reads the arguments that follow the program's name (bytes as the system
// gave them). More than one FILE is a usage error; after "--" every argument
// is a FILE. Qt's own options (-platform, -style, ...) must be taken out first:
// QApplication does so.
WindowCommand ParseWindowArguments(const std::vector<std::string>& arguments);

// The texts --help and --version print.
std::string WindowHelpText();
std::string WindowVersionText();
