/*
 * Turns the command line into a StatCommand. Rules() is the table of options: an entry pairs an
 * option's names with a function that checks its value and stores it in Options.
 * ParseStatArguments hands those names to Qt's parser, runs the function of each option that was
 * set, adds the file names and then lets CheckTogether refuse combinations that make no sense. An
 * error travels through all of this as a string in which empty means fine, and the first one that
 * is not empty ends the work as a usage error.
 */
#include "StatOptions.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>
#include <utility>

#include <QCommandLineParser>

#include "ArgumentText.h"
#include "InputKind.h"
#include "BlockCounts.h"
#include "NumberGrammar.h"

namespace {

// Written by hand, since the options are given to the parser with empty descriptions and its own
// help is not used. A new entry in Rules(), or a changed range or default, has to be repeated
// here.
constexpr const char* kUsage =
    "Usage: vistrel-stat [--ignore-zero] [--bar-width N] [--readout V] FILE...\n"
    "       vistrel-stat [--stats] [--format text|json|csv] FILE...\n"
    "       vistrel-stat [--compare REF] [--closest] [--regions] FILE...\n"
    "       vistrel-stat --table OUT.vtb FILE\n"
    "       vistrel-stat [--jobs N] [--offset A] [--length N] [--map N] FILE...\n"
    "       vistrel-stat --png OUT.png [--size WxH] [--scale linear|sqrt|log]\n"
    "                    [--ruler] [--ignore-zero] [--bar-width N] [--compare REF]\n"
    "                    [--map N] [--regions] FILE\n"
    "       vistrel-stat --digram OUT.png [--size WxH] FILE\n"
    "       vistrel-stat --find V [--offset A] [--length N] FILE\n"
    "       vistrel-stat [-r] [--total] FILE... | --files0-from F\n"
    "       vistrel-stat --merge [--format text|json|csv] [--stats] RECORDS...\n"
    "Counts the bytes of each FILE and prints its path and the four status texts\n"
    "of the Vistrel window, one a line; records are separated by an empty line.\n"
    "Options take their value as --option VALUE or --option=VALUE.\n"
    "\n"
    "  --ignore-zero    leave byte value 0 out when finding the tallest bar\n"
    "  --bar-width N    the bar width shown, 1 to 64 (default 4)\n"
    "  --readout V      add the five-line readout of byte value V (a sixth line,\n"
    "                   its share in the reference, with --compare)\n"
    "  --stats          add the statistics figures, one a line, with ent's\n"
    "                   serial correlation and Monte Carlo value of pi\n"
    "  --no-type        leave out the file's type (libmagic's, as file(1)\n"
    "                   names it) of --stats and --format json\n"
    "  --format F       text (the default), json (one JSON object per file and\n"
    "                   line) or csv (path,value,count,share; 256 rows a file)\n"
    "  --compare REF    add the Jensen-Shannon divergence (0 same, 1 disjoint)\n"
    "                   from REF, a table (.vtb) or any other file to count\n"
    "  --closest        add the nearest of the shipped reference tables\n"
    "  --regions        add the file's regions of alike bytes, one a line (text)\n"
    "                   or as \"regions\" (json): offsets, length, kind, entropy\n"
    "                   and the closest shipped table; see the read-me for kinds\n"
    "  --isa            add the instruction set the bytes are machine code of,\n"
    "                   or none (and, with --regions, each code region's)\n"
    "  --table OUT.vtb  also write the counts of FILE as a 1024-byte table\n"
    "  --png OUT.png    also draw the graph of FILE as the window does, into a\n"
    "                   PNG picture (no display needed); with --compare the\n"
    "                   reference is drawn over the bars as an outline, with\n"
    "                   --map the entropy map strip under them, with --regions\n"
    "                   the regions band and its legend over the strip\n"
    "  --size WxH       the picture's size in pixels (default: 256 bars wide\n"
    "                   by 256); without --bar-width the bars fit the width\n"
    "  --scale S        bar heights: linear (the default), sqrt or log\n"
    "  --ruler          add the ruler strip under the bars\n"
    "  --jobs N         count each file on N threads, 1 to 64 (default: the\n"
    "                   processors the CPU affinity and the cgroup's CPU quota\n"
    "                   allow, as nproc counts them; at most 8)\n"
    "  --offset A       count from byte A of each file on (default 0)\n"
    "  --length N       count only N bytes (default: to the end of the file)\n"
    "                   A and N are decimal or 0x hex, with K, M or G (or\n"
    "                   KiB, MiB, GiB) for units of 1024, 1024^2 or 1024^3\n"
    "  --map N          add the entropy (bits per byte) of exactly N blocks of\n"
    "                   the counted bytes, their sizes at most one byte apart\n"
    "                   (one block a byte when fewer than N bytes are counted)\n"
    "  --occurrences V  with --map N (N up to 4096), add the count of byte\n"
    "                   value V in each block\n"
    "  --pairs          with --format json, add \"pairs\": the 65536 counts of\n"
    "                   byte b following byte a, index a*256+b\n"
    "  --digram OUT.png also draw the byte-pair map of FILE (x the first byte,\n"
    "                   y the second, brighter for more, log scale), 256x256\n"
    "                   or --size\n"
    "  --find V         print only the offset of the first byte of value V at\n"
    "                   or after --offset (default 0), or \"none\"\n"
    "  -r, --recursive  count the regular files in each folder FILE, walked in\n"
    "                   name order (links inside the walk are not followed)\n"
    "  --files0-from F  count the files named in F, each name ending in a NUL\n"
    "                   byte (find -print0); F may be - for standard input\n"
    "  --total          add a last record, total, of all the files counted\n"
    "  --merge          read the JSON records --format json wrote (files, or -)\n"
    "                   and print one record, total, of their summed counts;\n"
    "                   a path met twice and a total record are refused\n"
    "  --allow-duplicates  with --merge, add them all the same\n"
    "A FILE of -, or no FILE, reads standard input (no --offset, --length or\n"
    "--map).\n"
    "Every number (N, V, A) is decimal or 0x hex; a value outside its range is\n"
    "a usage error (exit status 2).\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n";

// A numeric option's value in the grammar of every number on the command
// line, in [min, max]; the usage error quotes what was given.
template <typename T>
std::string SetNumber(T& field, const std::string& value, std::string_view name, NumberUnits units, std::uint64_t min,
                      std::uint64_t max, std::string_view what) {
  // Callers take an empty return as success, so this relies on ParseNumberOption writing a reason
  // whenever it gives back no number. The field then keeps its former value.
  std::string error;
  const std::optional<std::uint64_t> number = ParseNumberOption({name, units, min, max, what}, value, &error);
  // The cast is not checked, so max must fit T: 1,000,000 for the 32-bit mapBlocks does, and
  // UINT64_MAX is passed only with 64-bit fields.
  if (number) field = static_cast<T>(*number);
  return error;
}

// A picture's side: a whole number, nothing before or after it.
std::optional<int> ParseSide(std::string_view text) {
  const std::optional<std::uint64_t> side = ParseNumber(text, NumberUnits::None);
  // The cap comes before the narrowing to int. Without it 4294967552, which is 2^32 + 256, would
  // wrap to 256 where int has 32 bits and pass as a good side. The real limit, 16384, is applied
  // by ParsePictureSize.
  if (!side || *side > 1'000'000) return std::nullopt;
  return static_cast<int>(*side);
}

// "WxH", each side 1 to 16384 pixels.
std::optional<QSize> ParsePictureSize(std::string_view text) {
  // The first x splits the text, so "640x480" gives 640 and 480. A width in hex cannot be written:
  // "0x100x200" splits into "0" and "100x200", and a width of 0 is refused.
  const auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = ParseSide(text.substr(0, x));
  const auto h = ParseSide(text.substr(x + 1));
  constexpr int kLargest = 16384;
  // The two optionals are tested before they are dereferenced; the order of these conditions
  // matters.
  if (!w || !h || *w < 1 || *h < 1 || *w > kLargest || *h > kLargest) return std::nullopt;
  return QSize(*w, *h);
}

// One option: its names, the name of its value (none for a switch) and what
// it sets. Apply returns the usage error for a bad value, empty when fine.
struct Rule {
  // Without dashes; a single letter such as "r" becomes the short option -r, and a longer name
  // takes two dashes.
  QStringList names;
  // Empty makes Qt treat the option as a switch that takes no value, and ParseStatArguments tests
  // the same emptiness before it asks for one.
  QString valueName;
  // Run only for an option that is set. It may store a bad value before it returns the error,
  // because the caller then reports a usage error instead of running.
  std::function<std::string(Options&, const std::string& value)> apply;
};

// A switch that sets one flag.
Rule Switch(QStringList names, bool Options::*flag) {
  // The value is ignored; being set at all is what counts, so repeating a switch changes nothing.
  // No switch can turn a flag off again.
  return {std::move(names), {}, [flag](Options& o, const std::string&) -> std::string {
            o.*flag = true;
            return {};
          }};
}

// An option whose value is a file name, which must not be empty.
Rule FileName(const char* name, const char* valueName, std::optional<std::string> Options::*field,
              const char* whenEmpty) {
  // The function keeps the whenEmpty pointer for as long as the static table lives, so callers
  // must pass a string literal or something that lasts as long.
  return {{name}, valueName, [field, whenEmpty](Options& o, const std::string& value) -> std::string {
            o.*field = value;
            return value.empty() ? whenEmpty : std::string();
          }};
}

// An option whose value is a byte value, 0 to 255, decimal or hex.
Rule ByteValue(const char* name, std::optional<int> Options::*field) {
  return {{name}, "V", [field, name](Options& o, const std::string& value) -> std::string {
            // Parsed into a local first, so that the optional stays unset on a bad value. Its
            // being set is what tells "byte value 0 was asked for" from "not asked".
            int byte = 0;
            std::string error = SetNumber(byte, value, "--" + std::string(name), NumberUnits::None, 0, 255, "a byte value");
            if (error.empty()) o.*field = byte;
            return error;
          }};
}

// The one list of options besides help and version, which ParseStatArguments adds itself. An
// entry's position matters: it is the index that ties the entry to its QCommandLineOption, and it
// decides which of several bad values is reported.
const std::vector<Rule>& Rules() {
  // Built once, on the first call, and constant afterwards, so each call returns the same entries
  // in the same order.
  static const std::vector<Rule> rules = {
      Switch({"ignore-zero"}, &Options::ignoreZero),
      {{"bar-width"}, "N", [](Options& o, const std::string& value) -> std::string {
         std::string error = SetNumber(o.barWidth, value, "--bar-width", NumberUnits::None, 1, 64, "the bar width");
         // Keeps a typed --bar-width 4 apart from the default of 4, which barWidth alone cannot
         // show. The help promises that a picture's bars fit the width when the option is left
         // out.
         o.barWidthGiven = error.empty();
         return error;
       }},
      Switch({"stats"}, &Options::stats),
      {{"format"}, "F", [](Options& o, const std::string& value) -> std::string {
         // The match is exact, so "JSON" is refused. The same holds for --scale.
         if (value == "text") {
           o.format = Format::Text;
         } else if (value == "json") {
           o.format = Format::Json;
         } else if (value == "csv") {
           o.format = Format::Csv;
         } else {
           return "the format must be text, json or csv";
         }
         return {};
       }},
      ByteValue("readout", &Options::readout),
      {{"jobs"}, "N", [](Options& o, const std::string& value) -> std::string {
         // The lowest value taken is 1, which leaves the field's initial 0 to mean that no number
         // of jobs was given.
         return SetNumber(o.jobs, value, "--jobs", NumberUnits::None, 1, 64, "the number of jobs");
       }},
      {{"offset"}, "A", [](Options& o, const std::string& value) -> std::string {
         // An explicit 0 equals the default, so CheckTogether, which tests offset != 0, treats
         // --offset 0 as if it were not given. With byte units, 4K means 4096.
         return SetNumber(o.offset, value, "--offset", NumberUnits::Bytes, 0, UINT64_MAX, "the offset");
       }},
      {{"length"}, "N", [](Options& o, const std::string& value) -> std::string {
         // The optional keeps --length 0, a range of no bytes, apart from no --length, which
         // counts to the end of the file. It is set only once the number has proved good.
         std::uint64_t length = 0;
         std::string error = SetNumber(length, value, "--length", NumberUnits::Bytes, 0, UINT64_MAX, "the length");
         if (error.empty()) o.length = length;
         return error;
       }},
      {{"map"}, "N", [](Options& o, const std::string& value) -> std::string {
         // 0 is refused because mapBlocks == 0 stands for "no map" in the checks below. The upper
         // bound is wider than the one --regions and --occurrences accept, which CheckTogether
         // applies.
         return SetNumber(o.mapBlocks, value, "--map", NumberUnits::None, 1, 1'000'000, "the number of map blocks");
       }},
      FileName("compare", "REF", &Options::compare, "--compare needs a table or a file"),
      Switch({"closest"}, &Options::closest),
      Switch({"regions"}, &Options::regions),
      Switch({"isa"}, &Options::isa),
      FileName("png", "OUT.png", &Options::png, "the picture needs a file name"),
      {{"size"}, "WxH", [](Options& o, const std::string& value) -> std::string {
         // A bad size leaves pngSize empty, and that emptiness is the test for the error on the
         // next line.
         o.pngSize = ParsePictureSize(value);
         return o.pngSize ? std::string() : "the size must be WxH, each 1 to 16384 pixels";
       }},
      {{"scale"}, "S", [](Options& o, const std::string& value) -> std::string {
         if (value == "linear") {
           o.scale = GraphScale::Linear;
         } else if (value == "sqrt") {
           o.scale = GraphScale::SquareRoot;
         } else if (value == "log") {
           o.scale = GraphScale::Logarithmic;
         } else {
           return "the scale must be linear, sqrt or log";
         }
         return {};
       }},
      Switch({"ruler"}, &Options::ruler),
      Switch({"pairs"}, &Options::pairs),
      FileName("digram", "OUT.png", &Options::digram, "the byte-pair map needs a file name"),
      ByteValue("find", &Options::find),
      Switch({"r", "recursive"}, &Options::recursive),
      FileName("files0-from", "F", &Options::files0From, "--files0-from needs a file of names, or -"),
      Switch({"total"}, &Options::total),
      Switch({"merge"}, &Options::merge),
      Switch({"no-type"}, &Options::noType),
      Switch({"allow-duplicates"}, &Options::allowDuplicates),
      ByteValue("occurrences", &Options::occurrences),
      FileName("table", "OUT.vtb", &Options::table, "the table needs a file name"),
  };
  return rules;
}

// The checks between options, once each has its value.
std::string CheckTogether(const Options& o) {
  // Returns the first complaint, so the order of the checks decides which message a command line
  // with several conflicts gets. The checks on files see the names as typed: names from a
  // --files0-from list are not in o.files, nor are the contents of folders.
  if (o.files0From && !o.files.empty()) return "--files0-from takes no FILE on the command line";
  // --isa and --occurrences are not in this list because later checks stop them: --isa has its own
  // line against --merge, and --occurrences needs the --map refused here.
  if (o.merge && (o.recursive || o.total || o.table || o.png || o.digram || o.find || o.pairs || o.offset != 0 ||
                  o.length || o.mapBlocks != 0 || o.regions)) {
    return "--merge adds up records: it goes only with --format, --stats, --readout, --compare, --closest, "
           "--ignore-zero, --bar-width and --files0-from";
  }
  if (o.allowDuplicates && !o.merge) return "--allow-duplicates belongs to --merge";
  // These four take exactly one FILE, as the checks further down require, so a sum over files has
  // no place beside them.
  if (o.total && (o.table || o.png || o.digram || o.find)) return "--total goes not with --table, --png, --digram or --find";
  // A second "-" would find standard input already read to its end.
  if (std::count(o.files.begin(), o.files.end(), "-") > 1) return "standard input (-) can be read only once";
  // With --files0-from, o.files is empty, so this check and its like for --png, --digram and
  // --find refuse a list of names as well. With no FILE at all it holds the one "-" that
  // ParseStatArguments added, and passes.
  if (o.table && o.files.size() != 1) return "--table takes exactly one FILE";
  if (o.png && o.files.size() != 1) return "--png takes exactly one FILE";
  if (o.digram && o.files.size() != 1) return "--digram takes exactly one FILE";
  if (!o.png && !o.digram && o.pngSize) return "--size belongs to --png or --digram";
  // The scale is compared with its default, so --scale linear without --png is accepted.
  if (!o.png && (o.ruler || o.scale != GraphScale::Linear)) return "--scale and --ruler belong to --png";
  // Gathers the options that cannot work on a stream. For length, being set is enough, even at 0,
  // while an offset counts only when it is not 0.
  const bool ranged = o.offset != 0 || o.length || o.mapBlocks != 0 || o.pairs || o.digram || o.find || o.regions;
  if (ranged && std::find(o.files.begin(), o.files.end(), "-") != o.files.end()) {
    // "-" is read as a stream, whatever it is; /dev/stdin is looked at, and a
    // file redirected there has a size.
    return "--offset, --length, --map, --pairs, --digram, --find and --regions need a FILE, not standard input "
           "(name the file, or /dev/stdin when standard input is one)";
  }
  // Pipes, /dev/stdin and <(command) are streams as "-" is.
  for (const std::string& file : o.files) {
    // InspectInput is called only if one of these options is in use, because && stops at a false
    // ranged. A plain count of a pipe therefore passes without being looked at here.
    if (ranged && file != "-" && InspectInput(file).Kind == InputKind::Stream) {
      return "--offset, --length, --map, --pairs, --digram, --find and --regions need a FILE, not a stream: '" + file + "'";
    }
  }
  if (o.regions && o.format == Format::Csv) return "--regions belongs to the text and json formats";
  if (o.isa && o.format == Format::Csv) return "--isa belongs to the text and json formats";
  if (o.isa && o.merge) return "--isa needs the bytes of a FILE, not records";
  // The whole file's set comes from the pairs its count makes, which a
  // stream's count does not make.
  for (const std::string& file : o.files) {
    // --isa is tested apart from ranged, so its refusal names the option itself.
    if (o.isa && (file == "-" || InspectInput(file).Kind == InputKind::Stream)) {
      return "--isa needs a FILE, not a stream: '" + file + "'";
    }
  }
  // The limit is kMaxCountedBlocks, but the message and the help text spell out 4096; a change of
  // the constant has to reach both. The --occurrences message builds its number from the constant.
  if (o.regions && o.mapBlocks > kMaxCountedBlocks) return "--regions takes a --map of at most 4096 blocks";
  if (o.find && o.files.size() != 1) return "--find takes exactly one FILE";
  // Finding prints a single offset, so options that add output are refused. --total and --merge
  // were stopped above, and --occurrences fails below, since it needs the --map that is refused
  // here.
  if (o.find && (o.format != Format::Text || o.stats || o.readout || o.mapBlocks != 0 || o.table || o.png ||
                 o.digram || o.compare || o.closest || o.pairs || o.regions)) {
    return "--find goes only with --offset and --length";
  }
  if (o.pairs && o.format != Format::Json) return "--pairs belongs to the json format";
  // The test for 0 catches --occurrences given without --map; the other bound refuses, for
  // example, --map 5000, which --map alone would accept.
  if (o.occurrences && (o.mapBlocks == 0 || o.mapBlocks > kMaxCountedBlocks)) {
    return "--occurrences needs --map with 1 to " + std::to_string(kMaxCountedBlocks) + " blocks";
  }
  // A csv row is path, value, count and share, which leaves no place for a map or, in the next
  // check, for a comparison.
  if (o.format == Format::Csv && o.mapBlocks != 0) return "--map belongs to the text and json formats";
  if (o.format == Format::Csv && (o.compare || o.closest)) {
    return "--compare and --closest belong to the text and json formats";
  }
  if (o.format != Format::Text && (o.stats || o.readout)) return "--stats and --readout belong to the text format";
  return {};
}

}  // namespace

const char* StatUsage() { return kUsage; }

// Works in stages: register the options, parse, answer help or version, apply the values, add the
// files, check the whole. The Options are meant for use only when the action is still Run at the
// end.
StatCommand ParseStatArguments(const std::vector<std::string>& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{"h", "help"});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOption(help);
  parser.addOption(version);
  // Runs parallel to Rules(): options[i] is made from Rules()[i]. The apply loop depends on this,
  // so nothing may be added, skipped or reordered here alone.
  std::vector<QCommandLineOption> options;
  for (const Rule& rule : Rules()) {
    options.emplace_back(rule.names, QString(), rule.valueName);
    parser.addOption(options.back());
  }
  StatCommand command;
  // QCommandLineParser::parse takes the first string for the program's name and skips it, hence
  // the name in front of the arguments. Unlike process(), parse returns false on an error and
  // leaves the message and the exit to the caller.
  if (!parser.parse(ArgumentList("vistrel-stat", arguments))) {
    command.action = StatCommand::Action::UsageError;
    command.error = ParserErrorText(parser);
    return command;
  }
  // Comes before any value is applied, so --help wins over a bad value such as --bar-width 99 and
  // over --version. An unknown option has already failed in parse and is still a usage error.
  if (parser.isSet(help)) {
    command.action = StatCommand::Action::Help;
    return command;
  }
  if (parser.isSet(version)) {
    command.action = StatCommand::Action::Version;
    return command;
  }
  // Goes through the options in table order, not in the order typed. With both --jobs 0 and
  // --bar-width 0 given, the bar width is the one reported, as it stands first in the table.
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (!parser.isSet(options[i])) continue;
    // A repeated option counts with its last value.
    const QString value = options[i].valueName().isEmpty() ? QString() : parser.value(options[i]);
    // ArgumentBytes turns Qt's text back into the bytes the system gave, which file names need in
    // order to be opened under the same name.
    command.error = Rules()[i].apply(command.options, ArgumentBytes(value));
    if (!command.error.empty()) break;
  }
  // Skipped after a bad value, so CheckTogether only sees options whose values have each been
  // accepted.
  if (command.error.empty()) {
    for (const QString& file : parser.positionalArguments()) command.options.files.push_back(ArgumentBytes(file));
    // No FILE reads standard input, as wc and ent do.
    if (command.options.files.empty() && !command.options.files0From) command.options.files.push_back("-");
    command.error = CheckTogether(command.options);
  }
  // The action is set in this one place for errors from both the values and the combined checks;
  // otherwise it keeps its initial Run.
  if (!command.error.empty()) command.action = StatCommand::Action::UsageError;
  return command;
}
