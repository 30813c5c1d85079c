// TZvIni: typed values in an INI file, read and written the way the Windows
// profile-string service treats such a file, so that the program and a
// person editing the file by hand see the same thing.
//
// The file is a text of lines "[Section]" and "Key=Value":
//   - section and key names compare without regard to (ASCII) case, and the
//     blanks (spaces and tabs) around them and around '=' are ignored;
//   - a line whose first non-blank character is ';' is a comment; a line
//     whose first non-blank character is '[' starts a section named by the
//     text up to the first ']' (or to the end of the line when a hand edit
//     lost the ']'); any other line with a '=' after a non-empty name is a
//     key; lines that are none of these are ignored by reads and kept by
//     writes;
//   - when a section or a key occurs more than once, the first one counts,
//     for reads and writes alike.
//
// The whole file is read once, at construction, and closed again; reads and
// writes work on that copy. Flush (and so the destructor) writes the copy
// back as a whole, and only when a write changed it: to a temporary file in
// the same folder, flushed to the disk, then renamed over the old file. The
// old file is either replaced completely or left as it was; a crash or a
// full disk never leaves half a file. Writing the file once per save, not
// once per value, keeps a save all-or-nothing too. A store lives for one
// load or one save: what another program writes to the file in between is
// overwritten by the next Flush that has changes.
//
// A write changes exactly one line (or adds the lines it needs) and keeps
// every other byte of the file: comments, blank lines, unknown sections and
// keys, the spelling and spacing of existing names, their order, and the
// file's own line ends ("\r\n" or "\n"; a new file gets "\n") and a UTF-8
// byte order mark at its start, which reads as nothing.
//
// Nothing here throws or crashes on bad input: binary garbage, very long
// lines or a missing final line end read as well as they can, and a file
// that exists but cannot be read in full (a folder, a read error, more than
// 16 MiB, far beyond any settings file) reads as empty and is never
// overwritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TZvIni {
 public:
  // Reads fileName if it exists; a missing file is an empty one and is
  // created by the first Flush that has something to write.
  explicit TZvIni(std::string fileName);
  // Flushes; the result is lost, so call Flush when it matters.
  ~TZvIni();

  // Owns pending changes that the destructor writes: copying would write
  // them twice.
  TZvIni(const TZvIni&) = delete;
  TZvIni& operator=(const TZvIni&) = delete;

  const std::string& FileName() const { return fileName_; }
  // Why the file, which exists, was not read (and will not be written); empty
  // when it was read or is missing.
  const std::string& Unreadable() const { return unreadableReason_; }

  // Writes the file when a write changed it since the last successful
  // Flush. True when the file on disk holds every value written so far
  // (also when there was nothing to write). False when it could not be
  // written, and always when the file existed but could not be read at
  // construction; the old file is then unchanged, the changes stay pending
  // and the next Flush tries again; error (when given) then says why.
  bool Flush(std::string* error = nullptr);

  // The value of key in section with the blanks around it and one enclosing
  // pair of matching quotes (" or ') removed, or def when the section or the
  // key is missing. Either way the result is cut to kMaxValueLength
  // characters. An empty section or key gives "" whatever def says.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;

  // Sets key in section to value, adding the key or the section as needed;
  // an empty value is stored as an empty value, never as a deletion. A value
  // of two or more characters is quoted where that is needed for ReadString
  // to return it unchanged: one that begins and ends with the same quote
  // character gets one more pair of it, then one that begins or ends with a
  // blank or tab gets a pair of double quotes. (A single blank is written as
  // it is and so reads back empty.)
  // True when the store took the value; it reaches the disk at Flush.
  // False, changing nothing, when it cannot be stored so as to read back:
  // a name or a value containing a line break, an empty name, a section
  // name containing ']' or a key name containing '=' or beginning with ';'
  // or '['.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);

  // The key's text converted to an integer, or def when the key is missing or
  // its text is not a number. After leading spaces the text is either an
  // optional sign and decimal digits within the signed 32-bit range, or one
  // of the prefixes "$", "x", "X", "0x", "0X" and hexadecimal digits (leading
  // zeros allowed) whose value fits in 32 bits, taken as the 32-bit pattern:
  // "$FFFFFFFF" is -1. Anything else, a sign before a hexadecimal prefix
  // included, gives def.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t def) const;

  // Writes value in decimal, or with hex set as "$" and upper-case
  // hexadecimal digits without leading zeros (a negative value gives eight
  // digits). Result as WriteString.
  bool WriteInteger(std::string_view section, std::string_view key, std::int32_t value,
                    bool hex);

  // ReadInteger with def as 0 or 1; true when the lowest 8 bits of the number
  // read are not all zero, so "2" is true and "256" is false.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // Writes "1" or "0". Result as WriteString.
  bool WriteBool(std::string_view section, std::string_view key, bool value);

  // A read returns at most this many characters of a value (the service's
  // 4096-character buffer, one of them taken by the terminating null).
  static constexpr std::size_t kMaxValueLength = 4095;

 private:
  enum class TEol : std::uint8_t { None, Lf, CrLf };
  struct TLine {
    std::string text;  // without its line end
    TEol eol;
  };

  std::size_t FindSection(std::string_view section) const;
  std::size_t FindKey(std::size_t header, std::string_view key) const;
  std::size_t SectionEnd(std::size_t header) const;
  void InsertLine(std::size_t index, std::string text);
  std::string Contents() const;

  std::string fileName_;
  std::vector<TLine> lines_;
  TEol newEol_ = TEol::Lf;  // the line end for lines this store adds
  bool bom_ = false;  // the file begins with a UTF-8 byte order mark
  bool unreadable_ = false;  // the file exists but could not be read in full
  std::string unreadableReason_;  // why, for the user
  bool dirty_ = false;
};
