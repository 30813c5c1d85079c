// vistrel-stat with the inputs people count beyond one regular file, and
// with the counting kernel forced, driven through the shell.
#include <gtest/gtest.h>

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

}  // namespace
