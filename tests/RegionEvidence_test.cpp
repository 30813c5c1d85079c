// Kinds judged from samples of a region's bytes: each kind on bytes that
// hold it, and on the look-alikes that fooled the counts (a configuration
// and a symbol table next to Base64, 16-bit tables next to UTF-16, code
// and tables next to pixels). Runs of one value with exact edges, and
// signatures starting regions, on whole files.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "CountFile.h"
#include "Regions.h"
#include "ShellRun.h"
#include "TempDir.h"

#include "ShippedTables.h"

namespace {

// The kind and verdict of bytes as one region, sampled as a split samples it.
Region Judge(const std::string& bytes) {
  Region region;
  for (const char c : bytes) ++region.Histogram.Counts[static_cast<std::uint8_t>(c)];
  region.Histogram.Total = static_cast<std::int64_t>(bytes.size());
  region.Length = bytes.size();
  std::size_t count = 0;
  const auto starts = EvidenceWindows(bytes.size(), count);
  ByteEvidence evidence;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = std::min<std::size_t>(bytes.size(), starts[i] + kEvidenceWindow);
    evidence.Add({reinterpret_cast<const std::uint8_t*>(bytes.data()) + starts[i], end - starts[i]});
  }
  NameRegion(region, ClosestTableFinder(Tables()), &evidence);
  return region;
}

std::string Utf16(const QString& text, bool bigEndian) {
  std::string out;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// Words of a script, from its letters, with spaces, punctuation and line
// breaks as running text has them.
QString Words(char16_t first, char16_t last, std::size_t characters, unsigned seed, bool spaces = true) {
  std::mt19937 random(seed);
  QString text;
  while (static_cast<std::size_t>(text.size()) < characters) {
    const int length = 2 + static_cast<int>(random() % 8);
    for (int i = 0; i < length; ++i) text += QChar(static_cast<char16_t>(first + random() % (last - first + 1)));
    const unsigned r = random() % 20;
    text += r == 0 ? QStringLiteral(".\n") : r == 1 ? QStringLiteral(", ") : spaces ? QStringLiteral(" ") : QString();
  }
  return text;
}

std::string Base64Lines(std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray raw;
  for (std::size_t i = 0; i < bytes; ++i) raw += static_cast<char>(random());
  const QByteArray encoded = raw.toBase64();
  std::string out;
  for (qsizetype i = 0; i < encoded.size(); i += 76) out += encoded.mid(i, 76).toStdString() + "\n";
  return out;
}

// A smooth picture: a gradient with gentle noise, in channels bytes per pixel.
std::string Picture(int width, int height, int channels, unsigned seed) {
  std::mt19937 random(seed);
  std::string out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const double v = 128 + 90 * std::sin((x + 2 * c * 17) / 40.0) * std::cos((y + c * 23) / 55.0) +
                         static_cast<double>(random() % 7);
        out += c == 3 ? '\xFF' : static_cast<char>(static_cast<int>(v) & 0xFF);
      }
    }
  }
  return out;
}

template <typename T>
std::string Table(std::size_t n, unsigned seed, T (*value)(std::mt19937&, std::size_t)) {
  std::mt19937 random(seed);
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const T v = value(random, i);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  return out;
}

std::string KernelConfig(std::size_t size) {
  std::string out;
  std::mt19937 random(3);
  const char* words[] = {"NET", "USB", "SERIAL", "DRIVER", "X86", "HID", "SND", "PCI", "ACPI", "CRYPTO", "FS", "EXT4"};
  while (out.size() < size) {
    std::string name = words[random() % 12];
    for (int i = 0; i < 2; ++i) name += std::string("_") + words[random() % 12];
    out += random() % 4 == 0 ? "# CONFIG_" + name + " is not set\n" : "CONFIG_" + name + "=y\n";
  }
  return out.substr(0, size);
}

std::string SymbolNames(std::size_t size) {
  std::string out;
  std::mt19937 random(4);
  const char* parts[] = {"_ZN", "QWidget", "Event", "paint", "7QString", "5", "11QAbstractItemView", "Ev", "RK",
                         "set", "Geometry", "E", "_ZNK", "size", "Hint", ".isra.0"};
  while (out.size() < size) {
    for (int i = 0; i < 5; ++i) out += parts[random() % 16];
    out += '\0';
  }
  return out.substr(0, size);
}

struct KindCase {
  const char* name;
  std::string bytes;
  RegionKind kind;
};

TEST(RegionEvidence, EachKindIsNamedFromItsBytesAndLookAlikesAreNot) {
  ASSERT_FALSE(Tables().empty());
  std::mt19937 random(9);
  std::string noise(200'000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const KindCase cases[] = {
      {"Base64 lines", Base64Lines(150'000, 1), RegionKind::Base64},
      {"a kernel configuration", KernelConfig(200'000), RegionKind::Text},
      {"C++ symbol names", SymbolNames(200'000), RegionKind::Text},
      {"Cyrillic UTF-16LE", Utf16(Words(0x430, 0x44F, 100'000, 1), false), RegionKind::Utf16Text},
      {"Greek UTF-16BE", Utf16(Words(0x3B1, 0x3C9, 100'000, 2), true), RegionKind::Utf16Text},
      {"Japanese UTF-16BE", Utf16(Words(0x3041, 0x3093, 60'000, 3, false) + Words(0x4E00, 0x4FFF, 40'000, 4, false), true),
       RegionKind::Utf16Text},
      {"a table of 16-bit numbers",
       Table<std::uint16_t>(100'000, 5, [](std::mt19937& r, std::size_t) { return static_cast<std::uint16_t>(r() % 4000); }),
       RegionKind::Other},
      {"a jump table", Table<std::int32_t>(50'000, 6, [](std::mt19937& r, std::size_t) { return -static_cast<std::int32_t>(r() % 60000); }),
       RegionKind::Other},
      {"RGB pixels", Picture(400, 200, 3, 7), RegionKind::Bitmap},
      {"RGBA pixels", Picture(300, 200, 4, 8), RegionKind::Bitmap},
      {"grey pixels", Picture(500, 300, 1, 9), RegionKind::Bitmap},
      {"a sorted table of 32-bit offsets",
       Table<std::uint32_t>(50'000, 10, [](std::mt19937& r, std::size_t i) { return static_cast<std::uint32_t>(i * 37 + r() % 30); }),
       RegionKind::Other},
      {"random bytes", noise, RegionKind::RandomLike},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Region region = Judge(c.bytes);
    if (c.kind == RegionKind::Other) {
      // Whatever it is, not a kind of text, Base64, pixels or compressed.
      for (const RegionKind wrong : {RegionKind::Text, RegionKind::Utf16Text, RegionKind::Base64, RegionKind::Bitmap,
                                     RegionKind::Compressed, RegionKind::RandomLike}) {
        EXPECT_NE(RegionKindName(region.Kind), RegionKindName(wrong)) << region.Figures.Entropy;
      }
    } else {
      EXPECT_EQ(RegionKindName(region.Kind), RegionKindName(c.kind))
          << "second " << RegionKindName(region.Second) << ", confidence " << region.Confidence;
      EXPECT_GE(region.Confidence, kSureConfidence);
    }
    EXPECT_GE(region.Confidence, 0);
    EXPECT_LE(region.Confidence, 1);
    EXPECT_NE(region.Second, region.Kind);
  }
}

CountResult Count(const std::string& path, std::uint64_t size) {
  CountRequest request;
  request.Path = path;
  request.MapBlocks = MapBlocksFor(size);
  CountResult result;
  EXPECT_EQ(CountFile(request, result), CountStatus::Done);
  return result;
}

// A long run of zeros with a line of text between and code after: each run
// ends exactly where its zeros end, and stays constant.
TEST(RegionEvidence, RunsOfOneValueHaveByteExactEdges) {
  TempDir dir;
  const std::string line = "CONFIG_LOCALVERSION=\"-custom\"\n";
  std::string code;
  std::mt19937 random(2);
  for (int i = 0; i < 150'000; ++i) code += static_cast<char>(random() % 7 == 0 ? 0x48 : random() & 0xFF);
  const std::string data = std::string(200'000, '\0') + line + std::string(150'001, '\0') + code;
  const std::string path = dir.Write("runs", data);
  const std::vector<Region> regions = FindRegions(path, 0, Count(path, data.size()).Blocks, Tables());
  ASSERT_GE(regions.size(), 3u);
  EXPECT_EQ(regions[0].Kind, RegionKind::Constant);
  EXPECT_EQ(regions[0].Length, 200'000u);
  const Region& second = *std::find_if(regions.begin(), regions.end(),
                                       [](const Region& r) { return r.Offset > 200'000 && r.Kind == RegionKind::Constant; });
  EXPECT_EQ(second.Offset, 200'000 + line.size());
  EXPECT_EQ(second.Length, 150'001u);
}

// Streams of three compressors back to back: no statistic changes, the
// signatures part them, and each region names its stream.
TEST(RegionEvidence, SignaturesConfirmedByLibmagicStartRegions) {
  TempDir dir;
  std::string streams;
  std::vector<std::uint64_t> starts;
  const char* compressors[] = {"gzip -9 -c /usr/bin/bash", "zstd -q -19 -c /usr/bin/bash", "xz -9 -c /usr/bin/bash | head -c 300000"};
  for (const char* command : compressors) {
    const ShellResult made = RunShell(command, "", dir.Path());
    ASSERT_EQ(made.status, 0) << command;
    starts.push_back(streams.size());
    streams += made.out;
  }
  const std::string path = dir.Write("streams", streams);
  const std::vector<Region> regions = FindRegions(path, 0, Count(path, streams.size()).Blocks, Tables());
  ASSERT_EQ(regions.size(), 3u);
  const char* types[] = {"gzip compressed data", "Zstandard compressed data", "XZ compressed data"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(types[i]);
    EXPECT_EQ(regions[i].Offset, starts[i]);
    EXPECT_NE(regions[i].Type.find(types[i]), std::string::npos) << regions[i].Type;
    EXPECT_TRUE(regions[i].Kind == RegionKind::Compressed || regions[i].Kind == RegionKind::RandomLike);
  }
}

}  // namespace
