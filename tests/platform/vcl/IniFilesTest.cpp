/*
 * Checks TIniFile against GetPrivateProfileString on files laid out in a temporary prefix, where
 * "drive_c/..." is what a "C:\\..." path opens. Reads cover trimming, case-blind names, first
 * match winning, quote stripping, comments, numbers and booleans, listing, and missing files or
 * sections. Writes must leave every untouched line as it was, put new keys after a section's last
 * entry and keep the file's line breaks. A refused write raises EIniFileException and leaves the
 * file byte for byte unchanged.
 */
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/IniFiles.h"
#include "platform/win/Profile.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestPrefix.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Joins the entries with "|": {"a", "b"} gives "a|b", and an empty list gives "".
std::string Join(const TStrings& list) {
  std::string r;
  for (int i = 0; i < list.Count(); ++i) r += (i ? "|" : "") + list[i];
  return r;
}

// text with each piece replaced; every piece must stand in it exactly once.
std::string Edited(std::string text, std::initializer_list<std::pair<std::string, std::string>> edits) {
  // Edits apply in order to the text as already changed. A piece that is missing records a failure
  // and is skipped. The second search starts at at + 1, so a piece found twice also fails.
  for (const auto& [from, to] : edits) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at == std::string::npos) continue;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  return text;
}

// The Port lines, the [SERVER] section and the padded "[ Client ]" header give the lookups a
// duplicate key, a commented key, a repeated section and a blank-padded section name. Big exceeds
// the int range, and Half has no closing quote.
const char* const StewardIni =
    "; client settings\r\n"
    "[Server]\r\n"
    "Address = 192.168.1.10 \r\n"
    "Port=211\r\n"
    "Quoted=\"  padded value \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    ";Port=999\r\n"
    "port=212\r\n"
    "Hex=0x1F\r\n"
    "Dollar=$10\r\n"
    "Negative=-7\r\n"
    "Word=abc\r\n"
    "Big=99999999999\r\n"
    "Zero=0\r\n"
    "Two=2\r\n"
    "名称=服务器\r\n"
    "\r\n"
    "[ Client ]\r\n"
    "Lang=CHS\r\n"
    "[SERVER]\r\n"
    "Port=9999\r\n"
    "Extra=in the second section\r\n";

// ---- Reading --------------------------------------------------------------------------

struct TIniRead {
  const char* Name;
  const char* Section;
  const char* Key;
  // Each case is also the test's name, via the operator<< below, which prints Name in failure
  // messages.
  const char* Expected;  // ReadString with the default "dflt"
};

std::ostream& operator<<(std::ostream& os, const TIniRead& c) { return os << c.Name; }

// Each row must give the same answer from TIniFile and from GetPrivateProfileString. For example,
// "SERVER"/"port" finds the first [Server] and its first Port line, so it answers 211, not 212 or
// 9999.
const TIniRead IniReads[] = {
    {"BlanksTrimmed", "Server", "Address", "192.168.1.10"},
    {"SectionAndKeyIgnoreCase", "server", "ADDRESS", "192.168.1.10"},
    {"FirstKeyWins", "Server", "Port", "211"},
    {"FirstSectionWins", "SERVER", "port", "211"},
    {"SecondSectionIsHidden", "Server", "Extra", "dflt"},
    {"DoubleQuotesStripped", "Server", "Quoted", "  padded value "},
    {"SingleQuotesStripped", "Server", "Single", "x"},
    {"UnmatchedQuoteKept", "Server", "Half", "\"open"},
    {"EmptyValueIsNotTheDefault", "Server", "Empty", ""},
    {"CommentIsNoKey", "Server", ";Port", "dflt"},
    {"BlanksAroundSectionName", "client", "Lang", "CHS"},
    {"MissingKey", "Client", "None", "dflt"},
    {"MissingSection", "Nowhere", "Port", "dflt"},
    {"GbNames", "Server", "名称", "服务器"},
};

class IniReadTest : public testing::TestWithParam<TIniRead> {
protected:
  // The file is stored as StewardC.ini but opened as stewardc.ini and StewardC.INI below, so file
  // names are matched without regard to case.
  IniReadTest() : Prefix({{"drive_c/KVT/Client/StewardC.ini", StewardIni}}) {}
  TTempPrefix Prefix;
};

TEST_P(IniReadTest, ReadsAsTheProfileFunctions) {
  const TIniRead& c = GetParam();
  TIniFile ini("C:\\KVT\\Client\\stewardc.ini");
  EXPECT_EQ(ini.ReadString(c.Section, c.Key, "dflt"), c.Expected);
  char buffer[64];
  // n is the count of characters copied without the terminator, so std::string(buffer, n) compares
  // the exact value, and an empty value stays distinct from a missing one.
  const DWORD n = GetPrivateProfileString(c.Section, c.Key, "dflt", buffer, sizeof buffer,
                                          "c:\\kvt\\client\\StewardC.INI");
  EXPECT_EQ(std::string(buffer, n), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Values, IniReadTest, testing::ValuesIn(IniReads),
                         CaseName);

struct TIniNumber {
  const char* Key;
  int Integer;  // ReadInteger with the default 5
  bool Bool;    // ReadBool with the default true
};

std::ostream& operator<<(std::ostream& os, const TIniNumber& c) { return os << c.Key; }

// Hex and Dollar read as 0x1F → 31 and $10 → 16, while Word, Big, Empty, Missing and Address are
// not ints and give the default 5. In this table ReadBool is false only for Zero; Two reads as
// true.
const TIniNumber IniNumbers[] = {
    {"Port", 211, true},  {"Hex", 31, true},  {"Dollar", 16, true}, {"Negative", -7, true},
    {"Word", 5, true},    {"Big", 5, true},   {"Zero", 0, false},   {"Empty", 5, true},
    {"Missing", 5, true}, {"Two", 2, true},   {"Address", 5, true},
};

class IniNumberTest : public testing::TestWithParam<TIniNumber> {
protected:
  IniNumberTest() : Prefix({{"drive_c/KVT/Client/StewardC.ini", StewardIni}}) {}
  TTempPrefix Prefix;
};

TEST_P(IniNumberTest, NumbersAndBooleansFallBackToTheDefault) {
  TIniFile ini("C:\\KVT\\Client\\StewardC.ini");
  EXPECT_EQ(ini.ReadInteger("Server", GetParam().Key, 5), GetParam().Integer);
  EXPECT_EQ(ini.ReadBool("Server", GetParam().Key, true), GetParam().Bool);
}

INSTANTIATE_TEST_SUITE_P(Values, IniNumberTest, testing::ValuesIn(IniNumbers),
                         [](const testing::TestParamInfo<TIniNumber>& i) { return std::string(i.param.Key); });

class IniFileTest : public testing::Test {
protected:
  // Empty.ini holds only a section header with no keys.
  IniFileTest() : Prefix({{"drive_c/KVT/Client/StewardC.ini", StewardIni}, {"drive_c/KVT/Client/Empty.ini", "[Empty]\r\n"}}) {}
  TTempPrefix Prefix;
};

TEST_F(IniFileTest, ListsSectionsAndKeysOnce) {
  TIniFile ini("C:\\KVT\\Client\\StewardC.ini");
  TStringList list;
  // The stale entry shows that ReadSections clears the list before filling it.
  list.Add("stale");
  ini.ReadSections(&list);
  // [SERVER] does not add a second entry, and the blanks around "Client" are trimmed.
  EXPECT_EQ(Join(list), "Server|Client");
  ini.ReadSection("SERVER", &list);
  // Keys come from the first [Server] only, in file order and original spelling: the duplicate
  // port, the commented ;Port and the second section's Extra are absent.
  EXPECT_EQ(Join(list), "Address|Port|Quoted|Single|Half|Empty|Hex|Dollar|Negative|Word|Big|Zero|Two|名称");
  ini.ReadSectionValues("Client", &list);
  EXPECT_EQ(Join(list), "Lang=CHS");
  ini.ReadSectionValues("Server", &list);
  EXPECT_EQ(list[1], "Port=211");
  // ReadSectionValues strips the quotes just as ReadString does.
  EXPECT_EQ(list[2], "Quoted=  padded value ");
  ini.ReadSection("Nowhere", &list);
  // A missing section still clears the list left by the previous call.
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(ini.GetFileName(), "C:\\KVT\\Client\\StewardC.ini");
}

TEST_F(IniFileTest, SectionAndValueExistence) {
  TIniFile ini("C:\\KVT\\Client\\StewardC.ini");
  EXPECT_TRUE(ini.SectionExists("client"));
  EXPECT_FALSE(ini.SectionExists("Nowhere"));
  EXPECT_TRUE(ini.ValueExists("Server", "empty"));
  EXPECT_FALSE(ini.ValueExists("Server", "Extra"));
  EXPECT_FALSE(ini.ValueExists("Server", ";Port"));
  TIniFile empty("C:\\KVT\\Client\\Empty.ini");
  EXPECT_FALSE(empty.SectionExists("Empty"));  // as the VCL: a section without keys
}

TEST_F(IniFileTest, AMissingFileGivesDefaults) {
  TIniFile ini("C:\\KVT\\Client\\NoSuch.ini");
  EXPECT_EQ(ini.ReadString("Server", "Address", "127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(ini.ReadInteger("Server", "Port", 211), 211);
  EXPECT_TRUE(ini.ReadBool("Server", "On", true));
  TStringList list;
  ini.ReadSections(&list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(ini.SectionExists("Server"));
  // A drive with no folder in the prefix also falls back to defaults rather than raising.
  TIniFile nowhere("Q:\\No\\Drive.ini");
  EXPECT_EQ(nowhere.ReadString("A", "B", "d"), "d");
}

// ---- Writing --------------------------------------------------------------------------

TEST_F(IniFileTest, WritesKeepEverythingElse) {
  TIniFile ini("C:\\KVT\\Client\\StewardC.ini");
  // The existing line keeps its own key spelling, Address, but loses its blanks. Count is added
  // after the last line of [ Client ], and the new section goes at the end after a blank line.
  ini.WriteString("server", "ADDRESS", "10.0.0.1");
  ini.WriteInteger("Client", "Count", 3);
  ini.WriteBool("New Section", "Flag", true);
  // The file as it was, but for the three writes.
  const std::string expected = Edited(StewardIni, {{"Address = 192.168.1.10 \r\n", "Address=10.0.0.1\r\n"},
                                                   {"Lang=CHS\r\n", "Lang=CHS\r\nCount=3\r\n"}}) +
                               "\r\n"
                               "[New Section]\r\n"
                               "Flag=1\r\n";
  EXPECT_EQ(Prefix.ReadFile("drive_c/KVT/Client/StewardC.ini"), expected);
  EXPECT_EQ(ini.ReadString("Server", "Address", ""), "10.0.0.1");
  EXPECT_TRUE(ini.ReadBool("new section", "flag", false));
}

TEST_F(IniFileTest, NewKeysGoAfterTheSectionsLastEntry) {
  TIniFile ini("C:\\KVT\\Client\\StewardC.ini");
  ini.WriteString("Server", "Added", "yes");
  const std::string file = Prefix.ReadFile("drive_c/KVT/Client/StewardC.ini");
  // The new key goes after 名称=服务器 and before the blank line that separates [ Client ], not after
  // that blank line.
  EXPECT_NE(file.find("名称=服务器\r\nAdded=yes\r\n\r\n[ Client ]"), std::string::npos) << file;
}

TEST_F(IniFileTest, DeletesKeysAndSections) {
  TIniFile ini("C:\\KVT\\Client\\StewardC.ini");
  // ValueExists turning false shows that the lower-case port=212 line went too, not only the first
  // match.
  ini.DeleteKey("Server", "PORT");
  EXPECT_FALSE(ini.ValueExists("Server", "Port"));
  ini.EraseSection("server");
  TStringList list;
  ini.ReadSections(&list);
  EXPECT_EQ(Join(list), "Client");
  // EraseSection removed both [Server] and [SERVER] with all their lines, the blank line included,
  // and kept the leading comment.
  EXPECT_EQ(Prefix.ReadFile("drive_c/KVT/Client/StewardC.ini"), "; client settings\r\n[ Client ]\r\nLang=CHS\r\n");
}

TEST(IniFileCreateTest, WritingCreatesTheFileWithWindowsLineBreaks) {
  // The .keep entry only creates the KVT folder, so the write has a folder to create New.ini in.
  TTempPrefix prefix({{"drive_c/KVT/.keep", ""}});
  TIniFile ini("c:\\kvt\\New.ini");
  ini.WriteString("A", "Key", "value");
  ini.WriteString("A", "Other", "2");
  EXPECT_EQ(prefix.ReadFile("drive_c/KVT/New.ini"), "[A]\r\nKey=value\r\nOther=2\r\n");
}

TEST(IniFileCreateTest, UnixLineBreaksAreKept) {
  TTempPrefix prefix({{"drive_c/u.ini", "[A]\nx=1\n"}});
  TIniFile ini("C:\\u.ini");
  ini.WriteString("A", "y", "2");
  // The added line ends in "\n" like the file's existing lines, not "\r\n".
  EXPECT_EQ(prefix.ReadFile("drive_c/u.ini"), "[A]\nx=1\ny=2\n");
}

TEST(IniFileCreateTest, ASectionNameMayEndInADoubleByteBracket) {
  // 0x81 0x5D is one character whose second byte is "]".
  TTempPrefix prefix({{"drive_c/d.ini", "[\x81\x5D]\r\nk=v\r\n"}});
  TIniFile ini("C:\\d.ini");
  EXPECT_EQ(ini.ReadString("\x81\x5D", "k", ""), "v");
  // The new key lands under the existing section instead of starting a new one.
  ini.WriteString("\x81\x5D", "j", "w");
  EXPECT_EQ(prefix.ReadFile("drive_c/d.ini"), "[\x81\x5D]\r\nk=v\r\nj=w\r\n");
}

TEST(IniFileCreateTest, AFileWithoutFolderIsInTheWindowsFolder) {
  TTempPrefix prefix({{"drive_c/windows/win.ini", "[Desktop]\r\nWallpaper=none\r\n"}});
  // A bare file name opens the file in drive_c/windows.
  TIniFile ini("WIN.INI");
  EXPECT_EQ(ini.ReadString("desktop", "wallpaper", ""), "none");
}

// What WriteString stores, ReadString answers when the file is read again; what the file
// cannot hold is refused and the file stays as it was.
TEST(IniFileRoundTripTest, EveryWrittenValueReadsBack) {
  TTempPrefix prefix({{"platform.ini", "[Platform]\r\nACP=936\r\n"}, {"drive_c/r.ini", "; kept\r\n"}});
  const AnsiString values[] = {" lead", "trail ", "  ", "\t tab", "\"quoted\"", "'single'", "\"", "a\"", "\"a",
                               "", "x=y", ";c", "[s]", "中文", "\x81", "\xB0\\", "'mixed\""};
  const AnsiString sections[] = {"A", "中文", "S\x81", " Blank "};
  const AnsiString keys[] = {"k", "键", "k\x81", " spaced "};
  TIniFile ini("C:\\r.ini");
  std::vector<std::pair<std::pair<AnsiString, AnsiString>, AnsiString>> stored;
  int n = 0;
  for (const AnsiString& section : sections)
    for (const AnsiString& key : keys)
      for (const AnsiString& value : values) {
        // ++n gives each of the 4 × 4 × 17 = 272 writes its own key, "k1" for the first, so no
        // write overwrites another.
        const AnsiString k = key + IntToStr(++n);
        // Taken before each write, so a refused write can be checked against it.
        const std::string before = prefix.ReadFile("drive_c/r.ini");
        try {
          ini.WriteString(section, k, value);
          stored.push_back({{section, k}, value});
        } catch (const EIniFileException&) {
          EXPECT_EQ(prefix.ReadFile("drive_c/r.ini"), before);
        }
      }
  // More than 3 × 3 × 17 = 153 of the 272 writes must have been stored, which caps refusals at
  // 119.
  EXPECT_GT(stored.size(), 3u * 3u * std::size(values));
  // A second object on the same path, so each value is checked as read back from the file.
  TIniFile again("C:\\r.ini");
  for (const auto& [where, value] : stored)
    EXPECT_EQ(again.ReadString(where.first, where.second, "<none>"), value) << "[" << where.first << "] " << where.second;
  // Rewriting a value keeps the rule.
  ini.WriteString("A", "k1", " again ");
  EXPECT_EQ(again.ReadString("A", "k1", ""), " again ");
}

TEST(IniFileErrorTest, UnwritableOrUnstorableIsAnError) {
  TTempPrefix prefix({{"drive_c/a.ini", "[A]\r\nx=1\r\n"}});
  TIniFile missingFolder("C:\\NoFolder\\a.ini");
  try {
    missingFolder.WriteString("A", "x", "1");
    FAIL() << "no error";
  } catch (const EIniFileException& e) {
    // The message names the path as given to TIniFile.
    EXPECT_EQ(e.Message, "Unable to write to C:\\NoFolder\\a.ini");
    EXPECT_STREQ(e.ClassName(), "EIniFileException");
  }
  TIniFile ini("C:\\a.ini");
  // A key with "=", a value with a line break and a section name with "]" are each refused, and
  // the check after all three finds the file unchanged.
  EXPECT_THROW(ini.WriteString("A", "bad=key", "1"), EIniFileException);
  EXPECT_THROW(ini.WriteString("A", "key", "two\r\nlines"), EIniFileException);
  EXPECT_THROW(ini.WriteString("B]", "key", "1"), EIniFileException);
  EXPECT_EQ(prefix.ReadFile("drive_c/a.ini"), "[A]\r\nx=1\r\n");

  bool raised = false;
  {
    // The limit lives only in this block: the long write must raise while it holds, and the file
    // is checked after it ends.
    const TFileSizeLimit limit(16);
    try {
      ini.WriteString("A", "Long", std::string(200, 'v'));
    } catch (const EIniFileException&) {
      raised = true;
    }
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(prefix.ReadFile("drive_c/a.ini"), "[A]\r\nx=1\r\n");
}

}  // namespace
