// How often the instruction set of a piece of code is named right, on code
// held out from the tables (other packages than those the tables were made
// from), and how often non-code is named "none".
//
//   scripts/make_isa_tables.py --no-tables --heldout DIR
//   build/bench/isa_bench DIR [TABLES] [FEATURES.csv]
//
// DIR/code/T.bin is held-out code of the set of table T.isa (its name and
// byte order are the truth), DIR/none/*.bin non-code. Each file is cut into
// chunks of 1, 4, 16 and 64 KiB (at most kMaxChunks, spread over the file);
// the table shows the share named right (name and byte order) by set and
// chunk size, the main confusions, the share of non-code named "none", and
// how well the confidence is calibrated (the share right by confidence band).
// FEATURES.csv, when given, gets every chunk's scores for fitting the rule.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "InstructionSet.h"
#include "PairCounts.h"

namespace {

constexpr std::size_t kMaxChunks = 400;
constexpr std::size_t kSizes[] = {1024, 4096, 16384, 65536};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Tally {
  std::size_t Right = 0;
  std::size_t All = 0;
  double Share() const { return All == 0 ? 0 : static_cast<double>(Right) / static_cast<double>(All); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: isa_bench HELDOUT [TABLES] [FEATURES.csv]\n");
    return 2;
  }
  const std::filesystem::path heldout = argv[1];
  const std::string tableFolder = argc > 2 ? argv[2] : VISTREL_ISA_FOLDER;
  const std::vector<InstructionSetTable> sets = LoadInstructionSets(tableFolder);
  if (sets.empty()) {
    std::fprintf(stderr, "no tables in %s\n", tableFolder.c_str());
    return 1;
  }
  std::FILE* features = argc > 3 ? std::fopen(argv[3], "w") : nullptr;
  if (features) std::fprintf(features, "size,kind,file,pairs,best_bits,single_bits,typical_bits,margin,right,stub_pairs,stub_bits,stub_single_bits\n");

  // file -> size -> tally; confusions by size; confidence bands.
  std::map<std::string, std::map<std::size_t, Tally>> byFile;
  std::map<std::string, std::size_t> confusions;
  std::map<std::size_t, Tally> linux, firmware, none;
  Tally bands[10];
  const std::set<std::string> firmwareSets = {"arm-thumb-m", "riscv32", "riscv64-bare", "avr", "xtensa",
                                              "mcs51", "z80", "stm8", "hc08", "mos6502"};
  for (const char* kind : {"code", "none"}) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(heldout / kind)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
      const std::string stem = path.stem().string();
      const bool code = std::string(kind) == "code";
      std::string truthName, truthEndian;
      if (code) {
        InstructionSetTable truth;
        std::string error;
        if (!ParseInstructionSet(ReadAll(std::filesystem::path(tableFolder) / (stem + ".isa")), truth, error)) {
          std::fprintf(stderr, "no table for %s\n", stem.c_str());
          continue;
        }
        truthName = truth.Name;
        truthEndian = truth.Endian;
      }
      const std::string data = ReadAll(path);
      for (const std::size_t size : kSizes) {
        const std::size_t chunks = data.size() / size;
        if (chunks == 0) continue;
        const std::size_t step = chunks > kMaxChunks ? chunks / kMaxChunks : 1;
        for (std::size_t c = 0; c < chunks; c += step) {
          PairCounter counter;
          counter.Add({reinterpret_cast<const std::uint8_t*>(data.data()) + c * size, size});
          const std::vector<std::uint64_t> pairs = counter.Counts();
          const InstructionSetScores scores = ScoreInstructionSets(pairs, sets);
          const std::optional<InstructionSetGuess> guess = NameInstructionSet(pairs, sets);
          // The table the bytes are named after, or the best one when refused.
          const int named = NamingTable(scores) >= 0 ? NamingTable(scores) : scores.Best;
          const bool bestRight = code && named >= 0 && sets[static_cast<std::size_t>(named)].Name == truthName &&
                                 sets[static_cast<std::size_t>(named)].Endian == truthEndian;
          if (features) {
            std::fprintf(features, "%zu,%s,%s,%llu,%.4f,%.4f,%.4f,%.2f,%d,%llu,%.4f,%.4f\n", size, kind, stem.c_str(),
                         static_cast<unsigned long long>(scores.Pairs), scores.BestBits, scores.SingleBits,
                         scores.TypicalBits, scores.Margin, bestRight ? 1 : 0,
                         static_cast<unsigned long long>(scores.StubPairs), scores.StubBits, scores.StubSingleBits);
          }
          if (code) {
            const bool right = guess && guess->Name == truthName && guess->Endian == truthEndian;
            Tally& t = byFile[stem][size];
            ++t.All;
            t.Right += right;
            Tally& group = firmwareSets.count(stem) ? firmware[size] : linux[size];
            ++group.All;
            group.Right += right;
            if (!right) ++confusions[stem + " -> " + (guess ? guess->Name + " " + guess->Endian : "none")];
            if (guess) {
              Tally& band = bands[std::min(9, static_cast<int>(guess->Confidence * 10))];
              ++band.All;
              band.Right += bestRight;
            }
          } else {
            ++none[size].All;
            none[size].Right += !guess;
            if (guess) ++confusions["none/" + stem + " -> " + guess->Name + " " + guess->Endian];
          }
        }
      }
    }
  }
  if (features) std::fclose(features);
  std::printf("%-14s %8s %8s %8s %8s\n", "named right", "1 KiB", "4 KiB", "16 KiB", "64 KiB");
  auto row = [](const std::string& label, std::map<std::size_t, Tally>& tallies) {
    std::printf("%-14s", label.c_str());
    for (const std::size_t size : kSizes) {
      if (tallies[size].All == 0) {
        std::printf(" %8s", "-");
      } else {
        std::printf(" %7.2f%%", 100.0 * tallies[size].Share());
      }
    }
    std::printf("\n");
  };
  for (auto& [file, tallies] : byFile) row(file, tallies);
  row("LINUX", linux);
  row("FIRMWARE", firmware);
  row("NONE->none", none);
  std::printf("\nchunks of each size: Linux %zu %zu %zu %zu, firmware %zu %zu %zu %zu, non-code %zu %zu %zu %zu\n",
              linux[1024].All, linux[4096].All, linux[16384].All, linux[65536].All, firmware[1024].All,
              firmware[4096].All, firmware[16384].All, firmware[65536].All, none[1024].All, none[4096].All,
              none[16384].All, none[65536].All);
  std::vector<std::pair<std::size_t, std::string>> worst;
  for (const auto& [what, count] : confusions) worst.emplace_back(count, what);
  std::sort(worst.rbegin(), worst.rend());
  std::printf("\nmain confusions (all sizes):\n");
  for (std::size_t i = 0; i < worst.size() && i < 25; ++i) std::printf("  %5zu  %s\n", worst[i].first, worst[i].second.c_str());
  std::printf("\nconfidence band: chunks, share right\n");
  for (int b = 0; b < 10; ++b) {
    if (bands[b].All) std::printf("  %.1f-%.1f  %6zu  %.3f\n", b / 10.0, (b + 1) / 10.0, bands[b].All, bands[b].Share());
  }
  return 0;
}
