// vistrel-stat: prints, for each file, the figures the window shows for it.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BuildStamp.h"
#include "ByteFigures.h"
#include "CountFileBytes.h"
#include "FigureTexts.h"
#include "ReadoutTexts.h"
#include "RecordFormat.h"
#include "TableFile.h"

namespace {

constexpr const char* kUsage =
    "Usage: vistrel-stat [--ignore-zero] [--bar-width N] [--readout V] FILE...\n"
    "       vistrel-stat [--stats] [--format text|json|csv] FILE...\n"
    "       vistrel-stat --table OUT.vtb FILE\n"
    "Counts the bytes of each FILE and prints its path and the four status texts\n"
    "of the Vistrel window, one a line; records are separated by an empty line.\n"
    "\n"
    "  --ignore-zero    leave byte value 0 out when finding the tallest bar\n"
    "  --bar-width N    the bar width shown, 1 to 64 (default 4)\n"
    "  --readout V      add the five-line readout of byte value V\n"
    "  --stats          add the statistics figures, one a line\n"
    "  --format F       text (the default), json (one JSON object per file and\n"
    "                   line) or csv (path,value,count,share; 256 rows a file)\n"
    "  --table OUT.vtb  also write the counts of FILE as a 1024-byte table\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n";

enum class Format { Text, Json, Csv };

struct Options {
  Format format = Format::Text;
  bool stats = false;
  bool ignoreZero = false;
  int barWidth = 4;
  std::optional<int> readout;
  std::optional<std::string> table;
  std::vector<std::string> files;
};

void PrintLine(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fputc('\n', stdout);
}

void Print(const QString& text) { PrintLine(text.toLocal8Bit().toStdString()); }

[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "vistrel-stat: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

// A whole decimal number, nothing before or after it.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const char* const last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, value);
  if (text.empty() || ec != std::errc() || end != last) return std::nullopt;
  return value;
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  bool onlyFiles = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(arg);
      continue;
    }
    std::optional<std::string> inlineValue;
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= argc) UsageError("option '" + arg + "' needs a value");
      return argv[++i];
    };
    if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--version") {
      std::printf("vistrel-stat %s\n", FormatBuildStamp(BuildStamp, true).toLatin1().constData());
      std::exit(0);
    } else if (arg == "--ignore-zero" && !inlineValue) {
      options.ignoreZero = true;
    } else if (arg == "--bar-width") {
      const auto width = ParseInt(value());
      if (!width || *width < 1 || *width > 64) UsageError("the bar width must be a number from 1 to 64");
      options.barWidth = *width;
    } else if (arg == "--stats" && !inlineValue) {
      options.stats = true;
    } else if (arg == "--format") {
      const std::string format = value();
      if (format == "text") {
        options.format = Format::Text;
      } else if (format == "json") {
        options.format = Format::Json;
      } else if (format == "csv") {
        options.format = Format::Csv;
      } else {
        UsageError("the format must be text, json or csv");
      }
    } else if (arg == "--readout") {
      const auto v = ParseInt(value());
      if (!v) UsageError("the readout value must be a whole number");
      options.readout = *v;
    } else if (arg == "--table") {
      options.table = value();
      if (options.table->empty()) UsageError("the table needs a file name");
    } else {
      UsageError("unknown option '" + arg + "'");
    }
  }
  if (options.files.empty()) UsageError("no FILE given");
  if (options.table && options.files.size() != 1) UsageError("--table takes exactly one FILE");
  if (options.format != Format::Text && (options.stats || options.readout)) {
    UsageError("--stats and --readout belong to the text format");
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseArguments(argc, argv);
  int status = 0;
  bool first = true;
  for (const std::string& path : options.files) {
    ByteHistogram histogram;
    std::string error;
    if (!CountFileBytes(path, histogram, &error)) {
      std::fprintf(stderr, "vistrel-stat: cannot read '%s': %s\n", path.c_str(), error.c_str());
      status = 1;
      continue;
    }
    switch (options.format) {
      case Format::Json: {
        const QByteArray record = JsonRecord(path, histogram);
        std::fwrite(record.constData(), 1, static_cast<std::size_t>(record.size()), stdout);
        break;
      }
      case Format::Csv:
        if (first) std::fputs(CsvHeader().c_str(), stdout);
        std::fputs(CsvRows(path, histogram).c_str(), stdout);
        break;
      case Format::Text:
        if (!first) std::fputc('\n', stdout);
        PrintLine(path);  // the path exactly as given, whatever its encoding
        for (const QString& text : StatusTexts(histogram, options.ignoreZero, options.barWidth)) Print(text);
        if (options.stats) {
          for (const FigureText& figure : FigureTexts(ComputeByteFigures(histogram))) {
            Print(figure.Label + QStringLiteral(": ") + figure.Text);
          }
        }
        break;
    }
    first = false;
    if (options.table && !WriteTableFile(*options.table, histogram, &error)) {
      std::fprintf(stderr, "vistrel-stat: cannot write table '%s': %s\n", options.table->c_str(), error.c_str());
      status = 1;
    }
    if (options.readout) Print(HoverText(histogram, *options.readout).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  }
  // A full disk often shows only here, when the buffer goes out.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vistrel-stat: cannot write the output: %s\n", errno ? std::strerror(errno) : "write error");
    return 1;
  }
  return status;
}
