/*
 * Names the counting kernels, tests the processor for each and settles on a default. Chosen reads
 * the environment and caches the outcome, which feeds both DefaultKernel and KernelChoiceError, so
 * the two agree for the life of the process. An unusable setting still yields a default kernel;
 * only KernelChoiceError tells that the request was not followed.
 */
#include "CountKernel.h"

#include <cstdlib>

namespace {

// The VISTREL_KERNEL setting, read once.
struct Choice {
  std::optional<CountKernel> Kernel;  // what the setting names, when usable
  std::string Error;
};

const Choice& Chosen() {
  // Initialising a static this way runs the lambda once, even when threads race to it.
  static const Choice choice = [] {
    Choice c;
    const char* value = std::getenv("VISTREL_KERNEL");
    // Both fields stay empty here, meaning neither a request nor an error.
    if (value == nullptr || *value == '\0') return c;
    const std::optional<CountKernel> named = ParseKernel(value);
    if (!named) {
      c.Error = std::string("VISTREL_KERNEL=") + value + " is not a counting kernel (scalar, avx2 or avx512)";
    } else if (!KernelSupported(*named)) {
      c.Error = std::string("VISTREL_KERNEL=") + value + ": this processor cannot run the " + value +
                " counting kernel";
    } else {
      c.Kernel = named;
    }
    return c;
  }();
  return choice;
}

}  // namespace

std::string_view KernelName(CountKernel kernel) {
  switch (kernel) {
    case CountKernel::Scalar: return "scalar";
    case CountKernel::Avx2: return "avx2";
    case CountKernel::Avx512: return "avx512";
  }
  return "?";
}

std::optional<CountKernel> ParseKernel(std::string_view name) {
  for (const CountKernel kernel : {CountKernel::Scalar, CountKernel::Avx2, CountKernel::Avx512}) {
    if (name == KernelName(kernel)) return kernel;
  }
  return std::nullopt;
}

bool KernelSupported(CountKernel kernel) {
  switch (kernel) {
    case CountKernel::Scalar: return true;
    // The AVX2 kernel is built for both features, so the compiler may use either anywhere in it.
    case CountKernel::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    case CountKernel::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
             __builtin_cpu_supports("avx512vpopcntdq") && __builtin_cpu_supports("gfni");
  }
  return false;
}

std::vector<CountKernel> SupportedKernels() {
  std::vector<CountKernel> kernels;
  for (const CountKernel kernel : {CountKernel::Scalar, CountKernel::Avx2, CountKernel::Avx512}) {
    if (KernelSupported(kernel)) kernels.push_back(kernel);
  }
  return kernels;
}

CountKernel DefaultKernel() {
  static const CountKernel kernel = [] {
    if (Chosen().Kernel) return *Chosen().Kernel;
    // Scalar is always in the list, so back() is valid; the list's order makes it the widest
    // supported kernel.
    return SupportedKernels().back();
  }();
  return kernel;
}

std::string KernelChoiceError() { return Chosen().Error; }
