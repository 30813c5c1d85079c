#include "ZvList.h"

#include "ZvFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace {

constexpr char kQuote = '"';

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

bool IsTrimmed(char c) { return Byte(c) <= 32; }

// Strips blanks, tabs and control characters from both ends. The compare is
// on unsigned bytes: UTF-8 bytes above 127 are part of the item.
std::string Trimmed(std::string_view text) {
  const auto first = std::ranges::find_if_not(text, IsTrimmed);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsTrimmed).base();
  return first < last ? std::string(first, last) : std::string();
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The byte length of the UTF-8 character starting at text[i]: a lead byte
// with the continuation bytes that follow it. A stray continuation byte or
// any other byte counts as a character of its own, so malformed names still
// make progress.
std::size_t CharLength(std::string_view text, std::size_t i) {
  std::size_t length = 1;
  if (Byte(text[i]) >= 0xC0) {
    while (length < 4 && i + length < text.size() && (Byte(text[i + length]) & 0xC0) == 0x80) ++length;
  }
  return length;
}

bool IsQuoted(std::string_view text, char q) {
  // A last byte above 127 belongs to a multi-byte character, which is never
  // the single-byte q.
  return !text.empty() && text.front() == q && Byte(text.back()) < 0x80 && text.back() == q;
}

// Name order of a Windows directory listing on NTFS: names compared after
// upper-case folding, so '_' sorts after the letters. Names equal under
// folding (possible here, as names are case-sensitive) fall back to bytes.
bool NameLess(const std::string& a, const std::string& b) {
  const auto folded = [](char c) { return Byte(UpperAscii(c)); };
  if (std::ranges::lexicographical_compare(a, b, {}, folded, folded)) return true;
  if (std::ranges::lexicographical_compare(b, a, {}, folded, folded)) return false;
  return a < b;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The attribute word of the entry name in dir, following symbolic links; a
// dangling link is described by the link itself. Empty when the entry has
// gone since it was listed.
std::optional<std::uint32_t> EntryAttributes(DIR* dir, const std::string& name) {
  struct stat st {};
  const int fd = ::dirfd(dir);
  if (::fstatat(fd, name.c_str(), &st, 0) != 0 &&
      ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  std::uint32_t attr = S_ISDIR(st.st_mode) ? kFaDirectory : kFaArchive;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= kFaReadOnly;
  if (name.front() == '.' && name != "." && name != "..") attr |= kFaHidden;
  return attr;
}

struct Entry {
  std::string name;
  std::uint32_t attr;
};

// The entries of folder that match at least one of patterns and share a bit
// with attrMask, sorted by NameLess. The directory is read once for all masks.
std::vector<Entry> ListFolder(const std::string& folder, const TStrList& patterns,
                              std::uint32_t attrMask, bool includeDots) {
  std::vector<Entry> entries;
  const DirHandle dir(::opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) return entries;
  while (const dirent* item = ::readdir(dir.get())) {
    std::string name = item->d_name;
    if (!includeDots && (name == "." || name == "..")) continue;
    const bool wanted = std::ranges::any_of(
        patterns, [&name](const std::string& pattern) { return MatchesMask(name, pattern); });
    if (!wanted) continue;
    // An entry without any attribute bit would be kept whatever the mask,
    // but every entry here has at least kFaDirectory or kFaArchive.
    const auto attr = EntryAttributes(dir.get(), name);
    if (!attr || (*attr & attrMask) == 0) continue;
    entries.push_back({std::move(name), *attr});
  }
  std::ranges::sort(entries, NameLess, &Entry::name);
  return entries;
}

}  // namespace

TCharSet MakeCharSet(std::string_view members) {
  TCharSet set;
  for (const char c : members) set.set(Byte(c));
  return set;
}

std::ptrdiff_t FindCharInSet(std::string_view text, const TCharSet& set, std::ptrdiff_t start) {
  if (set.none() || start < 1) return -1;
  for (auto i = static_cast<std::size_t>(start - 1); i < text.size(); ++i) {
    if (set[Byte(text[i])]) return static_cast<std::ptrdiff_t>(i) + 1;
  }
  return 0;
}

TStrList SplitBySet(std::string_view text, const TCharSet& set) {
  TStrList items;
  if (text.empty()) return items;
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (set[Byte(text[i])]) {
      items.emplace_back(text.substr(from, i - from));
      from = i + 1;
    }
  }
  items.emplace_back(text.substr(from));
  return items;
}

std::string Unquote(std::string_view text, TQuoteMode mode, char q) {
  if (text.empty()) return {};
  const bool quoted = IsQuoted(text, q);
  switch (mode) {
    case TQuoteMode::Test:
      return std::string(1, quoted ? '\1' : '\0');
    case TQuoteMode::Add:
      return quoted ? std::string(text) : q + std::string(text) + q;
    case TQuoteMode::Remove:
      if (!quoted) return std::string(text);
      return text.size() < 2 ? std::string() : std::string(text.substr(1, text.size() - 2));
  }
  return std::string(text);
}

TStrList ParseList(std::string_view text, bool strip, bool join, const TCharSet& separators) {
  TStrList items;
  const std::string whole(text);
  if (IsFile(whole) || IsDirectory(whole, true)) {
    // A single path that happens to hold separators ("my tables") must not
    // be cut up; the empty item that follows matches every name in a search.
    items = {whole, std::string()};
  } else {
    // Positions are 1-based as FindCharInSet gives them; item pos..end-1.
    const auto length = static_cast<std::ptrdiff_t>(text.size());
    const TCharSet itemChars = ~separators;
    std::ptrdiff_t pos = 1;
    while (pos > 0 && pos <= length) {
      std::ptrdiff_t end = 0;
      // Only the first byte can open a quoted item: later starts are found
      // by skipping separators, and with the double quote among them (as in
      // the mask separators) a later start is never a quote. Without it, a
      // later unclosed quote would send the scan back to position 2 forever.
      if (pos == 1 && text.front() == kQuote) {
        end = FindCharInSet(text, MakeCharSet("\""), pos + 1) + 1;
      } else {
        end = FindCharInSet(text, separators, pos + 1);
      }
      if (end <= 0) end = length + 1;
      // end <= pos only for an unclosed quote at position 1.
      items.push_back(end <= pos ? std::string() : Trimmed(text.substr(pos - 1, end - pos)));
      pos = FindCharInSet(text, itemChars, end + 1);
    }
  }

  if (strip) {
    for (auto& item : items) item = Unquote(item, TQuoteMode::Remove, kQuote);
  }

  if (join) {
    std::string rest;
    for (std::size_t i = 1; i < items.size(); ++i) {
      rest += ' ';
      rest += items[i].find(' ') == std::string::npos ? items[i] : Unquote(items[i], TQuoteMode::Add, kQuote);
    }
    std::string first = items.empty() ? std::string() : std::move(items.front());
    items = {std::move(first), std::move(rest)};
  }
  return items;
}

TStrList FindFilesIn(const std::string& folder, const TStrList& masks, std::uint32_t attrMask,
                     bool includeDots) {
  TStrList found;
  if (masks.empty()) return found;
  // Every mask is searched as a part of the name, as "*mask*".
  TStrList patterns;
  for (const auto& mask : masks) patterns.push_back('*' + mask + '*');

  const std::string prefix = FixTrailingBackslash(folder, true);
  const std::vector<Entry> entries = ListFolder(prefix, patterns, attrMask, includeDots);
  for (const auto& pattern : patterns) {
    for (const auto& entry : entries) {
      if (MatchesMask(entry.name, pattern)) found.push_back(prefix + entry.name);
    }
  }
  return found;
}

TStrList FindFiles(std::string_view folders, std::string_view masks, std::uint32_t attrMask,
                   bool includeDots) {
  TStrList found;
  const TStrList maskList = ParseList(masks, true, false, kMaskSeparators);
  if (maskList.empty()) return found;
  for (const auto& folder : SplitBySet(folders, kFolderSeparators)) {
    TStrList inFolder = FindFilesIn(folder, maskList, attrMask, includeDots);
    std::ranges::move(inFolder, std::back_inserter(found));
  }
  return found;
}

bool MatchesMask(std::string_view name, std::string_view pattern) {
  // Greedy scan that remembers the last '*': on a mismatch the '*' takes one
  // more character and the rest of the pattern is tried again from there.
  constexpr auto kNone = std::string_view::npos;
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t starPattern = kNone;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = ++p;
      starName = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharLength(name, n);
    } else if (p < pattern.size() && UpperAscii(pattern[p]) == UpperAscii(name[n])) {
      ++p;
      ++n;
    } else if (starPattern != kNone) {
      starName += CharLength(name, starName);
      n = starName;
      p = starPattern;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}
