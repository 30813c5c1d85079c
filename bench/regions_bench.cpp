// What regions cost over the map count they stand on: a 1 GiB file of many
// known parts (so many seams), in the page cache, counted with the window's
// map, against the same count followed by FindRegions, and FindRegions
// alone on the counted blocks. After the runs it prints the medians of the
// repetitions and the ratios, in real time and in the CPU time of all the
// process's threads (steadier when others load the machine): regions cost
// what (map + regions) / map - 1 says, and with their instruction sets
// what (map + regions + instruction sets) / map - 1 says, in each clock.
//
//   regions_bench [--benchmark_repetitions=N]   the file goes to $TMPDIR, else /tmp
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "BenchFolder.h"
#include "CountFile.h"
#include "InstructionSet.h"
#include "ReferenceTables.h"
#include "Regions.h"
#include "RunTimes.h"
#include "ZvFile.h"

#ifndef VISTREL_TABLE_FOLDER
#error "VISTREL_TABLE_FOLDER must name the build's Generated folder"
#endif
#ifndef VISTREL_ISA_FOLDER
#define VISTREL_ISA_FOLDER VISTREL_TABLE_FOLDER "/../InstructionSets"
#endif

namespace {

constexpr std::uint64_t kFileBytes = std::uint64_t{1} << 30;
// About 10 MiB a part: a hundred seams or so.
constexpr std::uint64_t kMeanPartBytes = std::uint64_t{10} << 20;

const std::vector<ReferenceTable>& Tables() {
  static const std::vector<ReferenceTable> tables = LoadReferenceTables(VISTREL_TABLE_FOLDER);
  return tables;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// English-like prose.
std::string Prose(std::size_t size, std::uint32_t seed) {
  static constexpr std::string_view kWords[] = {
      "the ",   "of ",    "and ",   "a ",      "to ",     "in ",     "is ",    "byte ",  "file ",  "value ",
      "count ", "which ", "shows ", "each ",   "bar ",    "window ", "status ", "zero ", "tallest ", "pointer ",
      ", ",     ". ",     "\n",     "Vistrel ", "density ", "histogram "};
  std::mt19937 rng(seed);
  std::string out;
  out.reserve(size + 16);
  while (out.size() < size) out += kWords[rng() % std::size(kWords)];
  out.resize(size);
  return out;
}

std::string RandomBytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string out(size, '\0');
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t w = rng();
    std::memcpy(&out[i], &w, 8);
  }
  for (; i < size; ++i) out[i] = static_cast<char>(rng());
  return out;
}

// Machine code of an ordinary build: the shell's file, repeated.
std::string MachineCode(std::size_t size) {
  static const std::string shell = ReadAll("/bin/bash");
  std::string out;
  out.reserve(size);
  while (!shell.empty() && out.size() < size) out.append(shell, 0, std::min(shell.size(), size - out.size()));
  out.resize(size);
  return out;
}

std::string Utf16(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

std::string Base64(std::size_t size, std::uint64_t seed) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937_64 rng(seed);
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = (i % 77 == 76) ? '\n' : kDigits[rng() % 64];
  return out;
}

// Part i of the file: the kinds in turn, of sizes around kMeanPartBytes
// that put no seam on a round offset.
std::string Part(std::size_t i, std::size_t size) {
  switch (i % 7) {
    case 0: return std::string(size, '\0');
    case 1: return Prose(size, static_cast<std::uint32_t>(i));
    case 2: return RandomBytes(size, i);
    case 3: return MachineCode(size);
    case 4: return Utf16(Prose(size / 2 + 1, static_cast<std::uint32_t>(i))).substr(0, size);
    case 5: return Base64(size, i);
    default: return std::string(size, '\xFF');
  }
}

// The composed file, made on first use and removed at exit.
class ComposedFile {
 public:
  const std::string& Path() {
    if (!path_.empty()) return path_;
    path_ = folder_.PathOf("composed");
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<std::uint64_t> sizes(kMeanPartBytes / 2, kMeanPartBytes * 3 / 2);
    std::uint64_t done = 0;
    for (std::size_t i = 0; out && done < kFileBytes; ++i) {
      const std::size_t size = static_cast<std::size_t>(std::min(kFileBytes - done, sizes(rng) | 1));
      const std::string part = Part(i, size);
      if (std::fwrite(part.data(), 1, part.size(), out) != part.size()) break;
      done += part.size();
      parts_ = i + 1;
    }
    if (!out || std::fclose(out) != 0 || done != kFileBytes) {
      std::fprintf(stderr, "cannot write %s\n", path_.c_str());
      std::exit(1);
    }
    // Into the page cache.
    CountResult ignored;
    Count(ignored);
    return path_;
  }

  std::size_t Parts() const { return parts_; }

  bool Count(CountResult& result) {
    CountRequest request;
    request.Path = Path();
    request.MapBlocks = MapBlocksFor(kFileBytes);
    return CountFile(request, result) == CountStatus::Done;
  }

 private:
  BenchFolder folder_{"vistrel-regions-bench"};
  std::string path_;
  std::size_t parts_ = 0;
};

ComposedFile& File() {
  static ComposedFile file;
  return file;
}

void MapCount(benchmark::State& state) {
  CountResult result;
  for (auto _ : state) {
    if (!File().Count(result)) state.SkipWithError("counting failed");
    benchmark::DoNotOptimize(result);
  }
}

void MapCountAndRegions(benchmark::State& state) {
  CountResult result;
  std::size_t regions = 0;
  for (auto _ : state) {
    if (!File().Count(result)) state.SkipWithError("counting failed");
    regions = FindRegions(File().Path(), 0, result.Blocks, Tables()).size();
    benchmark::DoNotOptimize(regions);
  }
  state.counters["regions"] = static_cast<double>(regions);
  state.counters["parts"] = static_cast<double>(File().Parts());
}

// The same with each code region's instruction set named (FindRegions with
// sets): what naming them costs over the regions.
void MapCountRegionsAndIsa(benchmark::State& state) {
  static const std::vector<InstructionSetTable> sets = LoadInstructionSets(VISTREL_ISA_FOLDER);
  if (sets.empty()) state.SkipWithError("no instruction-set tables");
  CountResult result;
  std::size_t named = 0;
  for (auto _ : state) {
    if (!File().Count(result)) state.SkipWithError("counting failed");
    const std::vector<Region> regions = FindRegions(File().Path(), 0, result.Blocks, Tables(), ::pread, nullptr, &sets);
    named = static_cast<std::size_t>(std::count_if(regions.begin(), regions.end(), [](const Region& r) { return r.Isa.has_value(); }));
    benchmark::DoNotOptimize(named);
  }
  state.counters["named"] = static_cast<double>(named);
}

void RegionsAlone(benchmark::State& state) {
  static CountResult result;  // counted once, for every repetition
  if (result.Blocks.Counts.empty() && !File().Count(result)) state.SkipWithError("counting failed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindRegions(File().Path(), 0, result.Blocks, Tables()));
  }
}

// The same with instruction sets: all that regions add to the count, on
// its own, where a profile of it is not drowned by the count's.
void RegionsAndIsaAlone(benchmark::State& state) {
  static const std::vector<InstructionSetTable> sets = LoadInstructionSets(VISTREL_ISA_FOLDER);
  if (sets.empty()) state.SkipWithError("no instruction-set tables");
  static CountResult result;
  if (result.Blocks.Counts.empty() && !File().Count(result)) state.SkipWithError("counting failed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindRegions(File().Path(), 0, result.Blocks, Tables(), ::pread, nullptr, &sets));
  }
}

// Sets the medians of the repetitions against each other once every
// benchmark has run, in real time and in the process's CPU time (steadier
// than real time under load from elsewhere).
class RatioReporter : public RunTimesReporter {
 public:
  void PrintRatios() const {
    for (const Clock clock : {Clock::Real, Clock::Cpu}) {
      const char* what = clock == Clock::Real ? "real time" : "CPU time of the process";
      const double map = Median("MapCount", clock);
      const double both = Median("MapCountAndRegions", clock);
      const double alone = Median("RegionsAlone", clock);
      if (map <= 0) continue;
      std::printf("\n%s, medians: map count %.1f ms, map count + regions %.1f ms, regions alone %.1f ms\n", what,
                  map * 1e3, both * 1e3, alone * 1e3);
      if (both > 0) std::printf("(map + regions) / map = %.3f: regions cost %.1f%%\n", both / map, (both / map - 1) * 100);
      if (alone > 0) std::printf("regions alone / map = %.3f\n", alone / map);
      const double isaAlone = Median("RegionsAndIsaAlone", clock);
      if (isaAlone > 0) {
        std::printf("regions and instruction sets alone %.1f ms: / map = %.3f\n", isaAlone * 1e3, isaAlone / map);
      }
      const double isa = Median("MapCountRegionsAndIsa", clock);
      if (isa > 0 && both > 0) {
        std::printf("map + regions + instruction sets %.1f ms: / (map + regions) = %.3f, %.1f%% more\n", isa * 1e3,
                    isa / both, (isa / both - 1) * 100);
      }
      // The goal: regions, signatures, evidence and instruction sets all
      // included, at most 10% over the map count, in this clock.
      if (isa > 0) {
        std::printf("(map + regions + instruction sets) / map = %.3f: all that regions add costs %.1f%% in %s"
                    " (the goal is at most 10%%)\n",
                    isa / map, (isa / map - 1) * 100, clock == Clock::Real ? "real time" : "CPU time");
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  using Function = void (*)(benchmark::State&);
  const std::pair<const char*, Function> runs[] = {
      {"MapCount", MapCount}, {"MapCountAndRegions", MapCountAndRegions}, {"RegionsAlone", RegionsAlone},
      {"MapCountRegionsAndIsa", MapCountRegionsAndIsa}, {"RegionsAndIsaAlone", RegionsAndIsaAlone}};
  for (const auto& [name, function] : runs) {
    benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Iterations(1);
  }
  // Nine repetitions of each, interleaved, so that a burst of load from
  // elsewhere falls on all alike (flags given override these).
  std::string repeat = "--benchmark_repetitions=9";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, {repeat.data(), interleave.data()});
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  if (Tables().empty()) {
    std::fprintf(stderr, "no reference tables in %s\n", VISTREL_TABLE_FOLDER);
    return 1;
  }
  File().Path();  // made before the first run, not in it
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
