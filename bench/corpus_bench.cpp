// Many small files: vistrel-stat over a corpus of a few thousand files
// (regular, under 2 MiB, every k-th of a sorted walk of /usr/lib, or of the
// folder VISTREL_CORPUS names), in text, CSV, JSON and JSON --no-type, as
// whole processes taken in turn, each run's real time and the CPU time of
// the child; then the ratios of each format to text, paired run by run (the
// goal: JSON at most 1.2 times text). The type JSON adds is libmagic's, so
// a second table types the same files in this process with libmagic under
// each of its options that skip work, and shows what each saves and how
// many answers it changes against file(1)'s own (both questions, the
// description and the MIME type).
//
//   corpus_bench [--benchmark_filter=...]   VISTREL_CORPUS=FOLDER VISTREL_CORPUS_FILES=N
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <magic.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "BenchFolder.h"

#ifndef VISTREL_STAT_PATH
#error "VISTREL_STAT_PATH must name the vistrel-stat program under test"
#endif

extern char** environ;

namespace {

constexpr std::uintmax_t kSmallBytes = std::uintmax_t{2} << 20;

// The corpus: its files, and a NUL-separated list of them for --files0-from.
struct Corpus {
  std::vector<std::string> Paths;
  std::string List;
  std::uintmax_t Bytes = 0;
};

const Corpus& TheCorpus() {
  static BenchFolder folder("vistrel-corpus-bench");
  static const Corpus corpus = [] {
    const char* root = std::getenv("VISTREL_CORPUS");
    const char* wanted = std::getenv("VISTREL_CORPUS_FILES");
    const std::size_t files = wanted && *wanted ? std::strtoul(wanted, nullptr, 10) : 4000;
    std::vector<std::string> all;
    std::error_code error;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    for (std::filesystem::recursive_directory_iterator it(root && *root ? root : "/usr/lib", options, error), end;
         !error && it != end; it.increment(error)) {
      if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
      const std::uintmax_t size = it->file_size(error);
      if (error || size >= kSmallBytes || ::access(it->path().c_str(), R_OK) != 0) continue;
      all.push_back(it->path().string());
    }
    std::sort(all.begin(), all.end());
    Corpus chosen;
    const std::size_t step = std::max<std::size_t>(1, all.size() / std::max<std::size_t>(files, 1));
    for (std::size_t i = step - 1; i < all.size() && chosen.Paths.size() < files; i += step) {
      chosen.Paths.push_back(all[i]);
      chosen.Bytes += std::filesystem::file_size(all[i], error);
    }
    chosen.List = folder.PathOf("list");
    std::ofstream list(chosen.List, std::ios::binary);
    for (const std::string& path : chosen.Paths) list << path << '\0';
    return chosen;
  }();
  return corpus;
}

struct RunTime {
  double Real = 0;
  double Cpu = 0;  // the child's user and system time
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Runs vistrel-stat with arguments, its output thrown away.
RunTime RunStat(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {VISTREL_STAT_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot run %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  RunTime time;
  time.Real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  time.Cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "%s ended with status %d\n", argv[0], status);
    std::exit(1);
  }
  return time;
}

struct Format {
  const char* Name;
  std::vector<std::string> Arguments;
};

const std::vector<Format> kFormats = {
    {"text", {"--format", "text"}},
    {"csv", {"--format", "csv"}},
    {"json", {"--format", "json"}},
    {"json --no-type", {"--format", "json", "--no-type"}},
};

// Each format's times, run by run: the formats take turns in each
// iteration, so that a ratio compares runs made side by side.
std::map<std::string, std::vector<RunTime>> g_times;

void Formats(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  RunStat({"--files0-from", corpus.List});  // reads the files into the page cache
  for (auto _ : state) {
    double real = 0;
    for (const Format& format : kFormats) {
      std::vector<std::string> arguments = format.Arguments;
      arguments.insert(arguments.end(), {"--files0-from", corpus.List});
      const RunTime time = RunStat(arguments);
      g_times[format.Name].push_back(time);
      real += time.Real;
    }
    state.SetIterationTime(real);
  }
  state.counters["files"] = static_cast<double>(corpus.Paths.size());
  state.counters["MB"] = static_cast<double>(corpus.Bytes) / 1e6;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintFormats() {
  const std::vector<RunTime>& text = g_times["text"];
  if (text.empty()) return;
  const Corpus& corpus = TheCorpus();
  std::printf("\n%zu files, %.1f MB; medians of %zu runs each, ratios to text paired run by run\n",
              corpus.Paths.size(), static_cast<double>(corpus.Bytes) / 1e6, text.size());
  std::printf("%-16s %9s %9s %12s %12s\n", "format", "real s", "CPU s", "real/text", "CPU/text");
  for (const Format& format : kFormats) {
    const std::vector<RunTime>& times = g_times[format.Name];
    std::vector<double> real, cpu, realRatio, cpuRatio;
    for (std::size_t i = 0; i < times.size() && i < text.size(); ++i) {
      real.push_back(times[i].Real);
      cpu.push_back(times[i].Cpu);
      realRatio.push_back(times[i].Real / text[i].Real);
      cpuRatio.push_back(times[i].Cpu / text[i].Cpu);
    }
    std::printf("%-16s %9.3f %9.3f %12.2f %12.2f\n", format.Name, Median(real), Median(cpu), Median(realRatio),
                Median(cpuRatio));
  }
}

// libmagic under one set of options: what typing the corpus costs and what
// it answers.
struct MagicWay {
  const char* Name;
  int Flags = 0;      // MAGIC_NO_CHECK_* added to MAGIC_SYMLINK | MAGIC_ERROR
  int Parameter = -1;  // a MAGIC_PARAM_*, or none
  std::size_t Value = 0;
  bool Mime = true;    // also asks the MIME type, as vistrel-stat does
};

const std::vector<MagicWay> kMagicWays = {
    {"as file(1): description and MIME type"},
    {"description only (no MIME type)", 0, -1, 0, false},
    {"NO_CHECK_TAR|CDF|COMPRESS", MAGIC_NO_CHECK_TAR | MAGIC_NO_CHECK_CDF | MAGIC_NO_CHECK_COMPRESS},
    {"NO_CHECK_ELF", MAGIC_NO_CHECK_ELF},
    {"NO_CHECK_JSON|CSV", MAGIC_NO_CHECK_JSON | MAGIC_NO_CHECK_CSV},
    {"NO_CHECK_ENCODING", MAGIC_NO_CHECK_ENCODING},
    {"NO_CHECK_TEXT", MAGIC_NO_CHECK_TEXT},
    {"NO_CHECK_SOFT", MAGIC_NO_CHECK_SOFT},
    {"PARAM_REGEX_MAX 4096", 0, MAGIC_PARAM_REGEX_MAX, 4096},
    {"PARAM_REGEX_MAX 1024", 0, MAGIC_PARAM_REGEX_MAX, 1024},
    {"PARAM_BYTES_MAX 65536", 0, MAGIC_PARAM_BYTES_MAX, 65536},
    {"PARAM_ENCODING_MAX 4096", 0, MAGIC_PARAM_ENCODING_MAX, 4096},
};

struct Answers {
  std::vector<std::string> Description, Mime;
  double Cpu = 0;  // seconds of this thread for the last typing of the corpus
};
std::map<std::string, Answers> g_answers;

double ThreadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Magic(benchmark::State& state, const MagicWay& way) {
  const Corpus& corpus = TheCorpus();
  const int flags = MAGIC_SYMLINK | MAGIC_ERROR | way.Flags;
  magic_t cookie = ::magic_open(flags);
  if (!cookie || ::magic_load(cookie, nullptr) != 0 ||
      (way.Parameter >= 0 && ::magic_setparam(cookie, way.Parameter, &way.Value) != 0)) {
    state.SkipWithError("libmagic does not load its database");
    if (cookie) ::magic_close(cookie);
    return;
  }
  Answers answers;
  auto ask = [&](int question, const std::string& path) {
    ::magic_setflags(cookie, question);
    const char* text = ::magic_file(cookie, path.c_str());
    return std::string(text ? text : "(no answer)");
  };
  for (auto _ : state) {
    answers = Answers();
    const double start = ThreadSeconds();
    for (const std::string& path : corpus.Paths) {
      answers.Description.push_back(ask(flags, path));
      answers.Mime.push_back(way.Mime ? ask(flags | MAGIC_MIME_TYPE, path) : "(not asked)");
    }
    answers.Cpu = ThreadSeconds() - start;
  }
  ::magic_close(cookie);
  g_answers[way.Name] = std::move(answers);
}

// "from" -> "to", each from a little before where they first differ, cut
// to 40 characters.
std::string Change(const std::string& from, const std::string& to) {
  const std::size_t same = static_cast<std::size_t>(
      std::mismatch(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(std::min(from.size(), to.size())),
                    to.begin())
          .first -
      from.begin());
  const std::size_t start = same > 16 ? same - 16 : 0;
  std::string change;
  for (const std::string* text : {&from, &to}) {
    if (!change.empty()) change.append(" -> ");
    change.append(start > 0 ? "\"..." : "\"").append(text->substr(start, 40)).append(1, '"');
  }
  return change;
}

void PrintMagicWays() {
  const auto full = g_answers.find(kMagicWays.front().Name);
  if (full == g_answers.end()) return;
  std::printf("\nlibmagic's options on the same files, in this process, one thread: CPU seconds to type them all,\n"
              "and answers that differ from file(1)'s (the most frequent changes below each)\n");
  std::printf("%-40s %7s %12s %10s\n", "options", "CPU s", "descriptions", "MIME types");
  for (const MagicWay& way : kMagicWays) {
    const auto found = g_answers.find(way.Name);
    if (found == g_answers.end()) continue;
    const Answers& a = found->second;
    const Answers& f = full->second;
    std::size_t descriptions = 0, mimes = 0;
    std::map<std::string, int> changes;
    for (std::size_t i = 0; i < a.Description.size() && i < f.Description.size(); ++i) {
      if (a.Description[i] != f.Description[i]) {
        ++descriptions;
        ++changes[Change(f.Description[i], a.Description[i])];
      }
      if (way.Mime && a.Mime[i] != f.Mime[i]) {
        ++mimes;
        ++changes[Change(f.Mime[i], a.Mime[i])];
      }
    }
    std::printf("%-40s %7.2f %12zu %10s\n", way.Name, a.Cpu, descriptions,
                way.Mime ? std::to_string(mimes).c_str() : "not asked");
    std::vector<std::pair<int, std::string>> often;
    for (const auto& [change, count] : changes) often.emplace_back(count, change);
    std::sort(often.rbegin(), often.rend());
    for (std::size_t i = 0; i < often.size() && i < 3; ++i) {
      std::printf("    %5d  %s\n", often[i].first, often[i].second.c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Formats", Formats)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(5);
  for (const MagicWay& way : kMagicWays) {
    benchmark::RegisterBenchmark((std::string("Magic/") + way.Name).c_str(), Magic, way)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintFormats();
  PrintMagicWays();
  benchmark::Shutdown();
  return 0;
}
