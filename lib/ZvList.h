// Text-list parsing and directory search of the utility library.
//
// Texts are byte strings (UTF-8 on this system). Positions handed in and out
// of FindCharInSet are 1-based, so that 0 and -1 stay free to report "not
// found" and "cannot search". Nothing throws: a folder that cannot be listed
// simply contributes nothing.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A growable array of strings, indexed from 0. Every function below returns
// a fresh one.
using TStrList = std::vector<std::string>;

// A set of byte values; member b is set[b] with b taken as unsigned char.
using TCharSet = std::bitset<256>;

// The set holding exactly the bytes of members.
TCharSet MakeCharSet(std::string_view members);

// Separators between folder names. The blank is not one of them, so folder
// names may contain blanks.
inline const TCharSet kFolderSeparators = MakeCharSet("\"*;<>?|");

// Separators between masks: like the folder separators, but with the blank
// and without the asterisk, which is a wildcard inside a mask.
inline const TCharSet kMaskSeparators = MakeCharSet(" \";<>?|");

// Attribute bits of a directory entry, as the Windows file system numbers
// them. FindFiles reports directories as kFaDirectory and every other entry
// as kFaArchive, the bit a Windows file normally carries; kFaReadOnly is added
// when the entry has no write permission bit at all, kFaHidden when its name
// starts with a dot ("." and ".." excepted).
inline constexpr std::uint32_t kFaReadOnly = 0x01;
inline constexpr std::uint32_t kFaHidden = 0x02;
inline constexpr std::uint32_t kFaSysFile = 0x04;
inline constexpr std::uint32_t kFaVolumeId = 0x08;
inline constexpr std::uint32_t kFaDirectory = 0x10;
inline constexpr std::uint32_t kFaArchive = 0x20;
// Every attribute bit: with it, FindFiles keeps every entry.
inline constexpr std::uint32_t kFaAnyFile = 0x3F;

// The first 1-based position p >= start whose byte is in set; 0 when there is
// none, also when start lies beyond the end of text; -1 when set is empty or
// start is below 1.
std::ptrdiff_t FindCharInSet(std::string_view text, const TCharSet& set, std::ptrdiff_t start);

// Cuts text at every byte that is in set; the separators themselves are
// dropped. An empty text gives no items; otherwise there is one item more
// than there are separators, so adjacent separators give an empty item
// between them and a separator at the end a final empty item ("a;" gives "a"
// and ""). Nothing is trimmed.
TStrList SplitBySet(std::string_view text, const TCharSet& set);

// What Unquote does with its text; the numbers are the mode numbers used
// throughout the program.
enum class TQuoteMode : int {
  Test = 0,    // one byte: '\1' when quoted, '\0' when not
  Add = 1,     // q + text + q, unless already quoted
  Remove = 2,  // text without its first and last byte when quoted
};

// A text counts as quoted when its first byte and its last character both
// equal q; q alone counts as quoted (Remove then gives ""). The last character
// is taken as a whole UTF-8 character, so a multi-byte last character never
// equals q: q must be an ASCII character, a non-ASCII q never finds a quoted
// text. An empty text comes back empty in every mode, also in Test. Any
// other mode value returns text unchanged.
std::string Unquote(std::string_view text, TQuoteMode mode, char q = '"');

// Splits a list of items such as masks ("*.vtb *.txt", "a;b").
//
// If the whole text names an existing file or directory (relative paths
// from the working directory), the items are text and one empty item.
// Otherwise each item runs from its first byte to the byte before the next
// separator after it, and the next item starts at the next non-separator
// after that separator; bytes of code 32 and below are trimmed from both
// ends of each item. The first item starts at the first byte whatever it is:
// ";a" gives ";a", "  a" (two blanks) gives "" and "a". A double quote as
// the first byte opens a quoted item that runs to the next double quote,
// separators included; the byte right after the closing quote is skipped.
// If that quote is never closed, the first item is empty and parsing goes on
// from the second byte. An empty text gives no items.
//
// With strip, every item then loses one pair of enclosing double quotes
// (Unquote Remove). With join, the list becomes exactly two items: the first
// item ("" when there was none) and the rest joined into one text, each item
// preceded by a blank and double-quoted (Unquote Add) when it contains a
// blank. Strip and join apply to the existing-path case as well.
TStrList ParseList(std::string_view text, bool strip, bool join, const TCharSet& separators);

// Searches folders (separated by kFolderSeparators) for entries whose name
// contains one of masks (parsed by ParseList with strip and
// kMaskSeparators): each mask is searched as the pattern "*" + mask + "*",
// so "*.vtb" also finds "b.vtb.old". Results are folder + '/' + name, the
// '/' added only when the folder lacks it; an empty folder item stands for
// the current directory and gives bare names.
//
// The loops run folder by folder and, within a folder, mask by mask; an entry
// matching several masks is listed once for each. Within one folder and mask
// the names come sorted case-insensitively (upper-case folding of ASCII),
// ties in byte order: the order a Windows search gives on its usual file
// system, where readdir's own order would be arbitrary.
//
// An entry is kept when its attribute word shares a bit with attrMask, and,
// unless includeDots, its name is neither "." nor "..". Symbolic links are
// followed; a dangling one counts as a file. A folder that does not exist or
// cannot be listed contributes nothing; an empty masks text gives no result,
// and a mask holding a '/' finds nothing, as names never hold one.
TStrList FindFiles(std::string_view folders, std::string_view masks, std::uint32_t attrMask,
                   bool includeDots);

// FindFiles for exactly one folder and masks already parsed: the folder is
// taken as it is, whatever separators its name holds, and each mask is a
// mask, never an existing path. For a caller that knows its folder and masks
// rather than reading them from the user, such as the program's own table
// folder, where a ';' in the path or a file named like the mask in the
// working directory must change nothing.
TStrList FindFilesIn(const std::string& folder, const TStrList& masks, std::uint32_t attrMask,
                     bool includeDots);

// Whether name matches the wildcard pattern: '*' matches any run of
// characters, also none; '?' exactly one UTF-8 character; everything else
// matches itself, ASCII letters without regard to case.
bool MatchesMask(std::string_view name, std::string_view pattern);
