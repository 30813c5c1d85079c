// The words of a command line as QCommandLineParser takes them, and its
// complaints as both programs print them.
#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>

class QCommandLineParser;

// A word of the command line, one character per byte, so that any file name
// (in any encoding, or none) comes back unchanged through ArgumentBytes.
QString ArgumentText(const std::string& bytes);
std::string ArgumentBytes(const QString& text);

// programName followed by arguments, as the parser wants them.
QStringList ArgumentList(const char* programName, const std::vector<std::string>& arguments);

// Why the parser refused the line, in the programs' own words: "unknown
// option '--x'", or the parser's text starting in lower case, without its
// full stop.
std::string ParserErrorText(const QCommandLineParser& parser);
