/*
 * Tests the functions that turn a user's text of folders and masks into a list of files, from the
 * bottom up: character sets, searching and splitting, quoting, ParseList, mask matching, and
 * finally FindFiles and FindFilesIn. Most tests walk a table of cases and name the case through
 * SCOPED_TRACE. ParseList first looks whether the whole text names an existing path, so results
 * depend on the working directory. Tests that rely on it switch directories with a CwdGuard, which
 * must be declared after the TempDir it points into. File searches run on real directory trees,
 * with {R} in the tables standing for the root.
 */
#include "ZvList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// A fresh directory under the system's temp folder, removed with everything
// in it when the object goes away.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X in place, so the name must be a writable string that is read
    // again after the call.
    std::string name = (fs::temp_directory_path() / "zvlist-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~TempDir() {
    // The overload with an error code keeps the destructor from throwing when something cannot be
    // removed.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Each object removes its directory, so a copy would delete it while the other one still uses
  // it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& Path() const { return path_; }
  std::string Str() const { return path_.string(); }

 private:
  fs::path path_;
};

// Switches the working directory for the lifetime of the object.
class CwdGuard {
 public:
  // The old directory is stored in the initializer list, before the body moves away from it. The
  // setting is shared by the whole process, so relative paths in every other piece of code follow
  // as well.
  explicit CwdGuard(const fs::path& to) : saved_(fs::current_path()) { fs::current_path(to); }
  // Must run before the target directory is deleted. Locals are destroyed in reverse order, so a
  // guard declared after its TempDir does that by itself.
  ~CwdGuard() {
    std::error_code ignored;
    fs::current_path(saved_, ignored);
  }
  CwdGuard(const CwdGuard&) = delete;
  CwdGuard& operator=(const CwdGuard&) = delete;

 private:
  fs::path saved_;
};

// The temporary stream closes at the end of the statement, so the file is complete on return. The
// parent folder must exist: a failed open is not reported here and would only show up in a later
// check.
void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

// Replaces every "{R}" in text by root.
std::string At(const std::string& root, std::string text) {
  // The search goes on behind the inserted root, so text that comes from root itself is never
  // replaced again and the loop always ends. The 3 is the length of {R}.
  for (auto i = text.find("{R}"); i != std::string::npos; i = text.find("{R}", i + root.size())) {
    text.replace(i, 3, root);
  }
  return text;
}

// Applies the replacement to each text and keeps their order, which matters because the listings
// are compared in order.
std::vector<std::string> At(const std::string& root, const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const auto& text : texts) out.push_back(At(root, text));
  return out;
}

const TCharSet kNone{};

// ---------------------------------------------------------------------------

TEST(CharSets, SeparatorSetsHoldExactlyTheirMembers) {
  // The sets differ in two characters: a blank separates masks but may be part of a folder name,
  // and a star is a wildcard in masks but separates folders.
  const std::string folderMembers = "\"*;<>?|";
  const std::string maskMembers = " \";<>?|";
  // The counter is an int because a char type could not reach 256 and the loop would never end. It
  // also serves directly as the index, while the cast gives the char to look up.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    SCOPED_TRACE(b);
    EXPECT_EQ(kFolderSeparators[b], folderMembers.find(c) != std::string::npos);
    EXPECT_EQ(kMaskSeparators[b], maskMembers.find(c) != std::string::npos);
  }
}

TEST(CharSets, MakeCharSetTakesBytesAsUnsigned) {
  // Where char is signed, 0xE9 is -23. Used as an index without conversion to unsigned, it would
  // fall outside the 256 places of the set.
  const TCharSet set = MakeCharSet("\xE9\xFF");
  EXPECT_TRUE(set[0xE9]);
  EXPECT_TRUE(set[0xFF]);
  EXPECT_EQ(set.count(), 2u);
}

// ---------------------------------------------------------------------------

TEST(FindCharInSet, Positions) {
  struct Case {
    const char* note;
    std::string text;
    TCharSet set;
    std::ptrdiff_t start;
    std::ptrdiff_t expected;
  };
  const TCharSet ab = MakeCharSet("ab");
  // Positions count from 1. In xxaxb the members stand at 3 and 5, so a search from 3 finds 3
  // itself and one from 4 finds 5. Two results mean no position: 0 when nothing is found, even
  // from a start beyond the end, and -1 when the call makes no sense, with a start below 1 or an
  // empty set. The empty set gives -1 for an empty text too.
  const Case cases[] = {
      {"first member from the start", "xxaxb", ab, 1, 3},
      {"search begins at start itself", "xxaxb", ab, 3, 3},
      {"later member", "xxaxb", ab, 4, 5},
      {"start on the last position", "xxaxb", ab, 5, 5},
      {"no member at or after start", "xxaxbx", ab, 6, 0},
      {"no member at all", "xyz", ab, 1, 0},
      {"start just beyond the end", "xxaxb", ab, 6, 0},
      {"start far beyond the end", "xxaxb", ab, 100, 0},
      {"empty text", "", ab, 1, 0},
      {"start 0", "abc", ab, 0, -1},
      {"negative start", "abc", ab, -5, -1},
      {"empty text with start 0", "", ab, 0, -1},
      {"empty set on a non-empty text", "abc", kNone, 1, -1},
      {"empty set on an empty text", "", kNone, 1, -1},
      {"byte above 127", "ab\xE9", MakeCharSet("\xE9"), 1, 3},
      {"NUL byte inside the text", std::string("a\0b", 3), MakeCharSet(std::string(1, '\0')), 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(FindCharInSet(c.text, c.set, c.start), c.expected);
  }
}

// ---------------------------------------------------------------------------

TEST(SplitBySet, Items) {
  struct Case {
    std::string text;
    const TCharSet* set;
    std::vector<std::string> expected;
  };
  // Every separator splits, so n separators give n + 1 items, some of them empty: a lone semicolon
  // gives two empty items. Empty text is the exception and gives none at all. Blanks around an
  // item are kept, unlike in ParseList.
  const Case cases[] = {
      {"", &kFolderSeparators, {}},
      {"/a", &kFolderSeparators, {"/a"}},
      {"/a;/b", &kFolderSeparators, {"/a", "/b"}},
      {"a;", &kFolderSeparators, {"a", ""}},
      {";a", &kFolderSeparators, {"", "a"}},
      {";", &kFolderSeparators, {"", ""}},
      {"a;;b", &kFolderSeparators, {"a", "", "b"}},
      {"a|b<c>d?e*f\"g", &kFolderSeparators, {"a", "b", "c", "d", "e", "f", "g"}},
      {" my tables ;x", &kFolderSeparators, {" my tables ", "x"}},
      {"a b", &kMaskSeparators, {"a", "b"}},
      {"a ", &kMaskSeparators, {"a", ""}},
      {"a*b", &kMaskSeparators, {"a*b"}},
      {"abc", &kNone, {"abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text: [" + c.text + "]");
    EXPECT_THAT(SplitBySet(c.text, *c.set), ElementsAreArray(c.expected));
  }
}

// ---------------------------------------------------------------------------

TEST(Unquote, AllModes) {
  struct Case {
    std::string text;
    char q;
    std::string test;    // TQuoteMode::Test
    std::string add;     // TQuoteMode::Add
    std::string remove;  // TQuoteMode::Remove
  };
  // Test mode answers with a string of one character, value 1 or 0, or with an empty string for an
  // empty text. Both are built from a count and a character, because a literal "\0" would convert
  // to an empty string.
  const std::string yes(1, '\1');
  const std::string no(1, '\0');
  // Text counts as quoted when its first and last characters are the quote, so a lone quote
  // passes, being both at once: Add leaves it and Remove empties it. Half-quoted text is not
  // quoted, and Add puts a full pair around it. Remove takes off one pair only, so ""abc"" keeps
  // its inner quotes.
  const Case cases[] = {
      {"", '"', "", "", ""},
      {"abc", '"', no, "\"abc\"", "abc"},
      {"\"abc\"", '"', yes, "\"abc\"", "abc"},
      {"\"a b\"", '"', yes, "\"a b\"", "a b"},
      {"\"\"", '"', yes, "\"\"", ""},
      {"\"", '"', yes, "\"", ""},
      {"\"abc", '"', no, "\"\"abc\"", "\"abc"},
      {"abc\"", '"', no, "\"abc\"\"", "abc\""},
      {"\"\"abc\"\"", '"', yes, "\"\"abc\"\"", "\"abc\""},
      {"'x'", '\'', yes, "'x'", "x"},
      {"\"x\"", '\'', no, "'\"x\"'", "\"x\""},
      // The last character is the two-byte "é" (C3 A9); its last byte must not
      // be taken for a q of 0xA9.
      {"\xA9x\xC3\xA9", '\xA9', no, "\xA9\xA9x\xC3\xA9\xA9", "\xA9x\xC3\xA9"},
      {"\"\xC3\xA9\"", '"', yes, "\"\xC3\xA9\"", "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text: [" + c.text + "]");
    // One text goes through the three modes together, which shows that they agree: whenever Test
    // says yes, Add returns the text as it is.
    EXPECT_EQ(Unquote(c.text, TQuoteMode::Test, c.q), c.test);
    EXPECT_EQ(Unquote(c.text, TQuoteMode::Add, c.q), c.add);
    EXPECT_EQ(Unquote(c.text, TQuoteMode::Remove, c.q), c.remove);
  }
}

TEST(Unquote, DoubleQuoteIsTheDefault) {
  EXPECT_EQ(Unquote("\"a\"", TQuoteMode::Remove), "a");
}

// ---------------------------------------------------------------------------

// Runs in an empty working directory, so that no text below happens to name
// an existing file, which would turn it into a single item.
class ParseListText : public ::testing::Test {
 protected:
  // Declared before the guard, which needs its path. On the way out the guard is destroyed first
  // and leaves the directory before it is removed.
  TempDir cwd_;
  CwdGuard guard_{cwd_.Path()};
};

TEST_F(ParseListText, MaskSeparators) {
  struct Case {
    const char* note;
    std::string text;
    std::vector<std::string> stripped;    // strip set
    std::vector<std::string> unstripped;  // strip clear
  };
  // The first character never acts as a separator, which explains the odd rows. In " a b" the item
  // is " a" and trims to a. With two leading blanks, the second one ends an item of one blank,
  // which trims to nothing. A leading semicolon stays in its item. Past that, a run of separators
  // counts as one. After a closing quote one character is passed over without a look, so x is lost
  // from "a b"xy c and y starts the next item.
  const Case cases[] = {
      {"empty text", "", {}, {}},
      {"one mask", "*.vtb", {"*.vtb"}, {"*.vtb"}},
      {"blank between", "*.vtb *.txt", {"*.vtb", "*.txt"}, {"*.vtb", "*.txt"}},
      {"semicolon between", "*.vtb;*.txt", {"*.vtb", "*.txt"}, {"*.vtb", "*.txt"}},
      {"runs of separators are skipped", "a ; ;|b  ", {"a", "b"}, {"a", "b"}},
      {"every separator kind", "a<b>c?d|e\"f", {"a", "b", "c", "d", "e", "f"}, {"a", "b", "c", "d", "e", "f"}},
      {"one leading blank is trimmed", " a b", {"a", "b"}, {"a", "b"}},
      {"two leading blanks make an empty item", "  a b", {"", "a", "b"}, {"", "a", "b"}},
      {"tabs and controls are trimmed, not separators", "\t*.vtb\x01\t", {"*.vtb"}, {"*.vtb"}},
      {"only blanks give one empty item", "   ", {""}, {""}},
      {"a separator at position 1 stays in the item", ";a;b", {";a", "b"}, {";a", "b"}},
      {"bytes above 127 are not trimmed", "\xC3\xA9 a\xC3\xA9", {"\xC3\xA9", "a\xC3\xA9"}, {"\xC3\xA9", "a\xC3\xA9"}},
      {"leading quoted item keeps its blank", "\"my file\" b", {"my file", "b"}, {"\"my file\"", "b"}},
      {"quoted item holds separators", "\"a;b|c\";d", {"a;b|c", "d"}, {"\"a;b|c\"", "d"}},
      {"byte after the closing quote is skipped", "\"a b\"xy c", {"a b", "y", "c"}, {"\"a b\"", "y", "c"}},
      {"blanks inside the quotes are kept", "\" a \"", {" a "}, {"\" a \""}},
      {"empty quotes", "\"\" b", {"", "b"}, {"\"\"", "b"}},
      {"unclosed quote at position 1", "\"abc def", {"", "abc", "def"}, {"", "abc", "def"}},
      {"lone quote", "\"", {""}, {""}},
      {"quote after position 1 opens nothing", "a \"b c\"", {"a", "b", "c"}, {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    // The two calls differ only in the strip flag, and their results differ only where the text
    // starts with a properly closed quoted item.
    EXPECT_THAT(ParseList(c.text, true, false, kMaskSeparators), ElementsAreArray(c.stripped));
    EXPECT_THAT(ParseList(c.text, false, false, kMaskSeparators), ElementsAreArray(c.unstripped));
  }
}

TEST_F(ParseListText, OtherSeparatorSets) {
  struct Case {
    const char* note;
    std::string text;
    const TCharSet* separators;
    std::vector<std::string> expected;
  };
  const TCharSet semicolon = MakeCharSet(";");
  // All 256 bits set. The first byte is still taken as text, so in a;b the item is a, and the rest
  // is skipped as one run of separators.
  const TCharSet everything = ~TCharSet{};
  // With blanks out of the set, a folder name such as my tables stays whole. Quotes hold text
  // together only at the very start: in the row with a later quote the semicolon inside the quotes
  // still cuts, and both quote characters remain in the items.
  const Case cases[] = {
      {"blank is no separator", "my tables;x y", &semicolon, {"my tables", "x y"}},
      {"blank-only item between separators", "a; ;b", &semicolon, {"a", "", "b"}},
      {"later quote is plain text without it in the set", "a;\"b;c\"", &semicolon, {"a", "\"b", "c\""}},
      {"unclosed later quote ends", "a;\"b", &semicolon, {"a", "\"b"}},
      {"empty set: the whole text", "a b;c", &kNone, {"a b;c"}},
      {"every byte a separator: one item", "a;b", &everything, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_THAT(ParseList(c.text, false, false, *c.separators), ElementsAreArray(c.expected));
  }
}

TEST_F(ParseListText, JoinGivesFirstItemAndTheRest) {
  struct Case {
    const char* note;
    std::string text;
    bool strip;
    const TCharSet* separators;
    std::vector<std::string> expected;
  };
  const TCharSet semicolon = MakeCharSet(";");
  // Join always returns two items, the first one and a single text with all the others, each after
  // a blank. From a;b c;d comes a, then " "b c" d", where the quotes protect the blank inside b c
  // from a later split. An empty item adds just its blank, so a; ;b gives a rest of two blanks and
  // b. The first item gets no quotes back after stripping, even with a blank in it.
  const Case cases[] = {
      {"empty text", "", false, &kMaskSeparators, {"", ""}},
      {"one item", "a", false, &kMaskSeparators, {"a", ""}},
      {"each rest item after a blank", "a b c", false, &kMaskSeparators, {"a", " b c"}},
      {"items with a blank are quoted", "a;b c;d", false, &semicolon, {"a", " \"b c\" d"}},
      {"quoted items are not quoted twice", "a;\"b c\"", false, &semicolon, {"a", " \"b c\""}},
      {"stripped, then quoted again", "x;\"b c\"", true, &semicolon, {"x", " \"b c\""}},
      {"stripped first item stays unquoted", "\"a b\";c", true, &semicolon, {"a b", " c"}},
      {"empty rest item", "a; ;b", false, &semicolon, {"a", "  b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_THAT(ParseList(c.text, c.strip, true, *c.separators), ElementsAreArray(c.expected));
  }
}

TEST(ParseListPath, ExistingPathIsOneItemAndAnEmptyOne) {
  TempDir root;
  fs::create_directory(root.Path() / "my tables");
  Touch(root.Path() / "my tables" / "a b.vtb");
  // The folder and the file in it both have a blank in their names, so a text cut by mistake would
  // come back in several pieces.
  const std::string dir = root.Str() + "/my tables";
  const std::string file = dir + "/a b.vtb";

  // Several spellings of existing paths, including a trailing slash and dot entries. The text has
  // to come back exactly as typed, not in a tidied form.
  for (const std::string& text : {dir, dir + "/", dir + "/.", dir + "/..", file, std::string("."),
                                  std::string("/")}) {
    SCOPED_TRACE(text);
    EXPECT_THAT(ParseList(text, false, false, kMaskSeparators), ElementsAreArray({text, std::string()}));
    EXPECT_THAT(ParseList(text, true, false, kMaskSeparators), ElementsAreArray({text, std::string()}));
    // Join still runs: the empty item becomes the rest, after its blank.
    EXPECT_THAT(ParseList(text, false, true, kMaskSeparators), ElementsAreArray({text, std::string(" ")}));
  }

  // A path that does not exist is cut at its blanks.
  EXPECT_THAT(ParseList(dir + "/x y", true, false, kMaskSeparators),
              ElementsAreArray({root.Str() + "/my", std::string("tables/x"), std::string("y")}));
}

TEST(ParseListPath, WholeTextCheckIsRelativeToTheWorkingDirectory) {
  TempDir root;
  Touch(root.Path() / "x y");
  // The relative name x y exists only as seen from here. The guard comes after root, so the old
  // directory is restored before this one is deleted.
  const CwdGuard guard(root.Path());
  EXPECT_THAT(ParseList("x y", true, false, kMaskSeparators), ElementsAreArray({"x y", ""}));
  // Same shape as the text above, but no such file exists, so the blank separates again.
  EXPECT_THAT(ParseList("x z", true, false, kMaskSeparators), ElementsAreArray({"x", "z"}));
}

// ---------------------------------------------------------------------------

TEST(MatchesMask, Wildcards) {
  struct Case {
    std::string name;
    std::string pattern;
    bool expected;
  };
  // The pattern must cover the whole name, so ab does not match abc. A star takes as much as the
  // rest needs: for *ab on aaab it covers aa. It may also take nothing, so a*b* matches ab. Some
  // literals are split after \xAC because a following a would be read as one more hex digit of the
  // escape.
  const Case cases[] = {
      {"", "", true},
      {"a", "", false},
      {"", "*", true},
      {"", "**", true},
      {"", "?", false},
      {"abc", "*", true},
      {"abc", "abc", true},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"abbc", "a?c", false},
      {"a", "a?", false},
      {"abc", "???", true},
      {"ABC", "abc", true},
      {"abc", "A*C", true},
      {"x.vtb", "*.vtb", true},
      {"x.VTB", "*.vtb", true},
      {"x.vtbx", "*.vtb", false},
      {"a.vtbx", "**.vtb*", true},
      {"b.vtb.old", "**.vtb*", true},
      {"vtb", "**.vtb*", false},
      {"aaab", "*ab", true},
      {"mississippi", "*sip*", true},
      {"mississippi", "*s?p*", true},
      {"mississippi", "m*s*s*i", true},
      {"mississippi", "m*x*", false},
      {"ab", "a*b*", true},
      {"a.b", "*.*", true},
      {"ab", "*.*", false},
      // '?' is one whole UTF-8 character, not one byte.
      {"\xC3\xA9", "?", true},
      {"\xC3\xA9", "??", false},
      {"x\xC3\xA9y", "x?y", true},
      {"\xE2\x82\xAC" "a", "*?a", true},
      {"\xE2\x82\xAC", "*??", false},
      // A '*' that took only part of the three-byte character would leave
      // two stray bytes for the two '?'.
      {"\xE2\x82\xAC" "ab", "*??a?", false},
      // Only ASCII letters compare without regard to case.
      {"\xC3\xA9", "\xC3\x89", false},
      {"\xC3\xA9", "*\xC3\xA9*", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name [" + c.name + "] pattern [" + c.pattern + "]");
    // The pattern is used as given. Matching anywhere in a name, as the file searches below do,
    // needs stars at both ends.
    EXPECT_EQ(MatchesMask(c.name, c.pattern), c.expected);
  }
}

// ---------------------------------------------------------------------------

// {R}/tables: B.VTB  b.vtb  a.vtb  x.y.vtb  b.vtb.old  _u.vtb  .hidden.vtb
//             c.txt  sub.vtb/inner.vtb  notes/
// {R}/my tables: d.vtb  e f.vtb
// {R}/empty/
class FindFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path tables = root_.Path() / "tables";
    // A directory named like a table file, so the tests can tell whether a result was picked by
    // name or by attribute. Creating it also creates its parent.
    fs::create_directories(tables / "sub.vtb");
    fs::create_directories(tables / "notes");
    // B.VTB and b.vtb are two files only on a file system that tells case apart, and the expected
    // lists rely on having both.
    for (const char* name : {"B.VTB", "b.vtb", "a.vtb", "x.y.vtb", "b.vtb.old", "_u.vtb", ".hidden.vtb", "c.txt"}) {
      Touch(tables / name);
    }
    // Would appear in a listing only if the search went down into sub-folders, which it must not.
    Touch(tables / "sub.vtb" / "inner.vtb");
    fs::create_directories(root_.Path() / "my tables");
    Touch(root_.Path() / "my tables" / "d.vtb");
    Touch(root_.Path() / "my tables" / "e f.vtb");
    fs::create_directories(root_.Path() / "empty");
  }

  std::string R() const { return root_.Str(); }

  TempDir root_;
};

// Every entry of {R}/tables in listing order: upper-case folding puts '.'
// first and '_' last; "B.VTB" and "b.vtb" differ only in case, bytes decide.
const std::vector<std::string> kAllTables = {
    "{R}/tables/.hidden.vtb", "{R}/tables/a.vtb",   "{R}/tables/B.VTB",   "{R}/tables/b.vtb",
    "{R}/tables/b.vtb.old",   "{R}/tables/c.txt",   "{R}/tables/notes",   "{R}/tables/sub.vtb",
    "{R}/tables/x.y.vtb",     "{R}/tables/_u.vtb",
};
// The expected result for the mask *.vtb. It holds b.vtb.old as well, since a mask only has to
// match somewhere inside the name. Of the ten entries, c.txt and notes are missing.
const std::vector<std::string> kVtbTables = {
    "{R}/tables/.hidden.vtb", "{R}/tables/a.vtb",   "{R}/tables/B.VTB",   "{R}/tables/b.vtb",
    "{R}/tables/b.vtb.old",   "{R}/tables/sub.vtb", "{R}/tables/x.y.vtb", "{R}/tables/_u.vtb",
};

// The entries of {R}/tables with a dot in their name.
const std::vector<std::string> kDotted = {
    "{R}/tables/.hidden.vtb", "{R}/tables/a.vtb",   "{R}/tables/B.VTB",   "{R}/tables/b.vtb",
    "{R}/tables/b.vtb.old",   "{R}/tables/c.txt",   "{R}/tables/sub.vtb", "{R}/tables/x.y.vtb",
    "{R}/tables/_u.vtb",
};

// Takes the first list by value and appends to that copy, so shared lists such as kAllTables stay
// unchanged. Duplicates are kept, because an entry is listed again for each further mask that
// matches it.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(FindFilesTest, Search) {
  struct Case {
    const char* note;
    std::string folders;
    std::string masks;
    // Selects by kind: kFaDirectory gives directories, kFaArchive gives files and kFaHidden gives
    // names with a leading dot. With no bit set, nothing is listed.
    std::uint32_t attrMask;
    // Adds the entries "." and ".." at the front, but only when their attributes fit: they come
    // along for directories, while the search for hidden entries leaves them out.
    bool includeDots;
    std::vector<std::string> expected;
  };
  // Results go folder by folder, then mask by mask, and sorted within each mask. The unquoted e f
  // is two masks, and both match e f.vtb, so it is listed twice. Masks text that names an existing
  // path becomes that path and an empty mask. The path matches no entry and the empty mask matches
  // them all, hence kAllTables. For "." both masks find something: first the names with a dot,
  // then everything.
  const Case cases[] = {
      {"folder without trailing slash", "{R}/tables", "*.vtb", kFaAnyFile, false, kVtbTables},
      {"folder with trailing slash", "{R}/tables/", "*.vtb", kFaAnyFile, false, kVtbTables},
      {"mask case does not matter", "{R}/tables", "VTB", kFaAnyFile, false, kVtbTables},
      {"masks separated by a blank, in mask order", "{R}/tables", "*.txt *.old", kFaAnyFile, false,
       {"{R}/tables/c.txt", "{R}/tables/b.vtb.old"}},
      {"masks separated by a semicolon", "{R}/tables", "*.txt;*.old", kFaAnyFile, false,
       {"{R}/tables/c.txt", "{R}/tables/b.vtb.old"}},
      {"an entry is listed once per matching mask", "{R}/tables", "old vtb", kFaAnyFile, false,
       Concat({"{R}/tables/b.vtb.old"}, kVtbTables)},
      {"folder name with a blank", "{R}/my tables", "*.vtb", kFaAnyFile, false,
       {"{R}/my tables/d.vtb", "{R}/my tables/e f.vtb"}},
      {"quoted mask with a blank", "{R}/my tables", "\"e f\"", kFaAnyFile, false, {"{R}/my tables/e f.vtb"}},
      {"the blank splits an unquoted mask", "{R}/my tables", "e f", kFaAnyFile, false,
       {"{R}/my tables/e f.vtb", "{R}/my tables/e f.vtb"}},
      {"folder by folder, mask by mask", "{R}/my tables;{R}/empty;{R}/tables", "e x.y", kFaAnyFile, false,
       {"{R}/my tables/e f.vtb", "{R}/tables/.hidden.vtb", "{R}/tables/notes", "{R}/tables/x.y.vtb"}},
      {"missing folder contributes nothing", "{R}/missing;{R}/my tables", "d", kFaAnyFile, false,
       {"{R}/my tables/d.vtb"}},
      {"a file as folder contributes nothing", "{R}/tables/c.txt", "*", kFaAnyFile, false, {}},
      {"empty folder", "{R}/empty", "*", kFaAnyFile, true, {"{R}/empty/.", "{R}/empty/.."}},
      {"no descent into sub-folders", "{R}/tables", "inner", kFaAnyFile, false, {}},
      {"a mask with a folder part finds nothing", "{R}/tables", "sub.vtb/inner", kFaAnyFile, false, {}},
      {"empty masks text", "{R}/tables", "", kFaAnyFile, true, {}},
      {"empty folders text", "", "*", kFaAnyFile, true, {}},
      {"masks naming an existing directory", "{R}/tables", "{R}/empty", kFaAnyFile, false, kAllTables},
      {"masks naming an existing file", "{R}/tables", "{R}/my tables/e f.vtb", kFaAnyFile, false, kAllTables},
      {"blank masks give one empty mask", "{R}/tables", "  ", kFaAnyFile, false, kAllTables},
      {"dot entries left out", "{R}/tables", "*", kFaAnyFile, false, kAllTables},
      {"dot entries included", "{R}/tables", "*", kFaAnyFile, true,
       Concat({"{R}/tables/.", "{R}/tables/.."}, kAllTables)},
      {"dot entries also left out for a mask matching them", "{R}/tables", "*.*", kFaAnyFile, false, kDotted},
      {"the mask \".\" names the working directory", "{R}/tables", ".", kFaAnyFile, false,
       Concat(kDotted, kAllTables)},
      {"directories only", "{R}/tables", "*", kFaDirectory, false, {"{R}/tables/notes", "{R}/tables/sub.vtb"}},
      {"directories with dots", "{R}/tables", "*", kFaDirectory, true,
       {"{R}/tables/.", "{R}/tables/..", "{R}/tables/notes", "{R}/tables/sub.vtb"}},
      {"files only", "{R}/tables", "*.vtb", kFaArchive, false,
       {"{R}/tables/.hidden.vtb", "{R}/tables/a.vtb", "{R}/tables/B.VTB", "{R}/tables/b.vtb",
        "{R}/tables/b.vtb.old", "{R}/tables/x.y.vtb", "{R}/tables/_u.vtb"}},
      {"hidden only", "{R}/tables", "*", kFaHidden, true, {"{R}/tables/.hidden.vtb"}},
      {"no attribute bit", "{R}/tables", "*", 0, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    // ElementsAreArray compares the order too, so the sorting is tested together with the
    // selection.
    EXPECT_THAT(FindFiles(At(R(), c.folders), At(R(), c.masks), c.attrMask, c.includeDots),
                ElementsAreArray(At(R(), c.expected)));
  }
}

TEST_F(FindFilesTest, EmptyFolderItemIsTheWorkingDirectory) {
  const CwdGuard guard(root_.Path() / "my tables");
  // The semicolon at the end leaves an empty second folder. It is searched as the working
  // directory, and its results have no folder in front.
  EXPECT_THAT(FindFiles(At(R(), "{R}/empty;"), "vtb", kFaAnyFile, false),
              ElementsAreArray({"d.vtb", "e f.vtb"}));
  // The same folder is searched twice under two spellings. Neither is recognised as a repeat, and
  // each result carries the folder as it was given.
  EXPECT_THAT(FindFiles(At(R(), ";{R}/my tables"), "d", kFaAnyFile, false),
              ElementsAreArray(At(R(), std::vector<std::string>{"d.vtb", "{R}/my tables/d.vtb"})));
  // The masks text is looked up as a path from here too: "d.vtb" names a
  // file, so an empty mask follows it and lists every entry of the folder.
  EXPECT_THAT(FindFiles(At(R(), "{R}/tables"), "d.vtb", kFaAnyFile, false),
              ElementsAreArray(At(R(), kAllTables)));
}

// The program's own folder and mask: never split, never taken as a path.
TEST_F(FindFilesTest, OneFolderWhateverItsNameHolds) {
  // Each name holds a character that FindFiles would take as a folder separator. FindFilesIn uses
  // the folder as one piece, so every one of them is found.
  for (const char* name : {"semi;colon", "quote\"d", "star*", "less<", "greater>", "question?", "bar|", "all ;\"*<>?|"}) {
    SCOPED_TRACE(name);
    const fs::path folder = root_.Path() / name;
    fs::create_directory(folder);
    Touch(folder / "t.vtb");
    Touch(folder / "u.txt");
    const std::string expected = folder.string() + "/t.vtb";
    EXPECT_THAT(FindFilesIn(folder.string(), {"*.vtb"}, kFaAnyFile, false), ElementsAreArray({expected}));
    // A slash already at the end must not be doubled, so both spellings give the same path.
    EXPECT_THAT(FindFilesIn(folder.string() + "/", {"*.vtb"}, kFaAnyFile, false), ElementsAreArray({expected}));
  }
}

TEST_F(FindFilesTest, MaskIsAMaskEvenWhenAFileHasItsName) {
  // Here the masks text "*.vtb" also names a file of the working directory.
  const CwdGuard guard(root_.Path() / "my tables");
  // A relative name, so the file is created in the directory the guard has just entered, and in no
  // other.
  Touch("*.vtb");
  // Seven results, one fewer than in kVtbTables, because asking for files leaves out the directory
  // sub.vtb.
  EXPECT_THAT(FindFilesIn(R() + "/tables", {"*.vtb"}, kFaArchive, false),
              ElementsAreArray(At(R(), std::vector<std::string>{"{R}/tables/.hidden.vtb", "{R}/tables/a.vtb",
                                                                "{R}/tables/B.VTB", "{R}/tables/b.vtb",
                                                                "{R}/tables/b.vtb.old", "{R}/tables/x.y.vtb",
                                                                "{R}/tables/_u.vtb"})));
  // Masks in order, an entry once per mask that matches; no mask, no result.
  EXPECT_THAT(FindFilesIn(R() + "/tables", {"old", "x.y"}, kFaAnyFile, false),
              ElementsAreArray(At(R(), std::vector<std::string>{"{R}/tables/b.vtb.old", "{R}/tables/x.y.vtb"})));
  // An empty list of masks finds nothing, which differs from a list with one empty mask, as that
  // would match every entry.
  EXPECT_THAT(FindFilesIn(R() + "/tables", {}, kFaAnyFile, true), IsEmpty());
  // FindFiles, given a list by its user, still reads it as the existing path
  // and an empty mask: the 7 tables, then all 8 files.
  EXPECT_EQ(FindFiles(R() + "/tables", "*.vtb", kFaArchive, false).size(), 7u + 8u);
}

TEST(FindFilesAttributes, PermissionsAndLinks) {
  TempDir root;
  const fs::path& dir = root.Path();
  fs::create_directory(dir / "sub");
  Touch(dir / "rw.vtb");
  Touch(dir / "ro.vtb");
  // Replaces the whole mode, so no write bit is left for owner, group or others.
  fs::permissions(dir / "ro.vtb", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory_symlink(dir / "sub", dir / "link-dir.vtb");
  // The target is never created, so the link points nowhere. It must still be listed, as a file.
  fs::create_symlink(dir / "gone", dir / "dangling.vtb");
  const std::string r = root.Str() + "/";

  struct Case {
    const char* note;
    std::uint32_t attrMask;
    std::vector<std::string> expected;
  };
  // One entry can have several attributes, and a single bit in common with the mask is enough:
  // ro.vtb is listed both as read-only and as a file. For links the target decides, so the link to
  // sub counts as a directory.
  const Case cases[] = {
      {"no write bit is read-only", kFaReadOnly, {r + "ro.vtb"}},
      {"a link to a directory is a directory", kFaDirectory, {r + "link-dir.vtb", r + "sub"}},
      {"a dangling link is a file", kFaArchive, {r + "dangling.vtb", r + "ro.vtb", r + "rw.vtb"}},
      {"every bit", kFaAnyFile, {r + "dangling.vtb", r + "link-dir.vtb", r + "ro.vtb", r + "rw.vtb", r + "sub"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_THAT(FindFiles(root.Str(), "*", c.attrMask, false), ElementsAreArray(c.expected));
  }
}

TEST(FindFilesAttributes, RootFolderKeepsItsSingleSlash) {
  // The root already ends in a slash, and adding another would give "//." instead of "/.". What
  // else is listed depends on the machine, so only the form of the paths is checked.
  const TStrList found = FindFiles("/", "*", kFaDirectory, true);
  EXPECT_THAT(found, ::testing::Contains("/."));
  // Searching backwards from position 0 can only match at the very start, so a result of 0 means
  // that the path begins with two slashes.
  for (const auto& path : found) EXPECT_NE(path.rfind("//", 0), 0u) << path;
}

}  // namespace
