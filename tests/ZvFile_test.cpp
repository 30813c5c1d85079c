/*
 * Runs the file functions against real paths in a temporary folder: what kind a path is, how big a
 * file is, how it opens and reads, how path strings split, and how a file's contents are replaced.
 * Gtest builds a new fixture for each test, so the tests on the same fixture don't see one
 * another's files. The replacement tests also depend on switches that live outside the fixture,
 * such as the choice between unnamed and named temporary files, and these have to be set back.
 * Saves that must die half-way run in a child process, and the parent then looks at what is left
 * in the folder.
 */
#include "ZvFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <future>
#include <string>
#include <vector>

#include "DeviceFiles.h"
#include "TempDir.h"

namespace {

// A folder holding one of each kind of path the file functions must tell
// apart.
class PathKinds : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test runs on a half-built set of
  // paths.
  void SetUp() override {
    file = dir.Write("plain.txt", "hello");
    empty = dir.Write("empty", "");
    folder = dir / "sub";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fileLink = dir / "link-to-file";
    ASSERT_EQ(::symlink(file.c_str(), fileLink.c_str()), 0);
    folderLink = dir / "link-to-dir";
    ASSERT_EQ(::symlink(folder.c_str(), folderLink.c_str()), 0);
    // The link itself exists, but its target is never made, so following it fails with ENOENT.
    danglingLink = dir / "dangling";
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), danglingLink.c_str()), 0);
    // Only a name: nothing is created here, and the tests rely on that.
    missing = dir / "missing";
  }

  TempDir dir;
  std::string file, empty, folder, fifo, fileLink, folderLink, danglingLink, missing;
};

TEST_F(PathKinds, IsFileAndIsDirectoryTellKindsApart) {
  struct Case {
    std::string path;
    bool isFile;
    bool isDirectory;
  };
  // Links count as what they lead to, and a dangling one is neither kind. Devices and the FIFO
  // exist but are neither kind too. A trailing slash asks for a folder, so "plain.txt/" is not a
  // file while "sub/" is still a folder.
  const std::vector<Case> cases = {
      {file, true, false},          {empty, true, false},
      {folder, false, true},        {fileLink, true, false},
      {folderLink, false, true},    {danglingLink, false, false},
      {fifo, false, false},         {missing, false, false},
      {"", false, false},           {"/dev/null", false, false},
      {"/dev/zero", false, false},  {"/", false, true},
      {file + "/", false, false},   {folder + "/", false, true},
      // Cut at the null byte, these would name the file and the folder.
      {file + std::string(1, '\0') + "x", false, false}, {folder + std::string(1, '\0'), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsFile(c.path), c.isFile);
    // True accepts names that end in a dot, which keeps that rule out of this test; the next test
    // covers it.
    EXPECT_EQ(IsDirectory(c.path, true), c.isDirectory);
  }
}

TEST_F(PathKinds, IsDirectoryRefusesTrailingDotOnlyWhenAsked) {
  const std::string dotted = dir / "name.";
  // The folder "name." really exists, so a refusal can only come from how the path is spelled.
  ASSERT_EQ(::mkdir(dotted.c_str(), 0755), 0);
  struct Case {
    std::string path;
    bool withDot;
    bool withoutDot;
  };
  // With false, the last character decides: "sub/." and "sub/.." are refused although they lead to
  // folders. True never makes up a folder: "missing." fails both ways.
  const std::vector<Case> cases = {
      {folder + "/.", true, false},
      {folder + "/..", true, false},
      {dotted, true, false},
      {folder, true, true},
      {file, false, false},
      {dir / "missing.", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsDirectory(c.path, true), c.withDot);
    EXPECT_EQ(IsDirectory(c.path, false), c.withoutDot);
  }
}

TEST_F(PathKinds, FileSizeComesFromTheDirectoryEntry) {
  EXPECT_EQ(GetFileSize32(file), 5);
  EXPECT_EQ(GetFileSize64(file), 5);
  EXPECT_EQ(GetFileSize32(empty), 0);
  // The size is that of the target, the five bytes of "hello", not the length of the path stored
  // in the link.
  EXPECT_EQ(GetFileSize32(fileLink), 5);
  // -1 marks a path that can't be looked up, so an empty file, with size 0, stays distinct from a
  // missing one.
  EXPECT_EQ(GetFileSize32(missing), -1);
  EXPECT_EQ(GetFileSize64(missing), -1);
  EXPECT_EQ(GetFileSize32(danglingLink), -1);
  EXPECT_EQ(GetFileSize32(""), -1);
  // A folder gives 0 as well, so 0 alone doesn't prove that the path is an empty file.
  EXPECT_EQ(GetFileSize32(folder), 0);
}

// Sizes of 2 GiB and more do not fit the 32-bit figure; only the 64-bit one
// stays exact. Sparse files cost no disk space.
TEST(FileSize, LargeSparseFilesWrapOnlyThe32BitSize) {
  TempDir dir;
  struct Case {
    std::int64_t size;
    std::int32_t size32;
  };
  constexpr std::int64_t k2GiB = std::int64_t{1} << 31;
  constexpr std::int64_t k4GiB = std::int64_t{1} << 32;
  // The 32-bit figure is the low 32 bits read as a signed number: 2 GiB turns into -2147483648, 4
  // GiB + 3 into 3, and 12 GiB + 100 into 100. The lowest value is written as a subtraction
  // because 2147483648 doesn't fit an int.
  const std::array cases = {
      Case{k2GiB - 1, 2147483647},
      Case{k2GiB, -2147483647 - 1},
      Case{k4GiB, 0},
      Case{k4GiB + 3, 3},
      Case{3 * k4GiB + 100, 100},
  };
  const std::string path = dir / "sparse";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // O_TRUNC drops the length left by the previous case; ftruncate then extends the empty file
    // with a hole instead of written data.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, c.size), 0);
    ::close(fd);
    EXPECT_EQ(GetFileSize64(path), c.size);
    EXPECT_EQ(GetFileSize32(path), c.size32);
  }
}

TEST_F(PathKinds, OpenForReadRefusesWhatIsNotARegularFile) {
  // Devices need a reason of their own, because the system would open them without an error and
  // leave no errno to report.
  const std::pair<std::string, int> cases[] = {
      {missing, ENOENT},       {folder, EISDIR},
      {folderLink, EISDIR},    {danglingLink, ENOENT},
      {"/dev/null", kErrNotRegularFile}, {"/dev/zero", kErrNotRegularFile},
      {"", ENOENT},            {file + "/below", ENOTDIR},
      {file + std::string(1, '\0') + "x", ENOENT},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    // A new handle for each case: a failed open keeps the file a handle already had, so a shared
    // one could hide a mistake.
    ZvFile handle;
    EXPECT_FALSE(OpenForRead(path, handle, kModeReadShared));
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(handle.Error(), reason);
    // This covers kErrNotRegularFile too, which must have a text like the system's own errors.
    EXPECT_FALSE(handle.ErrorText().empty());
    std::array<char, 4> buffer{};
    EXPECT_EQ(ReadBlock(handle, buffer.size(), buffer.data()), 0);
  }
}

// A FIFO nobody writes to would block an open for reading forever. Should
// OpenForRead get stuck, the test opens the writing end itself to free it
// and fails instead of hanging.
TEST_F(PathKinds, OpenForReadOnAFifoReturnsAtOnce) {
  // launch::async forces a thread of its own. A deferred call would not start until get(), and the
  // time limit below would measure nothing.
  auto attempt = std::async(std::launch::async, [this] {
    ZvFile handle;
    return OpenForRead(fifo, handle, kModeReadShared);
  });
  if (attempt.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // If a reader is stuck in its open, this open succeeds and releases it. If there is none,
    // O_NONBLOCK makes it fail at once instead of blocking this thread too.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    // ADD_FAILURE doesn't leave the test, so get() below still collects the released thread.
    ADD_FAILURE() << "OpenForRead blocked on a FIFO";
  }
  EXPECT_FALSE(attempt.get());
}

TEST_F(PathKinds, ReadBlockReadsInPiecesUntilTheEnd) {
  ZvFile handle;
  ASSERT_TRUE(OpenForRead(fileLink, handle, kModeReadShared));
  EXPECT_TRUE(handle.IsOpen());
  std::array<char, 8> buffer{};
  EXPECT_EQ(ReadBlock(handle, 2, buffer.data()), 2);
  EXPECT_EQ(std::string(buffer.data(), 2), "he");
  // Asks for 8 bytes with 3 left: a short count is a normal result near the end, not an error.
  EXPECT_EQ(ReadBlock(handle, buffer.size(), buffer.data()), 3);
  EXPECT_EQ(std::string(buffer.data(), 3), "llo");
  EXPECT_EQ(ReadBlock(handle, buffer.size(), buffer.data()), 0);
  // Reaching the end returns 0 just as a failed read does; only Error() tells them apart, so it
  // must stay 0 here.
  EXPECT_EQ(handle.Error(), 0);

  ZvFile none;
  ASSERT_TRUE(OpenForRead(empty, none, kModeReadShared));
  EXPECT_EQ(ReadBlock(none, buffer.size(), buffer.data()), 0);
  EXPECT_EQ(none.Error(), 0);
}

TEST_F(PathKinds, OpenForReadKeepsTheOldFileWhenTheNewOneFails) {
  ZvFile handle;
  ASSERT_TRUE(OpenForRead(file, handle, kModeReadShared));
  EXPECT_FALSE(OpenForRead(missing, handle, kModeReadShared));
  std::array<char, 8> buffer{};
  // All 5 bytes arrive, so the failed open neither closed the old file nor moved its read
  // position.
  EXPECT_EQ(ReadBlock(handle, buffer.size(), buffer.data()), 5);

  // A successful open replaces the old file.
  const std::string other = dir.Write("other", "xy");
  ASSERT_TRUE(OpenForRead(other, handle, kModeReadShared));
  EXPECT_EQ(ReadBlock(handle, buffer.size(), buffer.data()), 2);
  EXPECT_EQ(std::string(buffer.data(), 2), "xy");
}

TEST_F(PathKinds, OpenForReadReportsAnOpenThatTheSystemRefuses) {
  // Permission bits don't stop root from reading, so the refusal can't be provoked there.
  if (::geteuid() == 0) GTEST_SKIP() << "root may open any file";
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  ZvFile handle;
  EXPECT_FALSE(OpenForRead(file, handle, kModeReadShared));
  EXPECT_FALSE(handle.IsOpen());
  EXPECT_EQ(handle.Error(), EACCES);
}

TEST_F(PathKinds, MovingAFileMovesItsDescriptor) {
  ZvFile first;
  ASSERT_TRUE(OpenForRead(file, first, kModeReadShared));
  // The descriptor must have one owner: if both objects kept it, closing one would cut off the
  // other.
  ZvFile second = std::move(first);
  EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move): a moved-from file is closed
  ASSERT_TRUE(second.IsOpen());
  std::array<char, 8> buffer{};
  EXPECT_EQ(ReadBlock(second, buffer.size(), buffer.data()), 5);
  second.Close();
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(ReadBlock(second, buffer.size(), buffer.data()), 0);
}

TEST(ReadBlock, NotOpenFileReadsNothing) {
  ZvFile handle;
  std::array<char, 16> buffer{};
  EXPECT_EQ(ReadBlock(handle, buffer.size(), buffer.data()), 0);
  // Reading without an open file counts as nothing to read, not as an error.
  EXPECT_EQ(handle.Error(), 0);
}

// /proc/self/mem is a regular file whose read at offset 0 fails with EIO,
// as the zero page is never mapped: a read error on a file that opened fine.
TEST(ReadBlock, ReadErrorYieldsZeroAndSetsError) {
  const std::string path = "/proc/self/mem";
  // Without a mounted /proc there is no such file, and the test has nothing to work on.
  if (!IsFile(path)) GTEST_SKIP() << path << " is not available";
  ZvFile handle;
  ASSERT_TRUE(OpenForRead(path, handle, kModeReadShared));
  std::array<char, 16> buffer{};
  EXPECT_EQ(ReadBlock(handle, buffer.size(), buffer.data()), 0);
  EXPECT_EQ(handle.Error(), EIO);
}

struct TitleCase {
  const char* path;
  const char* title;
};

// Gtest finds this by argument-dependent lookup, so it must stay in the namespace of TitleCase.
// Without it, failures would show the struct's raw bytes.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class FileTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(FileTitleTest, IsTheNameWithoutItsLastExtension) {
  EXPECT_EQ(FileTitle(GetParam().path), GetParam().title);
}

// Only a dot after the last slash starts an extension: "dir.d/name" keeps "name", while "a.b.c"
// loses just ".c". A path that ends in a slash has an empty title.
INSTANTIATE_TEST_SUITE_P(Paths, FileTitleTest,
                         ::testing::Values(TitleCase{"/x/Generated/Text.vtb", "Text"},
                                           TitleCase{"a.b.c", "a.b"},
                                           TitleCase{"/x/README", "README"},
                                           TitleCase{"dir/", ""},
                                           TitleCase{"noext", "noext"},
                                           TitleCase{"dir.d/name", "name"},
                                           TitleCase{"dir.d/name.txt", "name"},
                                           TitleCase{"name.", "name"},
                                           TitleCase{"", ""},
                                           TitleCase{"/", ""}));

struct FixCase {
  const char* path;
  bool add;
  const char* result;
};

void PrintTo(const FixCase& c, std::ostream* os) { *os << '"' << c.path << (c.add ? "\" add" : "\" remove"); }

class FixTrailingBackslashTest : public ::testing::TestWithParam<FixCase> {};

TEST_P(FixTrailingBackslashTest, AddsOrRemovesOneSeparator) {
  EXPECT_EQ(FixTrailingBackslash(GetParam().path, GetParam().add), GetParam().result);
}

// The root keeps its slash even on removal, and an empty path stays empty even on adding, since
// "/" would turn it into the root. Only one separator goes at a time: "a//" becomes "a/".
INSTANTIATE_TEST_SUITE_P(Paths, FixTrailingBackslashTest,
                         ::testing::Values(FixCase{"/", false, "/"},
                                           FixCase{"/", true, "/"},
                                           FixCase{"", false, ""},
                                           FixCase{"", true, ""},
                                           FixCase{"a", true, "a/"},
                                           FixCase{"a/", true, "a/"},
                                           FixCase{"a", false, "a"},
                                           FixCase{"a/", false, "a"},
                                           FixCase{"a//", false, "a/"},
                                           FixCase{"/x/y", true, "/x/y/"},
                                           FixCase{"/x/y/", false, "/x/y"}));

TEST(PathParts, NameAndFolderSplitAtTheLastSeparator) {
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
  };
  // The folder keeps its slash, so folder plus name gives the path back: "/x/y/" and "z.txt" make
  // "/x/y/z.txt".
  const std::array cases = {
      Case{"/x/y/z.txt", "z.txt", "/x/y/"},
      Case{"z.txt", "z.txt", ""},
      Case{"/x/y/", "", "/x/y/"},
      Case{"/", "", "/"},
      Case{"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFilePath(c.path), c.folder);
  }
}

TEST(PathParts, ExecutablePathNamesThisTestProgram) {
  const std::string self = ExecutablePath();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(IsFile(self));
  // Tied to the name of the built test program; renaming that target breaks this check.
  EXPECT_EQ(ExtractFileName(self), "zvfile_test");
  EXPECT_EQ(ExecutableFolder(), ExtractFilePath(self));
  EXPECT_TRUE(ExecutableFolder().ends_with('/'));
}

// ---------------------------------------------------------------- ReplaceFile

class ReplaceFileTest : public ::testing::Test {
 protected:
  // The switch outlives the fixture object. Without this, a test that chose named files would
  // change the tests that run after it.
  void TearDown() override { UseUnnamedTempFiles(true); }

  // Includes hidden names, so leftover temporary files show up. The set is sorted, which puts
  // names with a leading dot before those that start with a letter.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.insert(entry.path().filename());
    return names;
  }

  // Replaces file by a megabyte in a child process that the system kills
  // half-way, as it kills a process that writes past its file size limit.
  static void SaveKilledHalfWay(const std::string& file, bool unnamed) {
    // The statement runs in a child process, so its limits and its temporary file setting never
    // reach the parent. The empty pattern accepts any error output.
    EXPECT_EXIT(SaveUnderASmallSizeLimit(file, unnamed), ::testing::KilledBySignal(SIGXFSZ), "");
  }

  static void SaveUnderASmallSizeLimit(const std::string& file, bool unnamed) {
    UseUnnamedTempFiles(unnamed);
    // SIGXFSZ dumps core by default, and the dump would be a stray file.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // The save writes 1048576 bytes against a limit of 4096, so the signal comes after the
    // temporary file has been started.
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    // An ignored signal is inherited from the parent process; the write would then fail with EFBIG
    // and the child would live on.
    std::signal(SIGXFSZ, SIG_DFL);
    ReplaceFile(file, std::string(1 << 20, 'n'));
    // Reached only if the signal did not come: a normal exit doesn't match KilledBySignal, so the
    // test fails.
    std::_Exit(0);
  }

  TempDir dir;
};

TEST_F(ReplaceFileTest, KillDuringASaveLeavesNothingBehind) {
  const std::string file = dir.Write("config.ini", "old");
  SaveKilledHalfWay(file, true);
  // An unnamed file has no directory entry, so the system frees it when the process dies.
  EXPECT_EQ(Entries(), std::set<std::string>{"config.ini"});
  EXPECT_EQ(dir.Read("config.ini"), "old");
}

TEST_F(ReplaceFileTest, LeftoverOfAKilledSaveIsRemovedByTheNextOne) {
  // Where unnamed files are missing, the leftover carries a name that says
  // whose it is.
  const std::string file = dir.Write("config.ini", "old");
  dir.Write("other.ini", "");
  SaveKilledHalfWay(file, false);
  const std::set<std::string> left = Entries();
  // The two .ini files and one leftover. This must be an ASSERT, as the next line reads the first
  // element.
  ASSERT_EQ(left.size(), 3u);
  const std::string leftover = *left.begin();
  EXPECT_TRUE(leftover.starts_with(".config.ini.save-")) << leftover;
  EXPECT_EQ(dir.Read("config.ini"), "old");

  // A temporary file that another save holds is in use, not left over; the
  // files of other names are no business of this save.
  const std::string busy = dir.Write(".config.ini.save-InUse1", "");
  const std::string otherLeftover = dir.Write(".other.ini.save-abcdef", "");
  const int held = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // The lock belongs to this open of the file, so it conflicts with a lock tried through another
  // open even in the same process. A killed save loses its lock, which is why its leftover can be
  // told from a busy file.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // The earlier choice of named files was made in the child and has no effect here.
  UseUnnamedTempFiles(false);
  EXPECT_TRUE(ReplaceFile(file, "new"));
  ::close(held);
  EXPECT_EQ(dir.Read("config.ini"), "new");
  // The killed save's leftover is gone, and so is the new save's own temporary file. The locked
  // file and the one that belongs to other.ini remain.
  EXPECT_EQ(Entries(),
            (std::set<std::string>{".config.ini.save-InUse1", ".other.ini.save-abcdef", "config.ini", "other.ini"}));
}

TEST_F(ReplaceFileTest, FailuresKeepTheOldFileWithBothKindsOfTemporaryFile) {
  // The target is a non-empty folder: refused before anything is written.
  std::filesystem::create_directories(dir / "taken/inside");
  // Relative targets are resolved from the folder of the link, so these two lead to each other for
  // ever and the lookup ends in ELOOP.
  std::filesystem::create_symlink("loop-b", dir / "loop-a");
  std::filesystem::create_symlink("loop-a", dir / "loop-b");
  const std::string kept = dir.Write("kept", "old");
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    UseUnnamedTempFiles(unnamed);
    std::string error;
    EXPECT_FALSE(ReplaceFile(dir / "taken", "data", &error));
    EXPECT_EQ(error, std::strerror(EISDIR));
    EXPECT_FALSE(ReplaceFile(dir / "loop-a", "data", &error));
    EXPECT_EQ(error, std::strerror(ELOOP));
    EXPECT_FALSE(ReplaceFile(dir / "missing/file", "data", &error));
    EXPECT_EQ(error, std::strerror(ENOENT));
    // Cut at the null byte, the path would name the file "kept".
    EXPECT_FALSE(ReplaceFile(kept + std::string(1, '\0') + "x", "data", &error));
    EXPECT_EQ(dir.Read("kept"), "old");
    // An exact list: a temporary file left by a refused save of either kind would show up here.
    EXPECT_EQ(Entries(), (std::set<std::string>{"kept", "loop-a", "loop-b", "taken"}));
  }
}

// A device or FIFO is a way to a reader, not a file to replace: the data goes
// into it, directly or through a link, and it stays what it was.
TEST_F(ReplaceFileTest, WritesIntoFifosAndDevicesAndKeepsThem) {
  FifoReader fifo(dir / "fifo");
  ASSERT_TRUE(fifo.Made());
  std::filesystem::create_symlink("fifo", dir / "to-fifo");
  for (const char* name : {"fifo", "to-fifo"}) {
    SCOPED_TRACE(name);
    fifo.Listen();
    std::string error;
    // Lets the save wait for the reader, so the result doesn't depend on which side opens the FIFO
    // first.
    WaitForPipeReaders(true);
    EXPECT_TRUE(ReplaceFile(dir / name, "through the pipe", &error)) << error;
    // Turned off before the loop ends, as the write after it has no reader and must fail with
    // ENXIO instead of waiting.
    WaitForPipeReaders(false);
    EXPECT_EQ(fifo.Received(), "through the pipe");
    EXPECT_TRUE(IsFifo(fifo.Path()));
  }
  // Nobody reads: a window must not wait, so the write fails at once.
  std::string error;
  EXPECT_FALSE(ReplaceFile(dir / "to-fifo", "lost", &error));
  EXPECT_EQ(error, std::strerror(ENXIO));
  EXPECT_TRUE(IsFifo(fifo.Path()));

  const std::string null = dir / "null";
  const std::string full = dir / "full";
  // The text says why no device could be made, for instance for lack of rights; empty means
  // success. The FIFO checks above have already run by then.
  if (const std::string why = MakeCharDevice(null, 1, 3); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = MakeCharDevice(full, 1, 7); !why.empty()) GTEST_SKIP() << why;
  std::filesystem::create_symlink("null", dir / "to-null");
  for (const char* name : {"null", "to-null"}) {
    EXPECT_TRUE(ReplaceFile(dir / name, "thrown away", &error)) << name << ": " << error;
  }
  // This device can be opened but refuses the data, so the error has to come from the write, not
  // from the open.
  EXPECT_FALSE(ReplaceFile(full, "no room", &error));
  EXPECT_EQ(error, std::strerror(ENOSPC));
  EXPECT_TRUE(IsCharDevice(null));
  EXPECT_TRUE(IsCharDevice(full));
  // Devices, FIFO and links are still there under their own names, with no temporary file beside
  // them.
  EXPECT_EQ(Entries(), (std::set<std::string>{"fifo", "full", "null", "to-fifo", "to-null"}));
}

}  // namespace
