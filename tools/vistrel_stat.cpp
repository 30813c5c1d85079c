// vistrel-stat: prints, for each file, the figures the window shows for it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if VISTREL_STAT_PICTURES
#include <QGuiApplication>
#endif

#include "BuildStamp.h"
#include "ByteFigures.h"
#include "CountFile.h"
#include "FileType.h"
#include "RegionBand.h"
#include "Regions.h"
#include "InstructionSet.h"
#include "CountKernel.h"
#include "FileBatchCounter.h"
#include "InputKind.h"
#include "MergeRecords.h"
#include "RecordRead.h"
#include "StatInputs.h"
#include "Divergence.h"
#include "EntropyStrip.h"
#include "FigureTexts.h"
#include "FindCommand.h"
#include "PairMap.h"
#include "SerialFigureTexts.h"
#include "ProgressTexts.h"
#include "GraphFile.h"
#include "GraphPicture.h"
#include "ReadoutTexts.h"
#include "StatOptions.h"
#include "RecordFormat.h"
#include "ReferenceTables.h"
#include "TableFile.h"
#include "UserLocale.h"
#include "ZvDataPath.h"
#include "ZvDescriptor.h"
#include "ZvFile.h"
#if !VISTREL_STAT_PICTURES
#include "PictureProgram.h"
#endif

namespace {

// The name of the record --total and --merge add.
const std::string kTotalName = "total";

// The system's reason for the first write to standard output that failed,
// 0 while none did: output is buffered, so a write can fail long before the
// final flush, and errno is gone by then.
int g_outputError = 0;

void Out(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() && g_outputError == 0) {
    g_outputError = errno ? errno : EIO;
  }
}

void PrintLine(std::string_view bytes) {
  Out(bytes);
  Out("\n");
}

void Print(const QString& text) { PrintLine(text.toLocal8Bit().toStdString()); }

// Flushes standard output and returns status, or 1 after saying why when a
// write to it failed, now or before (reason: the errno of an earlier failed
// write the caller saw, 0 for none).
int FinishOutput(int status, int reason = 0) {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int why = g_outputError ? g_outputError : errno ? errno : reason ? reason : EIO;
    std::fprintf(stderr, "vistrel-stat: cannot write the output: %s\n", std::strerror(why));
    return 1;
  }
  return status;
}

// Prints what the command line asks for other than a count, and exits.
void ExitUnlessRun(const StatCommand& command) {
  switch (command.action) {
    case StatCommand::Action::Run:
      return;
    case StatCommand::Action::Help:
      Out(StatUsage());
      std::exit(FinishOutput(0));
    case StatCommand::Action::Version:
      PrintLine("vistrel-stat " + FormatBuildStamp(BuildStamp, true).toStdString());
      std::exit(FinishOutput(0));
    case StatCommand::Action::UsageError:
      std::fprintf(stderr, "vistrel-stat: %s\nTry 'vistrel-stat --help'.\n", command.error.c_str());
      std::exit(2);
  }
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

  bool Enabled() const { return enabled_; }

  // prefix leads the line: "120 of 4091 files  " in a many-file run.
  void Update(std::uint64_t counted, std::uint64_t length, const std::string& prefix = {}) {
    if (!enabled_) return;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    if (elapsed < std::chrono::seconds(1) || counted == 0 || elapsed - shownAt_ < std::chrono::milliseconds(250)) return;
    shownAt_ = elapsed;
    std::fprintf(stderr, "\r%s%s\033[K", prefix.c_str(), ProgressText(counted, length, elapsed.count()).c_str());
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

// The length of the range a request for path counts: --length, or the rest
// of the file from --offset (0 when it cannot be told; the count then fails
// or finds a file that changed).
std::uint64_t RangeLength(const std::string& path, const Options& options) {
  if (options.length) return *options.length;
  const std::optional<std::uint64_t> size = InputSize(path);  // a block device's too
  return size && *size > options.offset ? *size - options.offset : 0;
}

// A figure with two decimals in the user's locale, ungrouped, as the
// other figures of a text record: "5.69", or "5,69" where the locale writes
// decimals so.
std::string TwoDecimals(double value) {
  QLocale locale = UserLocale();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', 2).toStdString();
}

// "Region: 0x00000000-0x00030d42 200003 constant 0.00 Zero-Padded Binary":
// the first and last offset in hex, the length, the kind (with its fill),
// the entropy in bits per byte and the closest table ("-" for none).
std::string RegionLine(const Region& region) {
  char text[160];
  const std::string kind(RegionKindName(region.Kind));
  char fill[16] = "";
  if (region.Kind == RegionKind::Constant) std::snprintf(fill, sizeof fill, " 0x%02x", region.Fill);
  std::snprintf(text, sizeof text, "Region: 0x%08llx-0x%08llx %llu %s%s ",
                static_cast<unsigned long long>(region.Offset),
                static_cast<unsigned long long>(region.Offset + region.Length - 1),
                static_cast<unsigned long long>(region.Length), kind.c_str(), fill);
  std::string line =
      text + TwoDecimals(region.Figures.Entropy) + ' ' + (region.Closest.empty() ? std::string("-") : region.Closest);
  if (region.Kind == RegionKind::MachineCode && region.Isa) line += " ISA " + InstructionSetText(region.Isa);
  return line;
}

// The entropies with two decimals: "Map: 0.00 4.21 7.99".
std::string MapLine(const std::vector<double>& map) {
  std::string line = "Map:";
  for (const double e : map) line += ' ' + TwoDecimals(e);
  return line;
}

// The count of value v in each map block.
std::vector<std::uint64_t> OccurrenceMap(const CountResult& counted, int v) {
  std::vector<std::uint64_t> counts;
  for (const BlockCountsArray& block : counted.Blocks.Counts) counts.push_back(block[static_cast<std::size_t>(v)]);
  return counts;
}

// "Occurrences of $41: 0 3 1".
std::string OccurrencesLine(int v, const std::vector<std::uint64_t>& counts) {
  char head[32];
  std::snprintf(head, sizeof head, "Occurrences of $%02X:", v);
  std::string line = head;
  for (const std::uint64_t c : counts) {
    line += ' ';
    line += std::to_string(c);
  }
  return line;
}

#if VISTREL_STAT_PICTURES
// The picture the window would draw of histogram with the options given:
// 256 bars of --bar-width by 256 pixels; with --size alone the widest bars
// that fit its width, as Fit to Window chooses them. With --compare the
// reference is drawn over the bars, with --map the entropy strip under them,
// as the window draws them.
bool WritePicture(const Options& options, const CountResult& counted, const ByteHistogram& reference,
                  const std::vector<Region>& regions, std::string* error) {
  GraphPicture picture;
  picture.Histogram = counted.Histogram;
  picture.Reference = reference;  // empty without --compare
  picture.MapStrip = options.mapBlocks != 0;
  if (picture.MapStrip) picture.Map = MapOf(counted);
  picture.RegionBand = options.regions;
  picture.Regions = BandRegionsOf(regions);
  picture.IgnoreZero = options.ignoreZero;
  picture.Scale = options.scale;
  picture.Ruler = options.ruler;
  picture.CountGrid = true;  // as the window draws it
  picture.ClearGrid = true;  // the labels never cover a bar, as in the window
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
#endif

// The first output (--table, --png, --digram) that is one of the files to be
// read (a FILE or the --compare reference, also through a link): writing it
// would destroy the input. Empty when there is none.
std::string OutputOverInput(const Options& options) {
  std::vector<std::string> inputs = options.files;
  if (options.compare) inputs.push_back(*options.compare);
  for (const std::optional<std::string>* output : {&options.table, &options.png, &options.digram}) {
    if (!*output) continue;
    for (const std::string& input : inputs) {
      if (IsSameRegularFile(**output, input)) {
        return "cannot write '" + **output + "': it is the file '" + input + "' being read";
      }
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const StatCommand command = ParseStatArguments(std::vector<std::string>(argv + 1, argv + argc));
  ExitUnlessRun(command);
#if !VISTREL_STAT_PICTURES
  if (command.options.png || command.options.digram) {
    RunPictureProgram(argv);
    return 1;
  }
#endif
  if (const std::string kernel = KernelChoiceError(); !kernel.empty()) {
    std::fprintf(stderr, "vistrel-stat: %s\n", kernel.c_str());
    return 2;
  }
  const Options& options = command.options;
  if (const std::string clash = OutputOverInput(options); !clash.empty()) {
    std::fprintf(stderr, "vistrel-stat: %s\n", clash.c_str());
    return 1;
  }
  WaitForPipeReaders(true);  // --png FIFO waits for its reader, as a shell redirection does
  CatchInterrupt();
  if (options.find) {
    errno = 0;
    const int found = RunFind(options, &g_interrupted);
    const int reason = errno;
    return found == 130 ? found : FinishOutput(found, reason);
  }
#if VISTREL_STAT_PICTURES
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
#endif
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
  if (options.closest || options.regions) {
    const std::string folder = TableFolder();
    tables = LoadReferenceTables(folder);
    // Regions without tables still split; their kinds are then constant or other.
    if (tables.empty() && options.closest) {
      std::fprintf(stderr, "vistrel-stat: no reference tables in '%s'\n", folder.c_str());
      status = 1;
    }
  }
  // Instruction sets: of the file with --isa, of code regions with both.
  std::vector<InstructionSetTable> sets;
  if (options.isa) {
    const std::string folder = InstructionSetFolder(TableFolder());
    sets = LoadInstructionSets(folder);
    if (sets.empty()) {
      std::fprintf(stderr, "vistrel-stat: no instruction-set tables in '%s'\n", folder.c_str());
      return 1;
    }
  }
  // The files: FILEs or the names of --files0-from, folders walked with -r.
  std::vector<std::string> inputs = options.files;
  if (options.files0From) {
    std::string error;
    if (!ReadNameList(*options.files0From, inputs, error)) {
      std::fprintf(stderr, "vistrel-stat: cannot read the names in '%s': %s\n", options.files0From->c_str(),
                   error.c_str());
      return 1;
    }
  }
  // What a walk reached is counted only as a regular file: one swapped for a
  // pipe before its turn is refused, not waited on.
  std::vector<bool> walked;
  if (options.recursive) {
    inputs = WalkFolders(
        inputs,
        [&status](const std::string& path, const std::string& reason) {
          std::fprintf(stderr, "vistrel-stat: cannot read '%s': %s\n", path.c_str(), reason.c_str());
          status = 1;
        },
        &walked);
  }
  // --merge adds up the records in its FILEs and prints only their total.
  ByteHistogram sum;
  if (options.merge) {
    status = std::max(status, MergeRecords(inputs, sum, &g_interrupted,
                                           options.files0From && *options.files0From == "-", options.allowDuplicates));
    if (g_interrupted) return 130;
    inputs.clear();
  }
  const bool totalRecord = options.total || options.merge;
  const std::size_t records = inputs.size() + (totalRecord ? 1 : 0);

  // ent's figures and the type cost time, so a plain count goes without them.
  const bool figures = options.stats || options.format == Format::Json;
  const bool typed = figures && !options.noType;
  // The type of a file or range counted, asked of the calling thread's own
  // database: the workers type the files they counted while this thread
  // prints.
  const auto typeOf = [&options](const std::string& path, const CountResult& counted) {
    return ThreadMagic().OfRange(path, options.offset, counted.Length);
  };
  // Small files are counted several at a time ahead of the printing; a large
  // one is counted on all threads when its turn comes.
  CountRequest batchRequest;
  batchRequest.Offset = options.offset;
  batchRequest.Length = options.length;
  batchRequest.MapBlocks = options.mapBlocks;
  batchRequest.Serial = figures;
  batchRequest.Pairs = options.pairs || options.digram || options.isa;
  batchRequest.Stop = &g_interrupted;
  // The processors are asked only for many files (a dozen system calls;
  // CountFile asks for itself).
  const int workers = options.jobs > 0 ? options.jobs : inputs.size() > 1 ? ChooseThreads(std::uint64_t{1} << 40) : 1;
  const FileBatchCounter::Wanted small = [](const std::string& path) {
    const std::optional<std::uint64_t> size = path == "-" ? std::nullopt : InputSize(path);
    return size && *size < kMinBytesForThreads;
  };
  std::optional<FileBatchCounter> batch;
  // Regions take a map of each file's own size, asked for file by file.
  if (inputs.size() > 1 && workers > 1 && !options.regions) {
    batch.emplace(inputs, small, batchRequest, workers, options.pairs ? 4 : 256,
                  typed ? FileBatchCounter::Typer(typeOf) : FileBatchCounter::Typer());
  }

  // A run of many files shows one line of progress for all of them: the
  // files done and their bytes of the bytes of all (sizes asked only when
  // the line is shown at all).
  std::optional<ProgressLine> runProgress;
  std::uint64_t runBytes = 0, runDone = 0;
  if (inputs.size() > 1) {
    runProgress.emplace();
    if (!runProgress->Enabled()) {
      runProgress.reset();
    } else {
      for (const std::string& input : inputs) runBytes += input == "-" ? 0 : InputSize(input).value_or(0);
    }
  }
  const bool outputOnTerminal = ::isatty(STDOUT_FILENO) == 1;
  const auto filesDone = [&inputs](std::size_t done) {
    return std::to_string(done) + " of " + std::to_string(inputs.size()) + " files  ";
  };

  bool first = true;
  for (std::size_t index = 0; index < records; ++index) {
    const bool isTotal = index == inputs.size();
    const std::string& path = isTotal ? kTotalName : inputs[index];
    if (g_interrupted) return 130;
    CountResult counted;
    std::string error;
    CountStatus outcome;
    const bool reachedByWalk = index < walked.size() && walked[index];
    const bool stream = !isTotal && !reachedByWalk && (path == "-" || InspectInput(path).Kind == InputKind::Stream);
    std::optional<FileBatchCounter::Outcome> batched;
    // A stream's first bytes, to type it by once they are counted.
    std::optional<StreamHead> head;
    if (!isTotal && batch) batched = batch->Take(index);
    if (isTotal) {
      counted.Histogram = sum;
      outcome = CountStatus::Done;
    } else if (batched) {
      counted = std::move(batched->Result);
      error = std::move(batched->Error);
      outcome = batched->Status;
    } else if (reachedByWalk && InspectInput(path).Kind == InputKind::Stream) {
      error = "it was swapped for a pipe or socket after the walk listed it; a walk counts regular files only";
      outcome = CountStatus::Failed;
    } else if (options.files0From && *options.files0From == "-" && path == "-") {
      error = "standard input holds the names";
      outcome = CountStatus::Failed;
    } else if (stream) {
      // Standard input, a pipe, /dev/stdin or <(command): read once, to its end.
      const ZvDescriptor opened(path == "-" ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
      const int fd = path == "-" ? STDIN_FILENO : opened.Get();
      if (fd < 0) {
        error = std::strerror(errno);
        outcome = CountStatus::Failed;
      } else {
        SerialAccumulator serial;
        if (typed) head.emplace(ThreadMagic().BytesToType());
        outcome = CountStream(fd, &g_interrupted, counted.Histogram, &error, &serial, head ? &*head : nullptr);
        counted.Serial = serial.Figures();
      }
    } else {
      std::optional<ProgressLine> fileProgress;
      if (!runProgress) fileProgress.emplace();
      CountRequest request;
      request.Path = path;
      request.Offset = options.offset;
      request.Length = options.length;
      request.Threads = options.jobs;
      request.MapBlocks = options.mapBlocks;
      if (options.regions && request.MapBlocks == 0) request.MapBlocks = MapBlocksFor(RangeLength(path, options));
      request.Serial = figures;
      request.Pairs = options.pairs || options.digram || options.isa;
      request.Stop = &g_interrupted;
      request.Progress = [&](std::uint64_t done, std::uint64_t length) {
        if (fileProgress) fileProgress->Update(done, length);
        if (runProgress) runProgress->Update(runDone + done, std::max(runBytes, runDone + done), filesDone(index));
      };
      outcome = CountFile(request, counted, &error);
    }
    if (outcome == CountStatus::Cancelled) return 130;
    if (runProgress && !isTotal) {
      runDone += counted.Length;
      runProgress->Update(runDone, std::max(runBytes, runDone), filesDone(index + 1));
      // Records printed to the same terminal go on lines of their own.
      if (outputOnTerminal) runProgress->Erase();
    }
    if (outcome == CountStatus::Failed) {
      if (runProgress) runProgress->Erase();
      std::fprintf(stderr, "vistrel-stat: cannot read '%s': %s\n", path.c_str(), error.c_str());
      status = 1;
      continue;
    }
    if (counted.Changed) {
      std::fprintf(stderr, "vistrel-stat: warning: '%s' changed while being read; the counts are of the bytes read\n",
                   path.c_str());
    }
    if (!isTotal && totalRecord && !AddHistogram(sum, counted.Histogram)) {
      std::fprintf(stderr, "vistrel-stat: cannot add '%s' to the total: it would pass 2^63-1 bytes\n", path.c_str());
      status = 1;
    }
    const ByteHistogram& histogram = counted.Histogram;
    RecordComparison comparison;
    if (isTotal) comparison.Kind = RecordKind::Total;
    if (options.compare) {
      comparison.Reference = *options.compare;
      comparison.ReferenceDivergence = ComparedDivergence(histogram.Counts, reference.Counts);
    }
    std::vector<Region> regions;
    if (options.regions && !isTotal) {
      regions = FindRegions(path, options.offset, counted.Blocks, tables, ::pread, &g_interrupted,
                            options.isa ? &sets : nullptr);
      if (g_interrupted) return 130;
    }
    // The type of what was counted: the file, its range, or a stream's
    // first bytes.
    std::optional<FileType> type;
    if (batched && batched->Type) {
      type = *batched->Type;
    } else if (head) {
      type = ThreadMagic().OfStream(head->Bytes());
    } else if (typed && !isTotal && !stream) {
      type = typeOf(path, counted);
    }
    const std::optional<ClosestTable> closest =
        options.closest ? FindClosestTable(histogram, tables) : std::optional<ClosestTable>();
    if (closest) {
      comparison.Closest = QString::fromLocal8Bit(closest->Table->Title);
      comparison.ClosestDivergence = closest->Divergence;
    }
    std::optional<InstructionSetGuess> isa;
    if (options.isa && !isTotal) isa = NameInstructionSet(counted.Pairs, sets);
    switch (options.format) {
      case Format::Json: {
        if (options.isa && !isTotal) comparison.Isa = isa;
        if (options.mapBlocks != 0) comparison.EntropyMap = counted.EntropyMap;
        comparison.Serial = counted.Serial;
        // A total has no one sequence of bytes to take them of: null, so
        // that file and total records carry the same members. Its serial
        // figures would need the bytes around each seam between the files.
        if (isTotal && figures) comparison.Serial = SerialFigures{};
        if (options.pairs) comparison.Pairs = counted.Pairs;
        if (options.occurrences) comparison.OccurrenceMap = OccurrenceMap(counted, *options.occurrences);
        if (typed) comparison.Type = type;
        if (options.regions) comparison.Regions = regions;
        const QByteArray record = JsonRecord(path, histogram, comparison);
        Out({record.constData(), static_cast<std::size_t>(record.size())});
        break;
      }
      case Format::Csv:
        if (first) Out(CsvHeader());
        Out(CsvRows(path, histogram));
        break;
      case Format::Text:
        if (!first) Out("\n");
        PrintLine(path);  // the path exactly as given, whatever its encoding
        for (const QString& text : StatusTexts(histogram, options.ignoreZero, options.barWidth)) Print(text);
        if (options.stats) {
          for (const FigureText& figure : FigureTexts(ComputeByteFigures(histogram))) {
            Print(figure.Label + QStringLiteral(": ") + figure.Text);
          }
          for (const FigureText& figure : SerialFigureTexts(counted.Serial)) {
            Print(figure.Label + QStringLiteral(": ") + figure.Text);
          }
          if (type) PrintLine("Type: " + type->Description);
        }
        if (options.compare) {
          PrintLine("Divergence from " + *options.compare + ": " +
                    (comparison.ReferenceDivergence ? FormatDivergence(*comparison.ReferenceDivergence, 6).toLocal8Bit().toStdString()
                                                     : std::string("n/a")));
        }
        if (options.closest && !tables.empty()) {
          Print(QStringLiteral("Looks like: ") + ClosestTableText(closest));
        }
        if (options.mapBlocks != 0) PrintLine(MapLine(counted.EntropyMap));
        if (options.occurrences) PrintLine(OccurrencesLine(*options.occurrences, OccurrenceMap(counted, *options.occurrences)));
        if (options.isa && !isTotal) {
          PrintLine("ISA: " + InstructionSetText(isa) + (isa && !isa->Second.empty() ? ", second " + isa->Second : ""));
        }
        for (const Region& region : regions) PrintLine(RegionLine(region));
        break;
    }
    first = false;
    if (options.table && !WriteTableFile(*options.table, histogram, &error)) {
      std::fprintf(stderr, "vistrel-stat: cannot write table '%s': %s\n", options.table->c_str(), error.c_str());
      status = 1;
    }
#if VISTREL_STAT_PICTURES
    if (options.png && !WritePicture(options, counted, reference, regions, &error)) {
      std::fprintf(stderr, "vistrel-stat: cannot write picture '%s': %s\n", options.png->c_str(), error.c_str());
      status = 1;
    }
    if (options.digram) {
      const QByteArray png = PairMapPng(counted.Pairs, options.pngSize.value_or(QSize(256, 256)));
      const bool written = !png.isEmpty() &&
          ReplaceFile(*options.digram, std::string_view(png.constData(), static_cast<std::size_t>(png.size())), &error);
      if (!written) {
        std::fprintf(stderr, "vistrel-stat: cannot write the byte-pair map '%s': %s\n", options.digram->c_str(),
                     png.isEmpty() ? "cannot make the picture" : error.c_str());
        status = 1;
      }
    }
#endif
    if (options.readout) {
      const std::optional<ByteHistogram> compared = options.compare ? std::optional(reference) : std::nullopt;
      Print(HoverText(histogram, *options.readout, compared).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
  }
  if (runProgress) runProgress->Erase();
  // A full disk often shows only here, when the buffer goes out.
  return FinishOutput(status);
}
