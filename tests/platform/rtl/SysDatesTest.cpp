/*
 * Tests date and time routines that store a moment as a TDateTime serial: whole days counted from
 * 30 December 1899 as day 0, with the fraction as the time of day. The tests cover encoding and
 * decoding with validity checks, weekday numbering, month stepping, period bounds, the clock hook,
 * FormatDateTime patterns, format settings that depend on the code page, and parsing.
 * Parameterised tables feed one test body each. Many tests assign global format settings such as
 * DateSeparator or ShortDateFormat before calling the routines, and rely on FixedNow, which is
 * Monday 2024-05-06 14:03:09.045.
 */
#include "platform/rtl/DateUtils.h"
#include "tests/platform/rtl/RtlFixture.h"
#include "tests/support/CaseName.h"

#include <ostream>

namespace {

// ---- Encoding and decoding -------------------------------------------------------------

struct TDateCase {
  // One calendar date, whether it is valid and, if valid, its serial day number.
  const char* Name;
  int Year, Month, Day;
  bool Valid;
  double Serial;
  friend std::ostream& operator<<(std::ostream& os, const TDateCase& c) {
    return os << c.Year << '-' << c.Month << '-' << c.Day;
  }
};

// Serials count days from 30 December 1899, so 1 January 1900 is 2, because 31 December is 1.
// Earlier dates are negative, and years 1 through 9999 form the valid range. Century years are
// leap years only when divisible by 400, so 1600 and 2000 have a leap day and 1900 has none.
const TDateCase DateCases[] = {
    {"Epoch", 1899, 12, 30, true, 0},
    {"FirstOf1900", 1900, 1, 1, true, 2},
    {"Y2K", 2000, 1, 1, true, 36526},
    {"LeapDayOf2000", 2000, 2, 29, true, 36585},
    {"LeapDayOf2024", 2024, 2, 29, true, 45351},
    {"LeapDayOf1600", 1600, 2, 29, true, -109512},
    {"FirstDay", 1, 1, 1, true, -693593},
    {"LastDay", 9999, 12, 31, true, 2958465},
    {"NoLeapDayIn1900", 1900, 2, 29, false, 0},
    {"NoLeapDayIn2023", 2023, 2, 29, false, 0},
    {"April31", 2024, 4, 31, false, 0},
    {"Month13", 2024, 13, 1, false, 0},
    {"Month0", 2024, 0, 1, false, 0},
    {"Day0", 2024, 1, 0, false, 0},
    {"Year0", 0, 1, 1, false, 0},
    {"Year10000", 10000, 1, 1, false, 0},
};

class TEncodeDateTest : public TRtlTest, public ::testing::WithParamInterface<TDateCase> {};

TEST_P(TEncodeDateTest, RoundTripsOrRefuses) {
  const TDateCase& c = GetParam();
  // This sentinel shows that a refused date leaves the output untouched.
  TDateTime d = -12345;
  ASSERT_EQ(TryEncodeDate(c.Year, c.Month, c.Day, d), c.Valid);
  if (!c.Valid) {
    EXPECT_EQ(d, -12345);
    try {
      // The throwing form refuses the same inputs with a fixed message.
      EncodeDate(c.Year, c.Month, c.Day);
      FAIL() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, "Invalid argument to date encode");
    }
    return;
  }
  EXPECT_EQ(d, c.Serial);
  uint16_t y, m, day;
  // Adding or subtracting three quarters of a day moves away from zero within the same day. This
  // shows that any time of day decodes to the same date on either side of the epoch.
  DecodeDate(d >= 0 ? d + 0.75 : d - 0.75, y, m, day);
  EXPECT_EQ(y, c.Year);
  EXPECT_EQ(m, c.Month);
  EXPECT_EQ(day, c.Day);
  // Checks DaysInAMonth against the MonthDays table, whose first index is the leap flag.
  EXPECT_EQ(DaysInAMonth(c.Year, c.Month), MonthDays[IsLeapYear(c.Year)][c.Month]);
}

INSTANTIATE_TEST_SUITE_P(Dates, TEncodeDateTest, ::testing::ValuesIn(DateCases),
                         CaseName);

TEST_F(TRtlTest, TimesEncodeAndDecodeToTheMillisecond) {
  uint16_t h, n, s, z;
  // The latest time of day survives to the millisecond.
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, z);
  EXPECT_EQ((std::vector<int>{h, n, s, z}), (std::vector<int>{23, 59, 59, 999}));
  // Decoding a time ignores the date part.
  DecodeTime(EncodeDate(2024, 5, 6) + EncodeTime(12, 0, 0, 1), h, n, s, z);
  EXPECT_EQ((std::vector<int>{h, n, s, z}), (std::vector<int>{12, 0, 0, 1}));
  // Each field must be in range: hours 0-23, minutes and seconds 0-59, milliseconds 0-999.
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
  EXPECT_THROW(EncodeTime(-1, 0, 0, 0), EConvertError);
  TDateTime t = 7;
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, t));
  EXPECT_EQ(t, 7);
  // IsValidTime accepts exactly 24:00:00.000 as the end of a day, but nothing past it.
  EXPECT_TRUE(IsValidTime(24, 0, 0, 0));
  EXPECT_FALSE(IsValidTime(24, 0, 0, 1));

  // A hair before midnight is midnight of the next day, never 23:59:59.1000.
  uint16_t y, m, d;
  // 0.9999999999 of a day is 86399999.99 ms, which rounds to 86400000 ms and so carries into the
  // next date. The date must carry too.
  DecodeDate(EncodeDate(2024, 12, 31) + 0.9999999999, y, m, d);
  DecodeTime(EncodeDate(2024, 12, 31) + 0.9999999999, h, n, s, z);
  EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{2025, 1, 1, 0, 0, 0, 0}));
}

TEST_F(TRtlTest, BeforeTheEpochTheFractionIsStillTheTimeOfDay) {
  // -1.25 is 29 December 1899 at 06:00, not 18:00.
  uint16_t y, m, d, h, n, s, z;
  // The whole part -1 selects the day, and the fraction's magnitude, 0.25, gives the time: 6
  // hours.
  DecodeDateTime(-1.25, y, m, d, h, n, s, z);
  EXPECT_EQ((std::vector<int>{y, m, d, h, n}), (std::vector<int>{1899, 12, 29, 6, 0}));
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
  // -0.5 is noon of the epoch day itself.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -0.5), "1899-12-30 12:00");
  // Steps across the epoch keep the time of day.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncDay(EncodeDateTime(1899, 12, 30, 6, 0, 0, 0), -1)),
            "1899-12-29 06:00");
  // Twenty hours after 29 December 06:00 is 30 December 02:00, which crosses from negative to
  // positive serials.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncHour(-1.25, 20)), "1899-12-30 02:00");
  // One month later keeps the day, 29, and the time.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncMonth(-1.25, 1)), "1900-01-29 06:00");
  // From the 29th at 06:00 to the 31st at 06:00 is two whole days.
  EXPECT_EQ(DaysBetween(EncodeDateTime(1899, 12, 31, 6, 0, 0, 0), -1.25), 2);
  // TimeOf returns the positive time-of-day fraction even for a negative serial.
  EXPECT_DOUBLE_EQ(TimeOf(-1.25), 0.25);
}

struct TWeekdayCase {
  // A date with its weekday in both numberings: DelphiDay counts Sunday as 1, and IsoDay counts
  // Monday as 1.
  const char* Name;
  int Year, Month, Day;
  int DelphiDay, IsoDay;
  friend std::ostream& operator<<(std::ostream& os, const TWeekdayCase& c) { return os << c.Name; }
};

const TWeekdayCase WeekdayCases[] = {
    {"EpochSaturday", 1899, 12, 30, 7, 6},
    {"Monday", 2024, 5, 6, 2, 1},
    {"Sunday", 2024, 5, 5, 1, 7},
    {"Y2KSaturday", 2000, 1, 1, 7, 6},
    {"FirstDayMonday", 1, 1, 1, 2, 1},
    {"LastDayFriday", 9999, 12, 31, 6, 5},
};

class TWeekdayTest : public TRtlTest, public ::testing::WithParamInterface<TWeekdayCase> {};

TEST_P(TWeekdayTest, CountsFromSundayOrMonday) {
  const TWeekdayCase& c = GetParam();
  // Noon keeps the serial away from any day boundary.
  const TDateTime d = EncodeDateTime(c.Year, c.Month, c.Day, 12, 0, 0, 0);
  EXPECT_EQ(DayOfWeek(d), c.DelphiDay);
  EXPECT_EQ(DayOfTheWeek(d), c.IsoDay);
}

INSTANTIATE_TEST_SUITE_P(Dates, TWeekdayTest, ::testing::ValuesIn(WeekdayCases),
                         CaseName);

TEST_F(TRtlTest, IncMonthClampsTheDayAndKeepsTheTime) {
  const TDateTime t = EncodeTime(8, 30, 0, 0);
  // There is no February 31, so January 31 plus one month clamps to the last day of February: 29
  // in 2024 and 28 in 2023. The time part is kept.
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31) + t, 1), EncodeDate(2024, 2, 29) + t);
  EXPECT_EQ(IncMonth(EncodeDate(2023, 1, 31), 1), EncodeDate(2023, 2, 28));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31), -1), EncodeDate(2024, 2, 29));
  // Going back 13 months from January 2024 crosses the year boundary to December 2022.
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15), -13), EncodeDate(2022, 12, 15));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 12, 15), 1), EncodeDate(2025, 1, 15));
  // A leap day one year on becomes 28 February.
  EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29), 1), EncodeDate(2025, 2, 28));
  // Stepping past year 9999 throws rather than wrapping.
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST_F(TRtlTest, MonthAndYearBounds) {
  const TDateTime d = EncodeDate(2024, 2, 10) + EncodeTime(9, 0, 0, 0);
  EXPECT_EQ(StartOfTheMonth(d), EncodeDate(2024, 2, 1));
  // The month ends at its last millisecond, not at midnight of the next day.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", EndOfTheMonth(d)), "2024-02-29 23:59:59.999");
  EXPECT_EQ(StartOfTheYear(d), EncodeDate(2024, 1, 1));
  // The day of the year is 31 January days plus 10, which is 41.
  EXPECT_EQ(DayOfTheYear(d), 41);
  EXPECT_EQ(DaysInMonth(d), 29);
  EXPECT_EQ(DaysInAYear(1900), 365);
  EXPECT_EQ(DateOf(d), EncodeDate(2024, 2, 10));
  // CompareDate ignores the 09:00 time part.
  EXPECT_EQ(CompareDate(d, EncodeDate(2024, 2, 10)), 0);
  EXPECT_EQ(CompareDate(d, EncodeDate(2024, 2, 11)), -1);
}

TEST_F(TRtlTest, ClockReadsThroughTheHook) {
  // Now, Date and Time all read the fixture's hook, so Date is its whole day and Time its
  // fraction.
  EXPECT_EQ(Now(), FixedNow());
  EXPECT_EQ(Date(), EncodeDate(2024, 5, 6));
  EXPECT_NEAR(Time(), EncodeTime(14, 3, 9, 45), 1e-9);
  EXPECT_TRUE(IsToday(EncodeDate(2024, 5, 6) + 0.9));
}

// ---- FormatDateTime --------------------------------------------------------------------

struct TFormatDateCase {
  // The pattern, the expected text, and the separators to install, which default to '-' and ':'.
  const char* Name;
  const char* Pattern;
  const char* Text;
  char DateSep = '-';
  char TimeSep = ':';
  friend std::ostream& operator<<(std::ostream& os, const TFormatDateCase& c) { return os << c.Pattern; }
};

// All on Monday 2024-05-06 14:03:09.045.
const TFormatDateCase FormatDateCases[] = {
    {"FullNumeric", "yyyy-mm-dd hh:nn:ss.zzz", "2024-05-06 14:03:09.045"},
    {"Unpadded", "yy m d h n s z", "24 5 6 14 3 9 45"},
    {"SingleYIsTwoDigits", "y", "24"},
    {"SlashIsDateSeparator", "yyyy/mm/dd", "2024-05-06"},
    {"OtherDateSeparator", "yyyy/m/d", "2024.5.6", '.'},
    {"ColonIsTimeSeparator", "hh:nn", "14.03", '-', '.'},
    {"MAfterHIsMinute", "h:m", "14:3"},
    {"MmAfterHhIsMinute", "hh mm", "14 03"},
    {"MAfterYearIsMonth", "h yyyy m", "14 2024 5"},
    {"MonthNames", "mmm|mmmm", "五月|五月"},
    {"DayNames", "ddd|dddd", "星期一|星期一"},
    {"ShortDate", "ddddd", "2024-5-6"},
    {"LongDate", "dddddd", "2024年5月6日"},
    {"ShortAndLongTime", "t|tt", "14:03|14:03:09"},
    {"Combined", "c", "2024-5-6 14:03:09"},
    {"AmPmKeepsCase", "hh:nn am/pm|h AM/PM", "02:03 pm|2 PM"},
    {"AP", "h a/p", "2 p"},
    {"AmPmStrings", "hh ampm", "02 下午"},
    {"TwelveHourOnlyBeforeNextHour", "h h ampm", "14 2 下午"},
    {"MarkBeforeHour", "ampm h:nn|h", "下午 2:03|2"},
    {"QuotedLiterals", "'yyyy' \"m\"yyyy", "yyyy m2024"},
    {"OtherLetters", "x-q", "x-q"},
    {"DoubleByteTrailLetters", "d乨d乤", "6乨6乤"},
};

// In patterns, '/' and ':' stand for the current DateSeparator and TimeSeparator. The cases show m
// and mm meaning minutes after an hour and months after a year, am/pm markers switching hours to
// twelve-hour form, quoted text copied literally, and other letters passed through.
class TFormatDateTimeTest : public TRtlTest, public ::testing::WithParamInterface<TFormatDateCase> {};

TEST_P(TFormatDateTimeTest, FollowsThePattern) {
  const TFormatDateCase& c = GetParam();
  // These globals are read by FormatDateTime, so each case sets them before formatting.
  DateSeparator = c.DateSep;
  TimeSeparator = c.TimeSep;
  EXPECT_EQ(FormatDateTime(c.Pattern, FixedNow()), c.Text);
}

INSTANTIATE_TEST_SUITE_P(FormatDateTime, TFormatDateTimeTest, ::testing::ValuesIn(FormatDateCases),
                         CaseName);

TEST_F(TRtlTest, DateTimeTextUsesTheSettings) {
  // Pins the byte form of this character as compiled, which the double-byte pattern case depends
  // on.
  ASSERT_EQ(AnsiString("乨"), "\x81\x64");
  // A zero time part is left out of DateTimeToStr.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 5, 6)), "2024-5-6");
  EXPECT_EQ(DateToStr(FixedNow()), "2024-5-6");
  EXPECT_EQ(TimeToStr(FixedNow()), "14:03:09");
  ShortDateFormat = "dd/mm/yyyy";
  DateSeparator = '.';
  LongTimeFormat = "hh:nn";
  // ShortDateFormat and LongTimeFormat drive the default text, and '/' becomes the '.' separator.
  EXPECT_EQ(DateTimeToStr(FixedNow()), "06.05.2024 14:03");
  // A format that refers to itself stops instead of recursing for ever.
  ShortDateFormat = "ddddd c";
  EXPECT_NO_THROW(DateToStr(FixedNow()));
}

TEST_F(TRtlTest, SettingsFollowTheCodePageOfTheProcess) {
  // GetFormatSettings is called after each UseCodePage, so the global settings are reloaded for
  // that code page.
  UseCodePage(950);
  GetFormatSettings();
  EXPECT_EQ(DateSeparator, '/');
  // Names are written in BIG5 in a Taiwanese process.
  EXPECT_EQ(TimePMString, "\xA4\x55\xA4\xC8");
  EXPECT_EQ(LongMonthNames[1], "\xA4\x40\xA4\xEB");
  EXPECT_EQ(DateTimeToStr(FixedNow()), "2024/5/6 \xA4\x55\xA4\xC8 02:03:09");
  EXPECT_EQ(FormatDateTime("dddddd", FixedNow()), "2024\xA6\x7E" "5\xA4\xEB" "6\xA4\xE9");

  UseCodePage(1252);
  GetFormatSettings();
  // Under code page 1252 the short date is month/day/year, with a twelve-hour time.
  EXPECT_EQ(DateTimeToStr(FixedNow()), "5/6/2024 2:03:09 PM");
  EXPECT_EQ(FormatDateTime("dddddd", FixedNow()), "Monday, May 06, 2024");
  // Reading uses the same month-first order, and the two-digit year 24 reads as 2024.
  EXPECT_EQ(StrToDate("5/6/24"), EncodeDate(2024, 5, 6));
}

// ---- Reading dates ---------------------------------------------------------------------

struct TParseDateCase {
  // A text to parse, the short format that fixes the field order, the separator, and the expected
  // date if the text is valid.
  const char* Name;
  const char* Text;
  const char* ShortFormat;
  char Separator;
  bool Valid;
  int Year = 0, Month = 0, Day = 0;
  friend std::ostream& operator<<(std::ostream& os, const TParseDateCase& c) { return os << '"' << c.Text << '"'; }
};

// Two-digit years resolve against the 2024 clock: 24 gives 2024, 73 gives 2073 and 99 gives 1999.
// Two numbers alone take the current year, and surrounding blanks are skipped. A leftover
// character, the wrong separator or an extra year digit makes the read fail.
const TParseDateCase ParseDateCases[] = {
    {"YearMonthDay", "2024-5-6", "yyyy-m-d", '-', true, 2024, 5, 6},
    {"PaddedWithBlanks", " 2024-05-06 ", "yyyy-m-d", '-', true, 2024, 5, 6},
    {"TwoDigitYearThisCentury", "24-5-6", "yyyy-m-d", '-', true, 2024, 5, 6},
    {"TwoDigitYearWindowBack", "99-1-1", "yyyy-m-d", '-', true, 1999, 1, 1},
    {"TwoDigitYearWindowAhead", "73-1-1", "yyyy-m-d", '-', true, 2073, 1, 1},
    {"MonthAndDayOnly", "5-6", "yyyy-m-d", '-', true, 2024, 5, 6},
    {"DayMonthYear", "6/5/2024", "dd/mm/yyyy", '/', true, 2024, 5, 6},
    {"DayMonthOnly", "6/5", "dd/mm/yyyy", '/', true, 2024, 5, 6},
    {"MonthDayYear", "5/6/2024", "m/d/yyyy", '/', true, 2024, 5, 6},
    {"LeapDay", "2024-2-29", "yyyy-m-d", '-', true, 2024, 2, 29},
    {"NotALeapYear", "2023-2-29", "yyyy-m-d", '-', false},
    {"WrongSeparator", "2024/5/6", "yyyy-m-d", '-', false},
    {"Letters", "abc", "yyyy-m-d", '-', false},
    {"Trailing", "2024-5-6x", "yyyy-m-d", '-', false},
    {"Empty", "", "yyyy-m-d", '-', false},
    {"OneNumber", "2024", "yyyy-m-d", '-', false},
    {"TooManyDigits", "20245-5-6", "yyyy-m-d", '-', false},
};

class TStrToDateTest : public TRtlTest, public ::testing::WithParamInterface<TParseDateCase> {};

TEST_P(TStrToDateTest, ReadsInTheOrderOfTheShortFormat) {
  const TParseDateCase& c = GetParam();
  ShortDateFormat = c.ShortFormat;
  DateSeparator = c.Separator;
  // This sentinel shows that a failed read leaves the output untouched.
  TDateTime d = -1;
  ASSERT_EQ(TryStrToDate(c.Text, d), c.Valid);
  if (c.Valid) {
    EXPECT_EQ(d, EncodeDate(c.Year, c.Month, c.Day));
    EXPECT_EQ(StrToDate(c.Text), d);
  } else {
    EXPECT_EQ(d, -1);
    try {
      StrToDate(c.Text);
      FAIL() << "no exception";
    } catch (const EConvertError& e) {
      // The message quotes the input text.
      EXPECT_EQ(e.Message, AnsiString("'") + c.Text + "' is not a valid date");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(StrToDate, TStrToDateTest, ::testing::ValuesIn(ParseDateCases),
                         CaseName);

TEST_F(TRtlTest, ReadingTimesAndDateTimes) {
  EXPECT_EQ(StrToTime("14:03:09"), EncodeTime(14, 3, 9, 0));
  // Digits after the point count milliseconds, so ".5" is 5 ms, not half a second.
  EXPECT_EQ(StrToTime("14:03:09.5"), EncodeTime(14, 3, 9, 5));
  EXPECT_EQ(StrToTime("2:03 PM"), EncodeTime(14, 3, 0, 0));
  // 12 am reads as midnight.
  EXPECT_EQ(StrToTime("12:00 am"), EncodeTime(0, 0, 0, 0));
  EXPECT_EQ(StrToTime("下午 2:03"), EncodeTime(14, 3, 0, 0));
  EXPECT_THROW(StrToTime("25:00"), EConvertError);
  // An hour above 12 with a PM marker is refused, and so are more than three time fields.
  EXPECT_THROW(StrToTime("13:00 PM"), EConvertError);
  EXPECT_THROW(StrToTime("1:2:3:4"), EConvertError);
  // Unreadable text returns the given default.
  EXPECT_EQ(StrToTimeDef("x", 0.5), 0.5);

  EXPECT_EQ(StrToDateTime("2024-5-6 14:03:09"), EncodeDateTime(2024, 5, 6, 14, 3, 9, 0));
  EXPECT_EQ(StrToDateTime("2024-5-6"), EncodeDate(2024, 5, 6));
  // A time alone gives a serial with a zero date part.
  EXPECT_EQ(StrToDateTime("14:03"), EncodeTime(14, 3, 0, 0));
  // Parsing a time before the epoch gives the same -1.25 as EncodeDateTime.
  EXPECT_EQ(StrToDateTime("1899-12-29 06:00"), -1.25);
  try {
    StrToDateTime("2024-5-6 99:00");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'2024-5-6 99:00' is not a valid date and time");
  }
  // The text form of a moment reads back as the same moment.
  const TDateTime moment = EncodeDateTime(2031, 11, 30, 23, 59, 58, 0);
  // The moment uses whole seconds because the default long time format, as TimeToStr shows above,
  // writes no milliseconds.
  EXPECT_EQ(StrToDateTime(DateTimeToStr(moment)), moment);
}

}  // namespace
