/*
 * Reads a periodic schedule from its variant array form and computes run times from it. Read
 * validates each element, refusing with EScheduleError on any missing or out-of-range field, and
 * fills the cycle kind, interval and range. FirstRun, NextAfter and NextNotBefore step run times
 * in TDateTime days, and Allows decides whether a computed run still lies inside the range. The
 * server reads each run's stored schedule, calls NextNotBefore to skip missed occurrences and
 * passes the run count so far to Allows.
 */
#include "appserver/JobSchedule.h"

#include "module/services/LibStrs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>

const char* EScheduleError::ClassName() const { return "EScheduleError"; }

namespace {

constexpr double MillisecondsPerDay = 86400000.0;

[[noreturn]] void Refuse(const AnsiString& why) { throw EScheduleError("周期性设置错误: " + why); }

// A non-array, a multi-dimensional array or an index outside the bounds all refuse with the name
// of the missing field.
Variant Element(const Variant& array, int index, const char* what) {
  if (!VarIsArray(array) || VarArrayDimCount(array) != 1 || index < VarArrayLowBound(array, 1) ||
      index > VarArrayHighBound(array, 1))
    Refuse(AnsiString("缺少") + what);
  return array.GetElement({index});
}

// Integers arrive as numbers or as the texts of the form's fields.
int ReadInt(const Variant& value, const char* what, int low, int high) {
  // Texts are parsed and range-checked below; ordinals are checked on the 64-bit value before
  // narrowing, so a huge value cannot wrap into range; floats must be whole, so 2.0 passes as 2
  // and 2.5 is refused. Booleans and other types are refused.
  int result = 0;
  bool ok = false;
  if (VarIsStr(value)) {
    ok = TryStrToInt(Trim(VarToStr(value)), result);
  } else if (VarIsOrdinal(value) && VarType(value) != varBoolean) {
    const int64_t wide = value.AsInt64();
    ok = wide >= low && wide <= high;
    if (ok) result = static_cast<int>(wide);
  } else if (VarIsFloat(value)) {
    const double d = value.AsDouble();
    ok = std::isfinite(d) && d == std::floor(d) && d >= low && d <= high;
    if (ok) result = static_cast<int>(d);
  }
  if (!ok || result < low || result > high)
    Refuse(AnsiString(what) + "必须是 " + IntToStr(low) + " 到 " + IntToStr(high) + " 之间的整数");
  return result;
}

double ReadPositive(const Variant& value, const char* what) {
  // Texts and numbers are accepted, booleans are not; zero, negatives, infinity and NaN are
  // refused.
  double result = 0;
  bool ok = false;
  if (VarIsStr(value))
    ok = TryStrToFloat(Trim(VarToStr(value)), result);
  else if (VarIsNumeric(value) && VarType(value) != varBoolean) {
    result = value.AsDouble();
    ok = true;
  }
  if (!ok || !std::isfinite(result) || result <= 0) Refuse(AnsiString(what) + "必须是正数");
  return result;
}

AnsiString ReadYmd(const Variant& value, const char* what) {
  // Only a string of exactly eight characters that converts to a nonzero, valid date passes; a
  // numeric variant is refused.
  const AnsiString ymd = VarIsStr(value) ? Trim(VarToStr(value)) : AnsiString();
  if (ymd.size() != 8 || YmdToDate(ymd) == 0 || !IsValidYmd(ymd))
    Refuse(AnsiString(what) + "不是有效的日期 (yyyymmdd)");
  return ymd;
}

TDateTime DayOf(const AnsiString& ymd) { return YmdToDate(ymd); }

AnsiString YmdOf(TDateTime moment) { return FormatDateTime("yyyymmdd", moment); }

TDateTime RoundToMillisecond(TDateTime moment) {
  // Rounding to whole milliseconds keeps repeated hour steps from drifting with float error and
  // matches the precision TimeText writes.
  return std::round(moment * MillisecondsPerDay) / MillisecondsPerDay;
}

// The r-th (0..3) or last (4) weekday (0 = Sunday) of a month.
TDateTime WeekdayOfMonth(int year, int month, int occurrence, int weekday) {
  // DayOfWeek counts 1 = Sunday .. 7 = Saturday.
  if (occurrence == 4) {
    // The last day steps back to the wanted weekday: for Monday (1) with the last day a Wednesday
    // (DayOfWeek 4), back is (4 - 2 + 7) % 7 = 2.
    const TDateTime last = EncodeDate(year, month, DaysInMonthOf(year, month));
    const int back = (DayOfWeek(last) - (weekday + 1) + 7) % 7;
    return last - back;
  }
  const TDateTime first = EncodeDate(year, month, 1);
  // With the 1st a Wednesday and Monday wanted, ahead is 5, giving the 6th; occurrence 1 adds 7
  // for the 13th. Occurrences 0 to 3 stay inside the month, at the 28th at most.
  const int ahead = ((weekday + 1) - DayOfWeek(first) + 7) % 7;
  return first + ahead + 7 * occurrence;
}

void AddMonths(int& year, int& month, int months) {
  // Months are counted from year zero starting at zero, so December plus one month gives January
  // of the next year.
  const int total = year * 12 + (month - 1) + months;
  year = total / 12;
  month = total % 12 + 1;
}

}  // namespace

// The schedule array holds a "Y" flag, an "HH:MM" run time, the cycle mode as kind and details,
// and the range as start day, range kind and a run limit or end day.
TJobSchedule TJobSchedule::Read(const Variant& schedule) {
  TJobSchedule s;
  if (!VarIsArray(schedule)) Refuse("周期性设置不是数组");
  if (UpperCase(Trim(VarToStr(Element(schedule, 0, "周期性标记")))) != "Y") Refuse("周期性标记不是 Y");

  const AnsiString time = Trim(VarToStr(Element(schedule, 1, "运行时间")));
  // Split at the first colon; both halves go through ReadInt as texts, so surrounding spaces are
  // trimmed and "7:5" gives 07:05.
  const size_t colon = time.find(':');
  if (colon == AnsiString::npos) Refuse("运行时间必须是 HH:MM");
  s.Hour = ReadInt(Variant(time.substr(0, colon)), "运行时间的小时", 0, 23);
  s.Minute = ReadInt(Variant(time.substr(colon + 1)), "运行时间的分钟", 0, 59);

  // The whole cycle mode is kept because FirstRun hands it to FirstScheduledDate.
  s.CycleMode = Element(schedule, 2, "循环模式");
  const int kind = ReadInt(Element(s.CycleMode, 0, "循环模式"), "循环模式", 0, 3);
  const Variant details = Element(s.CycleMode, 1, "循环模式的设置");
  switch (kind) {
    case 0:
      s.Cycle = TCycleKind::Days;
      s.Every = ReadInt(details, "间隔天数", 1, 999);
      break;
    case 1:
      s.Cycle = TCycleKind::Weeks;
      s.Every = ReadInt(Element(details, 0, "间隔周数"), "间隔周数", 1, 99);
      s.Weekday = ReadInt(Element(details, 1, "星期"), "星期", 0, 6);
      break;
    case 2:
      if (ReadInt(Element(details, 0, "每月的方式"), "每月的方式", 0, 1) == 0) {
        s.Cycle = TCycleKind::MonthDay;
        s.Every = ReadInt(Element(details, 1, "间隔月数"), "间隔月数", 1, 99);
        s.MonthDay = ReadInt(Element(details, 2, "日"), "日", 1, 31);
      } else {
        s.Cycle = TCycleKind::MonthWeekday;
        s.Every = ReadInt(Element(details, 1, "间隔月数"), "间隔月数", 1, 99);
        s.Occurrence = ReadInt(Element(details, 2, "第几个星期"), "第几个星期", 0, 4);
        s.Weekday = ReadInt(Element(details, 3, "星期"), "星期", 0, 6);
      }
      break;
    // ReadInt allows only 0 to 3 here, so this is kind 3, a cycle of hours.
    default:
      s.Cycle = TCycleKind::Hours;
      s.Hours = ReadPositive(details, "间隔小时数");
      break;
  }

  const Variant range = Element(schedule, 3, "循环范围");
  s.StartYmd = ReadYmd(Element(range, 0, "开始日期"), "开始日期");
  switch (ReadInt(Element(range, 1, "循环范围"), "循环范围", 0, 2)) {
    case 0:
      s.Range = TRangeKind::NoEnd;
      break;
    case 1:
      s.Range = TRangeKind::RunCount;
      s.RunLimit = ReadInt(Element(range, 2, "反复次数"), "反复次数", 1, 999);
      break;
    default:
      s.Range = TRangeKind::EndDate;
      s.EndYmd = ReadYmd(Element(range, 2, "退出日期"), "退出日期");
      // yyyymmdd texts compare as strings in date order.
      if (s.EndYmd < s.StartYmd) Refuse("退出日期早于开始日期");
      break;
  }
  return s;
}

TDateTime TJobSchedule::FirstRun(TDateTime submitted) const {
  // For hours the first run is the start day at the run time; other cycles ask FirstScheduledDate
  // for the first matching day. A first run already before submission moves to the first
  // occurrence not before it.
  const TDateTime runTime = EncodeTime(Hour, Minute, 0, 0);
  TDateTime first;
  if (Cycle == TCycleKind::Hours) {
    first = DayOf(StartYmd) + runTime;
  } else {
    const AnsiString day = FirstScheduledDate(StartYmd, CycleMode);
    if (day.empty()) throw EScheduleError("周期性设置错误: 无法计算首次运行日期");
    first = DayOf(day) + runTime;
  }
  return first < submitted ? NextNotBefore(first, submitted) : first;
}

TDateTime TJobSchedule::NextAfter(TDateTime previous) const {
  const TDateTime runTime = EncodeTime(Hour, Minute, 0, 0);
  // Calendar cycles keep only the date of previous and apply the configured run time, so a run
  // delayed within its day does not shift later runs.
  const TDateTime day = std::floor(previous);
  uint16_t y16, m16, d16;
  DecodeDate(day, y16, m16, d16);
  int year = y16, month = m16;
  switch (Cycle) {
    case TCycleKind::Days:
      return day + Every + runTime;
    case TCycleKind::Weeks:
      return day + 7 * Every + runTime;
    case TCycleKind::MonthDay:
      AddMonths(year, month, Every);
      // The day is clamped to the month's length: day 31 one month after January gives the last
      // day of February.
      return EncodeDate(year, month, std::min(MonthDay, DaysInMonthOf(year, month))) + runTime;
    case TCycleKind::MonthWeekday:
      AddMonths(year, month, Every);
      return WeekdayOfMonth(year, month, Occurrence, Weekday) + runTime;
    case TCycleKind::Hours:
      // Hour cycles keep the time of day: every 1.5 hours from 23:00 gives 00:30 on the next day.
      return RoundToMillisecond(previous + Hours / 24.0);
  }
  return previous;
}

TDateTime TJobSchedule::NextNotBefore(TDateTime previous, TDateTime now) const {
  if (Cycle == TCycleKind::Hours) {
    // Arithmetic, not a walk: a short interval over a long outage is many steps.
    const double steps = std::max(1.0, std::ceil((now - previous) * 24.0 / Hours - 1e-9));
    TDateTime next = RoundToMillisecond(previous + steps * Hours / 24.0);
    // Rounding can land a hair before now; one more step then keeps the result not before it.
    if (next < now) next = NextAfter(next);
    return next;
  }
  TDateTime next = NextAfter(previous);
  // Days, weeks and months step at least a day: bounded by the days in between.
  while (next < now) next = NextAfter(next);
  return next;
}

bool TJobSchedule::Allows(TDateTime run, int runsDone) const {
  // A run count limit compares the runs already done; an end date compares the run's calendar day,
  // so any time on the end day is allowed.
  switch (Range) {
    case TRangeKind::NoEnd:
      return true;
    case TRangeKind::RunCount:
      return runsDone < RunLimit;
    case TRangeKind::EndDate:
      return YmdOf(run) <= EndYmd;
  }
  return false;
}
