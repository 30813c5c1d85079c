// vistrel-stat with the inputs people count beyond one regular file, and
// with the counting kernel forced, driven through the shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CountKernel.h"
#include "ShellRun.h"
#include "TempDir.h"

#ifndef VISTREL_STAT_PATH
#error "VISTREL_STAT_PATH must name the vistrel-stat program under test"
#endif

namespace {

ShellResult Shell(const TempDir& dir, const std::string& script) { return RunShell(script, VISTREL_STAT_PATH, dir.Path()); }

// Every kernel the CPU runs prints the same record; a kernel it lacks, or
// an unknown name, is refused before anything is counted.
TEST(StatKernel, ForcedKernelsAgreeAndUnusableOnesAreRefused) {
  TempDir dir;
  std::string bytes;
  for (std::uint32_t i = 0; i < 300'000; ++i) bytes += static_cast<char>((i * 7919u) >> (i % 5));
  dir.Write("data", bytes);
  const ShellResult chosen = Shell(dir, "$STAT --format json data");
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  for (const CountKernel kernel : {CountKernel::Scalar, CountKernel::Avx2, CountKernel::Avx512}) {
    const std::string name(KernelName(kernel));
    SCOPED_TRACE(name);
    const ShellResult r = Shell(dir, "VISTREL_KERNEL=" + name + " $STAT --format json data");
    if (KernelSupported(kernel)) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, chosen.out);
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "vistrel-stat: VISTREL_KERNEL=" + name + ": this processor cannot run the " + name +
                           " counting kernel\n");
    }
  }
  const ShellResult unknown = Shell(dir, "VISTREL_KERNEL=sse9 $STAT data");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "vistrel-stat: VISTREL_KERNEL=sse9 is not a counting kernel (scalar, avx2 or avx512)\n");
}

// Libraries only some runs need are loaded when first needed: a plain count
// starts without mapping libmagic (and its compression libraries) or
// libmvec; --stats loads libmagic and types the file as file(1) does, and
// the regions take their logarithms from libmvec.
TEST(StatStart, LibrariesAreLoadedOnlyWhenNeeded) {
  TempDir dir;
  if (Shell(dir, "command -v file").status != 0) GTEST_SKIP() << "no file(1)";
  dir.Write("words", "plain words\n");
  struct Case {
    const char* Options;
    bool Magic, Mvec;
  };
  for (const Case& c : {Case{"", false, false}, Case{"--stats", true, false}, Case{"--regions", false, true}}) {
    SCOPED_TRACE(c.Options);
    // The dynamic loader names every library it loads on standard error.
    const ShellResult r = Shell(dir, std::string("LD_DEBUG=files $STAT ") + c.Options + " words");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("file=libmagic") != std::string::npos, c.Magic);
    EXPECT_EQ(r.err.find("file=libmvec") != std::string::npos, c.Mvec);
    if (c.Magic) {
      EXPECT_NE(r.out.find("\nType: " + Shell(dir, "file -b words").out), std::string::npos) << r.out;
    }
  }
}

// What follows the first line (the path) of a text record.
std::string Figures(const std::string& record) { return record.substr(std::min(record.size(), record.find('\n') + 1)); }

// A loop device over a file counts like the file, with threads, a map and a
// range, its size asked of the device; its regions and a byte are found in
// it as in the file.
TEST(StatInputs, ALoopDeviceCountsLikeItsFile) {
  TempDir dir;
  std::string bytes;
  // A zero-filled first part, so that the image has more than one region.
  for (std::uint32_t i = 0; i < (3u << 20) + 7 * 512; ++i) {
    bytes += i < (1u << 20) ? '\0' : static_cast<char>((i * 2654435761u) >> 24);
  }
  dir.Write("disk.img", bytes);
  const ShellResult attach = Shell(dir, "losetup --find --show --read-only disk.img");
  if (attach.status != 0) {
    GTEST_SKIP() << "losetup is not allowed here (" << attach.err.substr(0, attach.err.find('\n'))
                 << "): block devices are not tested";
  }
  const std::string device = attach.out.substr(0, attach.out.find('\n'));
  for (const std::string args : {"--stats --jobs 3 --map 8", "--offset 1000 --length 2000000 --jobs 2", "--regions"}) {
    SCOPED_TRACE(args);
    const ShellResult file = Shell(dir, "$STAT " + args + " disk.img");
    const ShellResult disk = Shell(dir, "$STAT " + args + " " + device);
    EXPECT_EQ(disk.status, 0) << disk.err;
    EXPECT_TRUE(disk.out.starts_with(device + "\n")) << disk.out;
    EXPECT_EQ(Figures(disk.out), Figures(file.out));
  }
  // A search reads the device at offsets as it reads the file.
  const ShellResult found = Shell(dir, "$STAT --find 7 --offset 1000 " + device);
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, Shell(dir, "$STAT --find 7 --offset 1000 disk.img").out);
  EXPECT_EQ(Shell(dir, "losetup --detach " + device).status, 0);
}

// A FIFO, /dev/stdin of a pipe and <(command) are read to their end as "-"
// is; ranges and maps are a usage error on them; a character device is
// refused with its reason, and the other files are still counted.
TEST(StatInputs, PipesAreStreamsAndCharacterDevicesAreRefused) {
  TempDir dir;
  std::string bytes;
  for (std::uint32_t i = 0; i < 200'000; ++i) bytes += static_cast<char>(i % 251 ^ i >> 9);
  dir.Write("data", bytes);
  const ShellResult plain = Shell(dir, "$STAT --stats - < data");
  ASSERT_EQ(plain.status, 0) << plain.err;
  const struct {
    const char* Script;
    const char* Path;
  } streams[] = {
      {"mkfifo fifo && { cat data > fifo & } && $STAT --stats fifo", "fifo"},
      {"cat data | $STAT --stats /dev/stdin", "/dev/stdin"},
      {"$STAT --stats <(cat data)", "/dev/fd/"},
  };
  for (const auto& stream : streams) {
    SCOPED_TRACE(stream.Script);
    const ShellResult r = Shell(dir, stream.Script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(stream.Path)) << r.out;
    EXPECT_EQ(Figures(r.out), Figures(plain.out));
  }
  const ShellResult mapped = Shell(dir, "$STAT --map 4 <(cat data)");
  EXPECT_EQ(mapped.status, 2);
  EXPECT_TRUE(mapped.err.starts_with("vistrel-stat: --offset, --length, --map, --pairs, --digram, --find and --regions "
                                     "need a FILE, not a stream: '/dev/fd/"))
      << mapped.err;
  const ShellResult zero = Shell(dir, "$STAT /dev/zero data");
  EXPECT_EQ(zero.status, 1);
  EXPECT_EQ(zero.err, "vistrel-stat: cannot read '/dev/zero': A character device is not counted: it may never end\n");
  EXPECT_TRUE(zero.out.starts_with("data\n")) << zero.out;
}

// A stream is typed by its first bytes, as `file -b -` types the same
// stream: a gzip stream among other output, text, nothing; with --stats too.
TEST(StatInputs, AStreamIsTypedAsFileTypesIt) {
  TempDir dir;
  if (Shell(dir, "command -v file && command -v gzip").status != 0) GTEST_SKIP() << "no file(1) or gzip";
  std::string words;
  for (int i = 0; words.size() < 300'000; ++i) words += "line " + std::to_string(i) + " of plain words\n";
  dir.Write("words", words);
  for (const char* source : {"gzip -9 -n -c words", "cat words", "printf '\\x1f\\x8b\\x08\\x00'", "true"}) {
    SCOPED_TRACE(source);
    const std::string pipe = std::string(source) + " | ";
    const ShellResult json = Shell(dir, pipe + "$STAT --format json -");
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    const std::string type = Shell(dir, pipe + "file -b -").out;
    ASSERT_FALSE(type.empty());
    EXPECT_EQ(record.value("type").toString().toStdString() + "\n", type);
    EXPECT_EQ(record.value("mime").toString().toStdString() + "\n", Shell(dir, pipe + "file -b --mime-type -").out);
    EXPECT_NE(Shell(dir, pipe + "$STAT --stats -").out.find("\nType: " + type), std::string::npos);
  }
}

// A range is typed by its own bytes: a gzip stream inside other bytes is
// named as file(1) names it on its own, the whole file is not.
TEST(StatInputs, ARangeIsTypedByItsOwnBytes) {
  TempDir dir;
  if (Shell(dir, "command -v file && command -v gzip").status != 0) GTEST_SKIP() << "no file(1) or gzip";
  ASSERT_EQ(Shell(dir, "seq 100000 | gzip -9 -n > inner.gz && { head -c 5000 /dev/zero; cat inner.gz; echo trailer; } "
                       "> image").status,
            0);
  const std::string size = std::to_string(std::filesystem::file_size(dir / "inner.gz"));
  const ShellResult json = Shell(dir, "$STAT --format json --offset 5000 --length " + size + " image");
  ASSERT_EQ(json.status, 0) << json.err;
  const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_EQ(record.value("type").toString().toStdString() + "\n", Shell(dir, "file -b inner.gz").out);
  EXPECT_EQ(record.value("mime").toString(), "application/gzip");
  const ShellResult whole = Shell(dir, "$STAT --format json image");
  EXPECT_NE(QJsonDocument::fromJson(QByteArray::fromStdString(whole.out)).object().value("mime").toString(),
            "application/gzip");
}

// The "path" of each JSON record line, and the counts of the last.
std::vector<std::string> Paths(const std::string& lines) {
  std::vector<std::string> paths;
  for (const QByteArray& line : QByteArray::fromStdString(lines).split('\n')) {
    if (!line.isEmpty()) paths.push_back(QJsonDocument::fromJson(line).object().value("path").toString().toStdString());
  }
  return paths;
}

// A small tree: files in name order across folders, a name with a line
// feed, a link inside the tree (not followed) and an empty folder.
void MakeTree(const TempDir& dir) {
  std::filesystem::create_directories(dir / "tree/sub/deeper");
  std::filesystem::create_directories(dir / "tree/empty");
  dir.Write("tree/b", "bbbb");
  dir.Write("tree/a", "aaa");
  dir.Write("tree/line\nfeed", "nn");
  dir.Write("tree/sub/deeper/z", "zzzzzz");
  dir.Write("tree/sub/y", "y");
  std::filesystem::create_symlink("a", dir / "tree/link");
  std::filesystem::create_symlink("sub", dir / "tree/sublink");
}

TEST(StatFolders, RecursiveWalksInNameOrderAndFollowsOnlyNamedLinks) {
  TempDir dir;
  MakeTree(dir);
  std::filesystem::create_directory_symlink("tree", dir / "named");
  const ShellResult r = Shell(dir, "$STAT -r --format json tree named/sub");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Paths(r.out), (std::vector<std::string>{"tree/a", "tree/b", "tree/line\nfeed", "tree/sub/deeper/z",
                                                    "tree/sub/y", "named/sub/deeper/z", "named/sub/y"}));
  // Without -r a folder is refused as before.
  const ShellResult flat = Shell(dir, "$STAT tree/a tree");
  EXPECT_EQ(flat.status, 1);
  EXPECT_NE(flat.err.find("cannot read 'tree'"), std::string::npos) << flat.err;
}

// Counting several small files at a time prints them in order, with the
// same counts as one at a time.
TEST(StatFolders, ManySmallFilesCountAsOneAtATime) {
  TempDir dir;
  std::filesystem::create_directory(dir / "many");
  for (int i = 0; i < 300; ++i) {
    std::string bytes(static_cast<std::size_t>(i * 37 % 5000), '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * i >> 3);
    dir.Write("many/f" + std::to_string(1000 + i), bytes);
  }
  const ShellResult together = Shell(dir, "$STAT -r --total --format json many");
  const ShellResult alone = Shell(dir, "$STAT -r --total --format json --jobs 1 many");
  EXPECT_EQ(together.status, 0) << together.err;
  EXPECT_EQ(together.out, alone.out);
  EXPECT_EQ(Paths(together.out).size(), 301u);
}

// Many files are typed on the threads that counted them, each thread with
// a magic database of its own: every record names its file as file(1) does
// (description and MIME type), on a few hundred real files of many kinds,
// and one thread gives the same records as two.
TEST(StatFolders, ManyFilesAreTypedOnTheirThreadsAsFilePrints) {
  TempDir dir;
  const ShellResult made = Shell(dir, R"(set -e
    command -v file >/dev/null || exit 77
    mkdir tree && cd tree
    lib=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_paths()["stdlib"])')
    for package in email json xml/dom http urllib logging asyncio multiprocessing unittest; do
      mkdir -p "$package" && cp "$lib/$package"/*.py "$package"/
    done
    /usr/bin/python3 -m compileall -q -b .
    cp /usr/share/common-licenses/GPL-3 gpl.txt
    gzip -9 -n -k gpl.txt && xz -k gpl.txt && bzip2 -k gpl.txt
    iconv -f UTF-8 -t UTF-16 gpl.txt > gpl-utf16.txt
    cp /bin/ls ls && ar rc archive.a gpl.txt ls && tar cf archive.tar gpl.txt
    convert -size 16x16 xc:red red.png
    printf '{"a": [1, 2]}\n' > data.json && printf '#!/bin/sh\necho hi\n' > run.sh
    : > empty && printf x > one
    cd .. && find tree -type f | LC_ALL=C sort > names && tr '\n' '\0' < names > list
    file -b -L -f names > types && file -b -L --mime-type -f names > mimes)");
  if (made.status == 77) GTEST_SKIP() << "file(1) is not installed";
  ASSERT_EQ(made.status, 0) << made.err;
  const ShellResult two = Shell(dir, "$STAT --jobs 2 --format json --files0-from list");
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(Shell(dir, "$STAT --jobs 1 --format json --files0-from list").out, two.out);

  auto lines = [&dir](const char* name) {
    std::vector<std::string> read;
    std::istringstream in(dir.Read(name));
    for (std::string line; std::getline(in, line);) read.push_back(line);
    return read;
  };
  const std::vector<std::string> names = lines("names"), types = lines("types"), mimes = lines("mimes");
  ASSERT_GT(names.size(), 200u);
  ASSERT_EQ(types.size(), names.size());
  ASSERT_EQ(mimes.size(), names.size());
  std::vector<QJsonObject> records;
  for (const QByteArray& line : QByteArray::fromStdString(two.out).split('\n')) {
    if (!line.isEmpty()) records.push_back(QJsonDocument::fromJson(line).object());
  }
  ASSERT_EQ(records.size(), names.size());
  std::string differ;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string type = records[i].value("type").toString().toStdString();
    const std::string mime = records[i].value("mime").toString().toStdString();
    EXPECT_EQ(records[i].value("path").toString().toStdString(), names[i]);
    if (type != types[i] || mime != mimes[i]) differ += names[i] + ": " + type + " (" + mime + ")\n";
  }
  EXPECT_EQ(differ, "");
}

// A file that cannot be read is reported and the rest are counted; the
// status is 1 at the end. Root reads everything, so the count runs as
// nobody where setpriv can drop the privileges.
TEST(StatFolders, AnUnreadableFileIsReportedAndTheOthersCounted) {
  TempDir dir;
  MakeTree(dir);
  if (Shell(dir, "command -v setpriv").status != 0) GTEST_SKIP() << "no setpriv to count as another user";
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
  dir.Write("tree/sub/secret", "s");
  std::filesystem::permissions(dir / "tree/sub/secret", std::filesystem::perms::none);
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  if (Shell(dir, asNobody + "true").status != 0) GTEST_SKIP() << "setpriv may not change the user here";
  if (Shell(dir, asNobody + "cat tree/sub/secret").status == 0) GTEST_SKIP() << "the file stays readable";
  const ShellResult r = Shell(dir, asNobody + "$STAT -r --format json tree");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vistrel-stat: cannot read 'tree/sub/secret': Permission denied\n");
  EXPECT_EQ(Paths(r.out), (std::vector<std::string>{"tree/a", "tree/b", "tree/line\nfeed", "tree/sub/deeper/z",
                                                    "tree/sub/y"}));
}

TEST(StatFolders, Files0FromReadsNulSeparatedNames) {
  TempDir dir;
  MakeTree(dir);
  // Names from standard input, one with a line feed, one missing, one a
  // folder walked with -r; the last name may lack its NUL.
  const ShellResult piped = Shell(dir, "printf 'tree/b\\0tree/line\\nfeed\\0missing\\0tree/sub' | "
                                       "$STAT -r --format json --files0-from -");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, "vistrel-stat: cannot read 'missing': No such file or directory\n");
  EXPECT_EQ(Paths(piped.out),
            (std::vector<std::string>{"tree/b", "tree/line\nfeed", "tree/sub/deeper/z", "tree/sub/y"}));
  // The list in a file, as find writes it.
  const ShellResult listed = Shell(dir, "find tree -type f -print0 | sort -z > list && $STAT --files0-from list --format json");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(Paths(listed.out).size(), 5u);
  for (const std::string args : {"--files0-from list tree/a", "--files0-from ''"}) {
    SCOPED_TRACE(args);
    const ShellResult bad = Shell(dir, "$STAT " + args);
    EXPECT_EQ(bad.status, 2) << bad.err;
  }
}

// --total sums what was counted, in each format; --merge of the JSON lines
// of shards gives the same record as --total over all of them at once.
TEST(StatTotals, TotalAndMergeOfShardsAgree) {
  TempDir dir;
  MakeTree(dir);
  const ShellResult total = Shell(dir, "$STAT --total --format json tree/a tree/b tree/sub/y missing");
  EXPECT_EQ(total.status, 1);
  ASSERT_EQ(Paths(total.out), (std::vector<std::string>{"tree/a", "tree/b", "tree/sub/y", "total"}));
  const std::string last = total.out.substr(total.out.rfind('{'));
  const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(last)).object();
  EXPECT_EQ(object.value("size").toInteger(), 8);
  EXPECT_EQ(object.value("counts").toArray().at('a').toInteger(), 3);
  EXPECT_EQ(object.value("counts").toArray().at('b').toInteger(), 4);
  EXPECT_EQ(object.value("counts").toArray().at('y').toInteger(), 1);

  const ShellResult text = Shell(dir, "$STAT --total tree/a tree/b");
  EXPECT_NE(text.out.find("\n\ntotal\nData Size: 7\n"), std::string::npos) << text.out;
  const ShellResult csv = Shell(dir, "$STAT --total --format csv tree/a tree/b");
  EXPECT_NE(csv.out.find("\ntotal,97,3,"), std::string::npos) << csv.out;

  const ShellResult merged = Shell(dir,
                                   "$STAT --format json tree/a > s1 && $STAT --format json tree/b tree/sub/y > s2 && "
                                   "$STAT --merge --format json s1 s2 && cat s2 | $STAT --merge --format json s1 -");
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, last + last);

  const ShellResult bad = Shell(dir, "printf '{\"counts\":[1,2]}\\n\\nnot json\\n' > bad && $STAT --merge s1 bad");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("'bad' line 1 is no record of --format json"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("'bad' line 3 is no record of --format json"), std::string::npos) << bad.err;
  EXPECT_TRUE(bad.out.starts_with("total\nData Size: 3\n")) << bad.out;
  EXPECT_EQ(Shell(dir, "$STAT --merge --map 4 s1").status, 2);
}

// A file of a walk swapped for a FIFO before its turn is refused, not
// waited on, and the other records are printed. The named FIFO first holds
// the count until the walk is done: its writer's open returns once
// vistrel-stat, past the walk, opens it. One job, so that no batch counts
// the small files ahead while the FIFO holds the count.
TEST(StatFolders, AFileSwappedForAPipeDuringAWalkIsRefusedNotWaitedOn) {
  TempDir dir;
  const ShellResult r = Shell(dir,
                              "mkfifo first && mkdir tree && printf A > tree/a && printf BB > tree/b && "
                              "{ timeout 20 $STAT --format json --jobs 1 first -r tree > out 2> err & } && "
                              "exec 3> first && rm tree/a && mkfifo tree/a && printf xyz >&3 && exec 3>&- && "
                              "wait $!; echo \"status $?\" >> out; cat out; cat err >&2");
  EXPECT_TRUE(r.out.ends_with("status 1\n")) << r.out << r.err;
  EXPECT_EQ(Paths(r.out.substr(0, r.out.rfind("status"))), (std::vector<std::string>{"first", "tree/b"}));
  EXPECT_EQ(r.err, "vistrel-stat: cannot read 'tree/a': it was swapped for a pipe or socket after the walk listed "
                   "it; a walk counts regular files only\n");
}

// Lists that would take memory without bound are refused, with the cap.
TEST(StatFolders, Files0FromRefusesDevicesAndListsPastItsCaps) {
  TempDir dir;
  const struct {
    std::string script;
    std::string reason;
  } cases[] = {
      {"$STAT --files0-from /dev/zero", "cannot read the names in '/dev/zero': A character device is not counted"},
      {"head -c 5000 /dev/zero | tr '\\0' x > long && $STAT --files0-from long",
       "cannot read the names in 'long': name 1 is longer than a path can be (4095 bytes)"},
      {"head -c 5000 /dev/zero | tr '\\0' x | $STAT --files0-from -",
       "cannot read the names in '-': name 1 is longer than a path can be (4095 bytes)"},
      {"head -c 5000000 /dev/zero > nuls && $STAT --files0-from nuls",
       "cannot read the names in 'nuls': the list holds more than 4194304 names"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ShellResult r = Shell(dir, c.script);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("vistrel-stat: " + c.reason)) << r.err;
  }
  // A name at the cap is still a name: it is tried, and fails on its own.
  const ShellResult atCap = Shell(dir, "head -c 4095 /dev/zero | tr '\\0' x | $STAT --files0-from -");
  EXPECT_EQ(atCap.status, 1);
  EXPECT_NE(atCap.err.find("File name too long"), std::string::npos) << atCap.err;
}

// --merge sums only records that agree with themselves, refuses what has
// no end, and caps a line.
TEST(StatTotals, MergeRefusesRecordsThatDisagreeAndInputsWithoutEnd) {
  TempDir dir;
  dir.Write("a", "aaab");
  ASSERT_EQ(Shell(dir, "$STAT --format json a > good").status, 0);
  const struct {
    std::string script;
    std::string reason;
  } cases[] = {
      {"sed 's/\"size\":4/\"size\":5/' good > bad && $STAT --merge bad",
       "'bad' line 1 is no record of --format json: its \"size\" (5) is not the sum of its counts (4)"},
      {"sed 's/\"size\":4,//' good > bad && $STAT --merge bad",
       "'bad' line 1 is no record of --format json: no \"size\" that is a whole number"},
      {"sed 's/\"counts\":\\[0,/\"counts\":[0.0,/' good > bad && $STAT --merge bad",
       "'bad' line 1 is no record of --format json: a count or the size is not written as a whole number"},
      {"sed 's/\"size\":4/\"size\":4e0/' good > bad && $STAT --merge bad",
       "'bad' line 1 is no record of --format json: a count or the size is not written as a whole number"},
      {"$STAT --merge /dev/zero", "cannot read '/dev/zero': A character device is not counted"},
      {"{ cat good; head -c 17000000 /dev/zero | tr '\\0' ' '; echo; cat good; } > long && $STAT --merge long",
       "'long' line 2 is longer than a record can be (16777216 bytes); the rest of 'long' is not read"},
      {"printf 'good\\0-\\0' | $STAT --merge --files0-from -", "cannot read '-': standard input holds the names"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ShellResult r = Shell(dir, c.script);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("vistrel-stat: " + c.reason)) << r.err;
  }
  // 2^53 + 1 written whole is read exactly; the same written as a double is
  // refused above, not read as 2^53.
  std::string counts = "[9007199254740993";
  for (int v = 1; v < 256; ++v) counts += ",0";
  dir.Write("big", "{\"size\":9007199254740993,\"counts\":" + counts + "]}\n");
  const ShellResult big = Shell(dir, "$STAT --merge --format json big");
  EXPECT_EQ(big.status, 0) << big.err;
  EXPECT_NE(big.out.find("\"size\":9007199254740993"), std::string::npos) << big.out;
  // A merge of the good record with names on standard input still adds it.
  // (Twice, which --allow-duplicates lets through.)
  const ShellResult listed =
      Shell(dir, "printf 'good\\0good' | $STAT --merge --allow-duplicates --format json --files0-from -");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("\"size\":8"), std::string::npos) << listed.out;
}

// --merge counts each file once: a shard merged twice, or a total record
// among the files, is refused naming both places, unless
// --allow-duplicates; a file named "total" is a file like any other.
TEST(StatTotals, MergeRefusesToCountTwice) {
  TempDir dir;
  MakeTree(dir);
  ASSERT_EQ(Shell(dir, "$STAT --format json tree/a > s1 && $STAT --format json tree/b > s2 && "
                       "$STAT --format json --total tree/a tree/b > with-total && cp tree/sub/y total && "
                       "$STAT --format json total > named-total").status, 0);
  const std::string once = Shell(dir, "$STAT --merge --format json s1 s2").out;
  const struct {
    const char* Args;
    int Status;
    const char* Error;  // a part of what stderr says, empty for nothing
    const char* Sum;    // the files summed: "ab", "aab", ...
  } cases[] = {
      {"s1 s2", 0, "", "ab"},
      {"s1 s2 s1", 1, "'s1' line 1 counts 'tree/a' again, as 's1' line 1 did", "ab"},
      {"s1 - < s1", 1, "'-' line 1 counts 'tree/a' again, as 's1' line 1 did", "a"},
      {"with-total", 1, "'with-total' line 3 is a total record", "ab"},
      {"--allow-duplicates s1 s2 s1", 0, "", "aab"},
      {"--allow-duplicates with-total", 0, "", "aabb"},
      {"s1 named-total", 0, "", "ay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    const ShellResult r = Shell(dir, std::string("$STAT --merge --format json ") + c.Args);
    EXPECT_EQ(r.status, c.Status);
    if (*c.Error) {
      EXPECT_NE(r.err.find(c.Error), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
    const QJsonObject total = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(total.value("record").toString(), "total");
    const std::string sum = c.Sum;
    EXPECT_EQ(total.value("counts").toArray().at('a').toInteger(), 3 * std::count(sum.begin(), sum.end(), 'a'));
    EXPECT_EQ(total.value("counts").toArray().at('b').toInteger(), 4 * std::count(sum.begin(), sum.end(), 'b'));
    EXPECT_EQ(total.value("counts").toArray().at('y').toInteger(), std::count(sum.begin(), sum.end(), 'y'));
  }
  // The file named total is a file record, and the sum's record a total.
  const QJsonObject named =
      QJsonDocument::fromJson(QByteArray::fromStdString(Shell(dir, "cat named-total").out)).object();
  EXPECT_EQ(named.value("path").toString(), "total");
  EXPECT_EQ(named.value("record").toString(), "file");
  EXPECT_EQ(once, Shell(dir, "$STAT --merge --format json s2 s1").out);
  EXPECT_EQ(Shell(dir, "$STAT --allow-duplicates tree/a").status, 2);
}

// Real records of every kind validate against the JSON Schema that is
// installed with the program (checked by python3-jsonschema), and keep the
// layout's promises: path first, the same members in file and total
// records, doubles written as doubles, and non-UTF-8 paths that read back
// into their bytes, in JSON and in CSV.
TEST(StatRecords, RealRecordsFollowTheInstalledSchema) {
  TempDir dir;
  MakeTree(dir);
  dir.Write("tree/caf\xE9", std::string(5000, '\0') + "text follows, then a run of 0xFF" + std::string(3000, '\xFF'));
  dir.Write("tree/zeros", std::string(64, '\0'));
  const std::string runs[] = {
      "$STAT --format json -r --total tree",
      "$STAT --format json --no-type --total tree/a tree/zeros",
      "$STAT --format json --map 4 --occurrences 0x61 --compare tree/a tree/a tree/zeros",
      "$STAT --format json --regions --pairs 'tree/caf\xE9'",
      "$STAT --format json < tree/b",
      "$STAT --format json --length 0 tree/a",
      "$STAT --format json -r tree | $STAT --merge --format json",
      "cp /bin/true elf && $STAT --format json elf",
  };
  std::string all;
  for (const std::string& run : runs) {
    SCOPED_TRACE(run);
    const ShellResult r = Shell(dir, run);
    EXPECT_EQ(r.status, 0) << r.err;
    all += r.out;
    std::vector<std::string> keys;
    for (std::size_t start = 0; start < r.out.size();) {
      const std::size_t end = r.out.find('\n', start);
      const std::string line = r.out.substr(start, end - start);
      start = end + 1;
      EXPECT_TRUE(line.starts_with("{\"path\":")) << line.substr(0, 80);
      const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
      keys.push_back(o.keys().join(' ').toStdString());
      // A double is written as one even when whole.
      if (o.value("size").toInteger() == 0 || o.value("distinct").toInteger() == 1) {
        EXPECT_NE(line.find("\"entropy\":0.0,"), std::string::npos) << line.substr(0, 200);
      }
    }
    for (const std::string& k : keys) EXPECT_EQ(k, keys.front());
  }
  dir.Write("records", all);
  const ShellResult valid = Shell(dir, R"(python3 - records ")" VISTREL_RECORD_SCHEMA R"(" <<'EOF'
import json, sys, jsonschema
schema = json.load(open(sys.argv[2]))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
count = 0
for line in open(sys.argv[1], encoding="utf-8", errors="surrogateescape"):
    record = json.loads(line)
    for error in validator.iter_errors(record):
        print(record["path"].encode("utf-8", "surrogateescape"), error.message)
    count += 1
print(count, "records")
paths = [json.loads(l)["path"].encode("utf-8", "surrogateescape") for l in open(sys.argv[1])]
print(b"tree/caf\xe9" in paths)
EOF)");
  EXPECT_EQ(valid.status, 0) << valid.err;
  EXPECT_EQ(valid.out, std::to_string(std::count(all.begin(), all.end(), '\n')) + " records\nTrue\n");

  // CSV: Python's csv module reads the rows as UTF-8 text; the escaped path
  // reads back into its bytes.
  const ShellResult csv = Shell(dir, R"PY($STAT --format csv tree/a $'tree/caf\xE9' | python3 -c '
import csv, re, sys
rows = list(csv.DictReader(sys.stdin))
paths = sorted(set(r["path"] for r in rows))
def unescape(p):
    return re.sub(rb"\\(\\|x([0-9a-f]{2}))", lambda m: bytes([int(m[2], 16)]) if m[2] else b"\\", p.encode())
print(len(rows), [unescape(p) for p in paths])
')PY");
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, "512 [b'tree/a', b'tree/caf\\xe9']\n");
}

// A run of many files shows its progress on standard error when that is a
// terminal (here the one script(1) makes), counting files and bytes, and
// erases it at the end; not on a file or a pipe.
TEST(StatProgress, ManyFilesShowProgressOnATerminalOnly) {
  TempDir dir;
  MakeTree(dir);
  // The FIFO holds the run up for over a second, after which the line shows;
  // three seconds leave room for a start-up slowed by a busy machine. The
  // FIFO is made before the writer goes to the background: made in the
  // background with it, it could come after vistrel-stat looked for it.
  const std::string run = "rm -f slow; mkfifo slow || exit 9; { sleep 3; echo x > slow; } & $STAT tree/a slow tree/b";
  const ShellResult terminal =
      Shell(dir, "if ! script -qec true /dev/null >/dev/null 2>&1; then echo no-script; exit; fi; "
                 "script -qec \"" + run + "\" /dev/null");
  if (terminal.out == "no-script\n") GTEST_SKIP() << "script(1) cannot make a terminal here";
  EXPECT_EQ(terminal.status, 0) << terminal.err;
  const std::size_t shown = terminal.out.find("\r2 of 3 files  ");
  EXPECT_NE(shown, std::string::npos) << terminal.out;
  EXPECT_NE(terminal.out.find("\r\033[K", shown), std::string::npos) << terminal.out;
  EXPECT_NE(terminal.out.find("tree/b"), std::string::npos) << terminal.out;
  const ShellResult file = Shell(dir, run);
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.err, "");
}

// A text record writes every figure with the user's decimal mark: the
// lines vistrel-stat adds to the window's (Map, Region) as the window's own
// texts, never "5.69" beside "0,848625"; the C locale gives plain numbers.
TEST(StatLocale, OneDecimalMarkInARecord) {
  TempDir dir;
  std::string bytes(40000, '\0');
  for (std::size_t i = 20000; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  dir.Write("data", bytes);
  const struct {
    const char* Locale;
    const char* Entropy;  // the start of the window's own entropy line
    const char* Map;
    const char* Region;  // the end of the first region's line
  } cases[] = {
      {"C", "Entropy: 4.", "Map: 0.00 8.00\n", " 20000 constant 0x00 0.00 "},
      {"de_DE.UTF-8", "Entropy: 4,", "Map: 0,00 8,00\n", " 20000 constant 0x00 0,00 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Locale);
    const ShellResult r = Shell(dir, std::string("LC_ALL=") + c.Locale + " $STAT --stats --map 2 --regions data");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("\n") + c.Entropy), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("\n") + c.Map), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.Region), std::string::npos) << r.out;
  }
}

}  // namespace
