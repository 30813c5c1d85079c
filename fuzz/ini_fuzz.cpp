// The INI store on any file and any write: a value written reads back after
// a flush, and every other line of the file is kept as it was.
//
// Input: section \x1F key \x1F value \x1F file contents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "ScratchFolder.h"
#include "ZvIni.h"

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const auto nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) return lines;
    text.remove_prefix(nl + 1);
  }
}

// What a read returns for a value written: a value of one blank character
// reads back empty, as blanks around values are never part of them.
std::string_view ReadsBackAs(std::string_view value) {
  if (value == " " || value == "\t") return {};
  return value.substr(0, TZvIni::kMaxValueLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::string_view section = input.Field();
  const std::string_view key = input.Field();
  const std::string_view value = input.Field();
  const std::string_view contents = input.Rest();

  const std::string path = ScratchFolder::Get().Write("fuzz.ini", contents);
  bool written = false;
  {
    TZvIni ini(path);
    // Reads of anything never fail; these are the ones a write must change.
    const std::string before = ini.ReadString(section, key, "default");
    (void)ini.ReadInteger(section, key, 7);
    (void)ini.ReadBool(section, key, true);
    written = ini.WriteString(section, key, value);
    if (written) {
      FUZZ_CHECK(ini.ReadString(section, key, "") == ReadsBackAs(value));
      FUZZ_CHECK(ini.Flush());
    } else {
      FUZZ_CHECK(ini.ReadString(section, key, "default") == before);
    }
  }
  const std::string after = ScratchFolder::Read(path);
  if (!written) {
    FUZZ_CHECK(after == contents);
    return 0;
  }
  FUZZ_CHECK(TZvIni(path).ReadString(section, key, "") == ReadsBackAs(value));

  // The write changed one line or added at most a section header, the key
  // and the line end the old last line lacked; every other line is the same,
  // in the same order. A byte order mark stays in front; it belongs to no
  // line, so a section written into a file of nothing else comes after it.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::string_view oldText = contents;
  std::string_view newText = after;
  if (oldText.starts_with(kBom)) {
    FUZZ_CHECK(newText.starts_with(kBom));
    oldText.remove_prefix(kBom.size());
    newText.remove_prefix(kBom.size());
  }
  const auto oldLines = Lines(oldText);
  const auto newLines = Lines(newText);
  // The old last line may have gained a line end: "\r\n" in a file of them.
  auto same = [&](std::size_t o, std::size_t n) {
    return oldLines[o] == newLines[n] ||
           (o + 1 == oldLines.size() && newLines[n].size() == oldLines[o].size() + 1 &&
            newLines[n].starts_with(oldLines[o]) && newLines[n].back() == '\r');
  };
  std::size_t head = 0;
  while (head < oldLines.size() && head < newLines.size() && same(head, head)) ++head;
  std::size_t tail = 0;
  while (tail < oldLines.size() - head && tail < newLines.size() - head &&
         same(oldLines.size() - 1 - tail, newLines.size() - 1 - tail)) {
    ++tail;
  }
  const std::size_t removed = oldLines.size() - head - tail;
  const std::size_t added = newLines.size() - head - tail;
  FUZZ_CHECK(removed <= 1);
  FUZZ_CHECK(removed == 1 ? added == 1 : added <= 3);
  return 0;
}
