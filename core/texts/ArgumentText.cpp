/*
 * Carries command-line bytes into QString and back through Latin-1, where each byte is one
 * character, and words the parser's complaints for printing.
 */
#include "ArgumentText.h"

#include <QCommandLineParser>

QString ArgumentText(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ArgumentBytes(const QString& text) { return text.toLatin1().toStdString(); }

QStringList ArgumentList(const char* programName, const std::vector<std::string>& arguments) {
  QStringList list{QString::fromLatin1(programName)};
  for (const std::string& argument : arguments) list.append(ArgumentText(argument));
  return list;
}

std::string ParserErrorText(const QCommandLineParser& parser) {
  const QStringList unknown = parser.unknownOptionNames();
  if (!unknown.isEmpty()) {
    const QString& name = unknown.front();
    // Qt gives the name without its dashes, so they are put back by its length: x reads '-x', a
    // longer name '--name'.
    return "unknown option '" + std::string(name.size() == 1 ? "-" : "--") + ArgumentBytes(name) + "'";
  }
  QString text = parser.errorText();
  if (text.endsWith(u'.')) text.chop(1);
  if (!text.isEmpty()) text[0] = text[0].toLower();
  return ArgumentBytes(text);
}
