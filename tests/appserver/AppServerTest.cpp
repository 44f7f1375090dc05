// Jobs run by the server through real server libraries in worker processes: the three
// generation modes, failures, libraries that crash or hang, periodic jobs over months
// with their dates moved per run, and a run missed while the server was down.
#include "appserver/AppServer.h"

#include "companydb/JobStore.h"
#include "module/services/LibStrs.h"
#include "platform/ole/VarStream.h"
#include "tests/appserver/AppServerFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace appserver_test;

// The fixed moment every test's clock starts from unless the test sets its own.
const TDateTime Noon = EncodeDateTime(2024, 3, 1, 12, 0, 0, 0);

// Each test gets a fresh site, so no job, run log or database carries over between tests.
class AppServerTest : public ::testing::Test {
protected:
  AppServerTest() : Site(Noon) {}

  // Submits through the server object with parameters built at the site clock's time; "ERROR" as
  // the number marks a rejected request, and the description explains it.
  AnsiString Submit(const TJobSpec& spec) {
    const Variant server = Site.Server().CreateServerObject();
    const AnsiString number = VarToStr(Call(server, "Request", {JobParameters(spec, Site.Clock.Now())}));
    EXPECT_NE(number, "ERROR") << VarToStr(Get(server, "ErrorDescript"));
    return number;
  }

  TJobRecord Job(const AnsiString& number) {
    auto db = Site.Server().Database();
    const auto job = TJobStore(*db).Find(number);
    EXPECT_TRUE(job) << number;
    return job ? *job : TJobRecord();
  }

  std::vector<TJobRun> Runs(const AnsiString& number) {
    const int64_t id = Job(number).JobId;
    auto db = Site.Server().Database();
    return TJobStore(*db).Runs(id);
  }

  // The request number each recorded run was given, in run order.
  std::vector<std::string> RunNumbers() {
    std::vector<std::string> numbers;
    for (const std::string& line : Site.RecordedRuns()) numbers.push_back(line.substr(line.find('\'') + 1, 14));
    return numbers;
  }

  TServerSite Site;
};

TEST_F(AppServerTest, JobsOfTheThreeModesRunInQueueOrderAtOnceAndAtTheirTime) {
  const AnsiString queued1 = Submit({});
  TJobSpec later;
  later.Mode = 2;
  later.RunTime = Noon + 1.0 / 24;
  const AnsiString timed = Submit(later);
  const AnsiString queued2 = Submit({});
  TJobSpec now;
  now.Mode = 1;
  const AnsiString immediate = Submit(now);

  // The timed job is not due yet, so three run; the immediate job, submitted last, still runs
  // after the two queued ones.
  EXPECT_EQ(Site.Server().RunDue(), 3);
  EXPECT_EQ(RunNumbers(), (std::vector<std::string>{queued1, queued2, immediate}));
  EXPECT_EQ(Job(timed).State, "queued");
  // One hour later (1/24 of a day) the timed job becomes due.
  Site.Clock.Set(Noon + 1.0 / 24);
  EXPECT_EQ(Site.Server().RunDue(), 1);
  EXPECT_EQ(RunNumbers().back(), timed);

  for (const AnsiString& number : {queued1, queued2, immediate, timed}) {
    const TJobRecord job = Job(number);
    EXPECT_EQ(job.State, "done") << number;
    EXPECT_EQ(job.Message, "report " + number + " done");
    EXPECT_EQ(job.Attempts, 1);
  }
  // What the library was handed: the run's parameter array, texts narrowed.
  const std::string first = Site.RecordedRuns().front();
  // The library sees a twelve-element array whose sub-number is the request number's first eight
  // characters followed by 0001.
  EXPECT_EQ(first, "[0..11: '" + queued1 + "', '', 'KVT01', 'U1', 'KVTDB01', [1..2: 'A', 'B'], 1, 'R', '" +
                       queued1.substr(0, 8) + "0001', 3, 1, '936']");
  EXPECT_EQ(Site.Server().RunDue(), 0);
}

// A first condition of FAIL makes the library fail the run, and its text is stored after "failed:
// " on both the job and its single run.
TEST_F(AppServerTest, AFailedRunKeepsItsErrorText) {
  TJobSpec spec;
  spec.Conditions = {W("FAIL"), W("B")};
  const AnsiString number = Submit(spec);
  EXPECT_EQ(Site.Server().RunDue(), 1);
  const TJobRecord job = Job(number);
  EXPECT_EQ(job.State, "failed");
  EXPECT_EQ(job.Message, "report " + number + " failed: the conditions ask for it\r\nthe run was told to fail");
  const auto runs = Runs(number);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].State, "failed");
  EXPECT_EQ(runs[0].Message, job.Message);
}

TEST_F(AppServerTest, ALibraryThatCrashesOrHangsFailsItsJobAndTheQueueGoesOn) {
  // Lowered before Server() first builds the server, so the hang is cut off after one second and
  // the message reports 1 s.
  Site.Settings.TimeLimitMs = 1000;
  TJobSpec crash, hang;
  crash.Program = "TAVO91";
  hang.Program = "TAVO92";
  const AnsiString crashed = Submit(crash);
  const AnsiString hung = Submit(hang);
  const AnsiString fine = Submit({});
  EXPECT_EQ(Site.Server().RunDue(), 3);
  EXPECT_EQ(Job(crashed).State, "failed");
  EXPECT_NE(Job(crashed).Message.find("TAVO91S.dll ended the run with signal 11"), AnsiString::npos)
      << Job(crashed).Message;
  EXPECT_EQ(Job(hung).State, "failed");
  EXPECT_EQ(Job(hung).Message, "The run exceeded its time limit of 1 s and was stopped");
  EXPECT_EQ(Job(fine).State, "done");
  // Only the fine job's run is recorded; the crashing and hanging libraries leave no line in the
  // run log.
  EXPECT_EQ(RunNumbers(), std::vector<std::string>{fine});
}

TEST_F(AppServerTest, TheBackgroundRunnerRunsWhatIsSubmitted) {
  Site.Server().Start();
  TJobSpec now;
  now.Mode = 1;
  const AnsiString immediate = Submit(now);
  const AnsiString queued = Submit({});
  // Waits up to ten seconds for the background runner to finish both jobs.
  ASSERT_TRUE(Site.Server().WaitIdle(10000));
  EXPECT_EQ(Job(immediate).State, "done");
  EXPECT_EQ(Job(queued).State, "done");
  Site.Server().Stop();
}

// ---- Periodic jobs ----------------------------------------------------------------------

const char ETX = '\x03';

// Joins the fields with the character of code 3 between them and none before the first, e.g. {"a",
// "b"} gives "a", code 3, "b".
AnsiString Fields(std::initializer_list<const char*> fields) {
  AnsiString text;
  for (const char* f : fields) text += (text.empty() ? "" : AnsiString(1, ETX)) + f;
  return text;
}

// Condition 1, a range: the whole month before the run's day. Condition 2, a single
// date: the day before the run.
Variant LastMonthAndYesterday() {
  return VarArrayOf({2, W(Fields({"0", "ed01", "Y", "-1", "1", "1", "0", "Y", "-1", "1", "2", "0", "D", "1"})),
                     W(Fields({"1", "ed02", "Y", "0", "0", "0", "-1", "D", "2"}))});
}

TEST_F(AppServerTest, AMonthlyJobRunsOnItsDaysWithItsDatesMovedEachRun) {
  Site.Clock.Set(EncodeDateTime(2024, 1, 20, 9, 0, 0, 0));
  TJobSpec spec;
  spec.Mode = 2;
  spec.RunTime = EncodeDateTime(2024, 1, 31, 6, 0, 0, 0);
  spec.Conditions = {VarArrayOf({W("sp_Range"), W("20231201"), W("20231231")}), W("20240130")};
  // Every month on the 31st, six runs.
  spec.Schedule = VarArrayOf(
      {W("Y"), W("06:00"), VarArrayOf({2, VarArrayOf({0, W("1"), W("31")})}), VarArrayOf({W("20240120"), 1, W("6")})});
  spec.Dynamic = LastMonthAndYesterday();
  const AnsiString number = Submit(spec);
  EXPECT_EQ(Job(number).RunAt, "2024-01-31 06:00:00.000");

  // Runs fall on the 31st or, in months without one, on the last day, such as 29 February and 30
  // April; each moves the range to the previous month and the single date to the day before the
  // run.
  const struct {
    TDateTime At;
    const char* Conditions;
  } expected[] = {
      {EncodeDateTime(2024, 1, 31, 6, 0, 0, 0), "[1..2: [0..2: 'sp_Range', '20231201', '20231231'], '20240130']"},
      {EncodeDateTime(2024, 2, 29, 6, 0, 0, 0), "[1..2: [0..2: 'sp_Range', '20240101', '20240131'], '20240228']"},
      {EncodeDateTime(2024, 3, 31, 6, 0, 0, 0), "[1..2: [0..2: 'sp_Range', '20240201', '20240229'], '20240330']"},
      {EncodeDateTime(2024, 4, 30, 6, 0, 0, 0), "[1..2: [0..2: 'sp_Range', '20240301', '20240331'], '20240429']"},
      {EncodeDateTime(2024, 5, 31, 6, 0, 0, 0), "[1..2: [0..2: 'sp_Range', '20240401', '20240430'], '20240530']"},
      {EncodeDateTime(2024, 6, 30, 6, 0, 0, 0), "[1..2: [0..2: 'sp_Range', '20240501', '20240531'], '20240629']"},
  };
  int runNo = 0;
  for (const auto& run : expected) {
    ++runNo;
    // One minute (1/1440 of a day) before each run nothing may be due.
    Site.Clock.Set(run.At - 1.0 / 1440);
    EXPECT_EQ(Site.Server().RunDue(), 0) << FormatDateTime("yyyy-mm-dd", run.At) << " ran early";
    Site.Clock.Set(run.At);
    ASSERT_EQ(Site.Server().RunDue(), 1) << FormatDateTime("yyyy-mm-dd", run.At);
    const std::string line = Site.RecordedRuns().back();
    EXPECT_NE(line.find(run.Conditions), std::string::npos) << line;
    // Each run's sub-number counts up from 1 in four digits, e.g. the third run ends in 0003.
    EXPECT_NE(line.find("'" + number.substr(0, 8) + Format("%.4d", {runNo}) + "'"), std::string::npos) << line;
  }
  const TJobRecord job = Job(number);
  EXPECT_EQ(job.State, "done");
  EXPECT_EQ(job.RunCount, 6);
  // After the six runs nothing more is due, even two months later.
  Site.Clock.Set(EncodeDateTime(2024, 8, 1, 0, 0, 0, 0));
  EXPECT_EQ(Site.Server().RunDue(), 0);
  const auto runs = Runs(number);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[1].ScheduledAt, "2024-02-29 06:00:00.000");
  EXPECT_FALSE(runs[1].Late);
  // The stored conditions are those of the last run.
  const Variant params = VarFromBytes(std::span(reinterpret_cast<const uint8_t*>(job.Params.data()), job.Params.size()));
  EXPECT_EQ(VarToLiteral(VarToCodePage(params.GetElement({2}), 936)), expected[5].Conditions);
}

TEST_F(AppServerTest, ARunMissedWhileTheServerWasDownRunsOnceMarkedLate) {
  Site.Clock.Set(EncodeDateTime(2024, 3, 1, 5, 0, 0, 0));
  TJobSpec spec;
  spec.Mode = 2;
  spec.RunTime = EncodeDateTime(2024, 3, 1, 6, 0, 0, 0);
  spec.Conditions = {VarArrayOf({W("sp_Range"), W(""), W("")}), W("")};
  spec.Schedule = VarArrayOf({W("Y"), W("06:00"), VarArrayOf({0, W("1")}), VarArrayOf({W("20240301"), 0})});
  spec.Dynamic = LastMonthAndYesterday();
  const AnsiString number = Submit(spec);
  Site.Clock.Set(EncodeDateTime(2024, 3, 1, 6, 0, 0, 0));
  ASSERT_EQ(Site.Server().RunDue(), 1);

  // Down from before the run of the 2nd until the 4th, 10:00.
  Site.StopServer();
  Site.Clock.Set(EncodeDateTime(2024, 3, 4, 10, 0, 0, 0));
  // Only one run is made for the downtime; a second RunDue at the same time finds nothing.
  EXPECT_EQ(Site.Server().RunDue(), 1);
  EXPECT_EQ(Site.Server().RunDue(), 0);
  const auto runs = Runs(number);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FALSE(runs[0].Late);
  EXPECT_TRUE(runs[1].Late);
  EXPECT_EQ(runs[1].ScheduledAt, "2024-03-02 06:00:00.000");
  EXPECT_EQ(runs[1].StartedAt, "2024-03-04 10:00:00.000");
  // The made-up run works with the dates of its own day.
  EXPECT_NE(Site.RecordedRuns().back().find("'20240201', '20240229'], '20240301'"), std::string::npos)
      << Site.RecordedRuns().back();
  // After the late run the next time is the 5th, not another missed day.
  EXPECT_EQ(Job(number).RunAt, "2024-03-05 06:00:00.000");
  Site.Clock.Set(EncodeDateTime(2024, 3, 5, 6, 0, 0, 0));
  EXPECT_EQ(Site.Server().RunDue(), 1);
  EXPECT_FALSE(Runs(number).back().Late);
}

}  // namespace
