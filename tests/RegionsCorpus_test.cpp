// Regions of real files whose structure another tool states: ELF sections
// from readelf, .deb members from ar, file blocks of an ext4 image from
// debugfs, files of a FAT image from minfo and their own bytes, pixels
// decoded by QImage, UTF-16 from iconv, compressed streams
// from their compressors. Each file is made here from installed packages;
// the truth never comes from Vistrel. The test prints, per kind, the share
// of bytes named right and, for the seams, the share of true boundaries
// with a seam within 4 KiB and the share of seams that lie at a true
// boundary; then it asserts the goals reached, so that they stay reached.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CountFile.h"
#include "ReferenceTables.h"
#include "Regions.h"
#include "ShellRun.h"
#include "TempDir.h"

#include "ShippedTables.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The kinds a part can truly have; "high-entropy" takes compressed and
// random-like alike (which one is the chi-square test's call), "" none that
// a reader could name from the bytes alone (tables, headers, mixes).
constexpr const char* kHighEntropy = "high-entropy";

struct TruthPart {
  std::uint64_t Offset = 0;
  std::uint64_t Length = 0;
  std::string Kind;   // a RegionKindName, kHighEntropy or ""
  std::string Label;  // what the tool calls it (a section, a member, a file)
};

struct Sample {
  std::string Name;
  std::string Path;
  std::vector<TruthPart> Parts;  // in offset order, not overlapping
};

// Runs a shell script in dir; its standard output, failing the test when
// it fails.
std::string Shell(const std::string& script, const std::string& dir) {
  const ShellResult result = RunShell(script, "", dir);
  EXPECT_EQ(result.status, 0) << script << "\n" << result.err;
  return result.out;
}

// A file composed of parts, each with its truth.
class Composer {
 public:
  void Add(const std::string& bytes, const std::string& kind, const std::string& label) {
    parts_.push_back({data_.size(), bytes.size(), kind, label});
    data_ += bytes;
  }
  Sample Write(const TempDir& dir, const std::string& name) const {
    return {name, dir.Write(name, data_), parts_};
  }

 private:
  std::string data_;
  std::vector<TruthPart> parts_;
};

// Sections of an ELF file by readelf's section table: code sections are
// machine code, string tables text, the rest (read-only data, tables,
// relocations) no definite kind. Gaps between sections hold no kind.
std::vector<TruthPart> ElfSections(const std::string& path, const std::string& dir) {
  const std::string table = Shell("readelf -SW '" + path + "'", dir);
  const std::regex line(R"(^\s*\[\s*\d+\]\s+(\S+)\s+(\S+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+([0-9a-f]+)\s)");
  std::vector<TruthPart> parts;
  std::istringstream in(table);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_search(text, m, line) || m[2] == "NOBITS" || m[2] == "NULL") continue;
    const std::string name = m[1];
    TruthPart part{std::stoull(m[3], nullptr, 16), std::stoull(m[4], nullptr, 16), "", name};
    if (part.Length == 0) continue;
    if (name == ".text" || name == ".init" || name == ".fini" || name.rfind(".plt", 0) == 0) part.Kind = "machine-code";
    if (name == ".dynstr" || name == ".strtab" || name == ".shstrtab" || name == ".comment") part.Kind = "text";
    // Relocations, like tables and pointer data, are one kind of content
    // whichever section holds them.
    if (name.rfind(".rela", 0) == 0) part.Label = ".rela";
    if (name == ".data.rel.ro" || name == ".dynamic" || name == ".got" || name == ".got.plt" || name == ".data" ||
        name == ".init_array" || name == ".fini_array") {
      part.Label = "data";
    }
    if (name == ".eh_frame_hdr" || name == ".eh_frame" || name == ".gcc_except_table") part.Label = "unwind";
    parts.push_back(part);
  }
  std::sort(parts.begin(), parts.end(), [](const TruthPart& a, const TruthPart& b) { return a.Offset < b.Offset; });
  return parts;
}

// Runs of one byte value at least this long are constant wherever they lie
// (the bytes themselves are the truth there).
constexpr std::uint64_t kConstantRun = 4096;

// Parts with the long runs of one value cut out of them as constant parts,
// and the gaps between parts as parts of no kind, so that the parts tile
// the whole file.
std::vector<TruthPart> Tiled(const std::vector<TruthPart>& given, const std::string& data) {
  std::vector<TruthPart> parts;
  std::uint64_t at = 0;
  for (const TruthPart& part : given) {
    if (part.Offset < at) continue;  // overlapping: the first one stands
    if (part.Offset > at) parts.push_back({at, part.Offset - at, "", "gap"});
    parts.push_back(part);
    at = part.Offset + part.Length;
  }
  if (at < data.size()) parts.push_back({at, data.size() - at, "", "gap"});
  std::vector<TruthPart> out;
  for (const TruthPart& part : parts) {
    std::uint64_t start = part.Offset;
    const std::uint64_t end = part.Offset + part.Length;
    for (std::uint64_t i = part.Offset; i < end;) {
      std::uint64_t j = i + 1;
      while (j < end && data[j] == data[i]) ++j;
      if (j - i >= kConstantRun) {
        if (i > start) out.push_back({start, i - start, part.Kind, part.Label});
        out.push_back({i, j - i, "constant", "run"});
        start = j;
      }
      i = j;
    }
    if (end > start) out.push_back({start, end - start, part.Kind, part.Label});
  }
  return out;
}

// Prose from the licence texts every Debian system has.
std::string Prose(std::size_t size) {
  std::string all;
  for (const char* name : {"GPL-3", "Apache-2.0", "LGPL-2.1", "Artistic", "MPL-2.0"}) {
    all += ReadAll(std::string("/usr/share/common-licenses/") + name);
  }
  std::string out;
  while (out.size() < size) out += all;
  out.resize(size);
  return out;
}

std::string Slice(const std::string& path, double from, std::size_t size) {
  const std::string all = ReadAll(path);
  const std::size_t at = std::min(static_cast<std::size_t>(static_cast<double>(all.size()) * from), all.size() - size);
  return all.substr(at, size);
}

// The translations of a few programs' messages into language, as iconv
// writes them in encoding.
std::string Translations(const std::string& language, const std::string& encoding, const std::string& dir) {
  return Shell("for mo in bash coreutils dpkg apt findutils diffutils; do f=/usr/share/locale/" + language +
                   "/LC_MESSAGES/$mo.mo; [ -f $f ] && msgunfmt --no-wrap $f 2>/dev/null; done"
                   " | sed -n 's/^msgstr \"\\(.*\\)\"$/\\1/p' | sed 's/\\\\n/\\n/g' | iconv -f UTF-8 -t " +
                   encoding,
               dir);
}

// Pixels of a picture the system has, decoded by QImage, in format.
std::string Pixels(const std::string& path, QImage::Format format, const QColor& background) {
  QImage image(QString::fromStdString(path));
  EXPECT_FALSE(image.isNull()) << path;
  if (format != QImage::Format_RGBA8888) {
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(background);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    image = flat;
  }
  image = image.convertToFormat(format);
  std::string out;
  const std::size_t row = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.depth() / 8);
  for (int y = 0; y < image.height(); ++y) out.append(reinterpret_cast<const char*>(image.constScanLine(y)), row);
  return out;
}

// A kernel configuration's kind of text: CONFIG_ names, upper case with
// digits and underscores, "=y", "=m", numbers, strings and comments.
std::string KernelConfig(std::size_t size, const std::string& dir) {
  const std::string names =
      Shell("readelf --dyn-syms -W /usr/lib/x86_64-linux-gnu/libQt6Core.so.6 | awk '{print $8}' | "
            "grep -E '^[A-Za-z_][A-Za-z0-9_]{3,40}$' | tr a-z A-Z | sort -u",
            dir);
  std::istringstream in(names);
  std::string out = "#\n# Automatically generated file; DO NOT EDIT.\n# Linux/x86 6.1.0 Kernel Configuration\n#\n";
  std::mt19937 random(11);
  int n = 0;
  for (std::string name; std::getline(in, name) && out.size() < size; ++n) {
    if (n % 37 == 0) out += "\n#\n# " + name.substr(0, 12) + " support\n#\n";
    switch (random() % 6) {
      case 0: out += "# CONFIG_" + name + " is not set\n"; break;
      case 1: out += "CONFIG_" + name + "=m\n"; break;
      case 2: out += "CONFIG_" + name + "=" + std::to_string(random() % 4096) + "\n"; break;
      case 3: out += "CONFIG_" + name + "=\"" + name.substr(0, 8) + "\"\n"; break;
      default: out += "CONFIG_" + name + "=y\n"; break;
    }
  }
  while (out.size() < size) out += out;
  out.resize(size);
  return out;
}

// The samples, made in dir.
std::vector<Sample> Corpus(const TempDir& dir) {
  std::vector<Sample> samples;
  const std::string& work = dir.Path();
  // Installed libraries, as they are.
  for (const char* path : {"/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6",
                           "/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6", "/usr/bin/bash"}) {
    samples.push_back({path, path, ElfSections(path, work)});
  }
  {
    // A package built here: its members at the offsets ar states.
    Shell("mkdir -p p/DEBIAN p/usr/share/doc/x p/usr/lib && "
          "printf 'Package: x\\nVersion: 1\\nArchitecture: all\\nMaintainer: A <a@b.c>\\nDescription: x\\n' "
          "> p/DEBIAN/control && cp /usr/share/common-licenses/* p/usr/share/doc/x/ && "
          "cp /lib/x86_64-linux-gnu/libc.so.6 p/usr/lib/ && dpkg-deb --root-owner-group -Zgzip -b p x.deb >/dev/null",
          work);
    const std::string members = Shell("ar tvO x.deb", work);
    Sample deb{"package.deb", dir / "x.deb", {}};
    std::istringstream in(members);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
      if (f.size() < 4) continue;
      const std::string name = f[f.size() - 2];
      const std::uint64_t size = std::stoull(f[2]);
      deb.Parts.push_back({std::stoull(f.back(), nullptr, 16), size,
                           name.find(".tar.") != std::string::npos ? kHighEntropy : "", name});
    }
    samples.push_back(deb);
  }
  {
    // Streams of four compressors back to back: no statistic changes
    // between them.
    Composer file;
    const std::string inputs[] = {Prose(400'000), Slice("/usr/bin/bash", 0.2, 500'000),
                                  Prose(300'000) + Slice("/lib/x86_64-linux-gnu/libc.so.6", 0.3, 300'000),
                                  Slice("/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6", 0.5, 600'000)};
    const char* compressors[] = {"gzip -9", "zstd -q -19", "xz -9", "bzip2 -9"};
    for (int i = 0; i < 4; ++i) {
      const std::string in = dir.Write("in" + std::to_string(i), inputs[i]);
      file.Add(Shell(std::string(compressors[i]) + " -c '" + in + "'", work), kHighEntropy, compressors[i]);
    }
    samples.push_back(file.Write(dir, "streams"));
  }
  {
    // An ext4 image: each file's blocks as debugfs lists them.
    Shell("mkdir -p fs && cp /usr/share/common-licenses/GPL-3 fs/license.txt && "
          "head -c 700000 /dev/urandom > fs/random.bin && base64 /usr/bin/bash | head -c 400000 > fs/encoded.b64 && "
          "cp /usr/bin/bash fs/bash && "
          "mkfs.ext4 -q -F -b 4096 -O ^has_journal -E root_owner=0:0 -d fs ext4.img 8M",
          work);
    Sample image{"ext4.img", dir / "ext4.img", {}};
    const struct {
      const char* file;
      const char* kind;
    } files[] = {{"license.txt", "text"}, {"random.bin", kHighEntropy}, {"encoded.b64", "base64"}, {"bash", ""}};
    for (const auto& f : files) {
      const std::uint64_t size = std::filesystem::file_size(dir / ("fs/" + std::string(f.file)));
      std::istringstream blocks(Shell(std::string("debugfs -R 'blocks /") + f.file + "' ext4.img 2>/dev/null", work));
      std::vector<std::uint64_t> list{std::istream_iterator<std::uint64_t>(blocks), {}};
      // Runs of consecutive blocks, the last one holding the file's end.
      std::uint64_t left = size;
      for (std::size_t i = 0; i < list.size() && left > 0;) {
        std::size_t j = i + 1;
        while (j < list.size() && list[j] == list[j - 1] + 1) ++j;
        const std::uint64_t length = std::min<std::uint64_t>(left, (j - i) * 4096);
        image.Parts.push_back({list[i] * 4096, length, f.kind, f.file});
        left -= length;
        i = j;
      }
    }
    // The filesystem's own structures, where dumpe2fs puts them.
    const std::string groups = Shell("dumpe2fs ext4.img 2>/dev/null", work);
    const std::regex structure(R"((superblock|Group descriptors|Reserved GDT blocks|Block bitmap|Inode bitmap|Inode table) at (\d+)(?:-(\d+))?)");
    for (std::sregex_iterator it(groups.begin(), groups.end(), structure), end; it != end; ++it) {
      const std::uint64_t first = std::stoull((*it)[2]);
      const std::uint64_t last = (*it)[3].matched ? std::stoull((*it)[3]) : first;
      image.Parts.push_back({first * 4096, (last - first + 1) * 4096, "", (*it)[1]});
    }
    std::sort(image.Parts.begin(), image.Parts.end(),
              [](const TruthPart& a, const TruthPart& b) { return a.Offset < b.Offset; });
    samples.push_back(image);
  }
  {
    // A FAT image filled with mtools: each file's bytes where they are found
    // in the image (a fresh filesystem holds each file in one run of
    // clusters), and the boot sector, the FATs and the root folder before
    // the first file's cluster.
    Shell("mkdir -p fat && cp /usr/share/common-licenses/GPL-3 fat/license.txt && "
          "head -c 600000 /dev/urandom > fat/random.bin && base64 /usr/bin/bash | head -c 300000 > fat/encoded.b64 && "
          "iconv -f UTF-8 -t UTF-16LE fat/license.txt > fat/license16.txt && gzip -9 -c /usr/bin/bash > fat/bash.gz && "
          "mkfs.fat -C -n CORPUS fat.img 8192 >/dev/null && MTOOLS_SKIP_CHECK=1 mcopy -i fat.img fat/license.txt "
          "fat/random.bin fat/encoded.b64 fat/license16.txt fat/bash.gz ::/",
          work);
    Sample image{"fat.img", dir / "fat.img", {}};
    std::ifstream in(image.Path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const struct {
      const char* file;
      const char* kind;
    } files[] = {{"license.txt", "text"},        {"random.bin", kHighEntropy}, {"encoded.b64", "base64"},
                 {"license16.txt", "utf16-text"}, {"bash.gz", kHighEntropy}};
    for (const auto& f : files) {
      std::ifstream file(dir / ("fat/" + std::string(f.file)), std::ios::binary);
      const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
      const std::size_t at = bytes.find(content.substr(0, 4096));
      if (at == std::string::npos || bytes.compare(at, content.size(), content) != 0) {
        ADD_FAILURE() << f.file << " is not in one run of clusters of the image";
        continue;
      }
      image.Parts.push_back({at, content.size(), f.kind, f.file});
    }
    std::sort(image.Parts.begin(), image.Parts.end(),
              [](const TruthPart& a, const TruthPart& b) { return a.Offset < b.Offset; });
    // The reserved sectors, the FATs and the root folder, where minfo's
    // account of the boot sector puts them.
    const std::string info = Shell("MTOOLS_SKIP_CHECK=1 minfo -i fat.img", work);
    auto field = [&](const std::string& name) -> std::uint64_t {
      const std::smatch found = [&] {
        std::smatch m;
        std::regex_search(info, m, std::regex(name + R"(: (\d+))"));
        return m;
      }();
      EXPECT_FALSE(found.empty()) << name << " not in minfo's account";
      return found.empty() ? 0 : std::stoull(found[1]);
    };
    const std::uint64_t sector = field("sector size"), reserved = field(R"(reserved \(boot\) sectors)"),
                        fats = field("fats"), fatSectors = field("sectors per fat"),
                        rootSlots = field("max available root directory slots");
    std::vector<TruthPart> structures{{0, reserved * sector, "", "reserved sectors"}};
    for (std::uint64_t i = 0; i < fats; ++i) {
      structures.push_back({(reserved + i * fatSectors) * sector, fatSectors * sector, "", "FAT " + std::to_string(i + 1)});
    }
    structures.push_back({(reserved + fats * fatSectors) * sector, rootSlots * 32, "", "root folder"});
    image.Parts.insert(image.Parts.begin(), structures.begin(), structures.end());
    samples.push_back(image);
  }
  {
    // Pixels of drawings, decoded, between other data.
    const std::string icons = "/usr/share/icons/Adwaita/512x512/";
    Composer file;
    file.Add(Prose(100'003), "text", "prose");
    file.Add(Pixels(icons + "devices/camera-web.png", QImage::Format_RGB888, QColor(240, 240, 236)), "bitmap", "rgb");
    file.Add(Slice("/usr/bin/bash", 0.3, 200'011), "", "code");
    file.Add(Pixels(icons + "devices/audio-headphones.png", QImage::Format_RGBA8888, Qt::white), "bitmap", "rgba");
    file.Add(Pixels(icons + "devices/media-optical.png", QImage::Format_Grayscale8, QColor(90, 90, 90)), "bitmap",
             "grey");
    file.Add(Shell("head -c 300000 /usr/bin/bash | xz -c", work), kHighEntropy, "xz");
    file.Add(Pixels(icons + "mimetypes/x-office-document.png", QImage::Format_RGB888, QColor(30, 60, 90)), "bitmap",
             "rgb2");
    samples.push_back(file.Write(dir, "pixels"));
  }
  {
    // UTF-16 text of several scripts and both byte orders, from iconv,
    // embedded in other data.
    Composer file;
    file.Add(Slice("/usr/bin/bash", 0.25, 150'007), "", "code");
    file.Add(Translations("ru", "UTF-16LE", work), "utf16-text", "ru-le");
    file.Add(Shell("head -c 150000 /dev/urandom", work), kHighEntropy, "random");
    file.Add(Translations("ja", "UTF-16BE", work), "utf16-text", "ja-be");
    file.Add(Prose(120'001), "text", "prose");
    file.Add(Translations("el", "UTF-16BE", work), "utf16-text", "el-be");
    file.Add(Slice("/lib/x86_64-linux-gnu/libc.so.6", 0.4, 100'003), "", "libc");
    file.Add(Translations("ja", "UTF-16LE", work), "utf16-text", "ja-le");
    file.Add(Translations("ru", "UTF-16BE", work), "utf16-text", "ru-be");
    samples.push_back(file.Write(dir, "utf16"));
  }
  {
    // Configuration text, Base64 and runs of zeros with a little other
    // data beside them.
    Composer file;
    file.Add(std::string(200'000, '\0'), "constant", "zeros");
    file.Add("CONFIG_LOCALVERSION=\"-custom\"\n", "", "line");
    file.Add(std::string(150'000, '\0'), "constant", "zeros");
    file.Add(KernelConfig(300'000, work), "text", "config");
    file.Add(Shell("base64 /usr/bin/bash | head -c 300000", work), "base64", "base64");
    file.Add(Slice("/usr/bin/bash", 0.6, 37), "", "header");
    file.Add(std::string(120'000, '\0'), "constant", "zeros");
    file.Add(Slice("/usr/bin/bash", 0.2, 180'000), "", "code");
    file.Add(std::string(90'000, '\xff'), "constant", "ones");
    file.Add(KernelConfig(200'000, work).substr(100'000), "text", "config2");
    samples.push_back(file.Write(dir, "config"));
  }
  return samples;
}

// A part at least this long on each side of a change must have a seam.
constexpr std::uint64_t kMajorPart = 16 * 1024;
constexpr std::uint64_t kNear = 4096;

struct Tally {
  std::map<std::string, std::uint64_t> Bytes, Right;
  std::map<std::string, std::map<std::string, std::uint64_t>> Instead;
  std::uint64_t Boundaries = 0, Found = 0, Seams = 0, SeamsTrue = 0;
};

std::string KindOfRegion(const Region& region) {
  if (region.Kind == RegionKind::Compressed || region.Kind == RegionKind::RandomLike) return kHighEntropy;
  return std::string(RegionKindName(region.Kind));
}

void Score(const Sample& sample, const std::vector<TruthPart>& parts, const std::vector<Region>& regions,
           Tally& tally, Tally& own) {
  for (Tally* t : {&tally, &own}) {
    for (const TruthPart& part : parts) {
      if (part.Kind.empty()) continue;
      t->Bytes[part.Kind] += part.Length;
      for (const Region& region : regions) {
        const std::uint64_t from = std::max(part.Offset, region.Offset);
        const std::uint64_t to = std::min(part.Offset + part.Length, region.Offset + region.Length);
        if (from >= to) continue;
        const std::string kind = KindOfRegion(region);
        if (kind == part.Kind) {
          t->Right[part.Kind] += to - from;
        } else {
          t->Instead[part.Kind][kind] += to - from;
        }
      }
    }
    // True boundaries: between two major parts that differ, with at most
    // small parts between them; found when a seam lies within kNear of the
    // end of the first or the start of the second.
    std::vector<const TruthPart*> major;
    for (const TruthPart& part : parts) {
      if (part.Length >= kMajorPart) major.push_back(&part);
    }
    auto seamNear = [&](std::uint64_t at) {
      for (std::size_t i = 1; i < regions.size(); ++i) {
        const std::uint64_t s = regions[i].Offset;
        if ((s > at ? s - at : at - s) <= kNear) return true;
      }
      return false;
    };
    for (std::size_t i = 1; i < major.size(); ++i) {
      const TruthPart& a = *major[i - 1];
      const TruthPart& b = *major[i];
      if (a.Kind == b.Kind && a.Label == b.Label) continue;
      if (!a.Kind.empty() && a.Kind == b.Kind && a.Kind != kHighEntropy) continue;  // one kind, no seam needed
      ++t->Boundaries;
      if (seamNear(a.Offset + a.Length) || seamNear(b.Offset)) {
        ++t->Found;
      } else if (t == &own) {
        std::cout << "    missed boundary " << a.Label << " | " << b.Label << " at 0x" << std::hex << b.Offset
                  << std::dec << "\n";
      }
    }
    for (std::size_t i = 1; i < regions.size(); ++i) {
      const std::uint64_t s = regions[i].Offset;
      ++t->Seams;
      bool atTrue = false;
      for (const TruthPart& part : parts) {
        for (const std::uint64_t edge : {part.Offset, part.Offset + part.Length}) {
          if ((s > edge ? s - edge : edge - s) <= kNear) atTrue = true;
        }
      }
      if (atTrue) ++t->SeamsTrue;
    }
  }
  (void)sample;
}

double Share(std::uint64_t part, std::uint64_t whole) {
  return whole == 0 ? 1.0 : static_cast<double>(part) / static_cast<double>(whole);
}

void Print(const Tally& t, const std::string& indent) {
  std::uint64_t all = 0, right = 0;
  for (const auto& [kind, bytes] : t.Bytes) {
    all += bytes;
    right += t.Right.count(kind) ? t.Right.at(kind) : 0;
    std::printf("%s%-14s %10llu bytes %6.1f%% named right", indent.c_str(), kind.c_str(),
                static_cast<unsigned long long>(bytes),
                100 * Share(t.Right.count(kind) ? t.Right.at(kind) : 0, bytes));
    if (t.Instead.count(kind)) {
      std::printf(", instead:");
      for (const auto& [other, n] : t.Instead.at(kind)) {
        std::printf(" %s %.1f%%", other.c_str(), 100 * Share(n, bytes));
      }
    }
    std::printf("\n");
  }
  std::printf("%sall definite    %10llu bytes %6.1f%% named right\n", indent.c_str(),
              static_cast<unsigned long long>(all), 100 * Share(right, all));
  std::printf("%sboundaries %llu, %.1f%% with a seam within 4 KiB; seams %llu, %.1f%% at a true boundary\n",
              indent.c_str(), static_cast<unsigned long long>(t.Boundaries), 100 * Share(t.Found, t.Boundaries),
              static_cast<unsigned long long>(t.Seams), 100 * Share(t.SeamsTrue, t.Seams));
}

TEST(RegionsOfRealFiles, KindsAndSeamsMatchWhatOtherToolsSay) {
  ASSERT_FALSE(Tables().empty());
  TempDir dir;
  const std::vector<Sample> samples = Corpus(dir);
  Tally tally;
  for (const Sample& sample : samples) {
    const std::string data = ReadAll(sample.Path);
    ASSERT_FALSE(data.empty()) << sample.Path;
    const std::vector<TruthPart> parts = Tiled(sample.Parts, data);
    CountRequest request;
    request.Path = sample.Path;
    request.MapBlocks = MapBlocksFor(data.size());
    CountResult counted;
    ASSERT_EQ(CountFile(request, counted), CountStatus::Done) << sample.Path;
    const std::vector<Region> regions = FindRegions(sample.Path, 0, counted.Blocks, Tables());
    ASSERT_FALSE(regions.empty());
    std::printf("%s: %zu bytes, %zu regions\n", sample.Name.c_str(), data.size(), regions.size());
    Tally own;
    Score(sample, parts, regions, tally, own);
    Print(own, "    ");
    // VISTREL_CORPUS_REGIONS=NAME lists the regions of the samples whose name holds NAME.
    const char* list = std::getenv("VISTREL_CORPUS_REGIONS");
    if (list && sample.Name.find(list) != std::string::npos) {
      for (const Region& region : regions) {
        std::printf("      0x%08llx %9llu %-13s %.2f %-13s %.2f %s %s\n", static_cast<unsigned long long>(region.Offset),
                    static_cast<unsigned long long>(region.Length), std::string(RegionKindName(region.Kind)).c_str(),
                    region.Confidence, std::string(RegionKindName(region.Second)).c_str(), region.Figures.Entropy,
                    region.Closest.c_str(), region.Type.c_str());
      }
    }
  }
  std::printf("All files:\n");
  Print(tally, "    ");
  std::fflush(stdout);

  // What the split reaches, with a margin, so that it stays reached: every
  // kind named right for most of its bytes (the optimised build names 92% or
  // more of each; the sanitizers' unoptimised build, whose sums round
  // otherwise, 86% of the pixels, whose smoothness scores lie near the
  // line), 97% of all bytes of a definite kind; seams near most true
  // boundaries (98% of them), and most of them at one (71%).
  std::uint64_t all = 0, right = 0;
  for (const auto& [kind, bytes] : tally.Bytes) {
    const std::uint64_t named = tally.Right.count(kind) ? tally.Right.at(kind) : 0;
    EXPECT_GE(Share(named, bytes), 0.84) << kind;
    all += bytes;
    right += named;
  }
  EXPECT_GE(Share(right, all), 0.97);
  EXPECT_GE(Share(tally.Found, tally.Boundaries), 0.95);
  EXPECT_GE(Share(tally.SeamsTrue, tally.Seams), 0.69);
}

// Sections of one library next to each other that a merge of alike kinds
// used to join, each a slice of the installed file from one section's start
// to another's end: version indexes and relocations (both tables with many
// zeros), relocations and the first stubs of the PLT, read-only data and the
// unwind tables, and those and the relocated pointers after them. Each
// section named must start a region within 4 KiB of where readelf puts it.
TEST(RegionsOfRealFiles, NeighbouringSectionsThatDifferKeepTheirSeams) {
  ASSERT_FALSE(Tables().empty());
  TempDir dir;
  const std::string widgets = "/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6";
  const std::string gui = "/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6";
  const std::string libc = "/lib/x86_64-linux-gnu/libc.so.6";
  const struct {
    std::string file;
    std::string from, to;  // the slice: from's start to to's end
    std::vector<std::string> starts;
  } cases[] = {
      {widgets, ".gnu.version", ".plt", {".rela.dyn", ".plt"}},
      {gui, ".gnu.version", ".plt", {".rela.dyn", ".plt"}},
      {widgets, ".rodata", ".data.rel.ro", {".eh_frame_hdr", ".data.rel.ro"}},
      {libc, ".rodata", ".eh_frame", {".eh_frame_hdr"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.from + " to " + c.to);
    // Every section by its own name, as readelf lists it.
    std::map<std::string, TruthPart> sections;
    const std::string table = Shell("readelf -SW '" + c.file + "'", dir.Path());
    const std::regex line(R"(^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+[0-9a-f]+\s+([0-9a-f]+)\s+([0-9a-f]+)\s)");
    std::istringstream in(table);
    for (std::string text; std::getline(in, text);) {
      std::smatch m;
      if (std::regex_search(text, m, line)) {
        sections[m[1]] = {std::stoull(m[2], nullptr, 16), std::stoull(m[3], nullptr, 16), "", m[1]};
      }
    }
    ASSERT_TRUE(sections.count(c.from) && sections.count(c.to));
    const std::uint64_t begin = sections[c.from].Offset;
    const std::uint64_t end = sections[c.to].Offset + sections[c.to].Length;
    const std::string path = dir.Write("slice", ReadAll(c.file).substr(begin, end - begin));
    CountRequest request;
    request.Path = path;
    request.MapBlocks = MapBlocksFor(end - begin);
    CountResult counted;
    ASSERT_EQ(CountFile(request, counted), CountStatus::Done);
    const std::vector<Region> regions = FindRegions(path, 0, counted.Blocks, Tables());
    for (const std::string& name : c.starts) {
      ASSERT_TRUE(sections.count(name)) << name;
      const std::uint64_t at = sections[name].Offset - begin;
      const bool found = std::any_of(regions.begin() + 1, regions.end(), [&](const Region& r) {
        return (r.Offset > at ? r.Offset - at : at - r.Offset) <= kNear;
      });
      EXPECT_TRUE(found) << name << " at " << at << " of the slice starts no region";
    }
  }
}

}  // namespace
