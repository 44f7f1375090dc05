// The periodic schedule of a job: read from the schedule array the option form sends, and
// the arithmetic of its runs.
//
// Schedule array: [0] "Y", [1] run time "HH:MM", [2] cycle-mode array, [3] range
// ([start "yyyymmdd", 0] no end, [start, 1, n] n runs, [start, 2, end "yyyymmdd"]).
// Cycle-mode array: [0] kind, [1] details: 0 every n days (n); 1 every n weeks ([n,
// weekday 0 = Sunday]); 2 every n months ([0, n, day] or [1, n, occurrence 0..3 or 4 =
// last, weekday]); 3 every x hours (x, a positive number).
//
// How the runs follow each other (each run is an "occurrence"; P is the previous one):
// - The first occurrence of the daily, weekly and monthly cycles is FirstScheduledDate of
//   the start date at the run time; the hourly cycle starts on the start day at the run
//   time. When that moment has already passed at submission, the first run is the first
//   later occurrence, so a job never starts with a run that is late from the outset.
// - every n days: P + n days. every n weeks: P + 7n days (the first run is on the weekday,
//   so every run is).
// - monthly on day q: q of the month n months after P's month; in a month shorter than q
//   the month's last day (31 gives 30 April and 28 or 29 February, and the next run is on
//   the 31st again). Counting months from P's month, not from its day, keeps the day from
//   sliding after a short month.
// - monthly on the r-th weekday: that weekday of the month n months after P's month; for
//   "last" the month's last such weekday, found backwards from its last day.
// - every x hours: P + x hours, rounded to the millisecond.
// - Range: "n runs" ends the job after its n-th run; an end date ends it before the first
//   occurrence on a later day (the end day itself still runs).
#pragma once

#include "platform/ole/Variants.h"
#include "platform/rtl/System.h"

TAVO_EXCEPTION(EScheduleError, Exception)

enum class TCycleKind { Days, Weeks, MonthDay, MonthWeekday, Hours };
enum class TRangeKind { NoEnd, RunCount, EndDate };

struct TJobSchedule {
  int Hour = 0;
  int Minute = 0;
  TCycleKind Cycle = TCycleKind::Days;
  int Every = 1;       // days, weeks or months
  int Weekday = 0;     // 0 Sunday .. 6 Saturday
  int MonthDay = 1;    // 1 .. 31
  int Occurrence = 0;  // 0 .. 3 first to fourth, 4 last
  double Hours = 0;    // the hourly interval
  AnsiString StartYmd;
  TRangeKind Range = TRangeKind::NoEnd;
  int RunLimit = 0;
  AnsiString EndYmd;
  Variant CycleMode;  // as sent, for FirstScheduledDate

  // Raises EScheduleError saying what is wrong with the array.
  static TJobSchedule Read(const Variant& schedule);

  // The first run of a job submitted at submitted.
  TDateTime FirstRun(TDateTime submitted) const;
  // The occurrence after previous, itself an occurrence.
  TDateTime NextAfter(TDateTime previous) const;
  // The first occurrence after previous that is not before now: what is left of the
  // schedule after runs missed while the server was down.
  TDateTime NextNotBefore(TDateTime previous, TDateTime now) const;
  // Whether an occurrence at run may still happen after runsDone runs.
  bool Allows(TDateTime run, int runsDone) const;
};
