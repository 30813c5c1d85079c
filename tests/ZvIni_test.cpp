/*
 * Checks TZvIni, a reader and writer of ini files, against real files in a temporary folder. A
 * typical test puts exact bytes on disk, reads or writes through a TZvIni in an inner scope, then
 * compares the file byte by byte. That scope matters: written values stay in memory until Flush or
 * the destructor, so the object must be flushed or gone before the file is inspected. Where a
 * value must be shown to have gone through the disk, a second TZvIni on the same path reads it.
 * Failure tests also look at the folder's entries and the open descriptors.
 */
#include "ZvIni.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Each test works in a folder of its own, removed afterwards.
class IniFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return dir_ / name; }
  std::string Path() const { return PathOf("test.ini"); }

  // Put, Contents and Path share the default name test.ini, so a test that names no file always
  // prepares, opens and inspects the same one.
  void Put(const std::string& bytes, const std::string& name = "test.ini") const { dir_.Write(name, bytes); }
  std::string Contents(const std::string& name = "test.ini") const { return dir_.Read(name); }
  // Collects the names directly inside the folder, without descending. A set makes the comparison
  // independent of the order in which the directory is iterated, and one extra name is enough to
  // reveal a leftover temporary file.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.Path())) names.insert(entry.path().filename());
    return names;
  }

  // Outlives every TZvIni declared in a test body, because locals are destroyed before the
  // fixture. A destructor that still writes pending values therefore finds its folder in place.
  TempDir dir_;
};

// "K3" and the like, built without operator+ on temporaries, which GCC 12
// flags with a false -Wrestrict warning.
std::string Numbered(std::string name, std::size_t i) {
  name += std::to_string(i);
  return name;
}

// Section "S" with one key name<i> per case, holding that case's stored text.
template <typename Cases>
std::string NumberedSection(const std::string& name, const Cases& cases) {
  std::string file = "[S]\n";
  // The stored text is joined in raw, so quotes and blanks reach the parser as a hand-edited file
  // would hold them. With name "K", case 1 becomes the line K1=$dfbf7f, and the index later leads
  // each read back to its case.
  for (std::size_t i = 0; i < std::size(cases); ++i) file += Numbered(name, i) + '=' + cases[i].stored + '\n';
  return file;
}

// Swaps each LF for the wanted line end. The text passed in must use bare LF only: a CR already
// there would be kept, and "\r\n" would turn into "\r\r\n".
std::string WithEol(std::string text, const std::string& eol) {
  if (eol == "\n") return text;
  std::string out;
  for (char c : text) {
    if (c == '\n') out += eol;
    else out += c;
  }
  return out;
}

std::size_t OpenDescriptors() {
  // Reading the directory opens a descriptor of its own, which is counted too. The result is
  // therefore only good for comparing two calls, where that extra one cancels out. It depends on
  // the /proc file system of Linux.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"),
                                                fs::directory_iterator()));
}

// ---------------------------------------------------------------- numbers

TEST_F(IniFileTest, ReadIntegerConvertsOnlyWholeNumbersElseDefault) {
  // A number that no stored text below stands for, so getting it back can only mean that the text
  // was refused.
  constexpr std::int32_t kDef = -777;
  struct Case {
    const char* stored;
    std::int32_t expected;
  };
  // Hexadecimal takes up to eight significant digits as a 32-bit pattern, so $80000000 is the
  // minimum and $FFFFFFFF is -1, while decimal must fit the signed range and 2147483648 is
  // refused. Leading zeros do not count: $0000000010 has ten digits but reads as 16. A sign goes
  // with decimal only, and one stray character anywhere refuses the whole text instead of giving
  // the digits before it.
  const Case cases[] = {
      {"$DFBF7F", 14663551},      {"$dfbf7f", 14663551},
      {"0x10", 16},               {"0X1f", 31},
      {"x10", 16},                {"X10", 16},
      {"$0000000010", 16},        {"$000000000000", 0},
      {"$100000000", kDef},  // nine significant digits
      {"$FFFFFFFF", -1},          {"$80000000", kMin},
      {"$7FFFFFFF", kMax},        {"12abc", kDef},
      {"2147483647", kMax},       {"2147483648", kDef},
      {"-2147483648", kMin},      {"-2147483649", kDef},
      {"99999999999999999999", kDef},
      {"+42", 42},                {"-42", -42},
      {"007", 7},                 {"-0", 0},
      {"  17  ", 17},  // blanks around a value are the read's
      {"\"   42\"", 42},  // leading blanks inside quotes are skipped
      {"\"42 \"", kDef},          {"4 2", kDef},
      {"", kDef},                 {"-", kDef},
      {"+", kDef},                {"+-1", kDef},
      {"--1", kDef},              {"$", kDef},
      {"0x", kDef},               {"-$10", kDef},
      {"+0x10", kDef},            {"$-10", kDef},
      {"$+10", kDef},             {"0x1G", kDef},
      {"$ 10", kDef},             {"0x0x10", kDef},
      {"1.5", kDef},              {"1e3", kDef},
  };
  Put(NumberedSection("K", cases));

  const TZvIni ini(Path());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string("stored text: ") + cases[i].stored);
    EXPECT_EQ(ini.ReadInteger("S", Numbered("K", i), kDef), cases[i].expected);
  }
  // A missing key, a missing section and a missing file all end in the default, without an error
  // to handle.
  EXPECT_EQ(ini.ReadInteger("S", "Missing", kDef), kDef);
  EXPECT_EQ(ini.ReadInteger("Missing", "K0", kDef), kDef);
  EXPECT_EQ(TZvIni(PathOf("absent.ini")).ReadInteger("S", "K0", kDef), kDef);
}

TEST_F(IniFileTest, ReadBoolLooksAtTheLowestEightBits) {
  struct Case {
    const char* stored;
    bool ifDefaultFalse;
    bool ifDefaultTrue;
  };
  // The number is converted first and then cut to its low byte: 256 is 0x100, whose low byte is 0,
  // so it reads false, while 257 is 0x101 and reads true. The byte of -1 is 0xFF, hence true. Text
  // that is no number, such as abc or nothing at all, gives the default.
  const Case cases[] = {
      {"0", false, false},  {"1", true, true},     {"2", true, true},
      {"256", false, false}, {"257", true, true},  {"-1", true, true},
      {"$100", false, false}, {"abc", false, true}, {"", false, true},
  };
  Put(NumberedSection("B", cases));

  const TZvIni ini(Path());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string("stored text: ") + cases[i].stored);
    // Reading with both defaults separates the two outcomes: a stored number gives the same answer
    // twice, and only an unreadable text follows the default.
    EXPECT_EQ(ini.ReadBool("S", Numbered("B", i), false), cases[i].ifDefaultFalse);
    EXPECT_EQ(ini.ReadBool("S", Numbered("B", i), true), cases[i].ifDefaultTrue);
  }
  EXPECT_FALSE(ini.ReadBool("S", "Missing", false));
  EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
}

TEST_F(IniFileTest, WriteIntegerFormsReadBackAsTheSameNumber) {
  struct Case {
    std::int32_t value;
    bool hex;
    const char* text;
  };
  // Hex output has a $ prefix, upper-case digits and no leading zeros, so 16 is $10 and 0 is $0.
  // Negative numbers are written as their 32-bit pattern, which ReadInteger turns back into the
  // same negative value.
  const Case cases[] = {
      {14663551, true, "$DFBF7F"}, {16, true, "$10"},         {0, true, "$0"},
      {-1, true, "$FFFFFFFF"},     {kMin, true, "$80000000"}, {kMax, true, "$7FFFFFFF"},
      {0, false, "0"},             {-5, false, "-5"},         {kMin, false, "-2147483648"},
      {kMax, false, "2147483647"},
  };
  {
    TZvIni ini(Path());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_TRUE(ini.WriteInteger("S", Numbered("K", i), cases[i].value, cases[i].hex));
    }
    // Flushing explicitly lets a failed write stop the test here. The destructor would write as
    // well, but has no way to report the result.
    ASSERT_TRUE(ini.Flush());
  }
  const TZvIni ini(Path());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    // The text is compared as well as the number, since $10 and 16 would both read back as 16 and
    // hide a wrong form.
    EXPECT_EQ(ini.ReadString("S", Numbered("K", i), ""), cases[i].text);
    EXPECT_EQ(ini.ReadInteger("S", Numbered("K", i), 12345), cases[i].value);
  }
}

TEST_F(IniFileTest, WriteBoolWritesZeroOrOne) {
  Put("[S]\nB=2\n");
  {
    TZvIni ini(Path());
    // The stored 2 reads as true and goes back as 1, so a rewritten flag is brought to the plain
    // form. The key Off does not exist yet and is added below B.
    ASSERT_TRUE(ini.WriteBool("S", "B", ini.ReadBool("S", "B", false)));
    ASSERT_TRUE(ini.WriteBool("S", "Off", false));
  }
  EXPECT_EQ(Contents(), "[S]\nB=1\nOff=0\n");
}

// ---------------------------------------------------------------- strings

TEST_F(IniFileTest, WrittenStringsReadBackUnchangedThroughTheFile) {
  // Mixes quotes, blanks and characters that have a meaning in the format. The last value has 4095
  // characters, the longest that a read returns whole. A single blank is missing on purpose of the
  // table: it is written unquoted and reads back empty, as the next test shows.
  const std::string values[] = {
      "plain",   "\"quoted\"", "'single'", " lead",     "trail ",  "\ttabs\t", "  ",
      "\"",      "'",          "\"mixed'", "\"a\" ",    " \"",     "\"\"",     "''",
      "",        "a=b ; c",    "[x]",      "  \"q\"  ", "x",       std::string(4095, 'v'),
  };
  {
    TZvIni ini(Path());
    for (std::size_t i = 0; i < std::size(values); ++i) {
      SCOPED_TRACE("value: [" + values[i] + "]");
      ASSERT_TRUE(ini.WriteString("S", Numbered("K", i), values[i]));
      // Read once before Flush, from the pending state, and once more below from the file. Both
      // must give the same text, or a program would see its settings change after a restart.
      EXPECT_EQ(ini.ReadString("S", Numbered("K", i), "default"), values[i]);
    }
    ASSERT_TRUE(ini.Flush());
  }
  const TZvIni ini(Path());
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE("value: [" + values[i] + "]");
    EXPECT_EQ(ini.ReadString("S", Numbered("K", i), "default"), values[i]);
  }
}

TEST_F(IniFileTest, WriteStringQuotesOnlyWhereAReadWouldLoseSomething) {
  struct Case {
    const char* value;
    const char* line;
    const char* readBack;
  };
  // A read trims blanks and drops one matching pair of outer quotes, so a value that would lose
  // something gets one more pair around it. The value "q" with its quotes is stored as ""q"", and
  // the read takes off just the outer pair. Single quotes are doubled with single ones. Plain text
  // stays bare, which keeps the file easy to edit by hand.
  const Case cases[] = {
      {"plain", "K=plain", "plain"},
      {"\"q\"", "K=\"\"q\"\"", "\"q\""},
      {"'q'", "K=''q''", "'q'"},
      {" lead", "K=\" lead\"", " lead"},
      {"\"a\" ", "K=\"\"a\" \"", "\"a\" "},
      {"", "K=", ""},
      {"\"", "K=\"", "\""},
      {" ", "K= ", ""},  // one character is written as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("value: [") + c.value + "]");
    {
      // The file is not reset between cases. Each write replaces the K of the case before, so the
      // file keeps exactly two lines, and the destructor at the end of the scope puts them on
      // disk.
      TZvIni ini(Path());
      ASSERT_TRUE(ini.WriteString("S", "K", c.value));
    }
    EXPECT_EQ(Contents(), std::string("[S]\n") + c.line + "\n");
    EXPECT_EQ(TZvIni(Path()).ReadString("S", "K", "default"), c.readBack);
  }
}

TEST_F(IniFileTest, ReadsAreCutToTheServiceBuffer) {
  // Longer than the 4095 characters a read can return, so the tail of 905 characters is dropped
  // without a sign.
  const std::string longValue(5000, 'v');
  Put("[S]\nLong=" + longValue + "\nExact=" + std::string(4095, 'e') + "\n");
  const TZvIni ini(Path());
  EXPECT_EQ(ini.ReadString("S", "Long", ""), longValue.substr(0, 4095));
  EXPECT_EQ(ini.ReadString("S", "Exact", ""), std::string(4095, 'e'));
  // The default passes through the same limit as a stored value, so a long default comes back
  // shortened too.
  EXPECT_EQ(ini.ReadString("S", "Missing", longValue), longValue.substr(0, 4095));
}

TEST_F(IniFileTest, EmptySectionOrKeyReadsEmptyWhateverTheDefault) {
  // The file really holds an unnamed section and unnamed keys, so a plain lookup could find x, y
  // or z. The empty result shows that empty names are answered without taking those lines, and the
  // last check shows that ordinary names beside them still work.
  Put("[]\n=x\nK=y\n[S]\n=z\nK=v\n");
  const TZvIni ini(Path());
  EXPECT_EQ(ini.ReadString("", "K", "default"), "");
  EXPECT_EQ(ini.ReadString("S", "", "default"), "");
  EXPECT_EQ(ini.ReadString("", "", "default"), "");
  // An empty text is no number, so here the default does come through, unlike in the string reads
  // above.
  EXPECT_EQ(ini.ReadInteger("", "K", 5), 5);
  EXPECT_EQ(ini.ReadString("S", "K", "default"), "v");
}

TEST_F(IniFileTest, WriteRefusesNamesAndValuesThatCannotReadBack) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // The refused names are empty or blank after trimming, or contain a character that has a meaning
  // in the file: a line break, a closing bracket in a section, an equals sign in a key, or a
  // leading semicolon or bracket. In a value only line breaks are refused.
  const Case cases[] = {
      {"", "K", "v"},     {"S", "", "v"},     {"  ", "K", "v"},   {"S", "\t", "v"},
      {"S\nX", "K", "v"}, {"S", "K\rX", "v"}, {"S", "K", "a\nb"}, {"S", "K", "a\r"},
      {"S]", "K", "v"},   {"S", "K=", "v"},   {"S", ";K", "v"},   {"S", "[K", "v"},
  };
  TZvIni ini(Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
    EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
  }
  // Refused writes leave nothing pending, so Flush has no work and succeeds without creating the
  // file.
  EXPECT_TRUE(ini.Flush());
  EXPECT_FALSE(fs::exists(Path())) << "a refused write must not change the file";
}

// ---------------------------------------------------------------- names

TEST_F(IniFileTest, NamesIgnoreCaseAndBlanksAndKeepTheirSpelling) {
  Put("[ GeNeRaL ]\n  barWIDTH \t=   7  \n");
  {
    TZvIni ini(Path());
    EXPECT_EQ(ini.ReadInteger("general", "BarWidth", 0), 7);
    EXPECT_EQ(ini.ReadInteger(" GENERAL", "barwidth ", 0), 7);
    // Only the value is exchanged. The name as spelled in the file, the tab before the equals sign
    // and the three blanks after it stay, while the two blanks behind the old 7 go with it.
    ASSERT_TRUE(ini.WriteInteger("General", "BarWidth", 8, false));
  }
  EXPECT_EQ(Contents(), "[ GeNeRaL ]\n  barWIDTH \t=   8\n");
}

TEST_F(IniFileTest, FirstOfDuplicateSectionsAndKeysWins) {
  Put("[A]\nK=1\nK=2\n[B]\nK=b\n[a]\nK=3\nJ=4\n");
  {
    TZvIni ini(Path());
    EXPECT_EQ(ini.ReadInteger("A", "K", 0), 1);
    EXPECT_EQ(ini.ReadInteger("A", "J", 0), 0) << "a later duplicate section is not searched";
    ASSERT_TRUE(ini.WriteInteger("a", "k", 5, false));
    // J exists only in the second [a], which is never searched, so the write adds a new J to the
    // first section. It lands after K=2, the last key there, and the J=4 further down is left
    // alone.
    ASSERT_TRUE(ini.WriteInteger("A", "J", 6, false));
  }
  EXPECT_EQ(Contents(), "[A]\nK=5\nK=2\nJ=6\n[B]\nK=b\n[a]\nK=3\nJ=4\n");
}

// ---------------------------------------------------------------- keeping the file

class IniLineEndTest : public IniFileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(IniLineEndTest, WriteKeepsEveryOtherLineAndTheFileLineEnds) {
  const std::string eol = GetParam();
  // The sample mixes comments, blank lines, an indented key and a key unknown to the program, so
  // that any line that a write reformats or drops shows up in the comparison.
  Put(WithEol(
      "; Vistrel settings, edited by hand\n"
      "[General]\n"
      "BarWidth = 4\n"
      "; keep zero visible\n"
      "IgnoreZero=0\n"
      "Unknown=kept as is\n"
      "\n"
      "[Extra]\n"
      "Anything=goes\n"
      "   indented = yes\n"
      "\n"
      "; colours below\n"
      "[Colors]\n"
      "Back=$DFBF7F\n",
      eol));
  {
    // Four kinds of write in one go: replacing a value, adding a key in the middle of the file,
    // adding one to the last section, and adding a whole section, which goes to the end.
    TZvIni ini(Path());
    ASSERT_TRUE(ini.WriteInteger("General", "BarWidth", 9, false));
    ASSERT_TRUE(ini.WriteBool("General", "NewKey", true));
    ASSERT_TRUE(ini.WriteInteger("Colors", "EvenBar", 0x204080, true));
    ASSERT_TRUE(ini.WriteInteger("Window", "State", 0, false));
    ASSERT_TRUE(ini.Flush());
  }
  // The expected text takes the same line ends, so in the CRLF run the three added keys and the
  // new section header must end in CRLF as well.
  EXPECT_EQ(Contents(), WithEol(
                            "; Vistrel settings, edited by hand\n"
                            "[General]\n"
                            "BarWidth = 9\n"
                            "; keep zero visible\n"
                            "IgnoreZero=0\n"
                            "Unknown=kept as is\n"
                            "NewKey=1\n"
                            "\n"
                            "[Extra]\n"
                            "Anything=goes\n"
                            "   indented = yes\n"
                            "\n"
                            "; colours below\n"
                            "[Colors]\n"
                            "Back=$DFBF7F\n"
                            "EvenBar=$204080\n"
                            "[Window]\n"
                            "State=0\n",
                            eol));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, IniLineEndTest, ::testing::Values("\n", "\r\n"),
                         [](const auto& param) {
                           // Compared as a std::string because the parameter is a char pointer,
                           // and comparing pointers would test addresses. The names are spelled
                           // out since a test name cannot hold a line break.
                           return std::string(param.param) == "\n" ? "Lf" : "CrLf";
                         });

TEST_F(IniFileTest, WritesGoWhereAPersonWouldPutThem) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  // A file without any line end to copy gets LF, as the lone [A] shows. The K=1 that stands before
  // any section belongs to none, so [A] is added below it. Replacing "old" drops its quotes,
  // because new does not need them.
  const Case cases[] = {
      // A new key follows the section's last key, not its trailing comment.
      {"[A]\nK=1\n\n; about B\n[B]\nX=1\n", "A", "J", "2",
       "[A]\nK=1\nJ=2\n\n; about B\n[B]\nX=1\n"},
      {"[A]\n\n[B]\n", "A", "J", "2", "[A]\nJ=2\n\n[B]\n"},
      // A file without a final line end keeps that on a replace...
      {"[A]\r\nK=1", "A", "K", "2", "[A]\r\nK=2"},
      // ...and gains one only where a line is added after its last line.
      {"[A]\r\nK=1", "A", "J", "2", "[A]\r\nK=1\r\nJ=2\r\n"},
      {"[A]", "A", "J", "2", "[A]\nJ=2\n"},
      {"K=1", "A", "J", "2", "K=1\n[A]\nJ=2\n"},
      {"", "A", "J", "2", "[A]\nJ=2\n"},
      {"[A]\nK = 1\n", "A", "K", "x", "[A]\nK = x\n"},
      {"[A]\nK=\"old\"\n", "A", "K", "new", "[A]\nK=new\n"},
      {"[A]\nK=1\n", "a", "k", "2", "[A]\nK=2\n"},
      // Lines that are neither keys nor sections stay where they are.
      {"[A]\nno equals sign\n=no name\nK=1\n", "A", "K", "2",
       "[A]\nno equals sign\n=no name\nK=2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("file: ") + c.before);
    Put(c.before);
    {
      TZvIni ini(Path());
      ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value));
    }
    EXPECT_EQ(Contents(), c.after);
  }
}

TEST_F(IniFileTest, NewFileIsCreatedWithLfLineEnds) {
  {
    TZvIni ini(Path());
    ASSERT_TRUE(ini.WriteString("One", "A", "1"));
    ASSERT_TRUE(ini.WriteString("Two", "B", "2"));
    // The key joins its existing section although [Two] was added in between, so the order of
    // calls does not scatter a section over the file.
    ASSERT_TRUE(ini.WriteString("One", "C", "3"));
  }
  EXPECT_EQ(Contents(), "[One]\nA=1\nC=3\n[Two]\nB=2\n");
}

TEST_F(IniFileTest, GarbageReadsWhatItCanAndSurvivesWrites) {
  using namespace std::string_literals;
  const std::string longLine(100000, 'x');
  // The suffix s on the first piece applies to all the literals joined to it and keeps the NUL
  // bytes. Without it, the string would end at the very first byte.
  const std::string original =
      "\0\xFF\xFE binary\0junk\n"s
      "lone\rcarriage return\n"
      "[Broken\n"
      "K=5\n"
      "novalue\n"
      "[Long]\n"
      "V=" + longLine + "\n" +
      longLine + "\n"
      "W=after\n"
      "X=tail";  // no final line end
  Put(original);
  {
    TZvIni ini(Path());
    EXPECT_EQ(ini.ReadInteger("Broken", "K", 0), 5) << "a lost ']' still names the section";
    EXPECT_EQ(ini.ReadString("Broken", "novalue", "default"), "default");
    EXPECT_EQ(ini.ReadString("Long", "V", ""), longLine.substr(0, 4095));
    EXPECT_EQ(ini.ReadString("Long", "W", ""), "after");
    EXPECT_EQ(ini.ReadString("Long", "X", ""), "tail");
    ASSERT_TRUE(ini.WriteString("Long", "W", "changed"));
    ASSERT_TRUE(ini.WriteString("New", "K", "1"));
  }
  std::string expected = original;
  // Expected bytes are made from the original by the two edits alone, so damage to the NULs, the
  // lone CR or the overlong lines would show. The 7 is the length of W=after. The added section
  // first gives X=tail its missing line end.
  expected.replace(expected.find("W=after"), 7, "W=changed");
  expected += "\n[New]\nK=1\n";
  EXPECT_EQ(Contents(), expected);
}

// ---------------------------------------------------------------- writing the file

TEST_F(IniFileTest, NothingIsWrittenUnlessAValueChanged) {
  { const TZvIni reader(Path()); }
  EXPECT_FALSE(fs::exists(Path())) << "reading must not create the file";

  Put("[S]\nK = 1\n");
  // The inode number tells whether the file was replaced: a rewrite puts a new file under the old
  // name, while an untouched file keeps its number.
  struct stat before {};
  ASSERT_EQ(::stat(Path().c_str(), &before), 0);
  {
    TZvIni ini(Path());
    // The stored text is already 1, so the call succeeds but leaves nothing to write.
    ASSERT_TRUE(ini.WriteInteger("S", "K", 1, false));
    EXPECT_TRUE(ini.Flush());
  }
  struct stat after {};
  ASSERT_EQ(::stat(Path().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was rewritten without a change";

  {
    TZvIni ini(Path());
    ASSERT_TRUE(ini.WriteInteger("S", "K", 2, false));
  }
  ASSERT_EQ(::stat(Path().c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(Contents(), "[S]\nK = 2\n");
}

TEST_F(IniFileTest, RewriteKeepsPermissionsAndSymbolicLinks) {
  Put("[S]\nK=1\n", "real.ini");
  // An unusual mode, so that a new file created with common default permissions would not pass by
  // chance.
  ASSERT_EQ(::chmod(PathOf("real.ini").c_str(), 0640), 0);
  fs::create_symlink(PathOf("real.ini"), PathOf("link.ini"));
  {
    TZvIni ini(PathOf("link.ini"));
    ASSERT_TRUE(ini.WriteInteger("S", "K", 2, false));
    ASSERT_TRUE(ini.Flush());
  }
  EXPECT_TRUE(fs::is_symlink(PathOf("link.ini")));
  EXPECT_EQ(Contents("real.ini"), "[S]\nK=2\n");
  struct stat st {};
  ASSERT_EQ(::stat(PathOf("real.ini").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions with
  // the setuid, setgid and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(), (std::set<std::string>{"link.ini", "real.ini"}));
}

TEST_F(IniFileTest, DanglingLinkIsWrittenThroughToItsTarget) {
  // Relative targets are taken from the link's folder, also through a chain.
  fs::create_directory(dir_ / "real");
  // link.ini leads to middle.ini and that to real/settings.ini, which does not exist yet. Reads
  // then give defaults, and Flush has to create the final target without replacing either link by
  // a plain file.
  fs::create_symlink("real/settings.ini", PathOf("middle.ini"));
  fs::create_symlink("middle.ini", PathOf("link.ini"));
  {
    TZvIni ini(PathOf("link.ini"));
    EXPECT_EQ(ini.ReadString("S", "K", "default"), "default");
    ASSERT_TRUE(ini.WriteString("S", "K", "v"));
    ASSERT_TRUE(ini.Flush());
  }
  EXPECT_TRUE(fs::is_symlink(PathOf("link.ini")));
  EXPECT_TRUE(fs::is_symlink(PathOf("middle.ini")));
  EXPECT_EQ(Contents("real/settings.ini"), "[S]\nK=v\n");
  EXPECT_EQ(TZvIni(PathOf("link.ini")).ReadString("S", "K", ""), "v");

  // A loop of links is no file to write: the links stay as they are.
  fs::create_symlink("loop-b.ini", PathOf("loop-a.ini"));
  fs::create_symlink("loop-a.ini", PathOf("loop-b.ini"));
  TZvIni loop(PathOf("loop-a.ini"));
  // The write itself succeeds because it only changes memory. The loop matters first in Flush,
  // which needs a real target.
  ASSERT_TRUE(loop.WriteString("S", "K", "v"));
  EXPECT_FALSE(loop.Flush());
  EXPECT_TRUE(fs::is_symlink(PathOf("loop-a.ini")));
  EXPECT_EQ(Entries(), (std::set<std::string>{"link.ini", "loop-a.ini", "loop-b.ini", "middle.ini", "real"}));
}

TEST_F(IniFileTest, ByteOrderMarkIsSkippedAndKept) {
  const std::string bom = "\xEF\xBB\xBF";
  for (const std::string eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(eol == "\n" ? "LF" : "CRLF");
    // If the mark were not skipped, the first line would not start with a bracket, and BarWidth
    // would read as its default 4 instead of 5.
    Put(bom + "[General]" + eol + "BarWidth=5" + eol + "[Colors]" + eol + "Back=$FF" + eol);
    {
      TZvIni ini(Path());
      EXPECT_EQ(ini.ReadInteger("General", "BarWidth", 4), 5);
      ASSERT_TRUE(ini.WriteInteger("General", "BarWidth", 6, false));
      ASSERT_TRUE(ini.WriteBool("General", "IgnoreZero", true));
    }
    EXPECT_EQ(Contents(), bom + "[General]" + eol + "BarWidth=6" + eol + "IgnoreZero=1" + eol + "[Colors]" + eol +
                              "Back=$FF" + eol);
  }
  // Only at the very start: anywhere else it is part of the text.
  Put("[S]\n" + bom + "K=1\n");
  // Here the mark sits in front of K and becomes part of the key's name, so a lookup of K finds
  // nothing.
  EXPECT_EQ(TZvIni(Path()).ReadString("S", "K", "none"), "none");
  // A file that is only a mark is an empty one.
  Put(bom);
  {
    TZvIni ini(Path());
    ASSERT_TRUE(ini.WriteString("S", "K", "v"));
  }
  EXPECT_EQ(Contents(), bom + "[S]\nK=v\n");
}

TEST_F(IniFileTest, FailedFlushLeavesNothingBehindAndReportsFalse) {
  Put("not a folder", "plain");
  fs::create_directory(dir_ / "folder");
  const std::string paths[] = {
      PathOf("missing/test.ini"),  // folder does not exist
      PathOf("plain/test.ini"),    // folder is a file
      PathOf("folder"),            // the path is a folder, never to be replaced
  };
  // Taken before the first object exists and compared after the last is gone, so descriptors left
  // open by a constructor, a Flush or a destructor all count.
  const std::size_t descriptors = OpenDescriptors();
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    TZvIni ini(path);
    EXPECT_TRUE(ini.WriteString("S", "K", "v"));
    EXPECT_FALSE(ini.Flush());
    EXPECT_EQ(Entries(), (std::set<std::string>{"folder", "plain"}));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(IniFileTest, FileTooLargeToBeSettingsIsNeverReplaced) {
  Put("[S]\nK=1\n");
  fs::resize_file(Path(), 17 * 1024 * 1024);  // sparse: costs no disk
  TZvIni ini(Path());
  // K=1 still stands at the start of the file, yet the default comes back: nothing of an oversized
  // file is taken in.
  EXPECT_EQ(ini.ReadInteger("S", "K", 0), 0);
  EXPECT_TRUE(ini.WriteString("S", "K", "2"));
  EXPECT_FALSE(ini.Flush());
  EXPECT_EQ(fs::file_size(Path()), 17u * 1024 * 1024);
  EXPECT_EQ(Entries(), std::set<std::string>{"test.ini"});
}

// Makes writes beyond a few bytes fail as on a full disk, for this process.
class FileSizeLimit {
 public:
  // The signal has to be ignored before the limit is lowered, since exceeding the limit would
  // otherwise end the process. Only the soft limit changes. The hard one stays as it was, which
  // lets the destructor raise the soft limit again without special rights.
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // fail the write instead of killing us
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  // Undoes the steps in reverse: the limit is lifted while the signal is still ignored, so no
  // write in between can end the process.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  // The limit and the signal handler belong to the whole process, so a copy would restore them
  // while the first object still relies on them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool IsSet() const { return set_; }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
  bool set_ = false;
};

TEST_F(IniFileTest, WriteFailingHalfWayKeepsTheOldFileAndCanBeRetried) {
  const std::string original = "; mine\n[S]\nK=old\n";
  Put(original);
  const std::size_t descriptors = OpenDescriptors();
  TZvIni ini(Path());
  ASSERT_TRUE(ini.WriteString("S", "K", std::string(1000, 'n')));
  {
    // The new content is 1014 bytes long, far over the limit of 64, so writing stops part of the
    // way. The inner scope lifts the limit before the checks and the retry below.
    const FileSizeLimit limit(64);
    ASSERT_TRUE(limit.IsSet());
    EXPECT_FALSE(ini.Flush());
  }
  EXPECT_EQ(Contents(), original);
  EXPECT_EQ(Entries(), std::set<std::string>{"test.ini"}) << "the temporary file was left";
  EXPECT_EQ(OpenDescriptors(), descriptors);

  EXPECT_TRUE(ini.Flush()) << "the change stays pending after a failure";
  EXPECT_EQ(TZvIni(Path()).ReadString("S", "K", ""), std::string(1000, 'n'));
  EXPECT_EQ(Entries(), std::set<std::string>{"test.ini"});
}

TEST_F(IniFileTest, DestructorWritesPendingChanges) {
  {
    TZvIni ini(Path());
    ASSERT_TRUE(ini.WriteInteger("S", "K", 3, false));
    EXPECT_FALSE(fs::exists(Path())) << "values reach the disk at Flush, not before";
  }
  EXPECT_EQ(Contents(), "[S]\nK=3\n");
}

}  // namespace
