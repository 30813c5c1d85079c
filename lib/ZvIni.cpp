#include "ZvIni.h"

#include "ZvFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// A settings file is a few hundred bytes; anything beyond this is not one,
// and is left alone rather than read into memory and written back.
constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

constexpr std::size_t npos = std::string::npos;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Blanks around names and values. A stray '\r' counts as one, so a file
// whose line ends were converted twice ("\r\r\n") still reads.
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }
bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != npos; }

// Appending piece by piece rather than with operator+ on temporaries, which
// GCC 12 flags with a false -Wrestrict warning.
std::string Concat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (const std::string_view part : parts) s += part;
  return s;
}

enum class TKind { Blank, Comment, Section, Key, Other };

struct TParsed {
  TKind kind = TKind::Other;
  std::string_view name;     // section or key name, trimmed
  std::size_t valuePos = 0;  // for a key: the position after its '='
};

TParsed ParseLine(std::string_view text) {
  const auto start = text.find_first_not_of(kBlanks);
  if (start == npos) return {TKind::Blank, {}, 0};
  if (text[start] == ';') return {TKind::Comment, {}, 0};
  if (text[start] == '[') {
    // A lost ']' still names the section: the keys below it are meant for it,
    // not for the section before.
    const std::string_view rest = text.substr(start + 1);
    return {TKind::Section, Trim(rest.substr(0, rest.find(']'))), 0};
  }
  const auto eq = text.find('=', start);
  if (eq == npos) return {TKind::Other, {}, 0};
  const std::string_view name = Trim(text.substr(start, eq - start));
  if (name.empty()) return {TKind::Other, {}, 0};
  return {TKind::Key, name, eq + 1};
}

// The value as a read returns it: blanks around it and one enclosing pair of
// matching quotes removed.
std::string_view ValueOf(std::string_view text, std::size_t valuePos) {
  std::string_view v = Trim(text.substr(valuePos));
  if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

// The value as written to the file, so that ValueOf gives it back.
std::string QuotedForWrite(std::string_view value) {
  std::string v(value);
  if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) {
    const char quote = v.front();
    v = Concat({{&quote, 1}, v, {&quote, 1}});
  }
  if (v.size() >= 2 && (IsBlankOrTab(v.front()) || IsBlankOrTab(v.back()))) {
    v = Concat({"\"", v, "\""});
  }
  return v;
}

// The number that the whole of digits spells in base, if it does and fits T.
template <typename T>
std::optional<T> WholeNumber(std::string_view digits, int base) {
  T value{};
  const char* const last = digits.data() + digits.size();
  const auto [end, ec] = std::from_chars(digits.data(), last, value, base);
  if (digits.empty() || ec != std::errc() || end != last) return std::nullopt;
  return value;
}

// The text after a hexadecimal prefix ("$", "x", "X", "0x", "0X").
std::optional<std::string_view> AfterHexPrefix(std::string_view s) {
  if (s.starts_with('$') || s.starts_with('x') || s.starts_with('X')) return s.substr(1);
  if (s.starts_with("0x") || s.starts_with("0X")) return s.substr(2);
  return std::nullopt;
}

std::optional<std::int32_t> ParseInteger(std::string_view s) {
  s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));

  if (const auto hexDigits = AfterHexPrefix(s)) {
    // An unsigned type takes no sign, so "$-1" fails; a value beyond 32 bits
    // is out of range, however many leading zeros it has.
    const auto pattern = WholeNumber<std::uint32_t>(*hexDigits, 16);
    if (!pattern) return std::nullopt;
    return static_cast<std::int32_t>(*pattern);
  }

  // from_chars knows '-' but not '+'; "+-1" must not pass as -1.
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('-')) return std::nullopt;
  }
  return WholeNumber<std::int32_t>(s, 10);
}

std::string FormatInteger(std::int32_t value, bool hex) {
  std::array<char, 16> buffer{};
  char* first = buffer.data();
  if (hex) *first++ = '$';
  const auto [end, ec] =
      hex ? std::to_chars(first, buffer.data() + buffer.size(), static_cast<std::uint32_t>(value), 16)
          : std::to_chars(first, buffer.data() + buffer.size(), value, 10);
  std::string text(buffer.data(), ec == std::errc() ? end : first);
  if (hex) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
  }
  return text;
}

}  // namespace

TZvIni::TZvIni(std::string fileName) : fileName_(std::move(fileName)) {
  if (fileName_.empty()) return;
  ZvFile file;
  if (!OpenForRead(fileName_, file, kModeReadShared)) {
    // A missing file is an empty one; anything else that cannot be read is
    // never written over.
    unreadable_ = file.Error() != ENOENT && file.Error() != ENOTDIR;
    if (unreadable_) unreadableReason_ = std::strerror(file.Error());
    return;
  }

  std::string data;
  std::array<char, 65536> block{};
  for (;;) {
    const long n = ReadBlock(file, block.size(), block.data());
    if (n <= 0) break;
    data.append(block.data(), static_cast<std::size_t>(n));
    if (data.size() > kMaxFileSize) break;
  }
  if (file.Error() != 0 || data.size() > kMaxFileSize) {
    unreadable_ = true;
    unreadableReason_ = file.Error() != 0 ? std::strerror(file.Error())
                                          : "it is larger than 16 MiB, far beyond any settings file";
    return;
  }
  file.Close();

  // Editors that save "UTF-8 with BOM" put one before the first section; it
  // is no part of the first line, and it is written back as found.
  if (data.starts_with(kBom)) {
    bom_ = true;
    data.erase(0, kBom.size());
  }

  bool eolSeen = false;
  std::size_t pos = 0;
  while (pos < data.size()) {
    const auto nl = data.find('\n', pos);
    if (nl == npos) {
      lines_.push_back({data.substr(pos), TEol::None});
      break;
    }
    const bool crlf = nl > pos && data[nl - 1] == '\r';
    lines_.push_back({data.substr(pos, nl - pos - (crlf ? 1 : 0)), crlf ? TEol::CrLf : TEol::Lf});
    if (!eolSeen) newEol_ = lines_.back().eol;
    eolSeen = true;
    pos = nl + 1;
  }
}

TZvIni::~TZvIni() {
  try {
    Flush();
  } catch (...) {
    // Only an allocation can fail here; the pending changes are lost, as
    // with any failed Flush the caller did not ask about.
  }
}

bool TZvIni::Flush(std::string* error) {
  if (!dirty_) return true;
  if (unreadable_ || fileName_.empty()) {
    if (error) {
      *error = fileName_.empty() ? "no file name"
                                 : "the file was not read (" + unreadableReason_ + "), so it is kept as it is";
    }
    return false;
  }
  if (!ReplaceFile(fileName_, Contents(), error)) return false;
  dirty_ = false;
  return true;
}

std::size_t TZvIni::FindSection(std::string_view section) const {
  if (section.empty()) return npos;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const TParsed p = ParseLine(lines_[i].text);
    if (p.kind == TKind::Section && SameName(p.name, section)) return i;
  }
  return npos;
}

std::size_t TZvIni::SectionEnd(std::size_t header) const {
  std::size_t i = header + 1;
  while (i < lines_.size() && ParseLine(lines_[i].text).kind != TKind::Section) ++i;
  return i;
}

std::size_t TZvIni::FindKey(std::size_t header, std::string_view key) const {
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const TParsed p = ParseLine(lines_[i].text);
    if (p.kind == TKind::Key && SameName(p.name, key)) return i;
  }
  return npos;
}

void TZvIni::InsertLine(std::size_t index, std::string text) {
  // The line before may be the file's last one without a line end.
  if (index > 0 && lines_[index - 1].eol == TEol::None) lines_[index - 1].eol = newEol_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index),
                TLine{std::move(text), newEol_});
}

std::string TZvIni::Contents() const {
  std::string data(bom_ ? kBom : std::string_view());
  for (const TLine& line : lines_) {
    data += line.text;
    if (line.eol == TEol::CrLf) data += "\r\n";
    if (line.eol == TEol::Lf) data += '\n';
  }
  return data;
}

std::string TZvIni::ReadString(std::string_view section, std::string_view key,
                               std::string_view def) const {
  if (section.empty() || key.empty()) return {};
  std::string_view value = def;
  if (const auto header = FindSection(Trim(section)); header != npos) {
    if (const auto line = FindKey(header, Trim(key)); line != npos) {
      const std::string& text = lines_[line].text;
      value = ValueOf(text, ParseLine(text).valuePos);
    }
  }
  return std::string(value.substr(0, kMaxValueLength));
}

bool TZvIni::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view sectionName = Trim(section);
  const std::string_view keyName = Trim(key);
  if (sectionName.empty() || keyName.empty() || HasLineBreak(sectionName) ||
      HasLineBreak(keyName) || HasLineBreak(value) || sectionName.find(']') != npos ||
      keyName.find('=') != npos || keyName.front() == ';' || keyName.front() == '[') {
    return false;
  }
  const std::string quoted = QuotedForWrite(value);

  const auto header = FindSection(sectionName);
  if (header == npos) {
    InsertLine(lines_.size(), Concat({"[", sectionName, "]"}));
    InsertLine(lines_.size(), Concat({keyName, "=", quoted}));
    dirty_ = true;
    return true;
  }

  if (const auto line = FindKey(header, keyName); line != npos) {
    // Only the value changes; the name's spelling and the spacing around
    // '=' stay as the file had them.
    std::string& text = lines_[line].text;
    std::size_t keep = ParseLine(text).valuePos;
    while (keep < text.size() && IsBlankOrTab(text[keep])) ++keep;
    std::string replaced = Concat({std::string_view(text).substr(0, keep), quoted});
    if (replaced != text) {
      text = std::move(replaced);
      dirty_ = true;
    }
    return true;
  }

  // A new key goes after the section's last key, so that blank lines and
  // comments that lead into the next section stay with it.
  std::size_t last = header;
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const TKind kind = ParseLine(lines_[i].text).kind;
    if (kind != TKind::Blank && kind != TKind::Comment) last = i;
  }
  InsertLine(last + 1, Concat({keyName, "=", quoted}));
  dirty_ = true;
  return true;
}

std::int32_t TZvIni::ReadInteger(std::string_view section, std::string_view key,
                                 std::int32_t def) const {
  return ParseInteger(ReadString(section, key, "")).value_or(def);
}

bool TZvIni::WriteInteger(std::string_view section, std::string_view key, std::int32_t value,
                          bool hex) {
  return WriteString(section, key, FormatInteger(value, hex));
}

bool TZvIni::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return (ReadInteger(section, key, def ? 1 : 0) & 0xFF) != 0;
}

bool TZvIni::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteInteger(section, key, value ? 1 : 0, false);
}
