// The names list of vistrel-stat --files0-from on any bytes: no crash or
// hang; a list it takes splits at every NUL into names none longer than the
// cap, which joined with NULs give the list back (a last NUL may be left
// off); a list it refuses leaves the names it was given unchanged.
//
// Input: the list, as is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "ScratchFolder.h"
#include "StatInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  const std::string path = ScratchFolder::Get().Write("names", list);
  std::vector<std::string> names = {"given"};
  std::string error;
  if (!ReadNameList(path, names, error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(names == std::vector<std::string>{"given"});
    // Only a name past the cap refuses a list this small.
    FUZZ_CHECK(size > kMaxListedName);
    return 0;
  }
  FUZZ_CHECK(!names.empty() && names.front() == "given");
  std::string joined;
  for (std::size_t i = 1; i < names.size(); ++i) {
    FUZZ_CHECK(names[i].size() <= kMaxListedName);
    FUZZ_CHECK(names[i].find('\0') == std::string::npos);
    joined += names[i];
    joined += '\0';
  }
  FUZZ_CHECK(joined == list || (!list.ends_with('\0') && joined == std::string(list) + '\0'));
  return 0;
}
