/*
 * Checks the runtime's string, file-name and integer routines, with emphasis on how the
 * double-byte (ANSI) routines differ from the byte-wise ones. The double-byte routines treat a
 * lead byte and its trail byte as one character, so a trail byte that happens to equal an ASCII
 * letter, backslash, quote or bar is never matched, case-mapped, quoted or taken as a delimiter.
 * The byte-wise routines touch such bytes. Trim, file-name splitting and string-to-integer parsing
 * run as value-parameterised suites on TRtlTest. The rest are single fixture tests.
 */
#include "tests/platform/rtl/RtlFixture.h"
#include "tests/support/CaseName.h"

#include <ostream>

namespace {

// ---- Trim ------------------------------------------------------------------------------

struct TTrimCase {
  // Input goes through Trim, TrimLeft and TrimRight. Both, Left and Right are the three expected
  // results.
  const char* Name;
  AnsiString Input, Both, Left, Right;
  friend std::ostream& operator<<(std::ostream& os, const TTrimCase& c) { return os << c.Name; }
};

// Trimming strips any byte up to and including space (0 to 32) and nothing above. In
// "AllCodesUpToSpace" the leading \x01, \x1F and \0 go, but the trailing \x7F stops right
// trimming, so the inner \0 stays. Embedded zeros are built by concatenating AnsiString pieces
// because a C literal would end at the first zero. Bytes above space are never stripped, even when
// a pair of them forms a blank character.
const TTrimCase TrimCases[] = {
    {"Empty", "", "", "", ""},
    {"OnlyBlanks", " \t\r\n", "", "", ""},
    {"SpacesAndControls", " \t a b\r\n", "a b", "a b\r\n", " \t a b"},
    {"AllCodesUpToSpace", AnsiString("\x01\x1F") + '\0' + "x" + '\0' + "\x7F", "x" + AnsiString(1, '\0') + "\x7F", "x" + AnsiString(1, '\0') + "\x7F",
     AnsiString("\x01\x1F") + '\0' + "x" + '\0' + "\x7F"},
    {"FullWidthSpaceIsText", "\xA1\xA1" "a\xA1\xA1", "\xA1\xA1" "a\xA1\xA1", "\xA1\xA1" "a\xA1\xA1", "\xA1\xA1" "a\xA1\xA1"},
};

class TTrimTest : public TRtlTest, public ::testing::WithParamInterface<TTrimCase> {};

TEST_P(TTrimTest, StripsCharactersUpToSpace) {
  const TTrimCase& c = GetParam();
  // All three results come from the same unmodified Input, so each function is checked on its own.
  EXPECT_EQ(Trim(c.Input), c.Both);
  EXPECT_EQ(TrimLeft(c.Input), c.Left);
  EXPECT_EQ(TrimRight(c.Input), c.Right);
}

INSTANTIATE_TEST_SUITE_P(Trim, TTrimTest, ::testing::ValuesIn(TrimCases),
                         CaseName);

// ---- Case and comparison ---------------------------------------------------------------

TEST_F(TRtlTest, AnsiCaseMappingLeavesDoubleByteCharactersAlone) {
  // The trail bytes fall in the ASCII letter ranges.
  ASSERT_EQ(AnsiString("乤"), "\x81\x61");
  ASSERT_EQ(AnsiString("丄"), "\x81\x41");
  // AnsiUpperCase steps over the trail byte 0x61. Upper-casing it to 0x41 would turn the character
  // into the different one shown on the next line.
  EXPECT_EQ(AnsiUpperCase("ab乤cd"), "AB乤CD");
  EXPECT_EQ(AnsiLowerCase("AB丄CD"), "ab丄cd");
  // The ASCII-only functions know no code page.
  EXPECT_EQ(UpperCase("a乤"), "A\x81\x41");
  EXPECT_EQ(AnsiSameText("x乤Y", "X乤y"), true);
  // The two characters differ only in a trail byte that looks like a case pair, and
  // case-insensitive comparison still keeps them apart.
  EXPECT_EQ(AnsiSameText("乤", "丄"), false);
}

TEST_F(TRtlTest, AnsiCaseMappingInAWesternCodePage) {
  // UseCodePage switches the active ANSI code page for what follows. In this western page there
  // are no lead bytes, so 0x81 0x61 is two single bytes and the 0x61 is upper-cased.
  UseCodePage(1252);
  EXPECT_EQ(AnsiUpperCase("\xE9t\xE9\x81\x61"), "\xC9T\xC9\x81\x41");
  // \xD7 has no case partner and stays as it is, while its neighbours map.
  EXPECT_EQ(AnsiLowerCase("\xC0\xD7\xDE"), "\xE0\xD7\xFE");
  EXPECT_FALSE(IsDBCSLeadByteOfACP(0x81));
  // In this double-byte page the lead bytes run from 0x81 to 0xFE. The range ends are checked on
  // both sides.
  UseCodePage(950);
  EXPECT_TRUE(IsDBCSLeadByteOfACP(0x81));
  EXPECT_TRUE(IsDBCSLeadByteOfACP(0xFE));
  EXPECT_FALSE(IsDBCSLeadByteOfACP(0x80));
  EXPECT_FALSE(IsDBCSLeadByteOfACP(0xFF));
}

TEST_F(TRtlTest, OrdinalComparisonsCompareBytes) {
  // CompareStr compares raw byte values: 'a' (0x61) is above 'B' (0x42), and a string that is a
  // prefix of another sorts first.
  EXPECT_GT(CompareStr("a", "B"), 0);
  EXPECT_LT(CompareStr("ab", "abc"), 0);
  EXPECT_EQ(CompareText("aBc", "AbC"), 0);
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_TRUE(SameText("Key", "KEY"));
  // CompareText and SameText fold only ASCII letters, so the accented pair \xE9 and \xC9 stays
  // different.
  EXPECT_FALSE(SameText("\xE9", "\xC9"));
}

TEST_F(TRtlTest, AnsiComparisonsFollowTheLocale) {
  // The locale order puts 'a' before 'B', against the byte values. It also puts lower case before
  // upper case when the case matters.
  EXPECT_LT(AnsiCompareStr("a", "B"), 0);
  EXPECT_LT(AnsiCompareStr("a", "A"), 0);
  EXPECT_EQ(AnsiCompareText("abc", "ABC"), 0);
  EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
  EXPECT_GT(AnsiCompareText("b", "A"), 0);
  // Pinyin order: 匕 (bi) before 才 (cai), though its GB code is the higher.
  ASSERT_GT(CompareStr("匕", "才"), 0);
  EXPECT_LT(AnsiCompareStr("匕", "才"), 0);
  EXPECT_LT(AnsiCompareText("匕", "才"), 0);
}

TEST_F(TRtlTest, AnsiComparisonsNeverEquateDifferentTexts) {
  // The locale's rules ignore control characters; the texts still differ.
  EXPECT_NE(AnsiCompareStr("a\x03" "b", "ab"), 0);
  EXPECT_NE(AnsiCompareText("a\x01" "b", "AB"), 0);
  // The tie-break must be antisymmetric, so swapping the arguments negates the result and sorting
  // stays consistent.
  EXPECT_EQ(-AnsiCompareText("a\x01" "b", "AB"), AnsiCompareText("AB", "a\x01" "b"));
  EXPECT_FALSE(AnsiSameText("a\x04", "a"));
}

// ---- Searching and editing -------------------------------------------------------------

TEST_F(TRtlTest, PositionsAreOneBased) {
  EXPECT_EQ(Pos("b", "abcb"), 2);
  EXPECT_EQ(Pos("x", "abc"), 0);
  // An empty needle is never found.
  EXPECT_EQ(Pos("", "abc"), 0);
  // PosEx starts the search at the given 1-based offset. An offset of 0, or one past the end,
  // finds nothing.
  EXPECT_EQ(PosEx("b", "abcb", 3), 4);
  EXPECT_EQ(PosEx("b", "abcb", 5), 0);
  EXPECT_EQ(PosEx("b", "abcb", 0), 0);
  // 乤 is 81 61: Pos finds the "a" inside it, AnsiPos only whole characters.
  EXPECT_EQ(Pos("a", "乤a"), 2);
  EXPECT_EQ(AnsiPos("a", "乤a"), 3);
  EXPECT_EQ(AnsiPos("乤", "x乤"), 2);
}

TEST_F(TRtlTest, CopyDeleteInsertClampLikePascal) {
  // Copy clamps like Pascal: a start below 1 counts as 1, a count past the end stops at the end,
  // and a start past the end or a negative count gives "".
  EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
  EXPECT_EQ(Copy("abcdef", -5, 2), "ab");
  EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
  EXPECT_EQ(Copy("abcdef", 7, 1), "");
  EXPECT_EQ(Copy("abcdef", 2, -1), "");

  AnsiString s = "abcdef";
  // Delete removes two characters from position 2, leaving "adef". A count that runs past the end
  // removes only up to the end.
  Delete(s, 2, 2);
  EXPECT_EQ(s, "adef");
  Delete(s, 3, 100);
  EXPECT_EQ(s, "ad");
  // A position of 0, or one past the end, deletes nothing.
  Delete(s, 0, 1);
  Delete(s, 3, 1);
  EXPECT_EQ(s, "ad");

  Insert("XY", s, 2);
  EXPECT_EQ(s, "aXYd");
  // Insert at a position below 1 prepends. A position past the end appends.
  Insert("<", s, -3);
  Insert(">", s, 99);
  EXPECT_EQ(s, "<aXYd>");
  EXPECT_EQ(StringOfChar('-', 3), "---");
  // A negative count gives an empty string rather than failing.
  EXPECT_EQ(StringOfChar('-', -1), "");
}

TEST_F(TRtlTest, StringReplaceFlags) {
  // Without rfReplaceAll only the first match is replaced. Without rfIgnoreCase the match is
  // case-sensitive.
  EXPECT_EQ(StringReplace("a.b.c", ".", "::", {}), "a::b.c");
  EXPECT_EQ(StringReplace("a.b.c", ".", "::", {rfReplaceAll}), "a::b::c");
  EXPECT_EQ(StringReplace("Abc abc ABC", "abc", "x", {rfReplaceAll}), "Abc x ABC");
  EXPECT_EQ(StringReplace("Abc abc ABC", "abc", "x", {rfReplaceAll, rfIgnoreCase}), "x x x");
  // The scan resumes after each replaced text, so matches never overlap: "aaa" gives one "b" and a
  // leftover "a".
  EXPECT_EQ(StringReplace("aaa", "aa", "b", {rfReplaceAll}), "ba");
  // An empty pattern matches nothing and leaves the text unchanged.
  EXPECT_EQ(StringReplace("abc", "", "x", {rfReplaceAll}), "abc");
  // A match may not start on a trail byte.
  EXPECT_EQ(StringReplace("乤a", "a", "b", {rfReplaceAll}), "乤b");
  // With rfIgnoreCase the pattern matches starting at the double-byte character, and the
  // case-folded "X" completes the match.
  EXPECT_EQ(StringReplace("x乤X", "乤x", "-", {rfIgnoreCase}), "x-");
}

TEST_F(TRtlTest, Quoting) {
  // Embedded quotes are doubled, and the empty string still gets both quotes.
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("say \"hi\"", '"'), "\"say \"\"hi\"\"\"");
  // 亅 is 81 7C: its trail byte is no quote.
  ASSERT_EQ(AnsiString("亅"), "\x81\x7C");
  // Only the real '|' is doubled, so the result is the opening bar, the character, two bars and
  // the closing bar.
  EXPECT_EQ(AnsiQuotedStr("亅|", '|'), "|亅|||");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
  // Text that does not both start and end with the quote is returned unchanged.
  EXPECT_EQ(AnsiDequotedStr("'open", '\''), "'open");

  // Unlike Pos, pos is a 0-based index into the string. It must point at the opening quote.
  size_t pos = 1;
  EXPECT_EQ(AnsiExtractQuotedStr("x\"a\"\"b\"rest", pos, '"'), "a\"b");
  // pos ends just past the closing quote: the quotes sit at index 1 and index 6, and "rest" starts
  // at index 7.
  EXPECT_EQ(pos, 7u);
  pos = 0;
  EXPECT_EQ(AnsiExtractQuotedStr("\"unterminated", pos, '"'), "unterminated");
  // With no closing quote the rest of the string is taken, and pos stops at the length, 13.
  EXPECT_EQ(pos, 13u);
  pos = 0;
  EXPECT_EQ(AnsiExtractQuotedStr("none", pos, '"'), "");
  // If the text at pos is not a quote, the result is empty and pos does not move.
  EXPECT_EQ(pos, 0u);
}

TEST_F(TRtlTest, DelimitersSkipTrailBytes) {
  // 乗 is 81 5C: its trail byte is a backslash.
  ASSERT_EQ(AnsiString("乗"), "\x81\x5C");
  // Counting 1-based, the real backslashes are at 3 and 7. The trail byte at 9 is skipped, so 7 is
  // returned.
  EXPECT_EQ(LastDelimiter("\\", "C:\\dir\\乗"), 7);
  EXPECT_EQ(LastDelimiter("\\:", "乗"), 0);
  EXPECT_EQ(LastDelimiter(".", "abc"), 0);
  EXPECT_TRUE(IsDelimiter("\\", "a\\b", 2));
  // Position 2 is the trail byte of the double-byte character, so it is not a delimiter even
  // though it equals a backslash. A position past the end is never a delimiter.
  EXPECT_FALSE(IsDelimiter("\\", "乗", 2));
  EXPECT_FALSE(IsDelimiter("\\", "a", 5));
  // ByteType uses 1-based positions and classifies each byte by the character it belongs to.
  EXPECT_EQ(ByteType("a乗b", 1), mbSingleByte);
  EXPECT_EQ(ByteType("a乗b", 2), mbLeadByte);
  EXPECT_EQ(ByteType("a乗b", 3), mbTrailByte);
  EXPECT_EQ(ByteType("a乗b", 4), mbSingleByte);
}

struct TFileNameCase {
  const char* Name;
  // The expected results of the five Extract functions for one FileName.
  AnsiString FileName, Path, Dir, FileOnly, Ext, Drive;
  friend std::ostream& operator<<(std::ostream& os, const TFileNameCase& c) { return os << c.FileName; }
};

// The drive of a UNC name is "\\server\share". The directory of a root keeps its backslash, giving
// "C:\". A dot in a directory name is not an extension. A trail byte equal to a backslash does not
// split the name. A bare name has an empty path, directory and drive.
const TFileNameCase FileNameCases[] = {
    {"Full", "C:\\KVT\\Client\\Tavo61C.dll", "C:\\KVT\\Client\\", "C:\\KVT\\Client", "Tavo61C.dll", ".dll", "C:"},
    {"Root", "C:\\boot.ini", "C:\\", "C:\\", "boot.ini", ".ini", "C:"},
    {"DriveRelative", "D:data.txt", "D:", "D:", "data.txt", ".txt", "D:"},
    {"NoExtension", "C:\\a.b\\file", "C:\\a.b\\", "C:\\a.b", "file", "", "C:"},
    {"Share", "\\\\server\\share\\dir\\x.log", "\\\\server\\share\\dir\\", "\\\\server\\share\\dir", "x.log", ".log",
     "\\\\server\\share"},
    {"TrailByteBackslash", "C:\\目录\\乗.txt", "C:\\目录\\", "C:\\目录", "乗.txt", ".txt", "C:"},
    {"NameOnly", "readme", "", "", "readme", "", ""},
};

class TFileNameTest : public TRtlTest, public ::testing::WithParamInterface<TFileNameCase> {};

TEST_P(TFileNameTest, SplitsWindowsFileNames) {
  const TFileNameCase& c = GetParam();
  EXPECT_EQ(ExtractFilePath(c.FileName), c.Path);
  EXPECT_EQ(ExtractFileDir(c.FileName), c.Dir);
  EXPECT_EQ(ExtractFileName(c.FileName), c.FileOnly);
  EXPECT_EQ(ExtractFileExt(c.FileName), c.Ext);
  EXPECT_EQ(ExtractFileDrive(c.FileName), c.Drive);
}

INSTANTIATE_TEST_SUITE_P(FileNames, TFileNameTest, ::testing::ValuesIn(FileNameCases),
                         CaseName);

TEST_F(TRtlTest, PathDelimitersAndExtensions) {
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\KVT"), "C:\\KVT\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\KVT\\"), "C:\\KVT\\");
  // A trailing trail byte is not a delimiter, so Include adds a backslash and Exclude leaves the
  // name alone.
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\乗"), "C:\\乗\\");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\乗"), "C:\\乗");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\KVT\\"), "C:\\KVT");
  EXPECT_EQ(ChangeFileExt("C:\\a.b\\file", ".ini"), "C:\\a.b\\file.ini");
  EXPECT_EQ(ChangeFileExt("C:\\x\\Tavo61C.dll", ".Lng"), "C:\\x\\Tavo61C.Lng");
  // An empty extension removes only the last extension.
  EXPECT_EQ(ChangeFileExt("name.tar.gz", ""), "name.tar");
}

// ---- Integers --------------------------------------------------------------------------

struct TIntCase {
  const char* Name;
  const char* Text;
  bool Valid;
  int Value;
  // One text given to the integer readers. Valid says whether it parses, and Value is the expected
  // result.
  friend std::ostream& operator<<(std::ostream& os, const TIntCase& c) { return os << '"' << c.Text << '"'; }
};

// Pascal syntax is accepted: an optional sign, then decimal digits or hex after '$' or "0x". Hex
// may fill all 32 bits, so $FFFFFFFF wraps to -1, but a ninth hex digit overflows. Leading spaces
// are allowed, but a leading tab and any trailing character, including a space, are rejected. A
// sign or prefix with no digits fails.
const TIntCase IntCases[] = {
    {"Plain", "123", true, 123},
    {"LeadingSpaces", "  42", true, 42},
    {"Negative", "-17", true, -17},
    {"Plus", "+5", true, 5},
    {"DollarHex", "$FF", true, 255},
    {"CHex", "0x1f", true, 31},
    {"NegativeHex", "-$10", true, -16},
    {"HexUsesAllBits", "$FFFFFFFF", true, -1},
    {"Maximum", "2147483647", true, 2147483647},
    {"Minimum", "-2147483648", true, INT32_MIN},
    {"Empty", "", false, 0},
    {"Letters", "abc", false, 0},
    {"TrailingGarbage", "12a", false, 0},
    {"TrailingSpace", "42 ", false, 0},
    {"LeadingTab", "\t42", false, 0},
    {"Overflow", "2147483648", false, 0},
    {"HexOverflow", "$100000000", false, 0},
    {"Fraction", "1.5", false, 0},
    {"SignOnly", "-", false, 0},
    {"PrefixOnly", "$", false, 0},
};

class TStrToIntTest : public TRtlTest, public ::testing::WithParamInterface<TIntCase> {};

TEST_P(TStrToIntTest, ReadsPascalIntegerSyntax) {
  const TIntCase& c = GetParam();
  // -999 is a sentinel, chosen so that a failed TryStrToInt can be told apart from any valid
  // case's Value.
  int value = -999;
  EXPECT_EQ(TryStrToInt(c.Text, value), c.Valid);
  // StrToIntDef returns the parsed value, or the default on failure. The expectation folds both
  // cases into one line.
  EXPECT_EQ(StrToIntDef(c.Text, -999), c.Valid ? c.Value : -999);
  if (c.Valid) {
    EXPECT_EQ(value, c.Value);
    EXPECT_EQ(StrToInt(c.Text), c.Value);
  } else {
    EXPECT_EQ(value, -999) << "a failed conversion leaves the target alone";
    try {
      StrToInt(c.Text);
      FAIL() << "no exception";
    } catch (const EConvertError& e) {
      // The message quotes the whole input and is the same for every kind of failure.
      EXPECT_EQ(e.Message, AnsiString("'") + c.Text + "' is not a valid integer value");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(StrToInt, TStrToIntTest, ::testing::ValuesIn(IntCases),
                         CaseName);

TEST_F(TRtlTest, Int64TextAndHex) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64("2147483648"), 2147483648LL);
  // One more than INT64_MAX is refused rather than wrapping.
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(StrToInt64Def("x", 7), 7);
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToStr(4000000000u), "4000000000");
  // IntToHex pads to the requested digit count but never truncates, so 0x1234 keeps all four
  // digits.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x1234, 2), "1234");
  // A negative value is written as its two's-complement bits, with 8 digits for an int and 16 for
  // an int64, whatever the requested count.
  EXPECT_EQ(IntToHex(-1, 1), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-2}, 1), "FFFFFFFFFFFFFFFE");
}

TEST_F(TRtlTest, BooleanText) {
  // By default true is written as the number -1. Passing true as the second argument writes the
  // word instead.
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false, true), "False");
  // StrToBool accepts the words and numeric text, with any nonzero number counting as true. Other
  // text raises, unless StrToBoolDef supplies a default.
  EXPECT_TRUE(StrToBool("true"));
  EXPECT_FALSE(StrToBool("0"));
  EXPECT_TRUE(StrToBool("-1"));
  EXPECT_TRUE(StrToBoolDef("maybe", true));
  EXPECT_THROW(StrToBool("maybe"), EConvertError);
}

}  // namespace
