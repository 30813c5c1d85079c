// Kinds judged from samples of a region's bytes: each kind on bytes that
// hold it, and on the look-alikes that fooled the counts (a configuration
// and a symbol table next to Base64, 16-bit tables next to UTF-16, code
// and tables next to pixels). Runs of one value with exact edges, and
// signatures starting regions, on whole files.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "CountFile.h"
#include "CountKernel.h"
#include "ElfSection.h"
#include "Regions.h"
#include "Signatures.h"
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
// The tallies of one window read the plain way, byte by byte and unit by
// unit, as the header defines them: what the table-driven Add must equal.
ByteEvidence NaiveEvidence(const std::string& text) {
  const auto* w = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  ByteEvidence e;
  e.Sampled = n;
  auto ascii = [](unsigned c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r'; };
  for (std::size_t i = 0; i < n;) {  // UTF-8 from the start, sequence by sequence
    const unsigned c = w[i];
    const std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    std::size_t k = 1;
    while (length > 1 && k < length && i + k < n && (w[i + k] & 0xC0) == 0x80) ++k;
    if (length == 1) e.TextBytes += ascii(c);
    if (length > 1 && k == length) {
      e.TextBytes += length;
      i += length;
    } else {
      ++i;
    }
  }
  std::array<std::uint64_t, 256> counts{};
  for (std::size_t i = 0; i < n; ++i) ++counts[w[i]];
  e.NulBytes = counts[0];
  for (unsigned c = 0; c < 256; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'), digit = c >= '0' && c <= '9';
    if (letter || digit || c == '+' || c == '/' || c == '=' || c == '\n' || c == '\r') e.Base64Bytes += counts[c];
    e.Upper += c >= 'A' && c <= 'Z' ? counts[c] : 0;
    e.Lower += c >= 'a' && c <= 'z' ? counts[c] : 0;
    e.Digits += digit ? counts[c] : 0;
  }
  e.LineBreaks = counts['\n'] + counts['\r'];
  auto textUnit = [&](unsigned u) {
    if (u < 0x80) return ascii(u);
    return (u >= 0xA0 && u < 0x250) || (u >= 0x370 && u < 0x700) || (u >= 0x900 && u < 0xE80) ||
           (u >= 0x10A0 && u < 0x1100) || (u >= 0x1E00 && u < 0x2070) || (u >= 0x20A0 && u < 0x20D0) ||
           (u >= 0x2100 && u < 0x2200) || (u >= 0x3000 && u < 0x3100) || (u >= 0x3400 && u < 0xA000) ||
           (u >= 0xAC00 && u < 0xD7A4) || (u >= 0xFF00 && u < 0xFFF0);
  };
  for (const bool big : {false, true}) {
    for (const std::size_t align : {0u, 1u}) {
      std::vector<unsigned> units;
      for (std::size_t i = align; i + 1 < n; i += 2) units.push_back(big ? w[i] << 8 | w[i + 1] : w[i + 1] << 8 | w[i]);
      std::array<std::uint64_t, 256> highs{};
      for (const unsigned u : units) ++highs[u >> 8];
      std::size_t first = 1, second = 2;  // the most common high bytes but 0, the lower on a tie
      for (std::size_t h = 1; h < 256; ++h) {
        if (highs[h] > highs[first]) {
          second = first;
          first = h;
        } else if (h != first && highs[h] > highs[second]) {
          second = h;
        }
      }
      std::uint64_t inScript = 0;
      for (const unsigned u : units) {
        const unsigned h = u >> 8;
        const bool wide = h == 0x30 || (h >= 0x34 && h < 0xA0) || (h >= 0xAC && h < 0xD8) || h == 0xFF;
        inScript += textUnit(u) && (h == 0 || h == first || h == second || wide);
      }
      e.TextUnits = std::max(e.TextUnits, inScript);
    }
  }
  e.Units = n / 2;
  double pair = 0, below = 0;
  for (std::size_t v = 0; v + 1 < 256; ++v) {
    below += static_cast<double>(counts[v]);
    pair += 2 * (below / static_cast<double>(n)) * (1 - below / static_cast<double>(n));
  }
  if (pair < 4 || n < 64) return e;
  double least = pair;
  std::size_t stride = 1;
  for (std::size_t s = 1; s <= 4; ++s) {
    std::uint64_t sum = 0;
    for (std::size_t i = s; i < n; ++i) sum += static_cast<std::uint64_t>(std::abs(int{w[i]} - int{w[i - s]}));
    const double mean = static_cast<double>(sum) / static_cast<double>(n - s);
    if (mean < least * 0.9) {
      least = mean;
      stride = s;
    }
  }
  int varied = 0;
  for (std::size_t phase = 0; phase < stride; ++phase) {
    std::set<std::uint8_t> seen;
    for (std::size_t i = phase; i < n; i += stride) seen.insert(w[i]);
    varied += seen.size() >= (stride == 1 ? 32u : 12u);
  }
  const bool pixelLike = stride == 1 ? varied == 1 : stride != 2 && varied + 1 >= static_cast<int>(stride);
  e.PixelWindows = 1;
  e.StepDifference = least * static_cast<double>(n);
  e.PairDifference = pair * static_cast<double>(n);
  e.SmoothWindows = least < 0.5 * pair && pixelLike;
  return e;
}

// UTF-8 of emoji, one after another with nothing between.
std::string Emoji(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += std::string("\xF0\x9F\x98") + static_cast<char>(0x80 + random() % 64);
  return out;
}

// Every tally of a window equals the plain reading's, on windows of every
// kind cut at odd lengths and offsets: sequences and units cut off at
// either end, both byte orders, each pixel stride.
TEST(RegionEvidence, WindowTalliesEqualAPlainReading) {
  std::mt19937 random(11);
  std::string noise(20000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const QString mixed = Words(0x410, 0x44F, 3000, 1) + Words(0x3041, 0x3096, 3000, 2) + Words('a', 'z', 3000, 3);
  const std::string sources[] = {
      noise,
      mixed.toStdString(),  // UTF-8 of three scripts
      Utf16(mixed, false),
      Utf16(mixed, true),
      Picture(120, 40, 3, 5),
      Picture(120, 40, 4, 6),
      Picture(300, 40, 1, 7),
      Table<std::uint16_t>(8000, 8, [](std::mt19937& r, std::size_t i) { return static_cast<std::uint16_t>(i * 3 + r() % 4); }),
      Base64Lines(9000, 9),
      SymbolNames(12000),
      std::string(5000, '\0') + "x" + std::string(5000, '\xC3'),
      std::string(6000, 'e'),  // one value, whose units are text of a wide script
      std::string(6000, '\xFF'),
      // High bytes whose units are only partly text, as the most common:
      // 0x02 and 0x03 (Latin Extended-B, IPA, Greek), 0xD7 and 0xFF.
      Utf16(Words(0x200, 0x3FF, 3000, 4), false),
      Table<std::uint16_t>(8000, 10, [](std::mt19937& r, std::size_t) {
        return static_cast<std::uint16_t>((r() % 2 ? 0xD760 : 0xFFD0) + r() % 0x60);
      }),
      Emoji(6000, 12),  // four-byte sequences only, as many in a place as there can be
      // Real sections, cut where readelf says: code, tables and strings.
      ElfSection("/usr/bin/bash", ".text"),
      ElfSection("/usr/bin/bash", ".rodata"),
      ElfSection("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6", ".dynstr"),
  };
  // Every kernel's tallies, the portable one's and each vector one's.
  auto expectPlainTallies = [](const std::string& window) {
    const ByteEvidence plain = NaiveEvidence(window);
    for (const CountKernel kernel : SupportedKernels()) {
      ByteEvidence fast;
      fast.Add({reinterpret_cast<const std::uint8_t*>(window.data()), window.size()}, kernel);
      SCOPED_TRACE(testing::Message() << "window of " << window.size() << " bytes, kernel " << KernelName(kernel));
      EXPECT_EQ(fast.Sampled, plain.Sampled);
      EXPECT_EQ(fast.TextBytes, plain.TextBytes);
      EXPECT_EQ(fast.NulBytes, plain.NulBytes);
      EXPECT_EQ(fast.Base64Bytes, plain.Base64Bytes);
      EXPECT_EQ(fast.Upper + fast.Lower + fast.Digits, plain.Upper + plain.Lower + plain.Digits);
      EXPECT_EQ(fast.LineBreaks, plain.LineBreaks);
      EXPECT_EQ(fast.Units, plain.Units);
      EXPECT_EQ(fast.TextUnits, plain.TextUnits);
      EXPECT_EQ(fast.StepDifference, plain.StepDifference);
      EXPECT_EQ(fast.PairDifference, plain.PairDifference);
      EXPECT_EQ(fast.PixelWindows, plain.PixelWindows);
      EXPECT_EQ(fast.SmoothWindows, plain.SmoothWindows);
    }
  };
  for (const std::string& source : sources) {
    ASSERT_GT(source.size(), 5000u);
    for (int trial = 0; trial < 60; ++trial) {
      const std::size_t length = trial % 3 == 0 ? 4096 : trial % 3 == 1 ? 1 + random() % 100 : 1 + random() % 5000;
      const std::size_t at = random() % source.size();
      SCOPED_TRACE(testing::Message() << "at " << at);
      expectPlainTallies(source.substr(at, length));
    }
  }
  // A window longer than the tallies' 16-bit counters can hold.
  expectPlainTallies(std::string(600'001, 'A') + "\xC3\xA9" + Base64Lines(3000, 13));
}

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

// Regions read block edges for signatures only where a block's counts hold
// what some signature needs: the start of each real file made here, where
// a candidate is found, passes that test of its bytes' counts; a block of
// one value does not.
TEST(RegionEvidence, BlocksWhoseCountsMissEverySignatureAreNoCandidates) {
  const struct {
    const char* Signature;
    const char* Command;
  } made[] = {
      {"gzip", "gzip -c /usr/bin/bash"},
      {"xz", "xz -c /usr/bin/bash"},
      {"zstd", "zstd -q -c /usr/bin/bash"},
      {"bzip2", "bzip2 -c /usr/bin/bash"},
      {"ar", "cp /usr/bin/bash b && ar rc a.a b && cat a.a"},
      {"ELF", "cat /usr/bin/bash"},
      {"PNG", "convert -size 64x64 gradient: png:-"},
      {"JPEG", "convert -size 64x64 gradient: jpeg:-"},
      {"ext2/3/4", "mkfs.ext4 -q -F v.img 4M >/dev/null && cat v.img"},
      {"FAT", "mkfs.fat -C v.img 1024 >/dev/null && cat v.img"},
  };
  for (const auto& m : made) {
    SCOPED_TRACE(m.Signature);
    TempDir dir;
    const ShellResult result = RunShell(m.Command, "", dir.Path());
    ASSERT_EQ(result.status, 0) << result.err;
    // What a probe at a block's start reads.
    const std::string head = result.out.substr(0, kSignatureReach + 1);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
    const std::vector<SignatureHit> hits = FindSignatureCandidates(bytes, 1, 0);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_STREQ(kSignatureNames[hits[0].Signature], m.Signature);
    std::array<std::uint64_t, 256> counts{};
    for (const std::uint8_t b : bytes) ++counts[b];
    EXPECT_TRUE(MayStartSignature(counts));
  }
  for (const int value : {0x00, 0xFF, 0x55}) {
    std::array<std::uint64_t, 256> counts{};
    counts[static_cast<std::size_t>(value)] = 1 << 20;
    EXPECT_FALSE(MayStartSignature(counts)) << value;
  }
}

}  // namespace

// An ext2/3/4 superblock's magic number alone, in random bytes, is no
// filesystem (libmagic would name one, with a volume name of noise); a
// volume mkfs.ext4 made is one.
TEST(RegionEvidence, AnExtMagicNumberInRandomBytesIsNoFilesystem) {
  const auto ext = static_cast<int>(std::find_if(std::begin(kSignatureNames), std::end(kSignatureNames),
                                                 [](const char* name) { return std::string(name) == "ext2/3/4"; }) -
                                    std::begin(kSignatureNames));
  auto extHits = [&](const std::string& bytes) {
    const auto hits = FindSignatureCandidates({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                              bytes.size(), 0);
    return std::count_if(hits.begin(), hits.end(), [&](const SignatureHit& hit) { return hit.Signature == ext; });
  };
  std::mt19937 random(12);
  std::string noise(64 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  for (std::size_t at = 0x438; at + 2 <= noise.size(); at += 4096) noise.replace(at, 2, "\x53\xEF");
  EXPECT_EQ(extHits(noise), 0);

  TempDir dir;
  const ShellResult made = RunShell("mkfs.ext4 -q -F volume.img 4M >/dev/null && head -c 8192 volume.img", "", dir.Path());
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(extHits(made.out), 1);
}
