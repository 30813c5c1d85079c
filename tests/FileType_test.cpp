// File types from libmagic, set against what file(1) prints for the same files.
#include "FileType.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QBuffer>
#include <QImage>
#include <cstdio>
#include <filesystem>
#include <string>

#include "TempDir.h"

namespace {

// What a command prints, without the last line feed.
std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string Png() {
  QImage image(16, 8, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

class FileTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Output("command -v file").empty()) GTEST_SKIP() << "file(1) is not installed";
    ASSERT_TRUE(SystemMagic().Loaded());
  }
  TempDir dir_;
};

// An ELF (this test), a gzip file, a PNG and a text file, whole and as a
// range inside a bigger file, are named as file -b -L names them.
TEST_F(FileTypeTest, TypesEqualWhatFilePrints) {
  const std::string text = dir_.Write("text", "Plain words on a line.\nAnd another line.\n");
  const std::string gzip = dir_ / "text.gz";
  ASSERT_EQ(std::system(("gzip -9 -n -c " + Quoted(text) + " > " + Quoted(gzip)).c_str()), 0);
  const std::string png = dir_.Write("picture.png", Png());
  const std::string elf = std::filesystem::canonical("/proc/self/exe").string();
  const std::string link = dir_ / "link";
  std::filesystem::create_symlink(png, link);
  for (const std::string& path : {elf, gzip, png, text, link}) {
    SCOPED_TRACE(path);
    const std::optional<FileType> type = SystemMagic().OfFile(path);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->Description, Output("file -b -L " + Quoted(path)));
    EXPECT_EQ(type->Mime, Output("file -b -L --mime-type " + Quoted(path)));
    EXPECT_EQ(SystemMagic().OfRange(path, 0, std::filesystem::file_size(path)), type);
  }
  // A gzip stream inside other bytes is named when its range is typed.
  const std::string inside = dir_.Write("inside", std::string(1000, 'x') + dir_.Read("text.gz") + "trailer");
  const std::optional<FileType> range = SystemMagic().OfRange(inside, 1000, std::filesystem::file_size(gzip));
  ASSERT_TRUE(range);
  EXPECT_EQ(range->Description, Output("file -b -L " + Quoted(gzip)));
  EXPECT_EQ(range->Mime, "application/gzip");
  EXPECT_NE(SystemMagic().OfFile(inside)->Mime, "application/gzip");
  EXPECT_EQ(SystemMagic().OfBytes({})->Description, Output("file -b -L " + Quoted(dir_.Write("empty", ""))));
}

// A missing or broken database names nothing, and fails nothing.
TEST_F(FileTypeTest, AMissingOrBrokenDatabaseGivesNoType) {
  const std::string text = dir_.Write("text", "words\n");
  const std::string broken = dir_.Write("broken.mgc", std::string(5000, '\x7f'));
  for (const std::string& database : {dir_ / "missing.mgc", broken}) {
    SCOPED_TRACE(database);
    MagicDatabase magic(database.c_str());
    EXPECT_FALSE(magic.Loaded());
    EXPECT_FALSE(magic.OfFile(text));
    EXPECT_FALSE(magic.OfRange(text, 1, 3));
    EXPECT_FALSE(magic.OfBytes({}));
  }
  EXPECT_FALSE(SystemMagic().OfFile(dir_ / "no such file"));
}

}  // namespace
