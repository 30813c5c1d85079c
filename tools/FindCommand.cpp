/*
 * Checks the range against the file's size before searching, then turns the search's status into a
 * line on standard output and an exit status. A cancelled search prints nothing.
 */
#include "FindCommand.h"

#include <cstdio>
#include <string>

#include "FindByte.h"

int RunFind(const Options& options, const std::atomic<bool>* stop) {
  const std::string& path = options.files.front();
  // The range follows the count's rules: inside the file, or an error.
  std::string error;
  {
    const std::optional<SizedInput> input = OpenSizedInput(path, &error);
    if (!input || !RangeFits(input->Size, options.offset, options.length, &error)) {
      std::fprintf(stderr, "vistrel-stat: cannot read '%s': %s\n", path.c_str(), error.c_str());
      return 1;
    }
  }
  FindRequest request;
  request.Path = path;
  request.Value = *options.find;
  request.From = options.offset;
  request.Begin = options.offset;
  // Offset 100 with length 50 gives End 150; without a length, End keeps its default.
  if (options.length) request.End = options.offset + *options.length;
  request.Stop = stop;
  std::uint64_t offset = 0;
  switch (FindByte(request, offset, &error)) {
    case FindStatus::Found:
      std::printf("%llu\n", static_cast<unsigned long long>(offset));
      break;
    case FindStatus::NotFound:
      std::puts("none");
      break;
    case FindStatus::Cancelled:
      return 130;
    case FindStatus::Failed:
      std::fprintf(stderr, "vistrel-stat: cannot read '%s': %s\n", path.c_str(), error.c_str());
      return 1;
  }
  // Output may still sit in stdio's buffer, so a failed write can show only at this flush and must
  // turn the status into 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
