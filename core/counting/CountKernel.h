// The counting kernels ByteCounter can use, and the one it uses by default.
//
// Dispatch is done with GCC target attributes and __builtin_cpu_supports
// rather than a portable SIMD library: the wide kernel is built on a few
// x86 instructions with no portable equivalent (VPCOMPRESSB to split bytes
// into streams, GF2P8AFFINEQB to bit-transpose them, VPOPCNTQ to count bit
// planes), so a portable layer would only wrap them, and the attributes keep
// every other function of the build free of instructions the CPU may lack.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class CountKernel {
  // Eight tables of 32-bit counters, one per byte of a word; runs of one
  // value are measured in a register. Any CPU.
  Scalar,
  // Two bytes counted with one increment, in a table of the 65536 pairs of
  // 16-bit counts, with runs found by vector compares and the table merged
  // and checked with vectors. AVX2 has no byte scatter, so the increments
  // stay scalar.
  Avx2,
  // Bytes split into four streams by their top two bits (VPCOMPRESSB); 512
  // bytes of a stream are bit-transposed (GF2P8AFFINEQB, VPERMT2B) and the
  // 64 values of the stream counted as population counts of ANDed bit
  // planes (VPTERNLOGQ, VPOPCNTQ). Needs AVX-512 F, BW, VBMI, VBMI2,
  // VPOPCNTDQ and GFNI.
  Avx512,
};

// "scalar", "avx2", "avx512".
std::string_view KernelName(CountKernel kernel);
std::optional<CountKernel> ParseKernel(std::string_view name);

// Whether this CPU runs the kernel.
bool KernelSupported(CountKernel kernel);

// Every kernel this CPU runs, the portable one first.
std::vector<CountKernel> SupportedKernels();

// The kernel a ByteCounter uses unless told otherwise, chosen once per
// process: the one VISTREL_KERNEL names when it is set and this CPU runs
// it, else the fastest this CPU runs.
CountKernel DefaultKernel();

// Why VISTREL_KERNEL cannot be followed (an unknown name, or a kernel this
// CPU lacks); empty when it is unset, empty or usable. The programs refuse
// to start with this text rather than count with another kernel than the
// one asked for.
std::string KernelChoiceError();
