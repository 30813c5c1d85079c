// What tallying a region's sampled windows costs (ByteEvidence::Add on
// 4 KiB windows), for each kind of bytes and each counting kernel this CPU
// runs, against the portable kernel in the same run. Regions sample eight
// windows a region; on regions_bench's 1 GiB file that is some 800 windows.
//
//   evidence_bench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "CountKernel.h"
#include "RegionEvidence.h"
#include "RunTimes.h"

namespace {

constexpr std::size_t kWindows = 64;  // of each kind, each kEvidenceWindow bytes

// A file that cannot be opened gives an empty string, since the stream iterator over a failed
// stream starts at its end.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixed seed makes the text the same on every call. Whole words are added until the size is
// reached, then the cut may fall inside the last one.
std::string Prose(std::size_t size, std::uint32_t seed) {
  static constexpr std::string_view kWords[] = {"the ", "of ", "and ", "a ", "to ", "in ", "is ", "byte ", "file ",
                                                "value ", "count ", "which ", "shows ", "each ", "bar ", ", ", ". ",
                                                "\n", "Vistrel ", "density ", "histogram "};
  std::mt19937 rng(seed);
  std::string out;
  while (out.size() < size) out += kWords[rng() % std::size(kWords)];
  out.resize(size);
  return out;
}

// The bytes of each kind, kWindows windows long.
std::string Kind(std::string_view kind) {
  const std::size_t size = kWindows * kEvidenceWindow;
  // Tally builds its bytes anew for each kernel, so the constant seed is what lets the kernels be
  // compared on identical input.
  std::mt19937_64 rng(7);
  std::string out;
  if (kind == "zeros") return std::string(size, '\0');
  if (kind == "prose") return Prose(size, 1);
  if (kind == "random") {
    for (std::size_t i = 0; i < size; ++i) out += static_cast<char>(rng());
    return out;
  }
  if (kind == "code") {
    const std::string shell = ReadAll("/bin/bash");
    while (!shell.empty() && out.size() < size) out += shell;
    // Cuts the last copy of the file to length. With nothing read the loop above is skipped, as it
    // would never end, and this fills the string with zero bytes.
    out.resize(size);
    return out;
  }
  if (kind == "utf16") {
    // Each character is followed by a zero byte, as in little-endian UTF-16, so half the size in
    // characters fills it exactly.
    for (const char c : Prose(size / 2, 2)) out += std::string{c, '\0'};
    return out;
  }
  if (kind == "base64") {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Lines of 76 digits and a line end: the breaks fall at i = 76, 153 and so on.
    for (std::size_t i = 0; i < size; ++i) out += i % 77 == 76 ? '\n' : kDigits[rng() % 64];
    return out;
  }
  if (kind == "utf8") {  // Cyrillic words
    for (std::size_t i = 0; out.size() < size; ++i) {
      const unsigned letter = 0x430 + static_cast<unsigned>(rng() % 32);
      // The shift binds before the or. Letter 0x430 gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x30 =
      // 0xB0; from 0x440 on the lead byte is 0xD1.
      out += static_cast<char>(0xC0 | letter >> 6);
      out += static_cast<char>(0x80 | (letter & 0x3F));
      if (rng() % 6 == 0) out += ' ';
    }
    // A pass adds two or three bytes, so the end can overshoot and the cut may split a letter.
    out.resize(size);
    return out;
  }
  // pixels: a smooth RGB picture, 512 pixels a row.
  for (std::size_t i = 0; out.size() < size; ++i) {
    // i / 512 divides as integers before the cast, so y is the whole row number.
    const double x = static_cast<double>(i % 512), y = static_cast<double>(i / 512);
    for (int c = 0; c < 3; ++c) {
      // The value stays within 128 - 90 = 38 and 128 + 90 + 6 = 224, so it never wraps in a byte.
      // It goes through int because 224 does not fit a signed char, and converting it there
      // straight from double would be undefined.
      out += static_cast<char>(static_cast<int>(128 + 90 * std::sin((x + 17 * c) / 40) * std::cos((y + 23 * c) / 55) +
                                                static_cast<double>(rng() % 7)));
    }
  }
  out.resize(size);
  return out;
}

constexpr std::string_view kKinds[] = {"zeros", "prose", "random", "code", "utf16", "base64", "utf8", "pixels"};

void Tally(benchmark::State& state, std::string_view kind, CountKernel kernel) {
  // Made before the timed loop, so generating the bytes is not measured.
  const std::string bytes = Kind(kind);
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::uint64_t sink = 0;
  for (auto _ : state) {
    for (std::size_t w = 0; w < kWindows; ++w) {
      // A new tally for each window, so its construction is part of the measured time.
      ByteEvidence evidence;
      evidence.Add({p + w * kEvidenceWindow, kEvidenceWindow}, kernel);
      // Summing results into sink, which is handed to DoNotOptimize later, keeps the compiler from
      // dropping the work.
      sink += evidence.TextUnits + evidence.SmoothWindows;
    }
  }
  benchmark::DoNotOptimize(sink);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kWindows * kEvidenceWindow));
}

class RatioReporter : public RunTimesReporter {
 public:
  void PrintRatios() const {
    std::printf("\nCPU time a window (us), medians, and against the portable kernel:\n");
    for (const std::string_view kind : kKinds) {
      // Has to match the names registered in main, or the times are not found.
      const std::string base = "Tally/" + std::string(kind) + "/";
      const double portable = Median(base + "scalar", Clock::Cpu);
      std::printf("%-7s", std::string(kind).c_str());
      for (const CountKernel kernel : SupportedKernels()) {
        const double t = Median(base + std::string(KernelName(kernel)), Clock::Cpu);
        // One iteration covers kWindows windows: 0.000128 s an iteration is 128 us, or 2.00 us a
        // window.
        std::printf("  %s %.2f", std::string(KernelName(kernel)).c_str(), t * 1e6 / kWindows);
        if (portable > 0 && kernel != CountKernel::Scalar) std::printf(" (%.3f)", t / portable);
      }
      std::printf("\n");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  for (const std::string_view kind : kKinds) {
    for (const CountKernel kernel : SupportedKernels()) {
      const std::string name = "Tally/" + std::string(kind) + "/" + std::string(KernelName(kernel));
      // Capturing the view by value is enough, as it points at a string literal that outlives the
      // run.
      benchmark::RegisterBenchmark(name.c_str(), [kind, kernel](benchmark::State& s) { Tally(s, kind, kernel); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  std::string repeat = "--benchmark_repetitions=5";
  std::vector<char*> args(argv, argv + argc);
  // Goes right after the program name, ahead of the user's arguments, so that a repetition count
  // given on the command line is parsed later and wins.
  args.insert(args.begin() + 1, repeat.data());
  // Taken before the closing null pointer is added, which argv needs but argc does not count.
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
