// List parsing, splitting, quoting and the wildcard matcher on any text: no
// crash or hang, the items keep the promises of the contracts, and
// MatchesMask agrees with a plain recursive matcher.
//
// Input: one byte choosing the separator set \x1F text \x1F name \x1F pattern.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "ZvFile.h"
#include "ZvList.h"

namespace {

bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of the character at name[n]: a UTF-8 lead byte with up to three
// continuation bytes after it, any other byte alone.
std::size_t CharLength(std::string_view name, std::size_t n) {
  std::size_t length = 1;
  if (static_cast<unsigned char>(name[n]) >= 0xC0) {
    while (length < 4 && n + length < name.size() && (static_cast<unsigned char>(name[n + length]) & 0xC0) == 0x80) {
      ++length;
    }
  }
  return length;
}

// The wildcard rules written out as a table of (name position, pattern
// position) pairs, filled from the end.
bool NaiveMatch(std::string_view name, std::string_view pattern) {
  const std::size_t rows = name.size() + 1;
  std::vector<char> match(rows * (pattern.size() + 1), 0);
  auto at = [&](std::size_t n, std::size_t p) -> char& { return match[p * rows + n]; };
  at(name.size(), pattern.size()) = 1;
  for (std::size_t p = pattern.size(); p-- > 0;) {
    for (std::size_t n = name.size() + 1; n-- > 0;) {
      const bool more = n < name.size();
      const std::size_t next = more ? n + CharLength(name, n) : n;
      switch (pattern[p]) {
        case '*': at(n, p) = at(n, p + 1) || (more && at(next, p)); break;
        case '?': at(n, p) = more && at(next, p + 1); break;
        default: at(n, p) = more && Upper(pattern[p]) == Upper(name[n]) && at(n + 1, p + 1); break;
      }
    }
  }
  return at(0, 0) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t choice = input.Byte();
  const std::string_view text = input.Field();
  const std::string_view name = input.Field();
  const std::string_view pattern = input.Field().substr(0, 256);

  const TCharSet sets[] = {kMaskSeparators, kFolderSeparators, MakeCharSet(";"), MakeCharSet(name), TCharSet{}};
  const TCharSet& separators = sets[choice % std::size(sets)];

  // Splitting: one item more than there are separators, none holding one,
  // and together with the separators they give the text back.
  const TStrList split = SplitBySet(text, separators);
  if (text.empty()) {
    FUZZ_CHECK(split.empty());
  } else {
    std::string joined;
    for (std::size_t i = 0; i < split.size(); ++i) {
      for (const char c : split[i]) FUZZ_CHECK(!separators[static_cast<unsigned char>(c)]);
      joined += split[i];
      if (i + 1 < split.size()) joined += text[joined.size()];
    }
    FUZZ_CHECK(joined == text);
  }

  // Parsing: items are trimmed and no longer than the text, and there are no
  // more items than bytes. A text naming an existing path (as "." or "/" do)
  // is itself and an empty item.
  for (const bool strip : {false, true}) {
    const TStrList items = ParseList(text, strip, false, separators);
    FUZZ_CHECK(items.size() <= text.size() + 1);
    const bool path = IsFile(std::string(text)) || IsDirectory(std::string(text), true);
    for (const std::string& item : items) {
      FUZZ_CHECK(item.size() <= text.size());
      if (!strip && !path && !item.empty()) FUZZ_CHECK(!IsTrimmed(item.front()) && !IsTrimmed(item.back()));
    }
    const TStrList joined = ParseList(text, strip, true, separators);
    FUZZ_CHECK(joined.size() == 2);
    FUZZ_CHECK(joined[0] == (items.empty() ? std::string() : items[0]));
  }

  // Quoting: Add then Remove gives the text back when it was not quoted.
  const std::string quoted = Unquote(text, TQuoteMode::Add, '"');
  FUZZ_CHECK(text.empty() || Unquote(quoted, TQuoteMode::Test, '"') == std::string(1, '\1'));
  if (Unquote(text, TQuoteMode::Test, '"') == std::string(1, '\0')) {
    FUZZ_CHECK(Unquote(quoted, TQuoteMode::Remove, '"') == text);
  }

  FUZZ_CHECK(MatchesMask(name, pattern) == NaiveMatch(name, pattern));
  return 0;
}
