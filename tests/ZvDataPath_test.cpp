#include "ZvDataPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// A prefix with bin/ and the installed share folders, and the executable's
// folder as the program sees it ("<prefix>/bin/").
class DataPathTest : public ::testing::Test {
 protected:
  DataPathTest() { fs::create_directories(dir_ / "bin"); }

  void MakeFolder(const std::string& relative) const { fs::create_directories(dir_ / relative); }
  void MakeFile(const std::string& relative) const {
    fs::create_directories(fs::path(dir_ / relative).parent_path());
    dir_.Write(relative, "text");
  }

  TempDir dir_;
  const std::string bin_ = dir_ / "bin/";
};

TEST_F(DataPathTest, TablesBesideTheExecutableWinOverInstalledOnes) {
  struct Case {
    const char* name;
    std::vector<std::string> folders;
    std::string expected;  // relative to the prefix
  };
  const Case cases[] = {
      {"build folder", {"bin/Generated", "share/vistrel/Generated"}, "bin/Generated/"},
      {"installed", {"share/vistrel/Generated"}, "share/vistrel/Generated/"},
      {"neither", {}, "bin/Generated/"},
      {"installed tables of another name", {"share/vistrel/Tables"}, "bin/Generated/"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directories(dir / "bin");
    for (const std::string& folder : c.folders) fs::create_directories(dir / folder);
    EXPECT_EQ(TableFolder(dir / "bin/"), dir / c.expected) << c.name;
  }
}

TEST_F(DataPathTest, AFileNamedGeneratedIsNoTableFolder) {
  MakeFile("bin/Generated");
  MakeFolder("share/vistrel/Generated");
  EXPECT_EQ(TableFolder(bin_), dir_ / "share/vistrel/Generated/");
}

TEST_F(DataPathTest, DocumentsAreFoundOneByOne) {
  MakeFile("bin/readme.txt");
  MakeFile("share/doc/vistrel/readme.txt");
  MakeFile("share/doc/vistrel/changelog.txt");
  EXPECT_EQ(DocumentPath("readme.txt", bin_), dir_ / "bin/readme.txt");
  EXPECT_EQ(DocumentPath("changelog.txt", bin_), dir_ / "share/doc/vistrel/changelog.txt");
  // Nowhere: the place beside the executable, where a missing file is reported.
  EXPECT_EQ(DocumentPath("missing.txt", bin_), dir_ / "bin/missing.txt");
}

// An installation keeps the documents in share/vistrel/ and links to them
// from share/doc/vistrel/; a system that leaves out share/doc keeps them.
TEST_F(DataPathTest, InstalledDocumentsLiveInTheDataFolder) {
  MakeFile("share/vistrel/readme.txt");
  MakeFolder("share/doc/vistrel");
  fs::create_symlink("../../vistrel/readme.txt", dir_ / "share/doc/vistrel/readme.txt");
  EXPECT_EQ(DocumentPath("readme.txt", bin_), dir_ / "share/vistrel/readme.txt");
  fs::remove_all(dir_ / "share/doc");
  EXPECT_EQ(DocumentPath("readme.txt", bin_), dir_ / "share/vistrel/readme.txt");
  MakeFile("bin/readme.txt");
  EXPECT_EQ(DocumentPath("readme.txt", bin_), dir_ / "bin/readme.txt");
}

TEST_F(DataPathTest, ADocumentFolderIsNoDocument) {
  MakeFolder("bin/readme.txt");
  MakeFile("share/doc/vistrel/readme.txt");
  EXPECT_EQ(DocumentPath("readme.txt", bin_), dir_ / "share/doc/vistrel/readme.txt");
}

}  // namespace
