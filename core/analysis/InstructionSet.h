// Which processor a piece of machine code is for, from its byte pairs.
//
// Each shipped instruction set has a table of the cost of every byte pair
// (-log2 of its share in that set's code, scripts/make_isa_tables.py makes
// them from Debian packages). The bytes are named after the set whose table
// gives their pairs the least total cost (the least cross-entropy): opcodes,
// register fields and operand layouts make the pairs of each set's code
// their own, far more than its single bytes. Bytes that are no code (text,
// tables, compressed or random data, pixels, fills) would get a set too, so
// they are first refused by a rule measured on such data: the best set must
// explain the pairs nearly as well as the bytes' own single-byte shares do,
// the more so the less it leads the other sets. Linkage stubs (a stretch of
// PLT entries, nop runs between them) are code unlike the functions the
// tables learnt; tables of such stubs name them where the others find no
// code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ByteHistogram.h"
#include "CountFile.h"

// One instruction set's pair table, as stored in a ".isa" file: a text
// header ("vistrel instruction set 1", then lines "name N", "endian
// little|big", "bits B", "pairs P", "from PACKAGES", and "kind stubs" for
// a table of a set's linkage stubs only), an empty line, and 65536 bytes:
// the cost of pair (a, b) at a * 256 + b, in eighths of a bit.
struct InstructionSetTable {
  std::string Name;     // "x86-64", "arm-thumb", "mips", ...; several tables may share one
  std::string Endian;   // "little" or "big"
  int Bits = 0;         // the word size: 8, 16, 32 or 64
  std::string From;     // the packages it was made from
  bool Stubs = false;   // learnt from linkage stubs only ("kind stubs")
  std::vector<std::uint8_t> Cost;  // 65536 costs, eighths of a bit
};

inline constexpr std::size_t kInstructionSetTableSize = 65536;

// Reads a table from the bytes of a ".isa" file. False, with the reason in
// error, for anything else: a wrong first line, a missing field, a size
// other than the header plus 65536 bytes.
bool ParseInstructionSet(std::string_view bytes, InstructionSetTable& table, std::string& error);

// Every "*.isa" file in folder that reads as a table, in the order of their
// names. A missing folder gives none; a file that does not read is left out.
std::vector<InstructionSetTable> LoadInstructionSets(const std::string& folder);

// The folder of the shipped tables, beside the reference tables: the
// "InstructionSets/" sibling of tableFolder (which ends in '/').
std::string InstructionSetFolder(const std::string& tableFolder);

struct InstructionSetGuess {
  std::string Name;    // of the best table
  std::string Endian;
  int Bits = 0;
  // How often a guess with this margin was right on code held out from the
  // tables: 0.5 when the runner-up is as likely, near 1 when far behind.
  double Confidence = 0;
  std::string Second;  // the runner-up of another name or byte order: "mips64 big"
  double Margin = 0;   // the runner-up's cost less the best's, in bits
};

// The pairs at least a range needs to be named: below it (a few hundred
// bytes) every guess is close to chance.
inline constexpr std::uint64_t kMinInstructionSetPairs = 256;

// The instruction set of the bytes whose pair counts (kPairCount of them,
// index a * 256 + b) are pairs, or none when they are no code of any of
// sets, are too few (kMinInstructionSetPairs) or there are no sets.
std::optional<InstructionSetGuess> NameInstructionSet(std::span<const std::uint64_t> pairs,
                                                      const std::vector<InstructionSetTable>& sets);

// The same for bytes in memory (their pairs are counted first).
std::optional<InstructionSetGuess> NameInstructionSetOf(std::span<const std::uint8_t> bytes,
                                                        const std::vector<InstructionSetTable>& sets);

// What the rule that refuses non-code looks at, for the accuracy benchmark:
// the best table's cost of the pairs, and the cost of the same pairs by the
// bytes' own single-byte shares, and the cost by a typical table (the first
// quartile of all tables' costs), all in bits a pair; the index of the best
// table and the best of another name or byte order (-1 when none). Stub
// tables take no part in these.
//
// Where these find no code, the stub tables are asked (Stub >= 0 then):
// the best stub table's cost and the single-byte shares' cost of the pairs
// of two different bytes (a fill of one byte is no stub's evidence), and,
// should they be code, the runner-up and margin against the stub table.
struct InstructionSetScores {
  std::uint64_t Pairs = 0;
  double BestBits = 0;
  double SingleBits = 0;
  double TypicalBits = 0;
  int Best = -1;
  int Second = -1;
  double Margin = 0;  // in bits, the whole range's
  std::uint64_t StubPairs = 0;
  double StubBits = 0;
  double StubSingleBits = 0;
  int Stub = -1;
  int StubSecond = -1;
  double StubMargin = 0;
};
InstructionSetScores ScoreInstructionSets(std::span<const std::uint64_t> pairs,
                                          const std::vector<InstructionSetTable>& sets);

// The same for pairs whose occurring indices (those i with pairs[i] != 0)
// are known, in increasing order, so that only those are read; with rows,
// PairCostRowsOf(sets) or null, the ordinary tables' costs are taken from
// the rows. The scores are the same in every way.
struct PairCostRows;
InstructionSetScores ScoreInstructionSets(std::span<const std::uint64_t> pairs,
                                          std::span<const std::uint32_t> occurring,
                                          const std::vector<InstructionSetTable>& sets, const PairCostRows* rows);
std::optional<InstructionSetGuess> NameInstructionSet(std::span<const std::uint64_t> pairs,
                                                      std::span<const std::uint32_t> occurring,
                                                      const std::vector<InstructionSetTable>& sets,
                                                      const PairCostRows* rows);
// The same two with the counts of the occurring pairs beside them, in their
// order (counts[k] = pairs[occurring[k]]), as a sample's count lists them:
// the scores then read few counts from the 512 KiB of pairs.
InstructionSetScores ScoreInstructionSets(std::span<const std::uint64_t> pairs,
                                          std::span<const std::uint32_t> occurring,
                                          std::span<const std::uint64_t> counts,
                                          const std::vector<InstructionSetTable>& sets, const PairCostRows* rows);
std::optional<InstructionSetGuess> NameInstructionSet(std::span<const std::uint64_t> pairs,
                                                      std::span<const std::uint32_t> occurring,
                                                      std::span<const std::uint64_t> counts,
                                                      const std::vector<InstructionSetTable>& sets,
                                                      const PairCostRows* rows);

// Whether scores are those of code, by the measured rule.
bool LooksLikeCode(const InstructionSetScores& scores);

// The table the bytes of scores are named after: Best when the tables find
// code, Stub when only the stub tables do, -1 when they are no code.
int NamingTable(const InstructionSetScores& scores);

// The confidence of a guess with margin (bits) over the runner-up.
double InstructionSetConfidence(double margin);

// The most bytes NameRegionInstructionSet reads of one region.
inline constexpr std::uint64_t kInstructionSetSample = 64 * 1024;

// A stretch of a range read to name its instruction set.
struct InstructionSetPiece {
  std::uint64_t Offset = 0;
  std::uint64_t Length = 0;
};

// The pieces the instruction set of the length bytes at offset is named
// from: the whole range when it is at most kInstructionSetSample long, else
// four pieces of a quarter of that spread evenly from its start to its end.
// A region's code is not alike from end to end (library code, then the
// program's), and spread pieces see more of it than one piece would.
std::vector<InstructionSetPiece> InstructionSetPieces(std::uint64_t offset, std::uint64_t length);

// The instruction set of the length bytes at offset of the file at path,
// from the InstructionSetPieces of the range, read with readAt. None when they cannot
// be read or are no code.
std::optional<InstructionSetGuess> NameRangeInstructionSet(const std::string& path, std::uint64_t offset,
                                                           std::uint64_t length,
                                                           const std::vector<InstructionSetTable>& sets,
                                                           ReadAtFunction readAt = ::pread);

// "mips (big, 32-bit) 0.97": the name, byte order, word size and
// confidence, as the window and vistrel-stat show a guess; "none" for none.
std::string InstructionSetText(const std::optional<InstructionSetGuess>& guess);
