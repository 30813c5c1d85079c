// vistrel-stat: prints, for each file, the figures the window shows for it.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QGuiApplication>

#include "BuildStamp.h"
#include "ByteFigures.h"
#include "CountFile.h"
#include "Divergence.h"
#include "EntropyStrip.h"
#include "FigureTexts.h"
#include "ProgressTexts.h"
#include "GraphFile.h"
#include "GraphPicture.h"
#include "ReadoutTexts.h"
#include "SizeText.h"
#include "RecordFormat.h"
#include "ReferenceTables.h"
#include "TableFile.h"
#include "ZvDataPath.h"
#include "ZvFile.h"

namespace {

constexpr const char* kUsage =
    "Usage: vistrel-stat [--ignore-zero] [--bar-width N] [--readout V] FILE...\n"
    "       vistrel-stat [--stats] [--format text|json|csv] FILE...\n"
    "       vistrel-stat [--compare REF] [--closest] FILE...\n"
    "       vistrel-stat --table OUT.vtb FILE\n"
    "       vistrel-stat [--jobs N] [--offset A] [--length N] [--map N] FILE...\n"
    "       vistrel-stat --png OUT.png [--size WxH] [--scale linear|sqrt|log]\n"
    "                    [--ruler] [--ignore-zero] [--bar-width N] [--compare REF]\n"
    "                    [--map N] FILE\n"
    "Counts the bytes of each FILE and prints its path and the four status texts\n"
    "of the Vistrel window, one a line; records are separated by an empty line.\n"
    "\n"
    "  --ignore-zero    leave byte value 0 out when finding the tallest bar\n"
    "  --bar-width N    the bar width shown, 1 to 64 (default 4)\n"
    "  --readout V      add the five-line readout of byte value V (a sixth line,\n"
    "                   its share in the reference, with --compare)\n"
    "  --stats          add the statistics figures, one a line\n"
    "  --format F       text (the default), json (one JSON object per file and\n"
    "                   line) or csv (path,value,count,share; 256 rows a file)\n"
    "  --compare REF    add the Jensen-Shannon divergence (0 same, 1 disjoint)\n"
    "                   from REF, a table (.vtb) or any other file to count\n"
    "  --closest        add the nearest of the shipped reference tables\n"
    "  --table OUT.vtb  also write the counts of FILE as a 1024-byte table\n"
    "  --png OUT.png    also draw the graph of FILE as the window does, into a\n"
    "                   PNG picture (no display needed); with --compare the\n"
    "                   reference is drawn over the bars as an outline, with\n"
    "                   --map the entropy map strip under them\n"
    "  --size WxH       the picture's size in pixels (default: 256 bars wide\n"
    "                   by 256); without --bar-width the bars fit the width\n"
    "  --scale S        bar heights: linear (the default), sqrt or log\n"
    "  --ruler          add the ruler strip under the bars\n"
    "  --jobs N         count each file on N threads, 1 to 64 (default: the\n"
    "                   processor's threads, at most 8)\n"
    "  --offset A       count from byte A of each file on (default 0)\n"
    "  --length N       count only N bytes (default: to the end of the file)\n"
    "                   A and N are decimal or 0x hex, with K, M or G for\n"
    "                   units of 1024, 1024^2 or 1024^3 bytes\n"
    "  --map N          add the entropy (bits per byte) of N equal blocks of\n"
    "                   the counted bytes, the last one shorter\n"
    "A FILE of - reads standard input (no --offset, --length or --map).\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n";

enum class Format { Text, Json, Csv };

struct Options {
  Format format = Format::Text;
  bool stats = false;
  bool ignoreZero = false;
  int barWidth = 4;
  bool barWidthGiven = false;
  std::optional<int> readout;
  std::optional<std::string> table;
  std::optional<std::string> compare;
  bool closest = false;
  std::optional<std::string> png;
  std::optional<QSize> pngSize;
  GraphScale scale = GraphScale::Linear;
  bool ruler = false;
  int jobs = 0;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> length;
  std::uint32_t mapBlocks = 0;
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

// "WxH", each side 1 to 16384 pixels.
std::optional<QSize> ParsePictureSize(std::string_view text) {
  const auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = ParseInt(text.substr(0, x));
  const auto h = ParseInt(text.substr(x + 1));
  constexpr int kLargest = 16384;
  if (!w || !h || *w < 1 || *h < 1 || *w > kLargest || *h > kLargest) return std::nullopt;
  return QSize(*w, *h);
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
      options.barWidthGiven = true;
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
    } else if (arg == "--jobs") {
      const auto jobs = ParseInt(value());
      if (!jobs || *jobs < 1 || *jobs > 64) UsageError("the number of jobs must be from 1 to 64");
      options.jobs = *jobs;
    } else if (arg == "--offset") {
      const auto offset = ParseSize(value());
      if (!offset) UsageError("the offset must be a number of bytes (decimal, or 0x hex; K, M, G)");
      options.offset = *offset;
    } else if (arg == "--length") {
      options.length = ParseSize(value());
      if (!options.length) UsageError("the length must be a number of bytes (decimal, or 0x hex; K, M, G)");
    } else if (arg == "--map") {
      const auto blocks = ParseInt(value());
      if (!blocks || *blocks < 1 || *blocks > 1'000'000) UsageError("the map needs 1 to 1000000 blocks");
      options.mapBlocks = static_cast<std::uint32_t>(*blocks);
    } else if (arg == "--compare") {
      options.compare = value();
      if (options.compare->empty()) UsageError("--compare needs a table or a file");
    } else if (arg == "--closest" && !inlineValue) {
      options.closest = true;
    } else if (arg == "--png") {
      options.png = value();
      if (options.png->empty()) UsageError("the picture needs a file name");
    } else if (arg == "--size") {
      options.pngSize = ParsePictureSize(value());
      if (!options.pngSize) UsageError("the size must be WxH, each 1 to 16384 pixels");
    } else if (arg == "--scale") {
      const std::string scale = value();
      if (scale == "linear") {
        options.scale = GraphScale::Linear;
      } else if (scale == "sqrt") {
        options.scale = GraphScale::SquareRoot;
      } else if (scale == "log") {
        options.scale = GraphScale::Logarithmic;
      } else {
        UsageError("the scale must be linear, sqrt or log");
      }
    } else if (arg == "--ruler" && !inlineValue) {
      options.ruler = true;
    } else if (arg == "--table") {
      options.table = value();
      if (options.table->empty()) UsageError("the table needs a file name");
    } else {
      UsageError("unknown option '" + arg + "'");
    }
  }
  if (options.files.empty()) UsageError("no FILE given");
  if (options.table && options.files.size() != 1) UsageError("--table takes exactly one FILE");
  if (options.png && options.files.size() != 1) UsageError("--png takes exactly one FILE");
  if (!options.png && (options.pngSize || options.ruler || options.scale != GraphScale::Linear)) {
    UsageError("--size, --scale and --ruler belong to --png");
  }
  const bool ranged = options.offset != 0 || options.length || options.mapBlocks != 0;
  if (ranged && std::find(options.files.begin(), options.files.end(), "-") != options.files.end()) {
    UsageError("--offset, --length and --map need a FILE, not standard input");
  }
  if (options.format == Format::Csv && options.mapBlocks != 0) UsageError("--map belongs to the text and json formats");
  if (options.format == Format::Csv && (options.compare || options.closest)) {
    UsageError("--compare and --closest belong to the text and json formats");
  }
  if (options.format != Format::Text && (options.stats || options.readout)) {
    UsageError("--stats and --readout belong to the text format");
  }
  return options;
}

// Set by Ctrl+C; the counting threads check it between reads.
std::atomic<bool> g_interrupted = false;
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void OnInterrupt(int) { g_interrupted = true; }

// Without SA_RESTART, so that a read of a terminal or pipe returns at once.
void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

// One line on standard error for a count that takes more than a second, and
// only when standard error is a terminal; erased when the count ends.
class ProgressLine {
 public:
  ProgressLine() : enabled_(::isatty(STDERR_FILENO) == 1) {}
  ~ProgressLine() { Erase(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Update(std::uint64_t counted, std::uint64_t length) {
    if (!enabled_) return;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    if (elapsed < std::chrono::seconds(1) || counted == 0 || elapsed - shownAt_ < std::chrono::milliseconds(250)) return;
    shownAt_ = elapsed;
    std::fprintf(stderr, "\r%s\033[K", ProgressText(counted, length, elapsed.count()).c_str());
    std::fflush(stderr);
    shown_ = true;
  }

  void Erase() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
  }

 private:
  const bool enabled_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool shown_ = false;
  std::chrono::duration<double> shownAt_{-1.0};  // since start_, of the last update shown
};

// The entropies with two decimals: "Map: 0.00 4.21 7.99".
std::string MapLine(const std::vector<double>& map) {
  std::string line = "Map:";
  for (const double e : map) {
    char text[16];
    std::snprintf(text, sizeof text, " %.2f", e);
    line += text;
  }
  return line;
}

// The picture the window would draw of histogram with the options given:
// 256 bars of --bar-width by 256 pixels; with --size alone the widest bars
// that fit its width, as Fit to Window chooses them. With --compare the
// reference is drawn over the bars, with --map the entropy strip under them,
// as the window draws them.
bool WritePicture(const Options& options, const CountResult& counted, const ByteHistogram& reference,
                  std::string* error) {
  GraphPicture picture;
  picture.Histogram = counted.Histogram;
  picture.Reference = reference;  // empty without --compare
  picture.MapStrip = options.mapBlocks != 0;
  if (picture.MapStrip) picture.Map = MapOf(counted);
  picture.IgnoreZero = options.ignoreZero;
  picture.Scale = options.scale;
  picture.Ruler = options.ruler;
  picture.BarWidth = options.barWidth;
  if (options.pngSize && !options.barWidthGiven) picture.BarWidth = std::clamp(options.pngSize->width() / 256, 1, 64);
  const QSize size = options.pngSize.value_or(QSize(GraphWidth(picture), 256));
  const QByteArray png = GraphPng(picture, size);
  if (png.isEmpty()) {
    *error = "cannot make the picture";
    return false;
  }
  return ReplaceFile(*options.png, std::string_view(png.constData(), static_cast<std::size_t>(png.size())), error);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseArguments(argc, argv);
  CatchInterrupt();
  // Pictures are drawn with fonts, which need a GUI application; the
  // offscreen platform needs no display.
  std::optional<QGuiApplication> gui;
  int guiArgc = 1;
  if (options.png) {
    // The platform's notes (a missing runtime folder, font fallbacks) are
    // no concern of a command-line user; real failures are told below.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
      if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "vistrel-stat: %s\n", qPrintable(message));
    });
    qputenv("QT_QPA_PLATFORM", "offscreen");
    gui.emplace(guiArgc, argv);
  }
  int status = 0;
  ByteHistogram reference;
  if (options.compare) {
    std::string error;
    if (!LoadReference(*options.compare, reference, error, &g_interrupted)) {
      if (g_interrupted) return 130;
      std::fprintf(stderr, "vistrel-stat: cannot read the reference '%s': %s\n", options.compare->c_str(), error.c_str());
      return 1;
    }
  }
  std::vector<ReferenceTable> tables;
  if (options.closest) {
    const std::string folder = TableFolder();
    tables = LoadReferenceTables(folder);
    if (tables.empty()) {
      std::fprintf(stderr, "vistrel-stat: no reference tables in '%s'\n", folder.c_str());
      status = 1;
    }
  }
  bool first = true;
  for (const std::string& path : options.files) {
    if (g_interrupted) return 130;
    CountResult counted;
    std::string error;
    CountStatus outcome;
    if (path == "-") {
      outcome = CountStream(STDIN_FILENO, &g_interrupted, counted.Histogram, &error);
    } else {
      ProgressLine progress;
      CountRequest request;
      request.Path = path;
      request.Offset = options.offset;
      request.Length = options.length;
      request.Threads = options.jobs;
      request.MapBlocks = options.mapBlocks;
      request.Stop = &g_interrupted;
      request.Progress = [&progress](std::uint64_t done, std::uint64_t length) { progress.Update(done, length); };
      outcome = CountFile(request, counted, &error);
    }
    if (outcome == CountStatus::Cancelled) return 130;
    if (outcome == CountStatus::Failed) {
      std::fprintf(stderr, "vistrel-stat: cannot read '%s': %s\n", path.c_str(), error.c_str());
      status = 1;
      continue;
    }
    if (counted.Changed) {
      std::fprintf(stderr, "vistrel-stat: warning: '%s' changed while being read; the counts are of the bytes read\n",
                   path.c_str());
    }
    const ByteHistogram& histogram = counted.Histogram;
    RecordComparison comparison;
    if (options.compare) {
      comparison.Reference = *options.compare;
      comparison.ReferenceDivergence = JensenShannonDivergence(histogram.Counts, reference.Counts);
    }
    const std::optional<ClosestTable> closest = FindClosestTable(histogram, tables);
    if (closest) {
      comparison.Closest = QString::fromLocal8Bit(closest->Table->Title);
      comparison.ClosestDivergence = closest->Divergence;
    }
    switch (options.format) {
      case Format::Json: {
        if (options.mapBlocks != 0) comparison.EntropyMap = counted.EntropyMap;
        const QByteArray record = JsonRecord(path, histogram, comparison);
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
        if (options.compare) {
          PrintLine("Divergence from " + *options.compare + ": " +
                    FormatDivergence(comparison.ReferenceDivergence, 6).toLocal8Bit().toStdString());
        }
        if (options.closest && !tables.empty()) {
          Print(QStringLiteral("Looks like: ") + ClosestTableText(closest));
        }
        if (options.mapBlocks != 0) PrintLine(MapLine(counted.EntropyMap));
        break;
    }
    first = false;
    if (options.table && !WriteTableFile(*options.table, histogram, &error)) {
      std::fprintf(stderr, "vistrel-stat: cannot write table '%s': %s\n", options.table->c_str(), error.c_str());
      status = 1;
    }
    if (options.png && !WritePicture(options, counted, reference, &error)) {
      std::fprintf(stderr, "vistrel-stat: cannot write picture '%s': %s\n", options.png->c_str(), error.c_str());
      status = 1;
    }
    if (options.readout) {
      Print(HoverText(histogram, *options.readout, reference).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
  }
  // A full disk often shows only here, when the buffer goes out.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vistrel-stat: cannot write the output: %s\n", errno ? std::strerror(errno) : "write error");
    return 1;
  }
  return status;
}
