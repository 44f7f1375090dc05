// The periodic schedule: reading the array the option form sends, and the runs it gives
// over months, across month ends, leap years and the last weekday of a month.
#include "appserver/JobSchedule.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

Variant W(const char* text) { return Variant(AnsiToWide(text)); }

// Builds the four-element schedule array the option form sends: the periodic flag "Y", the run
// time of day, the cycle and the range. Each refusal case changes one element of this shape.
Variant ScheduleArray(const char* time, const Variant& cycle, const Variant& range) {
  return VarArrayOf({W("Y"), W(time), cycle, range});
}

// "yyyy/mm/dd hh:nn:ss", whatever the process's date format.
TDateTime At(const char* text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  // sscanf stops at the first field it cannot read and leaves the rest at zero, so a text without
  // a time part, such as "2024/01/03", encodes as midnight.
  std::sscanf(text, "%d/%d/%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec);
  return EncodeDateTime(y, mo, d, h, mi, sec, 0);
}

// A fixed pattern keeps the comparison of run lists independent of the process's date format, and
// a mismatch prints readably.
std::string Text(TDateTime moment) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", moment); }

// One cycle case: the cycle element, the range's start date, when the job is submitted and the
// runs expected in order. The length of Runs sets how many runs the test generates.
struct TCycleCase {
  const char* Name;
  Variant Cycle;
  const char* Start;      // yyyymmdd
  const char* Submitted;  // yyyy/mm/dd hh:nn:ss
  std::vector<std::string> Runs;
};

// Lets gtest print a case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const TCycleCase& c) { return out << c.Name; }

class CycleTest : public ::testing::TestWithParam<TCycleCase> {};

TEST_P(CycleTest, RunsFollowTheCycle) {
  const TCycleCase& c = GetParam();
  // Every cycle case runs at 08:30 with end kind 0, the same shape as NoEnd below, so only the
  // cycle, the start date and the submission decide the runs.
  const TJobSchedule s =
      TJobSchedule::Read(ScheduleArray("08:30", c.Cycle, VarArrayOf({W(c.Start), 0})));
  std::vector<std::string> runs;
  // Only the first run depends on the submission time. Each later run comes from the previous run
  // alone, so one wrong step shifts every run after it.
  TDateTime run = s.FirstRun(At(c.Submitted));
  for (size_t i = 0; i < c.Runs.size(); ++i) {
    runs.push_back(Text(run));
    run = s.NextAfter(run);
  }
  EXPECT_EQ(runs, c.Runs);
}

// Worked cases: monthly on the 31st runs on 02-29 in 2024 and returns to 03-31. Every three months
// on the 15th from 2023-11-20 skips November's 15th, which is before the start, and lands on
// 2024-02-15. Every five hours from 08:30 gives 13:30, 18:30 and 23:30, so a job submitted at
// 20:00 first runs at 23:30 and then at 04:30. The last Friday of May 2023 is 05-26, which is
// before the 05-29 start, so the first run is 06-30.
const TCycleCase CycleCases[] = {
    {"EveryThreeDaysAcrossFebruaryOfALeapYear", VarArrayOf({0, W("3")}), "20240225", "2024/02/01 00:00:00",
     {"2024-02-25 08:30:00", "2024-02-28 08:30:00", "2024-03-02 08:30:00", "2024-03-05 08:30:00"}},
    {"EveryTwoWeeksOnFridayFromAWednesday", VarArrayOf({1, VarArrayOf({W("2"), 5})}), "20230517",
     "2023/05/01 00:00:00", {"2023-05-26 08:30:00", "2023-06-09 08:30:00", "2023-06-23 08:30:00"}},
    {"MonthlyOnThe31stKeepsComingBackToThe31st", VarArrayOf({2, VarArrayOf({0, W("1"), W("31")})}), "20240115",
     "2024/01/01 00:00:00",
     {"2024-01-31 08:30:00", "2024-02-29 08:30:00", "2024-03-31 08:30:00", "2024-04-30 08:30:00",
      "2024-05-31 08:30:00"}},
    {"MonthlyOnThe29thInACommonYear", VarArrayOf({2, VarArrayOf({0, W("1"), W("29")})}), "20230115",
     "2023/01/01 00:00:00", {"2023-01-29 08:30:00", "2023-02-28 08:30:00", "2023-03-29 08:30:00"}},
    {"EveryThreeMonthsOnThe15th", VarArrayOf({2, VarArrayOf({0, W("3"), W("15")})}), "20231120",
     "2023/11/01 00:00:00", {"2024-02-15 08:30:00", "2024-05-15 08:30:00", "2024-08-15 08:30:00"}},
    {"MonthlyOnTheLastSunday", VarArrayOf({2, VarArrayOf({1, W("1"), 4, 0})}), "20240101", "2024/01/01 00:00:00",
     {"2024-01-28 08:30:00", "2024-02-25 08:30:00", "2024-03-31 08:30:00", "2024-04-28 08:30:00"}},
    {"MonthlyOnTheLastFridayFromTheEndOfMay", VarArrayOf({2, VarArrayOf({1, W("1"), 4, 5})}), "20230529",
     "2023/05/01 00:00:00", {"2023-06-30 08:30:00", "2023-07-28 08:30:00", "2023-08-25 08:30:00"}},
    {"EveryTwoMonthsOnTheSecondTuesday", VarArrayOf({2, VarArrayOf({1, W("2"), 1, 2})}), "20240101",
     "2024/01/01 00:00:00", {"2024-02-13 08:30:00", "2024-04-09 08:30:00", "2024-06-11 08:30:00"}},
    {"EveryOneAndAHalfHours", VarArrayOf({3, 1.5}), "20240301", "2024/03/01 00:00:00",
     {"2024-03-01 08:30:00", "2024-03-01 10:00:00", "2024-03-01 11:30:00"}},
    {"HourlyStartsAtTheFirstOccurrenceAfterSubmission", VarArrayOf({3, W("5")}), "20240301",
     "2024/03/01 20:00:00", {"2024-03-01 23:30:00", "2024-03-02 04:30:00", "2024-03-02 09:30:00"}},
    {"DailyStartingTodayAfterTheRunTimeStartsTomorrow", VarArrayOf({0, W("1")}), "20240301",
     "2024/03/01 09:00:00", {"2024-03-02 08:30:00", "2024-03-03 08:30:00"}},
};

// The name generator turns each case's Name into its test name, so every Name must be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cycles, CycleTest, ::testing::ValuesIn(CycleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Allows takes the moment and a count of runs. With range kind 1 and limit "3", a count of 2 is
// allowed and a count of 3 is refused. With range kind 2, the end date allows runs up to 23:59 on
// 01-31 and refuses 02-01 even with count 100.
TEST(ScheduleRangeTest, RunCountAndEndDateEndTheJob) {
  const TJobSchedule count = TJobSchedule::Read(
      ScheduleArray("00:00", VarArrayOf({0, W("1")}), VarArrayOf({W("20240101"), 1, W("3")})));
  EXPECT_TRUE(count.Allows(At("2024/01/03 00:00:00"), 2));
  EXPECT_FALSE(count.Allows(At("2024/01/04 00:00:00"), 3));

  const TJobSchedule until = TJobSchedule::Read(
      ScheduleArray("23:59", VarArrayOf({0, W("1")}), VarArrayOf({W("20240101"), 2, W("20240131")})));
  EXPECT_TRUE(until.Allows(At("2024/01/31 23:59:00"), 100));
  EXPECT_FALSE(until.Allows(At("2024/02/01 23:59:00"), 100));
}

// Every two days from 01-01 06:00, the runs fall on odd days. An outage until 01-10 12:00 gives a
// single next run at 01-11 06:00, which keeps that rhythm instead of restarting from the moment of
// recovery. The quarter-hour cycle does the same a year later, where 00:07 leads to 00:15.
TEST(ScheduleRangeTest, AnOutageLeavesOneCatchUpAndResumesTheRhythm) {
  const TJobSchedule daily = TJobSchedule::Read(
      ScheduleArray("06:00", VarArrayOf({0, W("2")}), VarArrayOf({W("20240101"), 0})));
  EXPECT_EQ(Text(daily.NextNotBefore(At("2024/01/01 06:00:00"), At("2024/01/10 12:00:00"))),
            "2024-01-11 06:00:00");
  const TJobSchedule hourly = TJobSchedule::Read(
      ScheduleArray("00:00", VarArrayOf({3, 0.25}), VarArrayOf({W("20240101"), 0})));
  EXPECT_EQ(Text(hourly.NextNotBefore(At("2024/01/01 00:00:00"), At("2025/01/01 00:07:00"))),
            "2025-01-01 00:15:00");
}

// Says is a fragment that the refusal message must contain, not the whole message.
struct TRefusalCase {
  const char* Name;
  Variant Schedule;
  const char* Says;
};

std::ostream& operator<<(std::ostream& out, const TRefusalCase& c) { return out << c.Name; }

class ScheduleRefusalTest : public ::testing::TestWithParam<TRefusalCase> {};

// Read must throw EScheduleError. If it returns, the case fails as "accepted"; any other exception
// type escapes and fails the test as an error.
TEST_P(ScheduleRefusalTest, IsRefusedWithTheReason) {
  try {
    TJobSchedule::Read(GetParam().Schedule);
    FAIL() << "accepted";
  } catch (const EScheduleError& e) {
    EXPECT_NE(e.Message.find(GetParam().Says), AnsiString::npos) << e.Message;
  }
}

// A start date with end kind 0, shared by the refusal cases so that each case changes only one
// element.
const Variant NoEnd = VarArrayOf({W("20240101"), 0});

// The zero, negative and non-numeric hour intervals expect the same message. A cycle with no hour
// value at all expects a different one.
const TRefusalCase RefusalCases[] = {
    {"ZeroHours", ScheduleArray("08:00", VarArrayOf({3, 0.0}), NoEnd), "间隔小时数必须是正数"},
    {"NegativeHours", ScheduleArray("08:00", VarArrayOf({3, -2.0}), NoEnd), "间隔小时数必须是正数"},
    {"HoursNotANumber", ScheduleArray("08:00", VarArrayOf({3, W("abc")}), NoEnd), "间隔小时数必须是正数"},
    {"HoursMissing", ScheduleArray("08:00", VarArrayOf({3}), NoEnd), "缺少循环模式的设置"},
    {"ZeroDays", ScheduleArray("08:00", VarArrayOf({0, W("0")}), NoEnd), "间隔天数"},
    {"WeekdaySeven", ScheduleArray("08:00", VarArrayOf({1, VarArrayOf({W("1"), 7})}), NoEnd), "星期"},
    {"DayThirtyTwo", ScheduleArray("08:00", VarArrayOf({2, VarArrayOf({0, W("1"), W("32")})}), NoEnd), "日"},
    {"UnknownKind", ScheduleArray("08:00", VarArrayOf({4, W("1")}), NoEnd), "循环模式"},
    {"BadRunTime", ScheduleArray("25:00", VarArrayOf({0, W("1")}), NoEnd), "小时"},
    {"BadStartDate", ScheduleArray("08:00", VarArrayOf({0, W("1")}), VarArrayOf({W("20230230"), 0})),
     "开始日期"},
    {"EndBeforeStart",
     ScheduleArray("08:00", VarArrayOf({0, W("1")}), VarArrayOf({W("20240201"), 2, W("20240101")})),
     "退出日期早于开始日期"},
    {"NotPeriodic", VarArrayOf({W("N"), W("08:00"), VarArrayOf({0, W("1")}), NoEnd}), "周期性标记"},
    {"NoArray", Variant(W("Y")), "不是数组"},
};

INSTANTIATE_TEST_SUITE_P(Refusals, ScheduleRefusalTest, ::testing::ValuesIn(RefusalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
