// The statistics panel's "Type:" line: what libmagic names the whole file or
// the range shown, as vistrel-stat's "Type:" line does.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <random>

#include "FileType.h"
#include "Main.h"
#include "OpenWindow.h"
#include "StatisticsPanel.h"
#include "TempDir.h"

namespace {

TEST(TypeLineWindowTest, NamesTheWholeFileAndTheRangeShown) {
  if (!SystemMagic().Loaded()) GTEST_SKIP() << "no magic database: libmagic names nothing here";
  // A gzip header and its compressed-looking bytes, then plain text.
  std::string bytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  // The fixed seed gives the same 4096 bytes on every run, so what libmagic says of them does not
  // vary between runs.
  std::mt19937 random(3);
  while (bytes.size() < 4096) bytes += static_cast<char>(random() & 0xFF);
  // Taken before the text is added: exactly 4096. The text grows by whole 28-byte lines, so it
  // ends at 12300, past textBegin + 8192.
  const std::size_t textBegin = bytes.size();
  while (bytes.size() < textBegin + 8192) bytes += "Plain words on plain lines.\n";
  // Declared before the form, so the folder outlives the window that has its file open.
  TempDir dir;
  dir.Write("config.ini", "[General]\nStatistics=1\n");
  const std::string path = dir.Write("packed.gz", bytes);
  const auto form = OpenWindow(dir, path);
  StatisticsPanel* panel = form->Statistics();

  const std::string whole = SystemMagic().OfFile(path)->Description;
  EXPECT_TRUE(whole.starts_with("gzip compressed data")) << whole;
  // The expected words come from libmagic itself, as its wording differs between releases. The
  // comparison retries while events run, since the panel may fill in later.
  QTRY_COMPARE(panel->ShownFigure(QStringLiteral("Type")), QString::fromStdString(whole));

  ASSERT_TRUE(form->LoadRange(textBegin, bytes.size()));
  // OfRange takes a start and a length, where LoadRange above takes a start and an end.
  const std::string text = SystemMagic().OfRange(path, textBegin, bytes.size() - textBegin)->Description;
  EXPECT_TRUE(text.find("text") != std::string::npos) << text;
  QTRY_COMPARE(panel->ShownFigure(QStringLiteral("Type")), QString::fromStdString(text));

  QTest::keyClick(form.get(), Qt::Key_Escape);
  QTRY_COMPARE(panel->ShownFigure(QStringLiteral("Type")), QString::fromStdString(whole));
}

}  // namespace
