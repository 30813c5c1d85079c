// The reference tables the build makes: all there, each from at least 1 MiB,
// and each the nearest for a real file of its kind from this system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CountFileBytes.h"
#include "ReferenceTables.h"

#ifndef VISTREL_TABLE_FOLDER
#error "VISTREL_TABLE_FOLDER must name the build's Generated folder"
#endif

namespace {

namespace fs = std::filesystem;

// The static local is filled by the first test that asks, and later calls return the same vector,
// so the folder is read once per run.
const std::vector<ReferenceTable>& Tables() {
  static const std::vector<ReferenceTable> tables = LoadReferenceTables(VISTREL_TABLE_FOLDER);
  return tables;
}

// Failures come back as text that matches no title, so the caller's EXPECT_EQ fails and prints the
// reason.
std::string ClosestTitle(const std::string& path) {
  ByteHistogram histogram;
  if (!CountFileBytes(path, histogram)) return "cannot read " + path;
  const auto closest = FindClosestTable(histogram, Tables());
  return closest ? closest->Table->Title : "none";
}

TEST(ShippedTables, AreAllThereAndEachFromAtLeastOneMebibyte) {
  std::set<std::string> titles;
  for (const ReferenceTable& table : Tables()) {
    titles.insert(table.Title);
    EXPECT_GE(table.Histogram.Total, 1 << 20) << table.Title;
  }
  // The sets must be equal, so a missing title and an unexpected one both fail, whatever the
  // loading order.
  EXPECT_EQ(titles, (std::set<std::string>{"Base64 Text", "Bitmap Pixels", "Compressed Data", "English Text",
                                           "Machine Code", "Random Data", "UTF-16 Text", "Zero-Padded Binary"}));
}

// The largest gzip file of /usr/share/doc: big enough that its own chance
// pattern does not hide what compressed data has in common.
TEST(ShippedTables, RealCompressedFileIsClosestToCompressedData) {
  std::string largest;
  std::uintmax_t size = 0;
  std::error_code error;
  // With the error_code overloads a missing folder gives an empty walk instead of an exception;
  // size then stays 0 and the test is skipped below.
  for (fs::recursive_directory_iterator it("/usr/share/doc", fs::directory_options::skip_permission_denied, error), end;
       it != end; it.increment(error)) {
    if (error) break;
    if (it->path().extension() != ".gz" || !it->is_regular_file(error)) continue;
    // A failed file_size returns the largest uintmax_t, which would win every comparison, so error
    // is checked first.
    if (const auto s = it->file_size(error); !error && s > size) {
      size = s;
      largest = it->path().string();
    }
  }
  if (size < 64 * 1024) GTEST_SKIP() << "no gzip file of 64 KiB or more in /usr/share/doc";
  EXPECT_EQ(ClosestTitle(largest), "Compressed Data") << largest;
}

// Each program that exists is checked under its path with symbolic links resolved. One is enough
// for the test to count; it is skipped only when none is found.
TEST(ShippedTables, RealProgramsAreClosestToMachineCode) {
  int checked = 0;
  for (const char* program : {"/usr/bin/ls", "/usr/bin/bash", "/usr/bin/cmake"}) {
    if (!fs::is_regular_file(program)) continue;
    EXPECT_EQ(ClosestTitle(fs::canonical(program).string()), "Machine Code") << program;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no program found in /usr/bin";
}

// Skipped where the system does not carry this licence file.
TEST(ShippedTables, LicenceTextIsClosestToEnglishText) {
  const std::string licence = "/usr/share/common-licenses/Apache-2.0";
  if (!fs::is_regular_file(licence)) GTEST_SKIP() << "no " << licence;
  EXPECT_EQ(ClosestTitle(licence), "English Text");
}

}  // namespace
