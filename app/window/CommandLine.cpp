#include "CommandLine.h"

#include <QCommandLineParser>

#include "BuildStamp.h"

namespace {

// One character per byte, so that any file name comes back unchanged.
QString FromBytes(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
std::string ToBytes(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

WindowCommand ParseWindowArguments(const std::vector<std::string>& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{"h", "help"});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOption(help);
  parser.addOption(version);
  QStringList list{QStringLiteral("vistrel")};
  for (const std::string& argument : arguments) list.append(FromBytes(argument));

  WindowCommand command;
  const bool parsed = parser.parse(list);
  // --help and --version win over any other mistake on the line.
  if (parser.isSet(help)) {
    command.action = WindowCommand::Action::Help;
  } else if (parser.isSet(version)) {
    command.action = WindowCommand::Action::Version;
  } else if (!parsed) {
    command.action = WindowCommand::Action::UsageError;
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      command.error = "unknown option '" + std::string(unknown.front().size() == 1 ? "-" : "--") +
                      ToBytes(unknown.front()) + "'";
    } else {
      QString text = parser.errorText();
      if (text.endsWith(u'.')) text.chop(1);
      if (!text.isEmpty()) text[0] = text[0].toLower();
      command.error = ToBytes(text);
    }
  } else if (!parser.positionalArguments().isEmpty()) {
    command.file = ToBytes(parser.positionalArguments().front());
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
