// The server object in process, called late-bound as the option form calls it: schemes
// and their provider, rights, job submission and its refusals, run registration.
#include "appserver/dmReportCounter.h"

#include "companydb/JobStore.h"
#include "module/services/LibStrs.h"
#include "platform/ole/VarStream.h"
#include "tests/appserver/AppServerFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace appserver_test;

// A fixed noon serves as the site's clock and as the job time, so job numbers and stored times are
// predictable.
const TDateTime Noon = EncodeDateTime(2024, 3, 1, 12, 0, 0, 0);

class ReportCounterTest : public ::testing::Test {
protected:
  // Each test gets a fresh site. Registering in process lets CreateOleObject below find the server
  // in this process.
  ReportCounterTest() : Site(Noon) { Site.Server().RegisterInProcess(); }

  // Each call gives a new object, which acts like a separate client connection. The second half of
  // the first test relies on this.
  Variant NewObject() { return CreateOleObject("DaruzoVirezavI.dmReportCounter"); }

  // [name, user, date, program, fields, values, replace]
  static Variant Record(const AnsiString& name, const AnsiString& values, bool replace) {
    return VarArrayOf({Variant(name), Variant("U1"), Variant("20240301"), Variant("TAVO61"),
                       Variant("ed01.text;ed02.text;"), Variant(values), Variant(replace)});
  }
  static Variant Key(const AnsiString& name) { return VarArrayOf({Variant(name), Variant("U1"), Variant("TAVO61")}); }

  // The scheme names and values the provider delivers after LoadTable.
  static std::vector<std::string> Listed(const Variant& server) {
    std::vector<Variant> key{VarArrayOf({Variant("U1"), Variant("TAVO61")})};
    EXPECT_EQ(VarToStr(Call(server, "LoadTable", key)), "");
    const Variant data = Call(server, "AS_GetRecords", {Variant("pvdConSave")});
    EXPECT_EQ(VarToLiteral(data.GetElement({0})),
              "[0..5: 'NCONDITION', 'CREATOR', 'PROGRAMME', 'SCONDITION', 'VCONDITION', 'CREATE_DATE']");
    std::vector<std::string> out;
    const Variant rows = data.GetElement({1});
    // The row bounds are read from the array, so no particular low bound is assumed.
    for (int i = VarArrayLowBound(rows, 1); i <= VarArrayHighBound(rows, 1); ++i)
      out.push_back(VarToStr(rows.GetElement({i}).GetElement({0})) + "=" +
                    VarToStr(rows.GetElement({i}).GetElement({4})));
    return out;
  }

  // Wraps the record as the single argument of InsertConTable and returns the answer text, which
  // is empty when accepted.
  AnsiString Insert(const Variant& server, const Variant& record) {
    std::vector<Variant> args{record};
    return VarToStr(Call(server, "InsertConTable", args));
  }

  TServerSite Site;
};

TEST_F(ReportCounterTest, SchemesAreSavedListedRenamedAndDeleted) {
  const Variant server = NewObject();
  EXPECT_EQ(Insert(server, Record("月报", "1\r\n2\r\n", false)), "");
  EXPECT_EQ(Insert(server, Record("周报", "3\r\n4\r\n", false)), "");
  // The expected order is the order in which the provider delivers the rows.
  EXPECT_EQ(Listed(server), (std::vector<std::string>{"周报=3\r\n4\r\n", "月报=1\r\n2\r\n"}));

  std::vector<Variant> rename{Key("月报"), Key("季报")};
  EXPECT_EQ(VarToStr(Call(server, "ChangeConName", rename)), "");
  std::vector<Variant> remove{Key("周报")};
  EXPECT_EQ(VarToStr(Call(server, "DeleteConTable", remove)), "");
  EXPECT_EQ(Listed(server), (std::vector<std::string>{"季报=1\r\n2\r\n"}));

  // Another connection sees the stored schemes; its provider has its own records.
  const Variant other = NewObject();
  // Before its own LoadTable, the new object's provider answers an empty array ("[0..-1:]"), even
  // though schemes are stored.
  EXPECT_EQ(VarToLiteral(Call(other, "AS_GetRecords", {Variant("pvdConSave")}).GetElement({1})), "[0..-1:]");
  EXPECT_EQ(Listed(other).size(), 1u);
}

TEST_F(ReportCounterTest, RefusedSchemeChangesSayWhyAndOverwriteNothing) {
  const Variant server = NewObject();
  EXPECT_EQ(Insert(server, Record("月报", "old\r\n", false)), "");
  EXPECT_EQ(Insert(server, Record("周报", "other\r\n", false)), "");
  EXPECT_EQ(Insert(server, Record("月报", "new\r\n", false)), "此方案名称已经存在！");
  // The length limit: twenty digits pass and twenty-one are refused, while ten of the CJK
  // characters pass and eleven are refused.
  EXPECT_EQ(Insert(server, Record("12345678901234567890", "", false)), "");
  EXPECT_EQ(Insert(server, Record("123456789012345678901", "", false)), "方案名长度不可大于20!");
  EXPECT_EQ(Insert(server, Record("一二三四五六七八九十", "", false)), "");
  EXPECT_EQ(Insert(server, Record("一二三四五六七八九十一", "", false)), "方案名长度不可大于20!");
  // A name made only of spaces counts as blank.
  EXPECT_EQ(Insert(server, Record("  ", "", false)), "方案名不可空白!");
  // A value that is not an array is refused with a message naming the expected bounds, 0 to 6.
  EXPECT_EQ(Insert(server, Variant("no array")), "方案记录必须是下标 0 到 6 的数组");
  std::vector<Variant> rename{Key("周报"), Key("月报")};
  // Renaming onto a name that already exists is refused like a duplicate insert.
  EXPECT_EQ(VarToStr(Call(server, "ChangeConName", rename)), "此方案名称已经存在！");
  std::vector<Variant> missing{Key("无此方案")};
  EXPECT_EQ(VarToStr(Call(server, "DeleteConTable", missing)), "此方案不存在!");
  // After all the refusals, both original values are still listed unchanged.
  const std::vector<std::string> listed = Listed(server);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "月报=old\r\n"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "周报=other\r\n"), listed.end());
  // With the replace flag the values are replaced.
  EXPECT_EQ(Insert(server, Record("月报", "new\r\n", true)), "");
  const std::vector<std::string> replaced = Listed(server);
  EXPECT_NE(std::find(replaced.begin(), replaced.end(), "月报=new\r\n"), replaced.end());
}

// An unknown provider, an unknown member and a wrong argument count each raise EOleException
// instead of answering with text.
TEST_F(ReportCounterTest, AnUnknownProviderOrMemberIsAnAutomationError) {
  const Variant server = NewObject();
  EXPECT_THROW(Call(server, "AS_GetRecords", {Variant("pvdOther")}), EOleException);
  EXPECT_THROW(Call(server, "NoSuchMethod", {Variant(1)}), EOleException);
  EXPECT_THROW(Call(server, "Request", {Variant(1), Variant(2)}), EOleException);
}

TEST_F(ReportCounterTest, RightsComeFromTheTableWithFullRightsAsTheDefault) {
  {
    // The block limits the use of the database handle to this insert, before the server object is
    // created. The last column holds two values separated by \x03.
    auto db = Site.Server().Database();
    db->Execute("INSERT INTO AppUserRight VALUES ('U2', 'TAVO61', 'Y,N,Y,YYYYYYNY', 'T3', 'CMSMC', ?1)",
                {AnsiString("W01\x03W02")});
  }
  const Variant server = NewObject();
  // The arguments are database, user, program and an empty fourth value. The lower-case "tavo61"
  // is answered as TAVO61.
  const Variant limited = Call(server, "GetPower", {VarArrayOf({W("KVTDB01"), W("U2"), W("tavo61"), W("")})});
  // The \x03-separated column comes back as a counted array: its count 2 first, then W01 and W02.
  EXPECT_EQ(VarToLiteral(limited), "[0..5: 'TAVO61', 'Y,N,Y,YYYYYYNY', 'U2', 'T3', 'CMSMC', [0..2: 2, 'W01', 'W02']]");
  // What the client makes of it: the counted list joined behind its prefix.
  EXPECT_EQ(WideToAnsi(JoinCountedList(VarToStr(limited.GetElement({4})), limited.GetElement({5}))),
            "CMSMC\x03" "2\x03W01\x03W02\x03");
  // U1 has no row in AppUserRight. It gets full rights, empty texts and a counted list with count
  // 0.
  const Variant full = Call(server, "GetPower", {VarArrayOf({W("KVTDB01"), W("U1"), W("TAVO61"), W("")})});
  EXPECT_EQ(VarToLiteral(full), "[0..5: 'TAVO61', 'Y,Y,Y,YYYYYYYY', 'U1', '', '', [0..0: 0]]");
}

TEST_F(ReportCounterTest, ASubmittedJobIsStoredWithItsWholeParameterArray) {
  const Variant server = NewObject();
  // The same parameters are sent twice. Each number is the day's eight digits followed by a
  // six-digit counter that starts at 000001.
  const Variant params = JobParameters(TJobSpec{}, Noon);
  const AnsiString first = VarToStr(Call(server, "Request", {params}));
  const AnsiString second = VarToStr(Call(server, "Request", {params}));
  EXPECT_EQ(first, "20240301000001");
  EXPECT_EQ(second, "20240301000002");
  auto db = Site.Server().Database();
  const auto job = TJobStore(*db).Find(first);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->State, "queued");
  EXPECT_EQ(job->ProgramId, "TAVO90");
  EXPECT_EQ(job->UserId, "U1");
  EXPECT_EQ(job->DatabaseName, "KVTDB01");
  EXPECT_EQ(job->RunAt, "2024-03-01 12:00:00.000");
  // The stored parameter bytes decode back to a literal equal to the one sent, so the whole array
  // is kept.
  const Variant stored = VarFromBytes(std::span(reinterpret_cast<const uint8_t*>(job->Params.data()), job->Params.size()));
  EXPECT_EQ(VarToLiteral(stored), VarToLiteral(params));
}

// Name names the test case, Params builds the rejected parameters when the case runs, and Says is
// a fragment the reason must contain.
struct TRefusalCase {
  const char* Name;
  std::function<Variant()> Params;
  const char* Says;
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const TRefusalCase& c) { return out << c.Name; }

// Starts from valid default parameters and applies one change, so each refusal case breaks exactly
// one rule.
Variant Changed(std::function<void(Variant&)> change) {
  Variant p = JobParameters(TJobSpec{}, Noon);
  change(p);
  return p;
}

// Element 0 is the environment array. It is taken out, one element is changed, and it is put back
// into element 0.
Variant ChangedEnv(int index, const Variant& value) {
  return Changed([&](Variant& p) {
    Variant env = p.GetElement({0});
    env.PutElement({index}, value);
    p.PutElement({0}, env);
  });
}

// Each case is run by RequestRefusalTest with its own test name.
const TRefusalCase RefusalCases[] = {
    {"NoArray", [] { return Variant(W("x")); }, "作业参数必须是下标 0 到 2"},
    {"ShortEnvironment", [] { return Changed([](Variant& p) { p.PutElement({0}, VarArrayOf({1, 2})); }); },
     "环境数组必须是下标 1 到 N"},
    {"WrongEnvironmentSize", [] { return ChangedEnv(2, Variant(14)); }, "与数组的大小 12 不符"},
    {"ConditionCountDisagrees", [] { return ChangedEnv(3, Variant(3)); }, "条件说明必须是下标 1 到 3 的数组"},
    {"UnknownProgram",
     [] {
       TJobSpec spec;
       spec.Program = "TAVO55";
       return JobParameters(spec, Noon);
     },
     "未知的程序 TAVO55"},
    {"ServerClassOfAnotherProgram", [] { return ChangedEnv(8, W("TAVO91S.Class1")); }, "的服务类应为 TAVO90S.Class1"},
    {"NoUser", [] { return ChangedEnv(5, W(" ")); }, "缺少公司、用户或数据库"},
    {"ModeThree", [] { return ChangedEnv(10, Variant(3)); }, "生成方式必须是 0、1 或 2"},
    {"RunTimeNotADate", [] { return ChangedEnv(11, W("tomorrow")); }, "运行时间必须是日期时间"},
    {"PeriodicWithoutSchedule", [] { return ChangedEnv(9, W("r")); }, "周期性作业缺少周期性设置"},
    {"PeriodicHourlyZero",
     [] {
       // A mode 2 job whose schedule has 0.0 as its interval, which must be refused as not
       // positive.
       TJobSpec spec;
       spec.Mode = 2;
       spec.RunTime = Noon;
       spec.Schedule = VarArrayOf({W("Y"), W("08:00"), VarArrayOf({3, 0.0}), VarArrayOf({W("20240301"), 0})});
       spec.Dynamic = VarArrayOf({0});
       return JobParameters(spec, Noon);
     },
     "间隔小时数必须是正数"},
};

class RequestRefusalTest : public ReportCounterTest, public ::testing::WithParamInterface<TRefusalCase> {};

// Every refusal answers "ERROR", puts the reason in ErrorDescript and leaves AppJob empty.
TEST_P(RequestRefusalTest, IsAnsweredErrorWithTheReasonAndStoresNothing) {
  const Variant server = NewObject();
  EXPECT_EQ(VarToStr(Call(server, "Request", {GetParam().Params()})), "ERROR");
  const AnsiString why = VarToStr(Get(server, "ErrorDescript"));
  EXPECT_NE(why.find(GetParam().Says), AnsiString::npos) << why;
  auto db = Site.Server().Database();
  TDbRow row;
  db->QueryRow("SELECT count(*) FROM AppJob", {}, row);
  EXPECT_EQ(row[0].AsInteger(), 0);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RequestRefusalTest, ::testing::ValuesIn(RefusalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Request1 registers a run for a computer name and gets a number of the same form. UpdateStatus1
// then marks it done with a message and a finish time of Noon + 1/24, i.e. one hour later at
// 13:00.
TEST_F(ReportCounterTest, RegisteredRunsGetDayNumbersAndTheirStatus) {
  const Variant server = NewObject();
  const AnsiString number = VarToStr(Call(server, "Request1", {JobParameters(TJobSpec{}, Noon), W("PC-01")}));
  ASSERT_EQ(number.size(), 14u);
  EXPECT_EQ(number.substr(0, 8), "20240301");
  Call(server, "UpdateStatus1", {W(number), W("报表已产生; "), VarFromDateTime(Noon + 1.0 / 24)});
  {
    auto db = Site.Server().Database();
    const auto run = TJobStore(*db).Find(number);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Source, "Request1");
    EXPECT_EQ(run->ComputerName, "PC-01");
    EXPECT_EQ(run->State, "done");
    EXPECT_EQ(run->Message, "报表已产生; ");
    EXPECT_EQ(run->FinishedAt, "2024-03-01 13:00:00.000");
  }
  // An update for a number that is not stored raises instead of creating a row.
  EXPECT_THROW(Call(server, "UpdateStatus1", {W("20240301999999"), W(""), VarFromDateTime(Noon)}), EOleException);
  // A registration is never run by the server's queue.
  EXPECT_EQ(Site.Server().RunDue(), 0);
}

}  // namespace
