#include "InstructionSet.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "PairCostRows.h"
#include "PairCounts.h"
#include "SizedInput.h"
#include "ZvDescriptor.h"

namespace {

constexpr std::string_view kMagic = "vistrel instruction set 1";

// Measured on held-out code and non-code (bench/isa_bench): bytes are code
// when their best table costs less than their own single-byte shares plus a
// slack that grows with the best table's lead over a typical table (the
// first quartile of all tables' costs):
//
//   best < single + kLeadShare * (typical - best) - kCodeMarginBits
//
// The shares are fitted to the bytes themselves, so they win on short
// ranges; yet code's pairs depend on each other (an opcode picks its
// operands) and its best table comes within a bit or two of them or beats
// them. Text, UTF-16, compressed and random data, fills and the read-only
// data of libraries are unlike every set's code and cost more; above all
// they are about as foreign to one set as to the next, while code is at
// home in its own set and far from most others. An absolute slack alone
// (1.8 bits a pair) had to refuse 1.5% of the held-out code chunks of
// 4 KiB to keep out the .rodata of glibc; with the lead it refuses 0.4%,
// and lets through 0.2% of non-code chunks of 1 and 4 KiB, none of 16.
constexpr double kLeadShare = 1.3;
constexpr double kCodeMarginBits = 0.9;

// The confidence is 1 / (1 + 2^(-margin / kMarginScaleBits)), margin being
// the runner-up's cost less the best's in bits. The costs count the pairs
// as independent evidence, which they are not (each byte is in two pairs,
// and code repeats its idioms), so the raw margin overstates the odds. The
// scale was fitted on held-out chunks of 1 to 64 KiB: of the guesses given
// 0.5-0.6 61% were right, 0.6-0.7 69%, 0.7-0.8 84%, 0.8-0.9 91%, above 0.9
// 99.5% (the least log-loss lies between 24 and 48).
constexpr double kMarginScaleBits = 24.0;

// RISC-V's 32- and 64-bit code share their encodings, and the tables tell
// them apart poorly when the code is unlike the libraries they learnt (the
// soft floating point of a 32-bit libgcc looked more like 64-bit glibc than
// like 32-bit picolibc). What does tell them apart is the width of the
// loads and stores: funct3 3 (ld, sd, c.ld, c.sd, c.ldsp, c.sdsp) exists in
// 64-bit code only (its compressed forms are c.flw and c.fsw in 32-bit code,
// rare there), funct3 2 (lw, sw and theirs) is the 32-bit code's workhorse.
// Pairs at odd offsets match either about as often. 64-bit code when the
// wide ones are more: of the held-out 32-bit chunks of 4 KiB (the soft
// floating point of libgcc) that names 14 of 16 right, the tables alone 9,
// and all of 16 KiB. Yet drivers' 32-bit
// register accesses fill 64-bit firmware with lw and sw (a stretch of
// U-Boot for QEMU's RISC-V had more of them than of ld and sd): the loads
// decide only when the tables put the two widths within this many bits a
// pair of each other, as they did for every 32-bit chunk they got wrong.
constexpr double kRiscvWidthDoubtBits = 1.0;
bool RiscvLoadsAreWide(std::span<const std::uint64_t> pairs) {
  std::uint64_t wide = 0;
  std::uint64_t narrow = 0;
  for (std::size_t i = 0; i < kPairCount; ++i) {
    if (pairs[i] == 0) continue;
    const unsigned first = static_cast<unsigned>(i >> 8);
    const unsigned second = static_cast<unsigned>(i & 255);
    if ((first & 0x7f) == 0x03 || (first & 0x7f) == 0x23) {  // LOAD, STORE: funct3 in bits 12-14
      const unsigned width = (second >> 4) & 7;
      wide += width == 3 ? pairs[i] : 0;
      narrow += width == 2 ? pairs[i] : 0;
    } else if ((first & 3) == 0 || (first & 3) == 2) {  // compressed quadrants 0 and 2: funct3 in bits 13-15
      const unsigned op = second >> 5;
      wide += op == 3 || op == 7 ? pairs[i] : 0;
      narrow += op == 2 || op == 6 ? pairs[i] : 0;
    }
  }
  return wide > narrow;
}

bool IsRiscv(const InstructionSetTable& table) { return table.Name.starts_with("riscv"); }

// A stretch of linkage stubs (PLT entries, the nops that pad them) is code,
// yet few of its pairs are the functions' pairs the tables learnt, and its
// bytes repeat, which the single-byte shares fit: 16 KiB of the x86 and
// x86-64 PLT of libstdc++, or of the nop-filled PLT of sparc64, cost 2.6 to
// 3.2 bits a pair more by the best table than by their own shares, and were
// refused. The stub tables are learnt from such stubs alone. They name
// bytes the tables refused when their pairs of two different bytes (a fill
// of one byte, as zeros and flat pixels hold, is no stub's evidence) cost
// at most this much more by the best stub table than by those pairs' own
// single-byte shares. Fitted on every other held-out chunk: there the
// non-code of at least 256 such pairs came no nearer than 3.2 bits, the
// PLT pieces of 16 KiB within 1.4 and 1.7. On the other half non-code came
// no nearer than 2.9 bits (none let through), the PLT piece within 1.0.
constexpr double kStubSlackBits = 2.2;

double SingleByteBits(const std::array<std::uint64_t, 256>& firsts, const std::array<std::uint64_t, 256>& seconds,
                      double n) {
  double bits = 0;
  for (int v = 0; v < 256; ++v) {
    for (const std::uint64_t c : {firsts[static_cast<std::size_t>(v)], seconds[static_cast<std::size_t>(v)]}) {
      if (c != 0) bits -= static_cast<double>(c) / n * std::log2(static_cast<double>(c) / n);
    }
  }
  return bits;
}

// The cost in bits of the pairs at the indices seen by table.
double PairsCost(std::span<const std::uint64_t> pairs, std::span<const std::uint32_t> seen,
                 const InstructionSetTable& table) {
  const std::uint8_t* cost = table.Cost.data();
  std::uint64_t eighths = 0;
  for (const std::uint32_t i : seen) eighths += pairs[i] * cost[i];
  return static_cast<double>(eighths) / 8.0;
}

// The cost in bits of the occurring pairs (seen, with their counts) under
// each table named in `tables`, into cost[table]. Four tables a pass over
// the list: its entries are loaded once for the four, and four sums and
// four tables still fit the registers.
void TableCosts(std::span<const std::uint32_t> seen, std::span<const std::uint64_t> counts,
                const std::vector<InstructionSetTable>& sets, const std::vector<std::size_t>& tables,
                std::vector<double>& cost) {
  constexpr std::size_t kGroup = 4;
  const std::size_t occurring = seen.size();
  std::size_t g = 0;
  for (; g + kGroup <= tables.size(); g += kGroup) {
    const std::uint8_t* const t0 = sets[tables[g]].Cost.data();
    const std::uint8_t* const t1 = sets[tables[g + 1]].Cost.data();
    const std::uint8_t* const t2 = sets[tables[g + 2]].Cost.data();
    const std::uint8_t* const t3 = sets[tables[g + 3]].Cost.data();
    std::uint64_t e0 = 0, e1 = 0, e2 = 0, e3 = 0;  // eighths of a bit
    for (std::size_t k = 0; k < occurring; ++k) {
      const std::uint32_t i = seen[k];
      const std::uint64_t c = counts[k];
      e0 += c * t0[i];
      e1 += c * t1[i];
      e2 += c * t2[i];
      e3 += c * t3[i];
    }
    cost[tables[g]] = static_cast<double>(e0) / 8.0;
    cost[tables[g + 1]] = static_cast<double>(e1) / 8.0;
    cost[tables[g + 2]] = static_cast<double>(e2) / 8.0;
    cost[tables[g + 3]] = static_cast<double>(e3) / 8.0;
  }
  for (; g < tables.size(); ++g) {
    const std::uint8_t* const table = sets[tables[g]].Cost.data();
    std::uint64_t eighths = 0;
    for (std::size_t k = 0; k < occurring; ++k) eighths += counts[k] * table[seen[k]];
    cost[tables[g]] = static_cast<double>(eighths) / 8.0;
  }
}

// The cheapest of tables (by cost) of another name or byte order than
// sets[named], or -1.
int RunnerUp(const std::vector<InstructionSetTable>& sets, const std::vector<std::size_t>& tables,
             const std::vector<double>& cost, std::size_t named) {
  int second = -1;
  for (const std::size_t s : tables) {
    const bool other = sets[s].Name != sets[named].Name || sets[s].Endian != sets[named].Endian;
    if (other && (second < 0 || cost[s] < cost[static_cast<std::size_t>(second)])) second = static_cast<int>(s);
  }
  return second;
}

bool CodeByTables(const InstructionSetScores& scores) {
  return scores.Pairs >= kMinInstructionSetPairs && scores.Best >= 0 &&
         scores.BestBits <
             scores.SingleBits + kLeadShare * (scores.TypicalBits - scores.BestBits) - kCodeMarginBits;
}

}  // namespace

bool ParseInstructionSet(std::string_view bytes, InstructionSetTable& table, std::string& error) {
  const std::size_t end = bytes.find("\n\n");
  if (end == std::string_view::npos || !bytes.starts_with(kMagic)) {
    error = "not an instruction-set table";
    return false;
  }
  if (bytes.size() - (end + 2) != kInstructionSetTableSize) {
    error = "the table holds " + std::to_string(bytes.size() - (end + 2)) + " bytes, not 65536";
    return false;
  }
  InstructionSetTable read;
  std::istringstream header{std::string(bytes.substr(0, end))};
  std::string line;
  while (std::getline(header, line)) {
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "name") read.Name = value;
    if (key == "endian") read.Endian = value;
    if (key == "from") read.From = value;
    if (key == "bits") read.Bits = std::atoi(value.c_str());
    if (key == "kind") read.Stubs = value == "stubs";
  }
  if (read.Name.empty() || (read.Endian != "little" && read.Endian != "big") || read.Bits <= 0) {
    error = "the table's name, byte order or word size is missing";
    return false;
  }
  const std::string_view costs = bytes.substr(end + 2);
  read.Cost.assign(costs.begin(), costs.end());
  table = std::move(read);
  return true;
}

std::vector<InstructionSetTable> LoadInstructionSets(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
    if (entry.path().extension() == ".isa" && entry.is_regular_file(failed)) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<InstructionSetTable> sets;
  for (const std::string& path : paths) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    InstructionSetTable table;
    std::string error;
    if (in.good() || in.eof()) {
      if (ParseInstructionSet(bytes, table, error)) sets.push_back(std::move(table));
    }
  }
  return sets;
}

std::string InstructionSetFolder(const std::string& tableFolder) {
  std::filesystem::path folder(tableFolder);
  if (!folder.has_filename()) folder = folder.parent_path();
  return (folder.parent_path() / "InstructionSets").string() + "/";
}

InstructionSetScores ScoreInstructionSets(std::span<const std::uint64_t> pairs,
                                          const std::vector<InstructionSetTable>& sets) {
  if (pairs.size() != kPairCount) return {};
  // Few pairs of the 65536 occur in a short range: cost only those, from a
  // dense list of them and their counts, which every table's pass reads in
  // order (the 512 KiB of counts are read once, not once a table). The
  // list is filled without branches: in code about one pair in three occurs,
  // at random, which a branch would keep mispredicting.
  const std::size_t occurring = static_cast<std::size_t>(
      std::count_if(pairs.begin(), pairs.end(), [](std::uint64_t c) { return c != 0; }));
  std::vector<std::uint32_t> seen(occurring + 1);
  std::size_t m = 0;
  for (std::size_t i = 0; i < kPairCount; ++i) {
    seen[m] = static_cast<std::uint32_t>(i);
    m += pairs[i] != 0;
  }
  seen.resize(occurring);
  return ScoreInstructionSets(pairs, seen, sets, nullptr);
}

InstructionSetScores ScoreInstructionSets(std::span<const std::uint64_t> pairs,
                                          std::span<const std::uint32_t> seen,
                                          const std::vector<InstructionSetTable>& sets, const PairCostRows* rows) {
  if (pairs.size() != kPairCount) return {};
  std::vector<std::uint64_t> counts(seen.size());
  for (std::size_t k = 0; k < seen.size(); ++k) counts[k] = pairs[seen[k]];
  return ScoreInstructionSets(pairs, seen, counts, sets, rows);
}

InstructionSetScores ScoreInstructionSets(std::span<const std::uint64_t> pairs,
                                          std::span<const std::uint32_t> seen,
                                          std::span<const std::uint64_t> counts,
                                          const std::vector<InstructionSetTable>& sets, const PairCostRows* rows) {
  InstructionSetScores scores;
  if (pairs.size() != kPairCount || counts.size() != seen.size()) return scores;
  const std::size_t occurring = seen.size();
  std::array<std::uint64_t, 256> firsts{};
  std::array<std::uint64_t, 256> seconds{};
  // The pairs of one first byte follow each other: their total is kept in
  // a register until the first byte changes, where an addition in memory
  // for each would wait for the one before.
  std::uint64_t run = 0;
  std::uint32_t first = occurring == 0 ? 0 : seen[0] >> 8;
  for (std::size_t k = 0; k < occurring; ++k) {
    const std::uint32_t i = seen[k];
    if (i >> 8 != first) {
      firsts[first] += run;
      run = 0;
      first = i >> 8;
    }
    run += counts[k];
    scores.Pairs += counts[k];
    seconds[i & 255] += counts[k];
  }
  firsts[first] += run;
  std::vector<std::size_t> tables;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    if (!sets[s].Stubs) tables.push_back(s);
  }
  if (scores.Pairs == 0 || tables.empty()) return scores;
  const double n = static_cast<double>(scores.Pairs);
  scores.SingleBits = SingleByteBits(firsts, seconds, n);
  // cost[s] for the ordinary tables; the stub tables' stay unset.
  std::vector<double> cost(sets.size(), 0.0);
  if (rows && rows->Tables == tables && PairCostsFit(scores.Pairs)) {
    std::vector<std::uint32_t> eighths(rows->Lanes);
    SumPairCosts(*rows, seen, counts, eighths.data());
    for (std::size_t t = 0; t < tables.size(); ++t) cost[tables[t]] = static_cast<double>(eighths[t]) / 8.0;
  } else {
    TableCosts(seen, counts, sets, tables, cost);
  }
  std::size_t best = tables.front();
  for (const std::size_t s : tables) {
    if (cost[s] < cost[best]) best = s;
  }
  const double bestCost = cost[best];
  bool overruled = false;
  if (IsRiscv(sets[best])) {
    const bool wide = RiscvLoadsAreWide(pairs);
    if ((sets[best].Bits == 64) != wide) {
      int other = -1;
      for (const std::size_t s : tables) {
        if (IsRiscv(sets[s]) && (sets[s].Bits == 64) == wide &&
            (other < 0 || cost[s] < cost[static_cast<std::size_t>(other)])) {
          other = static_cast<int>(s);
        }
      }
      if (other >= 0 && (cost[static_cast<std::size_t>(other)] - bestCost) / n < kRiscvWidthDoubtBits) {
        best = static_cast<std::size_t>(other);
        overruled = true;
      }
    }
  }
  scores.Best = static_cast<int>(best);
  // Whether it is code at all goes by the least cost, whichever set is named.
  scores.BestBits = bestCost / n;
  std::vector<double> sorted;
  for (const std::size_t s : tables) sorted.push_back(cost[s]);
  const auto typical = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 4);
  std::nth_element(sorted.begin(), typical, sorted.end());
  scores.TypicalBits = *typical / n;
  scores.Second = RunnerUp(sets, tables, cost, best);
  if (scores.Second >= 0) scores.Margin = cost[static_cast<std::size_t>(scores.Second)] - cost[best];
  // Named by the loads' width against the tables: as sure as a tie.
  if (overruled) scores.Margin = 0;
  if (CodeByTables(scores)) return scores;

  // No code by the tables: ask the stub tables, over the pairs of two
  // different bytes only.
  std::vector<std::size_t> stubs;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    if (sets[s].Stubs) stubs.push_back(s);
  }
  if (stubs.empty()) return scores;
  std::vector<std::uint32_t> mixed;
  std::array<std::uint64_t, 256> mixedFirsts{};
  std::array<std::uint64_t, 256> mixedSeconds{};
  for (const std::uint32_t i : seen) {
    if ((i >> 8) == (i & 255)) continue;
    mixed.push_back(i);
    scores.StubPairs += pairs[i];
    mixedFirsts[i >> 8] += pairs[i];
    mixedSeconds[i & 255] += pairs[i];
  }
  if (scores.StubPairs == 0) return scores;
  const double mixedPairs = static_cast<double>(scores.StubPairs);
  scores.StubSingleBits = SingleByteBits(mixedFirsts, mixedSeconds, mixedPairs);
  std::size_t stub = stubs.front();
  for (const std::size_t s : stubs) {
    cost[s] = PairsCost(pairs, mixed, sets[s]);
    if (cost[s] < cost[stub]) stub = s;
  }
  scores.Stub = static_cast<int>(stub);
  scores.StubBits = cost[stub] / mixedPairs;
  scores.StubSecond = RunnerUp(sets, tables, cost, stub);
  if (scores.StubSecond >= 0) {
    // The margin over all pairs, as the tables' own is.
    scores.StubMargin = cost[static_cast<std::size_t>(scores.StubSecond)] - PairsCost(pairs, seen, sets[stub]);
  }
  return scores;
}

bool LooksLikeCode(const InstructionSetScores& scores) { return NamingTable(scores) >= 0; }

int NamingTable(const InstructionSetScores& scores) {
  if (CodeByTables(scores)) return scores.Best;
  if (scores.Stub >= 0 && scores.StubPairs >= kMinInstructionSetPairs &&
      scores.StubBits < scores.StubSingleBits + kStubSlackBits) {
    return scores.Stub;
  }
  return -1;
}

double InstructionSetConfidence(double margin) { return 1.0 / (1.0 + std::exp2(-margin / kMarginScaleBits)); }

namespace {

// The guess scores make, or none when they are no code.
std::optional<InstructionSetGuess> NameFromScores(const InstructionSetScores& scores,
                                                  const std::vector<InstructionSetTable>& sets) {
  const int named = NamingTable(scores);
  if (named < 0) return std::nullopt;
  const bool byStubs = named != scores.Best;
  const int runnerUp = byStubs ? scores.StubSecond : scores.Second;
  const InstructionSetTable& best = sets[static_cast<std::size_t>(named)];
  InstructionSetGuess guess;
  guess.Name = best.Name;
  guess.Endian = best.Endian;
  guess.Bits = best.Bits;
  guess.Margin = byStubs ? scores.StubMargin : scores.Margin;
  guess.Confidence = runnerUp >= 0 ? InstructionSetConfidence(guess.Margin) : 1.0;
  if (runnerUp >= 0) {
    const InstructionSetTable& second = sets[static_cast<std::size_t>(runnerUp)];
    guess.Second = second.Name + " " + second.Endian;
  }
  return guess;
}

}  // namespace

std::optional<InstructionSetGuess> NameInstructionSet(std::span<const std::uint64_t> pairs,
                                                      const std::vector<InstructionSetTable>& sets) {
  return NameFromScores(ScoreInstructionSets(pairs, sets), sets);
}

std::optional<InstructionSetGuess> NameInstructionSet(std::span<const std::uint64_t> pairs,
                                                      std::span<const std::uint32_t> occurring,
                                                      const std::vector<InstructionSetTable>& sets,
                                                      const PairCostRows* rows) {
  return NameFromScores(ScoreInstructionSets(pairs, occurring, sets, rows), sets);
}

std::optional<InstructionSetGuess> NameInstructionSet(std::span<const std::uint64_t> pairs,
                                                      std::span<const std::uint32_t> occurring,
                                                      std::span<const std::uint64_t> counts,
                                                      const std::vector<InstructionSetTable>& sets,
                                                      const PairCostRows* rows) {
  return NameFromScores(ScoreInstructionSets(pairs, occurring, counts, sets, rows), sets);
}

std::optional<InstructionSetGuess> NameInstructionSetOf(std::span<const std::uint8_t> bytes,
                                                        const std::vector<InstructionSetTable>& sets) {
  PairCounter counter;
  counter.Add(bytes);
  const std::vector<std::uint64_t> pairs = counter.Counts();
  return NameInstructionSet(pairs, sets);
}

std::vector<InstructionSetPiece> InstructionSetPieces(std::uint64_t offset, std::uint64_t length) {
  if (length <= kInstructionSetSample) return {{offset, length}};
  constexpr std::uint64_t kPieces = 4;
  constexpr std::uint64_t kPiece = kInstructionSetSample / kPieces;
  std::vector<InstructionSetPiece> pieces;
  for (std::uint64_t p = 0; p < kPieces; ++p) pieces.push_back({offset + (length - kPiece) / (kPieces - 1) * p, kPiece});
  return pieces;
}

std::optional<InstructionSetGuess> NameRangeInstructionSet(const std::string& path, std::uint64_t offset,
                                                           std::uint64_t length,
                                                           const std::vector<InstructionSetTable>& sets,
                                                           ReadAtFunction readAt) {
  if (sets.empty() || length < 2) return std::nullopt;
  const ZvDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd.IsOpen()) return std::nullopt;
  const std::vector<InstructionSetPiece> pieces = InstructionSetPieces(offset, length);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(pieces.front().Length));
  std::vector<std::uint64_t> pairs(kPairCount, 0);
  for (const InstructionSetPiece& piece : pieces) {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t got = readAt(fd.Get(), buffer.data() + done, buffer.size() - done,
                                 static_cast<off_t>(piece.Offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      done += static_cast<std::size_t>(got);
    }
    // Pairs within each piece only: the bytes between them were not read.
    PairCounter counter;
    counter.Add(buffer);
    const std::vector<std::uint64_t> counts = counter.Counts();
    for (std::size_t i = 0; i < kPairCount; ++i) pairs[i] += counts[i];
  }
  return NameInstructionSet(pairs, sets);
}

std::string InstructionSetText(const std::optional<InstructionSetGuess>& guess) {
  if (!guess) return "none";
  char text[160];
  std::snprintf(text, sizeof text, "%s (%s, %d-bit) %.2f", guess->Name.c_str(), guess->Endian.c_str(), guess->Bits,
                guess->Confidence);
  return text;
}
