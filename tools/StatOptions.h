// vistrel-stat's command line: its options, their values and the checks
// between them. Every option is one entry of the table in StatOptions.cpp
// and one paragraph of the help text there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QSize>

#include "GraphPicture.h"

enum class Format { Text, Json, Csv };

struct Options {
  Format format = Format::Text;
  bool stats = false;
  bool ignoreZero = false;
  int barWidth = 4;
  bool barWidthGiven = false;
  std::optional<int> readout;  // --readout V, 0..255
  std::optional<std::string> table;
  std::optional<std::string> compare;
  bool closest = false;
  std::optional<std::string> png;
  std::optional<QSize> pngSize;
  GraphScale scale = GraphScale::Linear;
  bool ruler = false;
  int jobs = 0;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> length;
  std::uint32_t mapBlocks = 0;
  bool pairs = false;                 // --pairs: "pairs" in json
  std::optional<std::string> digram;  // --digram OUT.png
  std::optional<int> find;            // --find V, 0..255
  bool recursive = false;                  // -r: folders are walked for their regular files
  std::optional<std::string> files0From;   // --files0-from F: NUL-separated names, "-" for standard input
  bool total = false;                      // --total: a last record "total" of every file counted
  bool merge = false;                      // --merge: FILEs hold JSON records to add up
  std::optional<int> occurrences;     // --occurrences V, 0..255
  bool regions = false;               // --regions
  bool allowDuplicates = false;       // --allow-duplicates: --merge adds a path met twice, and totals
  bool noType = false;                // --no-type: no libmagic type in json or --stats
  bool isa = false;                   // --isa: the instruction set of machine code
  std::vector<std::string> files;  // as given, "-" for standard input
};

// What a command line asks for.
struct StatCommand {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  Options options;    // for Run
  std::string error;  // for UsageError: one line, without the program's name
};

// Reads the arguments that follow the program's name. They are bytes as the
// system gave them: file names come back in options byte for byte, whatever
// their encoding. Options take "--name value" or "--name=value"; after "--"
// every argument is a FILE.
StatCommand ParseStatArguments(const std::vector<std::string>& arguments);

// The text --help prints.
const char* StatUsage();
