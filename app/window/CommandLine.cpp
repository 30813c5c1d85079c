/*
 * Turns the argument list into a WindowCommand and builds the help and version texts. Parsing
 * prints nothing and does not exit; the caller acts on the action it gets back.
 */
#include "CommandLine.h"

#include <QCommandLineParser>

#include "ArgumentText.h"
#include "BuildStamp.h"

WindowCommand ParseWindowArguments(const std::vector<std::string>& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{"h", "help"});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOption(help);
  parser.addOption(version);
  WindowCommand command;
  // parse returns false on a mistake, where process would end the program, so the result can wait
  // until both flags have been looked at: "--version --bogus" still gives Version, and "--help
  // --version" gives Help.
  const bool parsed = parser.parse(ArgumentList("vistrel", arguments));
  // --help and --version win over any other mistake on the line.
  if (parser.isSet(help)) {
    command.action = WindowCommand::Action::Help;
  } else if (parser.isSet(version)) {
    command.action = WindowCommand::Action::Version;
  } else if (!parsed) {
    command.action = WindowCommand::Action::UsageError;
    command.error = ParserErrorText(parser);
  } else if (parser.positionalArguments().size() > 1) {
    // Two FILEs make the message say "not 2"; neither is put in command.file.
    command.action = WindowCommand::Action::UsageError;
    command.error = "the window opens one FILE, not " + std::to_string(parser.positionalArguments().size()) +
                    " (vistrel-stat counts many)";
  } else if (!parser.positionalArguments().isEmpty()) {
    // Reached only with exactly one FILE; without any, file stays unset and action keeps its
    // default, Run.
    command.file = ArgumentBytes(parser.positionalArguments().front());
  }
  return command;
}

std::string WindowHelpText() {
  return "Usage: vistrel [FILE]\n"
         "Shows how the bytes of FILE are distributed over the 256 byte values, one\n"
         "bar a value, in a window. Without FILE, or when FILE cannot be shown, it\n"
         "shows its own program file.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "  --version      show the version and exit\n"
         "Qt's own options, such as -platform NAME or -style NAME, are taken too.\n"
         "vistrel-stat prints the same figures without a window.\n";
}

std::string WindowVersionText() { return "vistrel " + FormatBuildStamp(BuildStamp, true).toStdString() + "\n"; }
