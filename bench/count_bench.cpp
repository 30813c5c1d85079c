// Counting speed: the kernel and the pair counter alone on data in memory,
// and CountFile on a 1 GiB file in the page cache against a loop that only
// reads the same file in the same blocks (the read floor): on one thread, on the threads the
// count chooses, with a progress receiver, with the entropy map, with ent's
// serial figures and with the byte-pair counts; and one thread counting the
// file through a memory mapping. The read floor reads into the kind of
// buffer the count reads into (MakeReadBuffer); a table sets it against
// reads into buffers at other offsets past a page boundary (0, 16, 64 and
// 2048 bytes), so that a placement the system's copy is slow at on the
// machine at hand shows up. After the runs it prints, per kind of data,
// each speed as a share of the read floor and what each addition costs.
//
//   count_bench [--benchmark_filter=...]   files go to $TMPDIR, else /tmp
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "BenchFolder.h"
#include "ByteCounter.h"
#include "CountKernel.h"
#include "CountFile.h"
#include "PairCounts.h"
#include "PlacedBuffer.h"
#include "RunTimes.h"
#include "ZvFile.h"

namespace {

constexpr std::size_t kKernelBytes = std::size_t{64} << 20;
constexpr std::size_t kFileBytes = std::size_t{1} << 30;

enum class Kind { Random, Zero, Text };
constexpr std::array kKinds = {Kind::Random, Kind::Zero, Kind::Text};

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::Random: return "Random";
    case Kind::Zero: return "Zero";
    case Kind::Text: return "Text";
  }
  return "?";
}

// Fills data with the kind's bytes; offset keeps successive pieces of one
// file from repeating each other.
void Fill(Kind kind, std::vector<std::uint8_t>& data, std::uint64_t seed) {
  switch (kind) {
    case Kind::Random: {
      std::mt19937_64 rng(seed);
      std::size_t i = 0;
      for (; i + 8 <= data.size(); i += 8) {
        const std::uint64_t w = rng();
        std::memcpy(&data[i], &w, 8);
      }
      for (; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(rng());
      break;
    }
    case Kind::Zero:
      std::fill(data.begin(), data.end(), 0);
      break;
    case Kind::Text: {
      // English-like prose: words of letters, spaces, punctuation, line ends.
      static constexpr std::string_view kWords[] = {
          "the ",   "of ",    "and ",      "a ",     "to ",      "in ",     "is ",   "byte ",  "file ",
          "value ", "count ", "histogram", ", ",     ". ",       "which ",  "shows ", "each ", "bar ",
          "Vistrel ", "window ", "status ", "\r\n",   "density ", "pointer ", "tallest ", "zero ", "\t"};
      std::mt19937 rng(static_cast<std::uint32_t>(seed));
      std::size_t i = 0;
      while (i < data.size()) {
        for (const char c : kWords[rng() % std::size(kWords)]) {
          if (i == data.size()) break;
          data[i++] = static_cast<std::uint8_t>(c);
        }
      }
      break;
    }
  }
}

const std::vector<std::uint8_t>& KernelData(Kind kind) {
  static std::map<Kind, std::vector<std::uint8_t>> cache;
  auto& data = cache[kind];
  if (data.empty()) {
    data.resize(kKernelBytes);
    Fill(kind, data, 1);
  }
  return data;
}

// The 1 GiB test files, made on first use and removed at exit.
class BenchFiles {
 public:
  const std::string& Get(Kind kind) {
    auto& path = paths_[kind];
    if (!path.empty()) return path;
    path = folder_.PathOf(Name(kind));
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::vector<std::uint8_t> piece(std::size_t{16} << 20);
    for (std::size_t done = 0; out && done < kFileBytes; done += piece.size()) {
      Fill(kind, piece, done + 1);
      if (std::fwrite(piece.data(), 1, piece.size(), out) != piece.size()) break;
    }
    if (!out || std::fclose(out) != 0) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
    ReadFloor(path);  // into the page cache
    return path;
  }

  // Reads the whole file in the counting's block size without looking at
  // the bytes, into a buffer placed as the count places its own; returns
  // how many were read.
  static std::uint64_t ReadFloor(const std::string& path) {
    static const PlacedBuffer buffer = MakeReadBuffer(kCountReadSize);
    return ReadInto(path, buffer.get());
  }

  // The same into a buffer pageOffset bytes past a page boundary.
  static std::uint64_t ReadAtPageOffset(const std::string& path, std::size_t pageOffset) {
    static const std::unique_ptr<void, decltype(&std::free)> pages(
        std::aligned_alloc(kPageBytes, kCountReadSize + kPageBytes), &std::free);
    return ReadInto(path, static_cast<std::uint8_t*>(pages.get()) + pageOffset);
  }

  static std::uint64_t ReadInto(const std::string& path, std::uint8_t* buffer) {
    ZvFile file;
    std::uint64_t total = 0;
    if (!OpenForRead(path, file, kModeReadShared)) return 0;
    for (long n; (n = ReadBlock(file, kCountReadSize, buffer)) > 0;) {
      benchmark::DoNotOptimize(buffer);
      total += static_cast<std::uint64_t>(n);
    }
    return total;
  }

 private:
  BenchFolder folder_{"vistrel-bench"};
  std::map<Kind, std::string> paths_;
};

BenchFiles& Files() {
  static BenchFiles files;
  return files;
}

// A counter (the byte counter, or the pair counter with the scan path the
// kernel chooses) alone on data in memory: what it costs without the reads.
template <typename Counter>
void InMemory(benchmark::State& state, Kind kind, CountKernel kernel) {
  const auto& data = KernelData(kind);
  for (auto _ : state) {
    Counter counter(kernel);
    counter.Add(data);
    benchmark::DoNotOptimize(counter.Counts());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// The kernel as the count uses it: one counter takes 256 KiB at a time from
// a read buffer that stays in the cache, as the system's copy leaves it, so
// that its own costs (the table's first touch, its checks and merges) are
// not hidden behind the memory's speed.
void KernelInCache(benchmark::State& state, Kind kind, CountKernel kernel) {
  const auto& data = KernelData(kind);
  const PlacedBuffer buffer = MakeReadBuffer(kCountReadSize);
  std::memcpy(buffer.get(), data.data(), kCountReadSize);
  for (auto _ : state) {
    ByteCounter counter(kernel);
    for (std::size_t done = 0; done < kKernelBytes; done += kCountReadSize) counter.Add(buffer.Bytes());
    benchmark::DoNotOptimize(counter.Counts());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kKernelBytes));
}

// The ways a file is counted: threads (0 = as the count chooses), with or
// without a progress receiver and the entropy map.
struct CountWay {
  const char* Name;
  int Threads;
  bool Progress;
  bool Map;
  bool Serial = false;
  bool Pairs = false;
};
constexpr std::array kWays = {
    CountWay{"Count1", 1, false, false},
    CountWay{"CountN", 0, false, false},
    CountWay{"CountNProgress", 0, true, false},
    CountWay{"CountNMap", 0, false, true},
    CountWay{"CountNSerial", 0, false, false, true, false},
    CountWay{"CountNPairs", 0, false, false, false, true},
};

void Count(benchmark::State& state, Kind kind, CountWay way, CountKernel kernel) {
  CountRequest request;
  request.Path = Files().Get(kind);
  request.Threads = way.Threads;
  request.Kernel = kernel;
  if (way.Map) request.MapBlocks = MapBlocksFor(kFileBytes);
  request.Serial = way.Serial;
  request.Pairs = way.Pairs;
  std::uint64_t reports = 0;
  if (way.Progress) request.Progress = [&reports](std::uint64_t, std::uint64_t) { ++reports; };
  CountResult result;
  for (auto _ : state) {
    if (CountFile(request, result) != CountStatus::Done) state.SkipWithError("counting failed");
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
  state.counters["threads"] = way.Threads ? way.Threads : ChooseThreads(kFileBytes);
}

void ReadFloor(benchmark::State& state, Kind kind) {
  const std::string& path = Files().Get(kind);
  for (auto _ : state) {
    if (BenchFiles::ReadFloor(path) != kFileBytes) state.SkipWithError("reading failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// The page offsets of the placement table.
constexpr std::array<std::size_t, 4> kPageOffsets = {0, 16, 64, 2048};

void ReadPlaced(benchmark::State& state, std::size_t pageOffset) {
  const std::string& path = Files().Get(Kind::Random);
  for (auto _ : state) {
    if (BenchFiles::ReadAtPageOffset(path, pageOffset) != kFileBytes) state.SkipWithError("reading failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// The default kernel on one thread over the file mapped into memory: no
// copy, but page faults. Set against Count1, it shows whether counting
// through a mapping would pay on this machine. The iterations share one
// process, and under a virtual machine's paging a process's first mapping
// of the pages can cost several times what later ones do (here about 4x,
// more than the copy it saves); a vistrel-stat run is always a first.
void CountMapped(benchmark::State& state, Kind kind) {
  const std::string& path = Files().Get(kind);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    void* const at = fd < 0 ? MAP_FAILED : ::mmap(nullptr, kFileBytes, PROT_READ, MAP_SHARED, fd, 0);
    if (fd >= 0) ::close(fd);
    if (at == MAP_FAILED) {
      state.SkipWithError("mapping failed");
      break;
    }
    ByteCounter counter;
    counter.Add({static_cast<const std::uint8_t*>(at), kFileBytes});
    benchmark::DoNotOptimize(counter.Counts());
    ::munmap(at, kFileBytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// Sets the counting against the read floor once every benchmark has run.
class RatioReporter : public RunTimesReporter {
 public:
  // What ent's serial figures and the byte pairs add to the N-thread count
  // in the CPU time of the process, steadier than the time on the clock
  // where other work shares the machine.
  void PrintCpuCosts() const {
    for (const Kind kind : kKinds) {
      const std::string kindName = std::string("/") + Name(kind) + "/";
      const double many = Mean("CountN" + kindName + std::string(KernelName(DefaultKernel())) + "/", Clock::Cpu);
      const double serial = Mean("CountNSerial" + kindName, Clock::Cpu);
      const double pairs = Mean("CountNPairs" + kindName, Clock::Cpu);
      if (many <= 0 || (serial <= 0 && pairs <= 0)) continue;
      auto cost = [&](double t) { return t > 0 ? (t / many - 1) * 100 : 0.0; };
      std::printf("%-6s %s kernel, N threads, in CPU time: serial figures cost %+.1f%%, byte pairs %+.1f%%\n",
                  Name(kind), std::string(KernelName(DefaultKernel())).c_str(), cost(serial), cost(pairs));
    }
  }

  // Each kernel fed from the cache as the count feeds it, in CPU time, and
  // against the scalar kernel.
  void PrintInCache() const {
    for (const Kind kind : kKinds) {
      const std::string kindName = std::string("/") + Name(kind) + "/";
      const double scalar = Mean("KernelInCache" + kindName + "scalar/", Clock::Cpu);
      for (const CountKernel kernel : SupportedKernels()) {
        const double t = Mean("KernelInCache" + kindName + std::string(KernelName(kernel)) + "/", Clock::Cpu);
        if (t <= 0) continue;
        std::printf("%-6s %-7s kernel fed from the cache: %.2f CPU GB/s, %.3f of the scalar kernel's CPU time\n",
                    Name(kind), std::string(KernelName(kernel)).c_str(), kKernelBytes / t / 1e9,
                    scalar > 0 ? t / scalar : 0.0);
      }
    }
  }

  // The pair counter in memory on each path, and its CPU time against the
  // default kernel's count of the same bytes.
  void PrintPairKernels() const {
    for (const Kind kind : kKinds) {
      const std::string kindName = std::string("/") + Name(kind) + "/";
      const double count = Mean("Kernel" + kindName + std::string(KernelName(DefaultKernel())) + "/", Clock::Cpu);
      for (const CountKernel kernel : SupportedKernels()) {
        const double pairs = Mean("Pairs" + kindName + std::string(KernelName(kernel)) + "/", Clock::Cpu);
        if (pairs <= 0) continue;
        std::printf("%-6s pair counter in memory, %s path: %.2f CPU GB/s, %.2fx the CPU time of the %s kernel's"
                    " count\n",
                    Name(kind), std::string(KernelName(kernel)).c_str(), kKernelBytes / pairs / 1e9,
                    count > 0 ? pairs / count : 0.0, std::string(KernelName(DefaultKernel())).c_str());
      }
    }
  }

  // The read speed into buffers at each page offset, on the clock and in
  // CPU time (the copy is the system's time), and against the placement
  // the count uses.
  void PrintPlacements() const {
    const double placed = Mean("ReadFloor/Random/", Clock::Cpu);
    bool header = false;
    for (const std::size_t offset : kPageOffsets) {
      const std::string name = "ReadPlaced/" + std::to_string(offset) + "/";
      const double real = Mean(name), cpu = Mean(name, Clock::Cpu);
      if (real <= 0) continue;
      if (!header) {
        std::printf("\nreads of 1 GiB in the page cache into a buffer at a page offset (the count's: %zu)\n",
                    kReadPlacement);
        std::printf("%11s %10s %10s %16s\n", "page offset", "GB/s", "CPU GB/s", "CPU time/count's");
        header = true;
      }
      std::printf("%11zu %10.2f %10.2f %16.3f\n", offset, kFileBytes / real / 1e9, kFileBytes / cpu / 1e9,
                  placed > 0 ? cpu / placed : 0.0);
    }
  }

  // Per kind and kernel: each kernel's speed in memory, the speeds of one
  // and N threads against the read floor, then (default kernel) what a
  // progress receiver, the map, ent's serial figures and the byte pairs add
  // to the N-thread time.
  void PrintRatios() const {
    bool header = false;
    const int n = ChooseThreads(kFileBytes);
    for (const Kind kind : kKinds) {
      const std::string kindName = std::string("/") + Name(kind) + "/";
      const double floor = Mean("ReadFloor" + kindName);
      for (const CountKernel kernel : SupportedKernels()) {
        const std::string suffix = kindName + std::string(KernelName(kernel)) + "/";
        const double memory = Mean("Kernel" + suffix);
        const double one = Mean("Count1" + suffix);
        const double many = Mean("CountN" + suffix);
        const bool chosen = kernel == DefaultKernel();
        auto extra = [&](const char* way) { return chosen ? Mean(way + kindName) : 0.0; };
        if (floor <= 0 && memory <= 0) continue;
        if (!header) {
          std::printf("\n%-6s %-7s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "data", "kernel", "mem GB/s",
                      "read GB/s", "1T GB/s", "NT GB/s", "1T/floor", "NT/floor", "progress", "map", "serial", "pairs");
          std::printf("%-6s %-7s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "", "", "", "", "",
                      ("N=" + std::to_string(n)).c_str(), "", "", "cost", "cost", "cost", "cost");
          header = true;
        }
        auto speed = [](double t, double bytes) { return t > 0 ? bytes / t / 1e9 : 0.0; };
        auto share = [&](double t) { return t > 0 && floor > 0 ? floor / t : 0.0; };
        auto cost = [&](double t) { return t > 0 && many > 0 ? (t / many - 1) * 100 : 0.0; };
        std::printf("%-6s %-7s %8.2f %8.2f %8.2f %8.2f %8.3f %8.3f %7.1f%% %7.1f%% %7.1f%% %7.1f%%\n", Name(kind),
                    std::string(KernelName(kernel)).c_str(), speed(memory, kKernelBytes), speed(floor, kFileBytes),
                    speed(one, kFileBytes), speed(many, kFileBytes), share(one), share(many),
                    cost(extra("CountNProgress")), cost(extra("CountNMap")), cost(extra("CountNSerial")),
                    cost(extra("CountNPairs")));
      }
    }
    PrintCpuCosts();
    PrintInCache();
    PrintPairKernels();
    PrintPlacements();
    for (const Kind kind : kKinds) {
      const std::string kindName = std::string("/") + Name(kind) + "/";
      const double mapped = Mean("CountMapped" + kindName);
      const double read = Mean("Count1" + kindName + std::string(KernelName(DefaultKernel())) + "/");
      if (mapped <= 0 || read <= 0) continue;
      std::printf("%-6s one thread through a mapping: %.2f GB/s, %.3f of the time reading takes\n", Name(kind),
                  kFileBytes / mapped / 1e9, mapped / read);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<CountKernel> kernels = SupportedKernels();
  for (const Kind kind : kKinds) {
    for (const CountKernel kernel : kernels) {
      const std::string name = std::string("Kernel/") + Name(kind) + "/" + std::string(KernelName(kernel)) + "/";
      benchmark::RegisterBenchmark(name.c_str(), InMemory<ByteCounter>, kind, kernel)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("KernelInCache" + name.substr(6)).c_str(), KernelInCache, kind, kernel)
          ->Unit(benchmark::kMillisecond);
    }
    for (const CountKernel kernel : kernels) {
      const std::string name = std::string("Pairs/") + Name(kind) + "/" + std::string(KernelName(kernel)) + "/";
      benchmark::RegisterBenchmark(name.c_str(), InMemory<PairCounter>, kind, kernel)->Unit(benchmark::kMillisecond);
    }
  }
  for (const Kind kind : kKinds) {
    for (const CountWay& way : kWays) {
      // Counts with a progress receiver, a map, serial figures or pairs
      // measure the default kernel's cost of them; plain counts measure
      // every kernel.
      const bool plain = !way.Progress && !way.Map && !way.Serial && !way.Pairs;
      for (const CountKernel kernel : kernels) {
        if (!plain && kernel != DefaultKernel()) continue;
        std::string name = std::string(way.Name) + "/" + Name(kind) + "/";
        if (plain) name += std::string(KernelName(kernel)) + "/";
        benchmark::RegisterBenchmark(name.c_str(), Count, kind, way, kernel)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->MinTime(2.0);
      }
    }
    benchmark::RegisterBenchmark((std::string("CountMapped/") + Name(kind) + "/").c_str(), CountMapped, kind)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
    benchmark::RegisterBenchmark((std::string("ReadFloor/") + Name(kind) + "/").c_str(), ReadFloor, kind)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
  }
  for (const std::size_t offset : kPageOffsets) {
    benchmark::RegisterBenchmark(("ReadPlaced/" + std::to_string(offset) + "/").c_str(), ReadPlaced, offset)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
