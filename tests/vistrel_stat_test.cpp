// Runs the built vistrel-stat program and checks what it prints and returns.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ByteFigures.h"
#include "CountFileBytes.h"
#include "FigureTexts.h"
#include "ReferenceTables.h"
#include "TableFile.h"
#include "DeviceFiles.h"
#include "ElfSection.h"
#include "TempDir.h"

#ifndef VISTREL_STAT_PATH
#error "VISTREL_STAT_PATH must name the vistrel-stat program under test"
#endif

namespace {

struct Result {
  int status = -1;  // the exit code, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// As stdoutFile: standard output is a pipe nobody reads any more.
constexpr const char* kClosedPipe = "(closed pipe)";

// Runs the program with args in the C locale, in folder cwd when given, with
// standard input from stdinFile (none by default), and collects both output streams; with stdoutFile,
// standard output goes to that file instead.
Result RunStat(const std::vector<std::string>& args, const std::string& cwd = {}, const char* stdoutFile = nullptr,
               const char* stdinFile = "/dev/null") {
  Result result;
  std::array<int, 2> outPipe{}, errPipe{};
  if (::pipe2(outPipe.data(), O_CLOEXEC) != 0 || ::pipe2(errPipe.data(), O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinFile, O_RDONLY, 0);
  std::array<int, 2> closedPipe{-1, -1};
  if (stdoutFile == kClosedPipe && ::pipe2(closedPipe.data(), O_CLOEXEC) == 0) {
    ::close(closedPipe[0]);
    posix_spawn_file_actions_adddup2(&actions, closedPipe[1], 1);
  } else if (stdoutFile) {
    posix_spawn_file_actions_addopen(&actions, 1, stdoutFile, O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  }
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<std::string> argStrings = {VISTREL_STAT_PATH};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::array<std::string, 2> envStrings = {"LANG=C", "LC_ALL=C"};
  std::array<char*, 3> envp = {envStrings[0].data(), envStrings[1].data(), nullptr};

  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (closedPipe[1] >= 0) ::close(closedPipe[1]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (spawned != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    ADD_FAILURE() << "cannot start " << argv[0];
    return result;
  }

  std::array<pollfd, 2> fds = {pollfd{outPipe[0], POLLIN, 0}, pollfd{errPipe[0], POLLIN, 0}};
  std::array<std::string*, 2> sinks = {&result.out, &result.err};
  int open = 2;
  while (open > 0 && ::poll(fds.data(), fds.size(), -1) >= 0) {
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      std::array<char, 4096> buffer{};
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs each case, in folder cwd when given, and expects a usage error:
// status 2, nothing on standard output, and two lines: the reason, after the
// program's name, and where to find the help.
void ExpectUsageErrors(const std::vector<std::vector<std::string>>& cases, const std::string& cwd = {}) {
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    const Result r = RunStat(args, cwd);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("vistrel-stat: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("\nTry 'vistrel-stat --help'.\n")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  }
}

// Two small files whose figures are easy to work out by hand:
// "hello\n": 6 bytes, 'l' twice and four others once: density
// (100 + 4 * 50) / 256 = 1.17%, tallest 2 / 6 = 33.33%.
// "zeros": 2000 zero bytes and 1000 'x': density (100 + 50) / 256 = 0.59%,
// tallest 66.67%, or 33.33% with value 0 ignored.
class VistrelStat : public ::testing::Test {
 protected:
  void SetUp() override {
    hello = dir.Write("hello.txt", "hello\n");
    zeros = dir.Write("zeros", std::string(2000, '\0') + std::string(1000, 'x'));
  }

  std::string HelloRecord(const char* barWidth = "4") const {
    return hello + "\nData Size: 6\nData Density: 1.17%\nBarwidth: " + barWidth + "\nY: 33.33%\n";
  }
  std::string ZerosRecord(const char* peak = "66.67%") const {
    return zeros + "\nData Size: 3,000\nData Density: 0.59%\nBarwidth: 4\nY: " + peak + "\n";
  }

  TempDir dir;
  std::string hello, zeros;
};

TEST_F(VistrelStat, PrintsOneRecordPerFileSeparatedByAnEmptyLine) {
  const Result r = RunStat({hello, zeros});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, HelloRecord() + "\n" + ZerosRecord());
}

TEST_F(VistrelStat, ReadoutAddsTheFiveLinesOfOneValue) {
  const Result r = RunStat({"--readout", "65", hello, "--readout=108", zeros});
  EXPECT_EQ(r.status, 0);
  // The last --readout counts, for every file.
  EXPECT_EQ(r.out, HelloRecord() + "Count: 2\nNum: 108\nHex: $6C\nChr: l\nPercent: 33.33%\n\n" + ZerosRecord() +
                       "Count: 0\nNum: 108\nHex: $6C\nChr: l\nPercent: 0.00%\n");

  const Result a = RunStat({"--readout", "65", hello});
  EXPECT_EQ(a.out, HelloRecord() + "Count: 0\nNum: 065\nHex: $41\nChr: A\nPercent: 0.00%\n");
  // A value that is no byte is a usage error that quotes it, in any spelling.
  EXPECT_EQ(RunStat({"--readout", "0x41", hello}).out, a.out);
  for (const char* value : {"256", "-5", "0x100"}) {
    const Result outside = RunStat({"--readout", value, hello});
    EXPECT_EQ(outside.status, 2);
    EXPECT_EQ(outside.out, "");
    EXPECT_TRUE(outside.err.starts_with("vistrel-stat: --readout '" + std::string(value) + "': a byte value is a number "
                                        "from 0 to 255"))
        << outside.err;
  }
}

TEST_F(VistrelStat, IgnoreZeroAndBarWidthChangeTheFigures) {
  EXPECT_EQ(RunStat({"--ignore-zero", zeros}).out, ZerosRecord("33.33%"));
  EXPECT_EQ(RunStat({"--bar-width", "64", hello}).out, HelloRecord("64"));
  EXPECT_EQ(RunStat({"--bar-width=1", hello}).out, HelloRecord("1"));
}

TEST_F(VistrelStat, UnreadableFilesAreReportedAndTheOthersPrinted) {
  const std::string missing = dir / "missing";
  const Result r = RunStat({hello, missing, dir.Path(), zeros});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, HelloRecord() + "\n" + ZerosRecord());
  EXPECT_EQ(r.err, "vistrel-stat: cannot read '" + missing + "': No such file or directory\n" +
                       "vistrel-stat: cannot read '" + dir.Path() + "': Is a directory\n");

  // No empty line before the first record printed.
  const Result first = RunStat({missing, hello});
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(first.out, HelloRecord());

  const Result none = RunStat({missing});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
}

// Figures that never reached their reader must not pass for success.
TEST_F(VistrelStat, FailedOutputIsAnError) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Counts, the help, the version and a search alike.
  for (const std::vector<std::string>& args : {std::vector<std::string>{hello}, std::vector<std::string>{"--help"},
                                               std::vector<std::string>{"--version"},
                                               std::vector<std::string>{"--find", "0x6c", hello}}) {
    SCOPED_TRACE(args[0]);
    const Result r = RunStat(args, {}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vistrel-stat: cannot write the output: No space left on device\n");
  }
}

// The system's reason survives output that fails while it is being printed,
// long before the last flush: more than a buffer of CSV rows.
TEST_F(VistrelStat, FailedOutputKeepsTheSystemsReason) {
  // Ignored signals stay ignored in the program: a write to a closed pipe
  // then fails with EPIPE instead of ending the program.
  struct IgnorePipeSignal {
    IgnorePipeSignal() { std::signal(SIGPIPE, SIG_IGN); }
    ~IgnorePipeSignal() { std::signal(SIGPIPE, SIG_DFL); }
  } ignore;
  struct Case {
    const char* output;
    int error;
  };
  for (const Case c : {Case{"/dev/full", ENOSPC}, Case{kClosedPipe, EPIPE}}) {
    if (c.error == ENOSPC && ::access("/dev/full", W_OK) != 0) continue;
    for (const std::vector<std::string>& args : {std::vector<std::string>{hello},
                                                 std::vector<std::string>{"--format", "csv", hello, zeros, hello}}) {
      SCOPED_TRACE(std::string(c.output) + " " + args[0]);
      const Result r = RunStat(args, {}, c.output);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, std::string("vistrel-stat: cannot write the output: ") + std::strerror(c.error) + "\n");
    }
  }
}

TEST_F(VistrelStat, PathsArePrintedAsGiven) {
  const Result r = RunStat({"--", "hello.txt", "./zeros"}, dir.Path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "hello.txt" + HelloRecord().substr(hello.size()) + "\n./zeros" + ZerosRecord().substr(zeros.size()));

  // After "--" a name that starts with '-' is a file.
  dir.Write("-odd", "hello\n");
  const Result odd = RunStat({"--", "-odd"}, dir.Path());
  EXPECT_EQ(odd.status, 0);
  EXPECT_EQ(odd.out, "-odd" + HelloRecord().substr(hello.size()));
}

TEST_F(VistrelStat, BadUsageExitsWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bar-width", "0", hello},  {"--bar-width", "65", hello}, {"--bar-width", "abc", hello},
      {"--bar-width=", hello},      {"--bar-width", "4x", hello}, {hello, "--bar-width"},
      {"--readout", "x", hello},    {"--frobnicate", hello},      {"-z", hello},
      {"--ignore-zero=1", hello},
      {"--table=", hello},          {"--table", "t.vtb", hello, zeros},
      {"-", "-"},                   {"-", hello, "-"},
  };
  ExpectUsageErrors(cases);
}

TEST_F(VistrelStat, UsageErrorIsOneLineAndThePointerToTheHelp) {
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"--frobnicate", "x"}, "unknown option '--frobnicate'"},
      {{"-z", "x"}, "unknown option '-z'"},
      {{"x", "--bar-width"}, "missing value after '--bar-width'"},
      {{"--ignore-zero=1", "x"}, "unexpected value after '--ignore-zero'"},
      {{"--jobs=0", "x"}, "--jobs '0': the number of jobs is a number from 1 to 64 (decimal or 0x hex)"},
      {{"--offset", "4 KiB", "x"},
       "--offset '4 KiB': the offset is a number from 0 up (decimal or 0x hex; K, M, G or KiB, MiB, GiB)"},
      // An option that is not text comes back byte for byte.
      {{"--\xE9t\xE9", "x"}, "unknown option '--\xE9t\xE9'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const Result r = RunStat(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vistrel-stat: " + c.reason + "\nTry 'vistrel-stat --help'.\n");
  }
}

TEST_F(VistrelStat, OptionValuesAndFilesKeepTheirBytes) {
  // Latin-1 names, not UTF-8, one with '=' in it: both forms of the option
  // and the FILE reach the program unchanged.
  const std::string odd = dir.Write("caf\xE9=1", "hello\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--compare=" + odd, odd}, std::vector<std::string>{"--compare", odd, "--", odd}}) {
    const Result r = RunStat(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, odd + HelloRecord().substr(hello.size()) + "Divergence from " + odd + ": 0.000000\n");
  }
}

TEST_F(VistrelStat, TableRoundTripsTheCounts) {
  const std::string table = dir / "zeros.vtb";
  const Result write = RunStat({"--table", table, zeros});
  EXPECT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(write.out, zeros + ZerosRecord().substr(zeros.size()));
  ByteHistogram counted, stored;
  ASSERT_TRUE(CountFileBytes(zeros, counted));
  ASSERT_TRUE(LoadTableFile(table, stored));
  EXPECT_EQ(stored, counted);

  // A table that cannot be written is an error; the figures still print.
  const Result fail = RunStat({"--table", dir / "no/such/folder.vtb", zeros});
  EXPECT_EQ(fail.status, 1);
  EXPECT_NE(fail.err.find("cannot write table"), std::string::npos) << fail.err;
}

TEST_F(VistrelStat, HelpAndVersionExitWithZero) {
  for (const char* help : {"--help", "-h"}) {
    const Result r = RunStat({help, hello});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("Usage: vistrel-stat [--ignore-zero] [--bar-width N] [--readout V] FILE...\n"));
    EXPECT_EQ(r.err, "");
  }
  const Result version = RunStat({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vistrel-stat 12.01.14\n");
  EXPECT_EQ(version.err, "");
}

}  // namespace

namespace {

// "hello\n" worked by hand: entropy (4/6) log2 6 + (1/3) log2 3; chi-square
// 256 * 8 / 6 - 6; p = Q(127.5, chi / 2) (mpmath); mean 542 / 6.
TEST_F(VistrelStat, StatsAddTheFiguresAfterTheStatusTexts) {
  const Result r = RunStat({"--stats", hello, "--readout", "108"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, HelloRecord() +
                       "Size: 6 bytes\nDistinct values: 5\nEntropy: 2.251629 bits per byte\nOrder-0 saving: 71.85%\n"
                       "Chi-square: 335.33 (p = 0.0005)\nMean value: 90.3333\nPeak: 108 ($6C), 2 times, 33.33%\n"
                       "Printable ASCII: 100.00%\nZero bytes: 0.00%\n"
                       "Serial correlation: -0.223779\nMonte Carlo pi: 4.000000 (error 27.32%)\n"
                       "Type: ASCII text\n"
                       "Count: 2\nNum: 108\nHex: $6C\nChr: l\nPercent: 33.33%\n");

  const Result empty = RunStat({"--stats", dir.Write("empty", "")});
  EXPECT_EQ(empty.status, 0);
  EXPECT_NE(empty.out.find("Size: 0 bytes\nDistinct values: 0\nEntropy: 0.000000 bits per byte\nOrder-0 saving: 0.00%\n"
                           "Chi-square: n/a\nMean value: n/a\nPeak: n/a\nPrintable ASCII: 0.00%\nZero bytes: 0.00%\n"
                           "Serial correlation: undefined\nMonte Carlo pi: n/a\n"),
            std::string::npos)
      << empty.out;
}

std::vector<QJsonObject> JsonLines(const std::string& out) {
  std::vector<QJsonObject> records;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out.substr(start, end - start)), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(doc.isObject());
    records.push_back(doc.object());
  }
  EXPECT_EQ(start, out.size()) << "the last line must end in a line feed";
  return records;
}

TEST_F(VistrelStat, JsonHasOneParsableObjectPerFile) {
  const std::string empty = dir.Write("empty", "");
  const Result r = RunStat({"--format", "json", hello, dir / "missing", zeros, empty});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vistrel-stat: cannot read '" + (dir / "missing") + "': No such file or directory\n");
  const std::vector<QJsonObject> records = JsonLines(r.out);
  ASSERT_EQ(records.size(), 3u);

  const std::vector<std::string> paths = {hello, zeros, empty};
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    const QJsonObject& o = records[i];
    ByteHistogram h;
    ASSERT_TRUE(CountFileBytes(paths[i], h));
    const ByteFigures f = ComputeByteFigures(h);
    EXPECT_EQ(o.value("path").toString().toStdString(), paths[i]);
    EXPECT_EQ(o.value("size").toInteger(), h.Total);
    const QJsonArray counts = o.value("counts").toArray();
    ASSERT_EQ(counts.size(), 256);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(counts[v].toInteger(), static_cast<qint64>(h.Counts[v])) << v;
    // Full precision: every double reads back as the same double.
    EXPECT_EQ(o.value("entropy").toDouble(), f.Entropy);
    EXPECT_EQ(o.value("chi_square").toDouble(), f.ChiSquare);
    EXPECT_EQ(o.value("chi_square_p").toDouble(), f.ChiSquareP);
    EXPECT_EQ(o.value("mean").toDouble(), f.Mean);
    EXPECT_EQ(o.value("distinct").toInt(-1), f.Distinct);
    EXPECT_EQ(o.value("peak_value").toInt(-1), f.PeakValue);
    EXPECT_EQ(o.value("peak_count").toInteger(-1), static_cast<qint64>(f.PeakCount));
    EXPECT_EQ(o.value("printable_share").toDouble(), f.PrintableShare);
    EXPECT_EQ(o.value("zero_share").toDouble(), f.ZeroShare);
    EXPECT_FALSE(o.contains("compare"));
    EXPECT_FALSE(o.contains("closest"));
  }
  EXPECT_DOUBLE_EQ(records[0].value("entropy").toDouble(), 2.2516291673878228);
  EXPECT_DOUBLE_EQ(records[1].value("chi_square").toDouble(), 256.0 * (2000 * 2000 + 1000 * 1000) / 3000 - 3000);
  EXPECT_EQ(records[1].value("mean").toDouble(), 40.0);
  EXPECT_EQ(records[2].value("chi_square_p").toDouble(), 1.0);
}

// A name that is not UTF-8 is kept byte for byte: each stray byte becomes
// the lone surrogate U+DC00 + byte.
TEST_F(VistrelStat, JsonEscapesPathsThatAreNotUtf8) {
  const std::string latin1 = dir.Write("caf\xE9", "x");
  const std::string utf8 = dir.Write("caf\xC3\xA9 \"q\"", "x");
  const Result r = RunStat({"--format=json", latin1, utf8});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("caf\\udce9\""), std::string::npos) << r.out;
  const std::vector<QJsonObject> records = JsonLines(r.out);
  ASSERT_EQ(records.size(), 2u);
  const QString escaped = records[0].value("path").toString();
  ASSERT_EQ(escaped.size(), static_cast<qsizetype>(latin1.size()));
  EXPECT_EQ(escaped.back().unicode(), 0xDCE9);
  EXPECT_EQ(escaped.chopped(1).toStdString(), latin1.substr(0, latin1.size() - 1));
  EXPECT_EQ(records[1].value("path").toString().toStdString(), utf8);
}

TEST_F(VistrelStat, CsvHasAHeaderAnd256RowsPerFile) {
  const std::string comma = dir.Write("a,\"b\"", "hello\n");
  const Result r = RunStat({"--format", "csv", dir / "missing", hello, comma});
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(r.out.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 1u + 2 * 256);
  EXPECT_EQ(lines[0], "path,value,count,share");
  EXPECT_EQ(lines[1], hello + ",0,0,0");
  EXPECT_EQ(lines[1 + 'l'], hello + ",108,2,0.3333333333333333");
  EXPECT_EQ(lines[1 + 'h'], hello + ",104,1,0.16666666666666666");
  EXPECT_EQ(lines[256], hello + ",255,0,0");
  // A field with a comma or a quote is quoted, its quotes doubled.
  const std::string quoted = "\"" + dir.Path() + "/a,\"\"b\"\"\"";
  EXPECT_EQ(lines[257], quoted + ",0,0,0");
  EXPECT_EQ(lines[257 + 'l'], quoted + ",108,2,0.3333333333333333");
}

TEST_F(VistrelStat, FormatOptionsRefuseBadUse) {
  const std::vector<std::vector<std::string>> cases = {
      {"--format", "xml", hello}, {"--format=", hello},          {"--format", "json", "--stats", hello},
      {"--stats=1", hello},       {"--format=csv", "--readout", "1", hello},
  };
  ExpectUsageErrors(cases);
  // text is today's output.
  EXPECT_EQ(RunStat({"--format", "text", hello}).out, HelloRecord());
}

}  // namespace

namespace {

// The record without its first line, the path.
std::string WithoutPath(const std::string& record) { return record.substr(record.find('\n') + 1); }

TEST_F(VistrelStat, OneOrTwoJobsGiveTheSameOutput) {
  std::string data(5'000'017, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 / 7);
  const std::string big = dir.Write("big", data);
  const Result one = RunStat({"--jobs", "1", "--stats", "--map", "9", big, hello});
  const Result two = RunStat({"--jobs=2", "--stats", "--map", "9", big, hello});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(one.out, two.out);
  EXPECT_NE(one.out.find("Data Size: 5,000,017\n"), std::string::npos) << one.out;
}

TEST_F(VistrelStat, DashCountsStandardInput) {
  const Result fromFile = RunStat({zeros});
  const Result fromInput = RunStat({"-", hello}, {}, nullptr, zeros.c_str());
  EXPECT_EQ(fromInput.status, 0) << fromInput.err;
  EXPECT_EQ(fromInput.out, "-\n" + WithoutPath(fromFile.out) + "\n" + HelloRecord());
  // No FILE at all reads standard input, as wc and ent do.
  const Result none = RunStat({"--stats"}, {}, nullptr, zeros.c_str());
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, RunStat({"--stats", "-"}, {}, nullptr, zeros.c_str()).out);
  EXPECT_TRUE(none.out.starts_with("-\n")) << none.out;
}

// A range gives the record of a file holding just those bytes.
TEST_F(VistrelStat, OffsetAndLengthCountThatRangeOnly) {
  std::string data(3000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  const std::string file = dir.Write("data", data);
  const struct {
    std::vector<std::string> args;
    std::size_t offset, length;
  } cases[] = {
      {{"--offset", "0x4", "--length", "4"}, 4, 4},   {{"--offset", "1K"}, 1024, 1976},
      {{"--length", "2k"}, 0, 2048},                  {{"--offset=2999"}, 2999, 1},
      {{"--offset", "3000"}, 3000, 0},                {{"--offset", "0X10", "--length", "0"}, 16, 0},
      {{"--offset", "100", "--length", "0xA00"}, 100, 2560},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    std::vector<std::string> args = c.args;
    args.push_back(file);
    const Result r = RunStat(args);
    const Result expected = RunStat({dir.Write("extract", data.substr(c.offset, c.length))});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(WithoutPath(r.out), WithoutPath(expected.out));
  }
  for (const auto& pastEnd : std::vector<std::vector<std::string>>{{"--offset", "3001"}, {"--length", "3001"},
                                                                  {"--offset", "1G", "--length", "1"}}) {
    std::vector<std::string> args = pastEnd;
    args.push_back(file);
    const Result r = RunStat(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("past the end of the file (3000 bytes)"), std::string::npos) << r.err;
  }
}

TEST_F(VistrelStat, CountingOptionsRefuseBadUse) {
  const std::vector<std::vector<std::string>> cases = {
      {"--jobs", "0", hello},     {"--jobs", "65", hello},       {"--jobs", "x", hello},
      {"--offset", "x", hello},   {"--offset", "0x", hello},     {"--offset", "1T", hello},
      {"--offset", "-1", hello},  {"--length", "1KB", hello},    {"--length", "0x1g0", hello},
      {"--length", "99999999999G", hello},                       {"--map", "0", hello},
      {"--map", "2", "-"},        {"--offset", "1", "-"},        {"--format", "csv", "--map", "2", hello},
  };
  ExpectUsageErrors(cases);
}

// Zeros, then every byte value equally often: entropy 0, then 8.
TEST_F(VistrelStat, MapPrintsTheEntropyOfEachBlock) {
  std::string data(1024, '\0');
  for (int i = 0; i < 1024; ++i) data += static_cast<char>(i);
  const std::string file = dir.Write("halves", data);
  const Result text = RunStat({"--map", "2", file});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(text.out.ends_with("\nMap: 0.00 8.00\n")) << text.out;
  const Result three = RunStat({"--map", "3", "--offset", "512", file});
  EXPECT_TRUE(three.out.ends_with("\nMap: 0.00 8.00 8.00\n")) << three.out;
  const Result json = RunStat({"--format", "json", "--map", "2", file});
  const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_EQ(record.value("entropy_map").toArray(), QJsonArray({0, 8}));
  EXPECT_EQ(record.value("size").toInt(), 2048);
}

// Exactly N blocks whenever the range holds N bytes; one a byte when it is
// shorter.
TEST_F(VistrelStat, MapGivesExactlyTheBlocksAskedFor) {
  struct Case {
    std::size_t size;
    const char* blocks;
    qsizetype values;
  };
  for (const Case c : {Case{9, "4", 4}, Case{1'000'000, "999999", 999'999}, Case{1'000'000, "1000000", 1'000'000},
                       Case{3, "10", 3}}) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, --map " << c.blocks);
    std::string data(c.size, '\0');
    for (std::size_t i = 0; i < c.size; ++i) data[i] = static_cast<char>(i * 7 % 251);
    const std::string file = dir.Write("blocks", data);
    const Result json = RunStat({"--format", "json", "--map", c.blocks, file});
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(record.value("entropy_map").toArray().size(), c.values);
  }
  // 9 bytes in 4 blocks: 2, 2, 2 and 3 bytes, all different values.
  const std::string nine = dir.Write("nine", "123456789");
  EXPECT_TRUE(RunStat({"--map", "4", nine}).out.ends_with("\nMap: 1.00 1.00 1.00 1.58\n"));
}

// Whether process pid holds path open, polled for up to 20 s.
bool WaitUntilOpen(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (int tries = 0; tries < 2000; ++tries) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
      std::error_code link;
      if (std::filesystem::read_symlink(entry.path(), link) == path) return true;
    }
    ::usleep(10'000);
  }
  return false;
}

// Zeros, text, random bytes and 0xFF at odd offsets: one line a region in
// text, the same regions in JSON, contiguous and covering the file; CSV and
// standard input refuse them.
TEST_F(VistrelStat, RegionsNameEachPartOfAComposedFile) {
  std::string text;
  for (int i = 0; text.size() < 90'000; ++i) {
    text += "The quick brown fox jumps over the lazy dog, line " + std::to_string(i) + ", and then it rests.\n";
  }
  text.resize(90'000);
  std::string random(120'000, '\0');
  std::uint64_t x = 88172645463325252ULL;
  for (char& c : random) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 24);
  }
  const std::string file = dir.Write("composed", std::string(100'000, '\0') + text + random + std::string(50'000, '\xFF'));
  const Result plain = RunStat({"--regions", file});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("\nRegion: 0x00000000-0x0001869f 100000 constant 0x00 0.00 Zero-Padded Binary\n"
                           "Region: 0x000186a0-0x0002e62f 90000 text "),
            std::string::npos)
      << plain.out;
  EXPECT_NE(plain.out.find("\nRegion: 0x0002e630-0x0004baef 120000 random-like 8.00 Random Data\n"
                           "Region: 0x0004baf0-0x00057e3f 50000 constant 0xff 0.00 "),
            std::string::npos)
      << plain.out;

  const Result json = RunStat({"--format", "json", "--regions", file});
  ASSERT_EQ(json.status, 0) << json.err;
  const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  const QJsonArray regions = record.value("regions").toArray();
  ASSERT_EQ(regions.size(), 4);
  const char* kinds[] = {"constant", "text", "random-like", "constant"};
  const int offsets[] = {0, 100'000, 190'000, 310'000, 360'000};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QJsonObject region = regions.at(i).toObject();
    EXPECT_EQ(region.value("offset").toInt(), offsets[i]);
    EXPECT_EQ(region.value("length").toInt(), offsets[i + 1] - offsets[i]);
    EXPECT_EQ(region.value("kind").toString(), QString::fromLatin1(kinds[i]));
    for (const char* key : {"entropy", "chi_square", "chi_square_p", "mean"}) EXPECT_TRUE(region.value(key).isDouble()) << key;
    EXPECT_TRUE(region.value("closest").toObject().value("divergence").isDouble());
    EXPECT_EQ(region.contains("fill"), i == 0 || i == 3);
    // How sure the kind is, the runner-up, and no signature's type here.
    const double confidence = region.value("confidence").toDouble(-1);
    EXPECT_GE(confidence, 0.3);
    EXPECT_LE(confidence, 1);
    EXPECT_NE(region.value("second").toString(), region.value("kind").toString());
    EXPECT_FALSE(region.value("second").toString().isEmpty());
    EXPECT_TRUE(region.contains("type") && region.value("type").isNull());
  }
  EXPECT_EQ(regions.at(3).toObject().value("fill").toInt(), 255);
  EXPECT_EQ(regions.at(2).toObject().value("mean").toDouble(),
            [&] {
              double sum = 0;
              for (const char c : random) sum += static_cast<std::uint8_t>(c);
              return sum / static_cast<double>(random.size());
            }());
  // A range: regions in file offsets, just over the range.
  const Result range = RunStat({"--format", "json", "--regions", "--offset", "150000", "--length", "100000", file});
  const QJsonArray ranged =
      QJsonDocument::fromJson(QByteArray::fromStdString(range.out)).object().value("regions").toArray();
  ASSERT_EQ(ranged.size(), 2);
  EXPECT_EQ(ranged.at(0).toObject().value("offset").toInt(), 150'000);
  EXPECT_EQ(ranged.at(1).toObject().value("offset").toInt(), 190'000);
  EXPECT_EQ(ranged.at(1).toObject().value("length").toInt(), 60'000);
  // The regions' lengths sum to each record's size: they tile the bytes counted.
  for (const Result* each : {&json, &range}) {
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(each->out)).object();
    qint64 sum = 0;
    for (const QJsonValue region : object.value("regions").toArray()) sum += region.toObject().value("length").toInteger();
    EXPECT_EQ(sum, object.value("size").toInteger());
  }
  // A total is no run of bytes: its record has no regions, and null serial
  // figures, which a sum of files does not have.
  const Result total = RunStat({"--format", "json", "--regions", "--total", file, file});
  ASSERT_EQ(total.status, 0) << total.err;
  const QJsonObject totalRecord =
      QJsonDocument::fromJson(QByteArray::fromStdString(total.out.substr(total.out.rfind("\n{") + 1))).object();
  EXPECT_EQ(totalRecord.value("path").toString(), QStringLiteral("total"));
  // The same members as a file record, null where a sum has none.
  EXPECT_TRUE(totalRecord.contains("regions"));
  EXPECT_TRUE(totalRecord.value("regions").isNull());
  EXPECT_TRUE(totalRecord.value("serial_correlation").isNull());
  EXPECT_TRUE(totalRecord.value("monte_carlo_pi").isNull());
  ExpectUsageErrors({{"--format", "csv", "--regions", file}, {"--regions", "-"}, {"--regions", "--map", "4097", file}});
  // Past the end: the usual error, no region.
  const Result past = RunStat({"--regions", "--offset", "1M", file});
  EXPECT_EQ(past.status, 1);
  EXPECT_EQ(past.out, "");
  EXPECT_NE(past.err.find("past the end"), std::string::npos);
}

// --isa: the whole file's instruction set from the pairs of its count, and
// with --regions each code region's, in text and JSON; text is none.
TEST_F(VistrelStat, IsaNamesTheFileAndEachCodeRegion) {
  std::vector<std::uint64_t> starts;
  const std::string file = dir.Write("firmware", ThreeProcessorsCode(&starts));
  const std::string arm64 = dir.Write("arm64", ElfSection("/usr/aarch64-linux-gnu/lib/libgcc_s.so.1", ".text"));
  const Result whole = RunStat({"--isa", arm64});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_NE(whole.out.find("\nISA: arm64 (little, 64-bit) 1.00, second "), std::string::npos) << whole.out;

  const Result plain = RunStat({"--isa", "--regions", file});
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char* isa : {" machine-code ", " ISA x86-64 (little, 64-bit) ", " ISA arm64 (little, 64-bit) ",
                          " ISA riscv64 (little, 64-bit) "}) {
    EXPECT_NE(plain.out.find(isa), std::string::npos) << isa << " in " << plain.out;
  }
  const Result json = RunStat({"--format", "json", "--isa", "--regions", file});
  ASSERT_EQ(json.status, 0) << json.err;
  const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_TRUE(record.value("isa").isObject());
  const QJsonArray regions = record.value("regions").toArray();
  ASSERT_EQ(regions.size(), 3);
  const char* names[] = {"x86-64", "arm64", "riscv64"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QJsonObject isa = regions.at(i).toObject().value("isa").toObject();
    EXPECT_EQ(isa.value("name").toString(), QString::fromLatin1(names[i]));
    EXPECT_EQ(isa.value("endian").toString(), QStringLiteral("little"));
    EXPECT_EQ(isa.value("bits").toInt(), 64);
    EXPECT_GT(isa.value("confidence").toDouble(), 0.9);
    EXPECT_LE(isa.value("confidence").toDouble(), 1.0);
    EXPECT_TRUE(isa.value("second").isString());
  }
  // Without --isa no region carries one.
  const Result without = RunStat({"--format", "json", "--regions", file});
  EXPECT_EQ(without.out.find("\"isa\""), std::string::npos);

  std::string words;
  while (words.size() < 50'000) words += "Nothing here is machine code; it is only words on lines.\n";
  const Result text = RunStat({"--format", "json", "--isa", dir.Write("words", words)});
  EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(text.out)).object().value("isa").isNull()) << text.out;
  EXPECT_NE(RunStat({"--isa", dir / "words"}).out.find("\nISA: none\n"), std::string::npos);
  ExpectUsageErrors({{"--format", "csv", "--isa", file}, {"--isa", "-"}});
}

// The type is what file(1) prints: always in JSON (for standard input, of
// its first bytes), as a Type: line with --stats.
TEST_F(VistrelStat, TypeIsWhatFilePrints) {
  const std::string script = dir.Write("script.sh", "#!/bin/sh\necho hello\n");
  std::string expected;
  if (std::FILE* pipe = ::popen(("file -b -L '" + script + "'").c_str(), "r")) {
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) expected.append(buffer, n);
    ::pclose(pipe);
  }
  if (expected.empty()) GTEST_SKIP() << "file(1) is not installed";
  const Result stats = RunStat({"--stats", script});
  EXPECT_NE(stats.out.find("\nType: " + expected), std::string::npos) << stats.out;
  const Result json = RunStat({"--format", "json", script});
  const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_EQ(record.value("type").toString().toStdString() + "\n", expected);
  EXPECT_EQ(record.value("mime").toString(), "text/x-shellscript");
  const Result piped = RunStat({"--format", "json", "-"}, {}, nullptr, script.c_str());
  const QJsonObject stream = QJsonDocument::fromJson(QByteArray::fromStdString(piped.out)).object();
  EXPECT_EQ(stream.value("type").toString().toStdString() + "\n", expected);
  EXPECT_EQ(stream.value("mime").toString(), "text/x-shellscript");
  EXPECT_EQ(RunStat({script}).out.find("Type:"), std::string::npos);
}

// Ctrl+C stops a count of a terabyte of holes at once, whether the file is
// counted or is the reference to compare with.
TEST_F(VistrelStat, InterruptStopsTheCountWithStatus130) {
  const std::string sparse = dir / "sparse";
  const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);
  ::close(fd);
  for (std::vector<std::string> args : {std::vector<std::string>{sparse},
                                        std::vector<std::string>{"--compare", sparse, hello}}) {
    SCOPED_TRACE(args.front());
    args.insert(args.begin(), VISTREL_STAT_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // The signal goes once the file is open, so that it meets the count and
    // not a start-up slowed by a busy machine.
    ASSERT_TRUE(WaitUntilOpen(pid, sparse)) << "the count never opened " << sparse;
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
  }
}

}  // namespace

namespace {

TEST_F(VistrelStat, CompareAndClosestAddTheirLinesAndMembers) {
  // "hello\n" against a table of the same shares at another size: 0.
  ByteHistogram doubled;
  for (const char c : std::string("hello\nhello\n")) doubled.Counts[static_cast<unsigned char>(c)] += 1;
  const std::string table = dir / "doubled.vtb";
  ASSERT_TRUE(WriteTableFile(table, doubled));
  const Result same = RunStat({"--compare", table, hello});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, HelloRecord() + "Divergence from " + table + ": 0.000000\n");

  // Against a file of other bytes: counted, and disjoint.
  const Result disjoint = RunStat({"--compare=" + zeros, hello});
  EXPECT_EQ(disjoint.out, HelloRecord() + "Divergence from " + zeros + ": 1.000000\n");
  // The readout adds the value's share in the reference, as the window's
  // does; without --compare it keeps its five lines.
  const Result readout = RunStat({"--readout", "108", "--compare", table, hello});
  EXPECT_TRUE(readout.out.ends_with("Percent: 33.33%\nReference: 33.33%\n")) << readout.out;
  EXPECT_TRUE(RunStat({"--readout", "108", hello}).out.ends_with("Percent: 33.33%\n"));

  // The closest of the tables beside the program.
  const std::string folder = std::string(VISTREL_STAT_PATH).substr(0, std::string(VISTREL_STAT_PATH).rfind('/') + 1) + "Generated";
  const std::vector<ReferenceTable> tables = LoadReferenceTables(folder);
  ASSERT_FALSE(tables.empty()) << folder;
  ByteHistogram h;
  ASSERT_TRUE(CountFileBytes(hello, h));
  const auto closest = FindClosestTable(h, tables);
  ASSERT_TRUE(closest);
  const Result near = RunStat({"--closest", "--stats", hello});
  EXPECT_EQ(near.status, 0) << near.err;
  EXPECT_TRUE(near.out.ends_with("\nLooks like: " + closest->Table->Title + " (" +
                                 FormatDivergence(closest->Divergence, 3).toStdString() + ")\n"))
      << near.out;

  const Result json = RunStat({"--format", "json", "--closest", "--compare", table, hello, dir.Write("empty", "")});
  EXPECT_EQ(json.status, 0) << json.err;
  const std::vector<QJsonObject> records = JsonLines(json.out);
  ASSERT_EQ(records.size(), 2u);
  const QJsonObject compare = records[0]["compare"].toObject();
  EXPECT_EQ(compare["reference"].toString().toStdString(), table);
  EXPECT_EQ(compare["divergence"].toDouble(-1), 0.0);
  const QJsonObject nearest = records[0]["closest"].toObject();
  EXPECT_EQ(nearest["name"].toString().toStdString(), closest->Table->Title);
  EXPECT_EQ(nearest["divergence"].toDouble(-1), closest->Divergence);
  // An empty file is like no table; it has no closest member.
  EXPECT_FALSE(records[1].contains("closest"));
  // Nor has it a divergence: it has no shares to compare.
  EXPECT_TRUE(records[1]["compare"].toObject()["divergence"].isNull());
}

// An empty side has no shares: "n/a" and null, whichever side it is, in text,
// JSON and the readout's reference line.
TEST_F(VistrelStat, AnEmptySideOfAComparisonHasNoDivergence) {
  const std::string empty = dir.Write("empty", "");
  struct Case {
    std::string reference, file;
  };
  for (const Case& c : {Case{empty, hello}, Case{empty, empty}, Case{hello, empty}}) {
    SCOPED_TRACE(c.reference + " against " + c.file);
    const Result text = RunStat({"--compare", c.reference, c.file});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(text.out.ends_with("\nDivergence from " + c.reference + ": n/a\n")) << text.out;
    const Result json = RunStat({"--format", "json", "--compare", c.reference, c.file});
    const QJsonObject compare =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object()["compare"].toObject();
    EXPECT_TRUE(compare.contains("divergence"));
    EXPECT_TRUE(compare["divergence"].isNull()) << json.out;
  }
  const Result readout = RunStat({"--readout", "108", "--compare", empty, hello});
  EXPECT_TRUE(readout.out.ends_with("Percent: 33.33%\nReference: n/a\n")) << readout.out;
}

TEST_F(VistrelStat, CompareNeedsAReadableReference) {
  const Result missing = RunStat({"--compare", dir / "none.vtb", hello});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("cannot read the reference"), std::string::npos) << missing.err;
  const Result shortTable = RunStat({"--compare", dir.Write("short.vtb", "abc"), hello});
  EXPECT_EQ(shortTable.status, 1);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--format=csv", "--closest", hello},
                                                std::vector<std::string>{"--format=csv", "--compare", hello, hello},
                                                std::vector<std::string>{"--compare=", hello},
                                                std::vector<std::string>{"--closest=1", hello}}) {
    EXPECT_EQ(RunStat(args).status, 2) << args[0] << " " << args[1];
  }
}

// The pixels of a picture vistrel-stat wrote.
QImage Picture(const std::string& path) { return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32); }

// How many pixels of column x, up from row bottom, differ from the background.
int ColumnHeight(const QImage& image, int x, int bottom) {
  int h = 0;
  while (h <= bottom && image.pixel(x, bottom - h) != qRgb(127, 191, 223)) ++h;
  return h;
}

TEST_F(VistrelStat, PngDrawsTheGraphWithoutADisplay) {
  // 2000 zero bytes and 500 'x' (120, an even value): 'x' stands at a
  // quarter of the peak, so at half its height on the square-root scale.
  const std::string file = dir.Write("quarter", std::string(2000, '\0') + std::string(500, 'x'));
  struct Case {
    std::vector<std::string> args;
    QSize size;
    int barWidth;
    int barsHeight;
    int xHeight;
  };
  const std::vector<Case> cases = {
      {{}, {1024, 256}, 4, 256, 64},
      {{"--bar-width", "1"}, {256, 256}, 1, 256, 64},
      {{"--size", "600x100"}, {600, 100}, 2, 100, 25},  // the bars fit the width
      {{"--size", "400x90", "--bar-width", "3"}, {400, 90}, 3, 90, 22},
      {{"--scale", "sqrt", "--ruler"}, {1024, 256}, 4, 240, 120},
      {{"--scale=sqrt", "--size", "2000x50"}, {2000, 50}, 7, 50, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "defaults" : c.args[0] + " " + c.args[1]);
    std::vector<std::string> args = c.args;
    const std::string out = dir / "out.png";
    std::filesystem::remove(out);
    args.insert(args.end(), {"--png", out, file});
    const Result r = RunStat(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, file.size() + 1), file + "\n");  // the record is printed as ever
    const QImage image = Picture(out);
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(image.pixel(0, 0), qRgb(128, 64, 32));  // value 0 stands full height
    EXPECT_EQ(ColumnHeight(image, c.barWidth - 1, c.barsHeight - 1), c.barsHeight);
    EXPECT_EQ(ColumnHeight(image, c.barWidth, c.barsHeight - 1), 0);
    EXPECT_EQ(ColumnHeight(image, 120 * c.barWidth, c.barsHeight - 1), c.xHeight);
    if (c.barsHeight < c.size.height()) {
      // The ruler: a line along its top and the labelled tick of value 0.
      EXPECT_EQ(image.pixel(300, c.barsHeight), qRgb(128, 64, 32));
      EXPECT_EQ(image.pixel(0, c.size.height() - 1), qRgb(128, 64, 32));
    }
    // Beyond the 256 bars the picture shows the background.
    if (c.size.width() > 256 * c.barWidth) {
      EXPECT_EQ(ColumnHeight(image, c.size.width() - 1, c.size.height() - 1), 0);
    }
  }
}

TEST_F(VistrelStat, PngWithCompareDrawsTheReferenceOverTheBars) {
  // Shares 0.8 and 0.2 against a reference of 0.2 and 0.8: both peaks are
  // 0.8, so bars and outline stand full height and at a quarter (64 of 256).
  const std::string file = dir.Write("quarter", std::string(2000, '\0') + std::string(500, 'x'));
  const std::string reference = dir.Write("swapped", std::string(500, '\0') + std::string(2000, 'x'));
  const std::string out = dir / "compared.png";
  const Result r = RunStat({"--png", out, "--compare", reference, file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Divergence from " + reference + ": "), std::string::npos) << r.out;
  const QImage image = Picture(out);
  ASSERT_EQ(image.size(), QSize(1024, 256));
  const QRgb outline = qRgb(210, 0, 210), bar = qRgb(128, 64, 32), back = qRgb(127, 191, 223);
  // Over value 0's bar, on top of 'x's short one, on the bottom elsewhere.
  EXPECT_EQ(image.pixel(1, 190), bar);
  EXPECT_EQ(image.pixel(1, 191), outline);
  EXPECT_EQ(image.pixel(1, 192), outline);
  EXPECT_EQ(image.pixel(1, 193), bar);
  EXPECT_EQ(image.pixel(120 * 4 + 1, 1), outline);
  EXPECT_EQ(image.pixel(120 * 4 + 1, 2), back);
  EXPECT_EQ(image.pixel(120 * 4 + 1, 256 - 64), bar);
  EXPECT_EQ(image.pixel(50 * 4 + 1, 253), back);
  EXPECT_EQ(image.pixel(50 * 4 + 1, 254), outline);
  EXPECT_EQ(ColumnHeight(image, 0, 255), 256) << "value 0's bar still stands full height";
}

TEST_F(VistrelStat, PngRefusesBadUseAndReportsAFailedWrite) {
  const std::vector<std::vector<std::string>> cases = {
      {"--png", "a.png", hello, zeros}, {"--png=", hello},
      {"--png", "a.png", "--size", "0x10", hello}, {"--png", "a.png", "--size", "100", hello},
      {"--png", "a.png", "--size", "100x", hello}, {"--png", "a.png", "--size", "20000x10", hello},
      {"--png", "a.png", "--scale", "cubic", hello}, {"--ruler", hello}, {"--size", "10x10", hello},
      {"--scale", "log", hello}, {"--png", "a.png", "--ruler=1", hello},
  };
  ExpectUsageErrors(cases, dir.Path());
  EXPECT_FALSE(std::filesystem::exists(dir / "a.png"));

  // A picture that cannot be written: said so, status 1, nothing left.
  const Result r = RunStat({"--png", zeros + "/graph.png", hello});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write picture '" + zeros + "/graph.png'"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, HelloRecord());
}

// An output that exists and is no regular file is written into as a shell
// redirection would, and stays what it was; a folder is an error.
TEST_F(VistrelStat, OutputsIntoFifosAndDevicesKeepThem) {
  FifoReader fifo(dir / "fifo");
  ASSERT_TRUE(fifo.Made());
  for (const char* option : {"--png", "--table"}) {
    SCOPED_TRACE(option);
    fifo.Listen();
    const Result r = RunStat({option, fifo.Path(), hello});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string received = fifo.Received();
    if (option == std::string("--table")) {
      EXPECT_EQ(received.size(), 1024u);
    } else {
      EXPECT_TRUE(received.starts_with("\x89PNG")) << received.size();
    }
    EXPECT_TRUE(IsFifo(fifo.Path()));
  }

  const Result folder = RunStat({"--table", dir.Path(), hello});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find(std::strerror(EISDIR)), std::string::npos) << folder.err;

  const std::string null = dir / "null";
  const std::string full = dir / "full";
  if (const std::string why = MakeCharDevice(null, 1, 3); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = MakeCharDevice(full, 1, 7); !why.empty()) GTEST_SKIP() << why;
  for (const char* option : {"--png", "--table"}) {
    SCOPED_TRACE(option);
    const Result ok = RunStat({option, null, hello});
    EXPECT_EQ(ok.status, 0) << ok.err;
    const Result fail = RunStat({option, full, hello});
    EXPECT_EQ(fail.status, 1);
    EXPECT_NE(fail.err.find(std::strerror(ENOSPC)), std::string::npos) << fail.err;
    EXPECT_TRUE(IsCharDevice(null));
    EXPECT_TRUE(IsCharDevice(full));
  }
}

// Writing onto a file being read would destroy it: refused before anything is
// read or written, whichever name the output gives it.
TEST_F(VistrelStat, OutputOntoAnInputIsRefused) {
  std::filesystem::create_symlink(hello, dir / "soft");
  std::filesystem::create_hard_link(hello, dir / "hard");
  const std::string other = dir / "other";  // does not exist: no clash
  const std::vector<std::vector<std::string>> cases = {
      {"--table", hello, hello},
      {"--png", hello, hello},
      {"--table", dir / "soft", hello},
      {"--png", dir / "hard", hello},
      {"--png", dir / "soft", "--compare", hello, zeros},
      {"--table", hello, "--compare", dir / "hard", zeros},
      {"--png", other, "--table", dir / "hard", hello},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1] + " " + args.back());
    const Result r = RunStat(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("it is the file"), std::string::npos) << r.err;
    EXPECT_EQ(dir.Read("hello.txt"), "hello\n");
    EXPECT_FALSE(std::filesystem::exists(other));
  }
  // Standard input read from the output file is the same case.
  const Result piped = RunStat({"--table", hello, "-"}, {}, nullptr, hello.c_str());
  EXPECT_EQ(piped.status, 1) << piped.err;
  EXPECT_EQ(dir.Read("hello.txt"), "hello\n");
}

}  // namespace

namespace {

// ent's figures, as `ent -t` gives them for the same bytes (and a Python
// script of exact fractions): hello.txt -0.223779 and 4.000000, zeros
// 0.998500 and 4.000000; the same from standard input.
TEST_F(VistrelStat, JsonAndStatsCarryEntsSerialFigures) {
  const std::string empty = dir.Write("empty", "");
  const Result r = RunStat({"--format", "json", hello, zeros, empty});
  EXPECT_EQ(r.status, 0);
  const std::vector<QJsonObject> records = JsonLines(r.out);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_NEAR(records[0].value("serial_correlation").toDouble(), -0.223779, 5e-7);
  EXPECT_EQ(records[0].value("monte_carlo_pi").toDouble(), 4.0);
  EXPECT_NEAR(records[1].value("serial_correlation").toDouble(), 0.998500, 5e-7);
  // Undefined figures are null, not left out.
  EXPECT_TRUE(records[2].value("serial_correlation").isNull());
  EXPECT_TRUE(records[2].value("monte_carlo_pi").isNull());

  const Result piped = RunStat({"--stats", "-"}, {}, nullptr, hello.c_str());
  EXPECT_NE(piped.out.find("Serial correlation: -0.223779\nMonte Carlo pi: 4.000000 (error 27.32%)\n"), std::string::npos)
      << piped.out;
}

std::string PairsFixture() {
  // Every pair of "abcab" and a run of zeros across the threads' seams.
  return "abcab" + std::string(5 << 20, '\0') + "xyz";
}

TEST_F(VistrelStat, PairsCountEverySuccessiveByteOnAnyJobs) {
  const std::string data = PairsFixture();
  const std::string path = dir.Write("pairs", data);
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const Result r = RunStat({"--format", "json", "--pairs", "--jobs", jobs, path});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<QJsonObject> records = JsonLines(r.out);
    ASSERT_EQ(records.size(), 1u);
    const QJsonArray pairs = records[0].value("pairs").toArray();
    ASSERT_EQ(pairs.size(), 65536);
    std::vector<qint64> expected(65536, 0);
    for (std::size_t i = 1; i < data.size(); ++i) {
      ++expected[static_cast<std::uint8_t>(data[i - 1]) * 256 + static_cast<std::uint8_t>(data[i])];
    }
    for (int i = 0; i < 65536; ++i) {
      if (pairs[i].toInteger() != expected[static_cast<std::size_t>(i)]) {
        ADD_FAILURE() << "pair " << i / 256 << "," << i % 256 << ": " << pairs[i].toInteger() << " instead of "
                      << expected[static_cast<std::size_t>(i)];
        break;
      }
    }
  }
  EXPECT_FALSE(JsonLines(RunStat({"--format", "json", path}).out)[0].contains("pairs"));
}

// The map's lit pixels are exactly the pairs present, whatever the size.
TEST_F(VistrelStat, DigramDrawsThePairsPresent) {
  const std::string path = dir.Write("pairs", "abcab\x01\xff");
  const std::vector<std::pair<int, int>> present = {{'a', 'b'}, {'b', 'c'}, {'c', 'a'}, {'b', 1}, {1, 0xff}};
  struct Case {
    std::vector<std::string> size;
    int cellWidth, cellHeight;  // pixels a pair
  };
  for (const Case& c : {Case{{}, 1, 1}, Case{{"--size", "512x768"}, 2, 3}}) {
    std::vector<std::string> args = {"--digram", dir / "map.png"};
    args.insert(args.end(), c.size.begin(), c.size.end());
    args.push_back(path);
    const Result r = RunStat(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(path + "\n")) << r.out;
    const QImage image(QString::fromStdString(dir / "map.png"));
    ASSERT_EQ(image.size(), QSize(256 * c.cellWidth, 256 * c.cellHeight));
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) lit += qGray(image.pixel(x, y)) > 0;
    }
    EXPECT_EQ(lit, static_cast<int>(present.size()) * c.cellWidth * c.cellHeight);
    for (const auto& [a, b] : present) {
      EXPECT_GT(qGray(image.pixel(a * c.cellWidth, b * c.cellHeight)), 0) << a << "," << b;
    }
  }
}

TEST_F(VistrelStat, FindPrintsTheOffsetOrNone) {
  const std::string path = dir.Write("find", "xxAxxxAxx");
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  const Case cases[] = {
      {{"--find", "65"}, "2\n"},
      {{"--find", "65", "--offset", "2"}, "2\n"},
      {{"--find", "65", "--offset", "3"}, "6\n"},
      {{"--find=65", "--offset", "7"}, "none\n"},
      {{"--find", "65", "--offset", "3", "--length", "3"}, "none\n"},
      {{"--find", "65", "--offset", "9"}, "none\n"},  // the empty range at the end, as a count takes it
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(path);
    const Result r = RunStat(args);
    EXPECT_EQ(r.status, 0) << c.out;
    EXPECT_EQ(r.out, c.out);
  }
  // A range past the end is the count's error, whatever its sum would wrap
  // to: never "none", never a range cut short.
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } pastTheEnd[] = {
      {{"--find", "65", "--offset", "100"}, "The range starts past the end of the file (9 bytes)"},
      {{"--find", "65", "--offset", "10"}, "The range starts past the end of the file (9 bytes)"},
      {{"--find", "65", "--offset", "1", "--length", "0xFFFFFFFFFFFFFFFF"}, "The range ends past the end of the file (9 bytes)"},
      {{"--find", "65", "--offset", "1", "--length", "0xFFFFFFFFFFFFFFFE"}, "The range ends past the end of the file (9 bytes)"},
      {{"--find", "65", "--length", "1G"}, "The range ends past the end of the file (9 bytes)"},
      {{"--find", "65", "--offset", "3", "--length", "7"}, "The range ends past the end of the file (9 bytes)"},
  };
  for (const auto& c : pastTheEnd) {
    std::vector<std::string> args = c.args;
    args.push_back(path);
    const Result r = RunStat(args);
    SCOPED_TRACE(args[2] + " " + args.back());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vistrel-stat: cannot read '" + path + "': " + c.reason + "\n");
    // The count of the same range says the same.
    args.erase(args.begin(), args.begin() + 2);
    EXPECT_EQ(RunStat(args).err, r.err);
  }
  const Result missing = RunStat({"--find", "65", dir / "missing"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

TEST_F(VistrelStat, PairOptionsRefuseBadUse) {
  const std::vector<std::vector<std::string>> cases = {
      {"--pairs", hello},
      {"--format", "csv", "--pairs", hello},
      {"--format", "json", "--pairs", "-"},
      {"--digram", "a.png", hello, zeros},
      {"--digram", "a.png", "--size", "0x5", hello},
      {"--digram=", hello},
      {"--find", "256", hello},
      {"--find", "x", hello},
      {"--find", "1", hello, zeros},
      {"--find", "1", "--stats", hello},
      {"--find", "1", "-"},
  };
  ExpectUsageErrors(cases, dir.Path());
  EXPECT_FALSE(std::filesystem::exists(dir / "a.png"));
}

}  // namespace

namespace {

// 'A' twice in the first of four blocks of 10 bytes, once in the last.
TEST_F(VistrelStat, OccurrencesCountTheValueInEachMapBlock) {
  const std::string path = dir.Write("occurrences", "xAxxAxxxxx" + std::string(20, 'x') + "xxxxxxxxxA");
  const Result text = RunStat({"--map", "4", "--occurrences", "65", path});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\nOccurrences of $41: 2 0 0 1\n"), std::string::npos) << text.out;
  const Result json = RunStat({"--format", "json", "--map", "4", "--occurrences=65", path});
  const std::vector<QJsonObject> records = JsonLines(json.out);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].value("occurrence_map").toArray(), (QJsonArray{2, 0, 0, 1}));
  ExpectUsageErrors({{"--occurrences", "65", path},
                     {"--map", "5000", "--occurrences", "65", path},
                     {"--map", "4", "--occurrences", "256", path}});
}

}  // namespace
