// The regions split over any bytes cut into any number of map blocks,
// counted on one to four threads, whole or as a file that one thread saw end
// early (as when the file shrank under the count): the regions tile exactly
// the bytes counted, from the range's start, and each region's counts are
// those of a direct count of its bytes.
//
// Input: a byte for the blocks, a byte for the threads, two bytes that say
// where a thread meets the end (0 for nowhere), then the file's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CountFile.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "Regions.h"
#include "ScratchFolder.h"

namespace {

// Offsets in [g_endFrom, g_endTo) read as the end of the file.
std::uint64_t g_endFrom = 0;
std::uint64_t g_endTo = 0;

ssize_t ReadWithEarlyEnd(int fd, void* buffer, std::size_t count, off_t offset) {
  const auto at = static_cast<std::uint64_t>(offset);
  if (at >= g_endFrom && at < g_endTo) return 0;
  if (at < g_endFrom && at + count > g_endFrom) count = static_cast<std::size_t>(g_endFrom - at);
  return ::pread(fd, buffer, count, offset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint32_t blocks = 1 + input.Byte() % 64;
  const int threads = 1 + input.Byte() % 4;
  const std::uint64_t endAt = input.Byte() | std::uint64_t{input.Byte()} << 8;
  const std::string_view bytes = input.Rest().substr(0, 1 << 16);
  const std::string path = ScratchFolder::Get().Write("regions", bytes);

  CountRequest request;
  request.Path = path;
  request.MapBlocks = blocks;
  request.Threads = threads;
  request.ReadAhead = false;
  // One thread meets the end at endAt, up to the end of its part; the parts
  // after it read on.
  const BlockGrid grid = BlockGrid::For(bytes.size(), blocks);
  g_endFrom = g_endTo = 0;
  if (endAt != 0 && endAt < bytes.size() && grid.Blocks > 0) {
    const std::uint64_t parts = std::min<std::uint64_t>(grid.Blocks, static_cast<std::uint64_t>(threads));
    for (std::uint64_t t = 0; t < parts; ++t) {
      const std::uint64_t end = grid.Begin(grid.Blocks * (t + 1) / parts);
      if (endAt < end) {
        g_endFrom = endAt;
        g_endTo = end;
        break;
      }
    }
  }
  request.ReadAt = ReadWithEarlyEnd;
  CountResult counted;
  FUZZ_CHECK(CountFile(request, counted) == CountStatus::Done);
  const std::uint64_t total = static_cast<std::uint64_t>(counted.Histogram.Total);
  FUZZ_CHECK(total == (g_endTo != 0 ? g_endFrom : bytes.size()));

  const std::vector<Region> regions = FindRegions(path, 0, counted.Blocks, {});
  std::uint64_t at = 0;
  for (const Region& region : regions) {
    FUZZ_CHECK(region.Offset == at);
    FUZZ_CHECK(region.Length > 0);
    ByteHistogram direct;
    for (const char c : bytes.substr(region.Offset, region.Length)) ++direct.Counts[static_cast<std::uint8_t>(c)];
    direct.Total = static_cast<std::int64_t>(region.Length);
    FUZZ_CHECK(region.Histogram == direct);
    at += region.Length;
  }
  FUZZ_CHECK(at == total);
  return 0;
}
