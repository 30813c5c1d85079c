// vistrel-stat with the inputs people count beyond one regular file, and
// with the counting kernel forced, driven through the shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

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

// What follows the first line (the path) of a text record.
std::string Figures(const std::string& record) { return record.substr(std::min(record.size(), record.find('\n') + 1)); }

// A loop device over a file counts like the file, with threads, a map and a
// range, its size asked of the device.
TEST(StatInputs, ALoopDeviceCountsLikeItsFile) {
  TempDir dir;
  std::string bytes;
  for (std::uint32_t i = 0; i < (3u << 20) + 7 * 512; ++i) bytes += static_cast<char>((i * 2654435761u) >> 24);
  dir.Write("disk.img", bytes);
  const ShellResult attach = Shell(dir, "losetup --find --show --read-only disk.img");
  if (attach.status != 0) {
    GTEST_SKIP() << "losetup is not allowed here (" << attach.err.substr(0, attach.err.find('\n'))
                 << "): block devices are not tested";
  }
  const std::string device = attach.out.substr(0, attach.out.find('\n'));
  for (const std::string args : {"--stats --jobs 3 --map 8", "--offset 1000 --length 2000000 --jobs 2"}) {
    SCOPED_TRACE(args);
    const ShellResult file = Shell(dir, "$STAT " + args + " disk.img");
    const ShellResult disk = Shell(dir, "$STAT " + args + " " + device);
    EXPECT_EQ(disk.status, 0) << disk.err;
    EXPECT_TRUE(disk.out.starts_with(device + "\n")) << disk.out;
    EXPECT_EQ(Figures(disk.out), Figures(file.out));
  }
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
  EXPECT_TRUE(mapped.err.starts_with("vistrel-stat: --offset, --length, --map, --pairs, --digram and --find need a "
                                     "FILE, not a stream: '/dev/fd/"))
      << mapped.err;
  const ShellResult zero = Shell(dir, "$STAT /dev/zero data");
  EXPECT_EQ(zero.status, 1);
  EXPECT_EQ(zero.err, "vistrel-stat: cannot read '/dev/zero': A character device is not counted: it may never end\n");
  EXPECT_TRUE(zero.out.starts_with("data\n")) << zero.out;
}

}  // namespace
