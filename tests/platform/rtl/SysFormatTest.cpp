/*
 * Checks the runtime's text formatting and number parsing against fixed expected strings: Format
 * with its width, precision, star and index specifiers, FloatToStr, FloatToStrF and FormatFloat
 * for writing floats, TryStrToFloat and StrToFloat for reading them, and the rounding helpers.
 * Most checks are gtest value-parameterised suites, where a const case array feeds ValuesIn and
 * each element becomes one test on the TRtlTest fixture. Bad input is checked by catching
 * EConvertError and comparing its whole message. The expectations assume '.' for decimals and ','
 * for thousands. The tests that change DecimalSeparator, ThousandSeparator or WideToAnsiHook do so
 * inside their own bodies.
 */
#include "tests/platform/rtl/RtlFixture.h"
#include "tests/support/CaseName.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace {

// One Format call and its result: Fmt is applied to Args, and the output must equal Expected
// exactly. Name identifies the case among the instantiated tests.
struct TFormatCase {
  const char* Name;
  const char* Fmt;
  std::vector<TVarRec> Args;
  const char* Expected;
  // gtest prints a parameter through operator<< in failure messages, so a failing case shows its
  // format string rather than raw struct bytes.
  friend std::ostream& operator<<(std::ostream& os, const TFormatCase& c) { return os << c.Fmt; }
};

// Worked examples: "%.5d" of -42 pads the digits to five and puts the sign in front, giving
// "-00042". A star takes the next argument as the width or precision, so {6, 42} consumes the 6
// before the 42. A negative star width justifies left, and a negative star precision is ignored.
// After "%1:s" a plain "%s" goes on with index 2. "%u" of -1 reads the 32 bits as unsigned. Hex is
// upper case and fills 8 digits for an int and 16 for an int64.
const TFormatCase FormatCases[] = {
    {"Percent", "100%% of %d", {5}, "100% of 5"},
    {"Width", "[%5d]", {42}, "[   42]"},
    {"LeftJustified", "[%-5d]", {42}, "[42   ]"},
    {"PrecisionPadsDigitsNotSign", "%.5d", {-42}, "-00042"},
    {"WidthAndPrecision", "[%7.4d]", {42}, "[   0042]"},
    {"StarWidth", "[%*d]", {6, 42}, "[    42]"},
    {"StarWidthLeft", "[%-*d]", {4, 7}, "[7   ]"},
    {"StarPrecision", "%.*d", {3, 7}, "007"},
    {"StarNegativeWidthJustifiesLeft", "[%*d]", {-4, 7}, "[7   ]"},
    {"StarNegativePrecisionIsNone", "[%.*d]", {-3, 7}, "[7]"},
    {"Int64", "%d", {int64_t{-9000000000}}, "-9000000000"},
    {"IndexReordersArguments", "%1:s %0:s", {"a", "b"}, "b a"},
    {"IndexThenContinues", "%1:s %s", {"a", "b", "c"}, "b c"},
    {"IndexRepeats", "%0:s-%0:s", {"x"}, "x-x"},
    {"UnsignedOfNegative", "%u", {-1}, "4294967295"},
    {"Hex", "%x", {255}, "FF"},
    {"HexPrecision", "%.4x", {255}, "00FF"},
    {"HexNegativeInteger", "%x", {-1}, "FFFFFFFF"},
    {"HexNegativeInt64", "%x", {int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
    {"String", "<%s>", {"abc"}, "<abc>"},
    {"StringPrecisionTruncates", "%.2s", {"abcdef"}, "ab"},
    {"StringWidth", "[%5s][%-5s]", {"ab", "cd"}, "[   ab][cd   ]"},
    {"StringPrecisionKeepsWholeCharacters", "%.3s", {"中文"}, "\xD6\xD0"},
    {"Char", "%s%s", {'x', "y"}, "xy"},
    {"WideString", "%s", {WideString(u"wide")}, "wide"},
    {"FixedDefaultTwoDecimals", "%f", {3.14159}, "3.14"},
    {"FixedRoundsHalfAwayFromZero", "%.0f|%.2f|%.0f", {0.5, 0.125, -2.5}, "1|0.13|-3"},
    {"FixedFromDoubleDigits", "%.2f", {2.675}, "2.67"},
    {"Exponent", "%e", {1234.5}, "1.23450000000000E+003"},
    {"ExponentPrecisionCountsAllDigits", "%.3e", {-1234.5}, "-1.23E+003"},
    {"General", "%g|%g|%g", {1234.5, 0.0001, 100.0}, "1234.5|0.0001|100"},
    {"GeneralFifteenDigits", "%g", {1.0 / 3}, "0.333333333333333"},
    {"GeneralScientific", "%g|%g", {1e20, 1e-5}, "1E020|1E-005"},
    {"GeneralPrecision", "%.3g", {1234.5}, "1.23E003"},
    {"Number", "%n|%.0n", {1234567.891, -1234.5}, "1,234,567.89|-1,235"},
    {"Currency", "%m|%m", {1234.5, -2.0}, "\xA3\xA4" "1,234.50|\xA3\xA4-2.00"},
};

class TFormatTest : public TRtlTest, public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(TFormatTest, Formats) {
  const TFormatCase& c = GetParam();
  // Format takes the argument array as a pointer and a count. An empty vector passes a count of
  // zero, which the bad cases rely on.
  EXPECT_EQ(Format(c.Fmt, c.Args.data(), c.Args.size()), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Format, TFormatTest, ::testing::ValuesIn(FormatCases),
                         CaseName);

// Every case here must raise EConvertError. Expected is left empty, and the test compares only the
// exception message. A boolean is not accepted as an integer, a string is not accepted as a star
// argument, and "%*:d" with -1 gives a negative index. A lone '%' at the end of the format is also
// an error.
const TFormatCase BadFormatCases[] = {
    {"TooFewArguments", "%d and %d", {1}, ""},
    {"NoArguments", "%s", {}, ""},
    {"IntegerGivenString", "%d", {"12"}, ""},
    {"IntegerGivenFloat", "%d", {1.5}, ""},
    {"IntegerGivenBoolean", "%d", {true}, ""},
    {"HexGivenFloat", "%x", {1.5}, ""},
    {"FloatGivenInteger", "%f", {1}, ""},
    {"StringGivenInteger", "%s", {1}, ""},
    {"StringGivenBoolean", "%s", {false}, ""},
    {"IndexOutOfRange", "%2:s", {"a", "b"}, ""},
    {"StarGivenString", "%*d", {"5", 1}, ""},
    {"StarNegativeIndex", "%*:d", {-1, 1}, ""},
    {"UnknownType", "%k", {1}, ""},
    {"PercentAtEnd", "50%", {}, ""},
};

class TBadFormatTest : public TRtlTest, public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(TBadFormatTest, RaisesConvertErrorNamingTheFormat) {
  const TFormatCase& c = GetParam();
  try {
    Format(c.Fmt, c.Args.data(), c.Args.size());
    // FAIL is reached only if Format returned normally, so a case that formats without throwing is
    // reported rather than passing silently.
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    // The message embeds the format text verbatim between quotes. It is the same sentence for
    // every kind of mismatch.
    EXPECT_EQ(e.Message, AnsiString("Format '") + c.Fmt + "' invalid or incompatible with argument");
  }
}

INSTANTIATE_TEST_SUITE_P(Format, TBadFormatTest, ::testing::ValuesIn(BadFormatCases),
                         CaseName);

TEST_F(TRtlTest, FormatUsesTheSeparatorsInForce) {
  // The separators are global settings. Setting both swaps their roles for the rest of this test.
  DecimalSeparator = ',';
  ThousandSeparator = '.';
  // 2.25 at one decimal rounds half away from zero to 2.3 and is written with ','. "%n" of 1234.5
  // groups with '.' and keeps its default two decimals, giving "1.234,50".
  EXPECT_EQ(Format("%.1f %n", {2.25, 1234.5}), "2,3 1.234,50");
}

TEST_F(TRtlTest, FormatConvertsWideTextThroughTheHook) {
  // WideToAnsiHook is a global function pointer that Format uses to turn WideString arguments into
  // ANSI text. It is saved here so it can be put back.
  AnsiString (*saved)(const WideString&) = WideToAnsiHook;
  // The replacement yields one '*' per wide character, so the result proves that the text went
  // through the hook and not through some other conversion.
  WideToAnsiHook = [](const WideString& w) { return AnsiString(w.size(), '*'); };
  const AnsiString r = Format("%s", {WideString(u"xyz")});
  // The hook is restored before the check, so the captured result r is all that is examined.
  WideToAnsiHook = saved;
  EXPECT_EQ(r, "***");
}

}  // namespace

namespace {

// One double and the exact text FloatToStr must produce for it.
struct TFloatTextCase {
  const char* Name;
  double Value;
  const char* Text;
  friend std::ostream& operator<<(std::ostream& os, const TFloatTextCase& c) { return os << c.Text; }
};

// FloatToStr keeps 15 significant digits and switches to an exponent once more are needed.
// 123456789012345 fits in 15 digits and stays fixed, while 1e15 would need 16 and so becomes
// "1E15". Rounding to 15 digits turns 0.1 + 0.2 into "0.3". Negative zero loses its sign. The
// exponent has no padding and no plus sign, unlike "%g". Infinity and NaN are written as "INF" and
// "NAN".
const TFloatTextCase FloatToStrCases[] = {
    {"Fraction", 1.5, "1.5"},
    {"Negative", -2.25, "-2.25"},
    {"Zero", 0.0, "0"},
    {"NegativeZero", -0.0, "0"},
    {"Integral", 100.0, "100"},
    {"LargeExponent", 1e20, "1E20"},
    {"SmallFixed", 0.0001, "0.0001"},
    {"SmallExponent", 1e-5, "1E-5"},
    {"NegativeSmallExponent", -1.5e-7, "-1.5E-7"},
    {"FifteenDigitsFixed", 123456789012345.0, "123456789012345"},
    {"SixteenDigitsExponent", 1e15, "1E15"},
    {"RoundsToFifteenDigits", 0.1 + 0.2, "0.3"},
    {"Third", 1.0 / 3, "0.333333333333333"},
    {"TwoThirds", 2.0 / 3, "0.666666666666667"},
    {"RoundsUpIntoExponent", 9.9999999999999999e14, "1E15"},
    {"Infinity", std::numeric_limits<double>::infinity(), "INF"},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), "NAN"},
};

class TFloatToStrTest : public TRtlTest, public ::testing::WithParamInterface<TFloatTextCase> {};

TEST_P(TFloatToStrTest, WritesFifteenDigitGeneralFormat) {
  EXPECT_EQ(FloatToStr(GetParam().Value), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(FloatToStr, TFloatToStrTest, ::testing::ValuesIn(FloatToStrCases),
                         CaseName);

TEST_F(TRtlTest, FloatToStrFFormats) {
  // FloatToStrF takes a precision (significant digits) and a digits count. For ffFixed and
  // ffNumber the digits count is the number of decimals, so 1234.5678 becomes "1234.57".
  EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 15, 2), "1234.57");
  EXPECT_EQ(FloatToStrF(1234.5678, ffNumber, 15, 1), "1,234.6");
  EXPECT_EQ(FloatToStrF(0.5, ffFixed, 15, 0), "1");
  // For ffExponent the digits count is the minimum number of exponent digits: a precision of 4
  // gives "1.235", and a digits count of 2 gives "+03".
  EXPECT_EQ(FloatToStrF(1234.5678, ffExponent, 4, 2), "1.235E+03");
  // A precision of 3 gives "0.00". Asking for zero exponent digits still writes one digit.
  EXPECT_EQ(FloatToStrF(0.0, ffExponent, 3, 0), "0.00E+0");
  // ffGeneral falls back to an exponent when the integer part has more digits than the precision:
  // four digits against a precision of 3.
  EXPECT_EQ(FloatToStrF(1234.5678, ffGeneral, 3, 0), "1.23E3");
  EXPECT_EQ(FloatToStrF(-5.0, ffCurrency, 15, 2), "\xA3\xA4-5.00");
}

struct TFormatFloatCase {
  const char* Name;
  const char* Picture;
  double Value;
  const char* Text;
  friend std::ostream& operator<<(std::ostream& os, const TFormatFloatCase& c) { return os << c.Picture; }
};

// Picture rules as the cases show them. A '#' writes nothing for a zero digit, so "#" of 0 is
// empty. A second ';' section replaces the minus sign. A third section is chosen whenever the
// value rounds to zero under the first section, which is why 0.01 at "0.0" gives "zero". "E+"
// always writes the exponent sign and "E-" writes only a minus. Two integer placeholders before
// "E" move the exponent down by one, so 12345 becomes "12.3E3". Integer digits are written even
// with no '0' before the point, and an empty picture formats like FloatToStr.
const TFormatFloatCase FormatFloatCases[] = {
    {"Decimals", "0.00", 3.14159, "3.14"},
    {"HalfAwayFromZero", "0.00", 0.125, "0.13"},
    {"Thousands", "#,##0.00", 1234567.891, "1,234,567.89"},
    {"OptionalDecimals", "0.###", 1.5, "1.5"},
    {"OptionalDecimalsNone", "0.###", 2.0, "2"},
    {"LeadingZeros", "000", 7.0, "007"},
    {"ExtraIntegerDigits", "0", 12345.0, "12345"},
    {"HashOnZero", "#", 0.0, ""},
    {"NegativeSign", "0.0", -2.26, "-2.3"},
    {"NegativeSection", "0.00;(0.00)", -3.5, "(3.50)"},
    {"ZeroSection", "0.0;-0.0;'zero'", 0.0, "zero"},
    {"RoundsToZeroSection", "0.0;-0.0;'zero'", 0.01, "zero"},
    {"Scientific", "0.00E+00", 12345.6789, "1.23E+04"},
    {"ScientificNegativeExponent", "0.0E-0", 0.00123, "1.2E-3"},
    {"ScientificPositiveNoSign", "00.0E-0", 12345.0, "12.3E3"},
    {"QuotedLiteral", "'$'0.00' ok'", 2.0, "$2.00 ok"},
    {"NoIntegerPlaceholder", ".00", 12.5, "12.50"},
    {"Empty", "", 1.5, "1.5"},
};

class TFormatFloatTest : public TRtlTest, public ::testing::WithParamInterface<TFormatFloatCase> {};

TEST_P(TFormatFloatTest, FollowsThePicture) {
  EXPECT_EQ(FormatFloat(GetParam().Picture, GetParam().Value), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(FormatFloat, TFormatFloatTest, ::testing::ValuesIn(FormatFloatCases),
                         CaseName);

// One text given to the float readers. Valid says whether it parses, and Value is the result
// expected when it does.
struct TStrToFloatCase {
  const char* Name;
  const char* Text;
  bool Valid;
  double Value;
  friend std::ostream& operator<<(std::ostream& os, const TStrToFloatCase& c) { return os << '"' << c.Text << '"'; }
};

// Blanks are allowed on both sides, and either the integer part or the fraction may be missing,
// but not both. Only the current decimal separator is a point, so ',' is rejected whether it is
// meant as a decimal or as thousands grouping. A value beyond the double range, such as 1e400,
// fails rather than becoming infinity.
const TStrToFloatCase StrToFloatCases[] = {
    {"Plain", "1.5", true, 1.5},
    {"Blanks", "  -2.25  ", true, -2.25},
    {"Exponent", "1e3", true, 1000},
    {"SignedExponent", "+2.5E-2", true, 0.025},
    {"NoIntegerPart", ".5", true, 0.5},
    {"NoFraction", "7.", true, 7},
    {"Empty", "", false, 0},
    {"Letters", "abc", false, 0},
    {"TwoPoints", "1.5.2", false, 0},
    {"ExponentWithoutDigits", "1e", false, 0},
    {"PointOnly", ".", false, 0},
    {"WrongSeparator", "1,5", false, 0},
    {"Thousands", "1,000.5", false, 0},
    {"Overflow", "1e400", false, 0},
    {"TrailingText", "1.5x", false, 0},
};

class TStrToFloatTest : public TRtlTest, public ::testing::WithParamInterface<TStrToFloatCase> {};

TEST_P(TStrToFloatTest, ReadsDecimalText) {
  const TStrToFloatCase& c = GetParam();
  // -1 is a sentinel: on failure TryStrToFloat must leave the output untouched, which is checked
  // by the else branch.
  double value = -1;
  EXPECT_EQ(TryStrToFloat(c.Text, value), c.Valid);
  if (c.Valid) {
    EXPECT_DOUBLE_EQ(value, c.Value);
    EXPECT_DOUBLE_EQ(StrToFloat(c.Text), c.Value);
  } else {
    EXPECT_EQ(value, -1);
    try {
      StrToFloat(c.Text);
      FAIL() << "no exception";
    } catch (const EConvertError& e) {
      // The parse error quotes the whole input, including any surrounding blanks.
      EXPECT_EQ(e.Message, AnsiString("'") + c.Text + "' is not a valid floating point value");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(StrToFloat, TStrToFloatTest, ::testing::ValuesIn(StrToFloatCases),
                         CaseName);

TEST_F(TRtlTest, DecimalSeparatorRulesBothDirections) {
  DecimalSeparator = ',';
  // The same separator governs both writing and reading.
  EXPECT_EQ(FloatToStr(1.5), "1,5");
  EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
  // Once ',' is in force, a '.' no longer counts as a decimal point and is an error.
  EXPECT_THROW(StrToFloat("1.5"), EConvertError);
  // StrToFloatDef returns the default instead of raising on bad text.
  EXPECT_DOUBLE_EQ(StrToFloatDef("x", 2.5), 2.5);
}

TEST_F(TRtlTest, RoundIsBankersRounding) {
  // Round sends halves to the even neighbour: 2.5 goes to 2, 3.5 goes to 4 and -2.5 goes to -2.
  // Any other fraction goes to the nearest integer.
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(3.5), 4);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Round(2.6), 3);
  // Trunc, Frac and Int all work toward zero, so a negative input keeps its sign in the fraction:
  // -2.75 splits into -2 and -0.75.
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_DOUBLE_EQ(Frac(-2.75), -0.75);
  EXPECT_DOUBLE_EQ(Int(-2.75), -2.0);
}

}  // namespace
