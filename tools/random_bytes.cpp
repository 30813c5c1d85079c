// random_bytes: writes COUNT pseudo-random bytes from a fixed seed to OUT, so
// the build can make a reference table of uniform random data that is the
// same on every machine.
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "Usage: random_bytes OUT COUNT SEED\n");
    return 2;
  }
  const unsigned long long count = std::strtoull(argv[2], nullptr, 10);
  std::mt19937_64 generator(std::strtoull(argv[3], nullptr, 10));
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<unsigned char> block(65536);
  for (unsigned long long done = 0; done < count;) {
    const std::size_t n = static_cast<std::size_t>(std::min<unsigned long long>(block.size(), count - done));
    for (std::size_t i = 0; i < n; i += 8) {
      const std::uint64_t word = generator();
      for (std::size_t j = 0; j < 8 && i + j < n; ++j) block[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
    std::fwrite(block.data(), 1, n, out);
    done += n;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
