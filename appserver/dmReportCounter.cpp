/*
 * Serves the application server's per-connection object for condition schemes, user rights and job
 * submission, with each client call dispatched by name from the constructor's table to a member.
 * Scheme methods validate the client's array, call the scheme store through a scoped database
 * handle and answer an empty text or a reason that Failed also keeps for ErrorDescript. LoadTable
 * fills FSchemes, which GetRecords later turns into rows, so a provider read shows only what the
 * last LoadTable fetched. Request and Request1 share ReadSubmission's checks, then add a job to
 * the job store; UpdateStatus1 later records messages against a run that Request1 registered.
 */
#include "appserver/dmReportCounter.h"

#include "appserver/AppServer.h"
#include "appserver/JobRunner.h"
#include "appserver/JobSchedule.h"
#include "appserver/ServerLog.h"
#include "companydb/JobStore.h"
#include "companydb/UserRights.h"
#include "module/services/LibStrs.h"
#include "platform/ole/VarStream.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Files.h"
#include "platform/win/Windows.h"

#include <cmath>

// Ties the class into the automation runtime with TAutoObject as its base, so the names registered
// in the constructor are callable by clients.
TAVO_CLASS_IMPL(TdmReportCounter, TAutoObject)

namespace {

// GetRecords compares a provider name to this with SameText, so "PVDCONSAVE" is accepted as well.
constexpr const char* SchemeProvider = "pvdConSave";
// Request and Request1 answer this in place of a request number when a submission is refused; the
// reason is then in ErrorDescript.
constexpr const char* RequestFailed = "ERROR";

// A refused submission: its reason goes to ErrorDescript.
TAVO_EXCEPTION(ERefused, Exception)

bool IsVector(const Variant& v) { return VarIsArray(v) && VarArrayDimCount(v) == 1; }

// The elements of a one-dimensional array, or a refusal naming what was expected.
void CheckBounds(const Variant& v, int low, int high, const AnsiString& what) {
  // The bounds must match exactly: with low 1 and high 0, only an empty array passes, which is how
  // a job with zero conditions is checked.
  if (!IsVector(v) || VarArrayLowBound(v, 1) != low || VarArrayHighBound(v, 1) != high)
    throw ERefused(what + "必须是下标 " + IntToStr(low) + " 到 " + IntToStr(high) + " 的数组");
}

// Accepts a trimmed numeric string, an ordinal other than a boolean, or a float with no fraction:
// " 12 " gives 12, 3.0 gives 3, while 3.5 and true are refused.
int IntegerOf(const Variant& v, const AnsiString& what) {
  int value = 0;
  if (VarIsStr(v) ? TryStrToInt(Trim(VarToStr(v)), value) : (VarIsOrdinal(v) && VarType(v) != varBoolean))
    return VarIsStr(v) ? value : v.AsInteger();
  // Whole floats arrive when a client sends numbers as doubles; a fractional value falls through
  // to the refusal.
  if (VarIsFloat(v) && v.AsDouble() == std::floor(v.AsDouble())) return v.AsInteger();
  throw ERefused(what + "必须是整数");
}

// Only date and float variants are read; a string is refused even if it would parse as a date, and
// any conversion error becomes the same refusal.
TDateTime MomentOf(const Variant& v, const AnsiString& what) {
  try {
    if (VarType(v) == varDate || VarIsFloat(v)) return VarToDateTime(v);
  } catch (const std::exception&) {
  }
  throw ERefused(what + "必须是日期时间");
}

const char* ERefused::ClassName() const { return "ERefused"; }

}  // namespace

// The code page is read once, so Text converts every wide argument with the database's code page
// for the object's life.
TdmReportCounter::TdmReportCounter(TAppServer& server) : FServer(server) {
  FCodePage = FServer.Database()->CodePage();
  // The trailing number of each registration is the count of arguments the lambda reads from the
  // span.
  RegisterMethod("LoadTable", [this](std::span<Variant> a) { return LoadTable(a[0]); }, 1);
  RegisterMethod("InsertConTable", [this](std::span<Variant> a) { return InsertConTable(a[0]); }, 1);
  RegisterMethod("DeleteConTable", [this](std::span<Variant> a) { return DeleteConTable(a[0]); }, 1);
  RegisterMethod("ChangeConName", [this](std::span<Variant> a) { return ChangeConName(a[0], a[1]); }, 2);
  // The client calls this under the name AS_GetRecords, and its argument is turned to narrow text
  // before GetRecords sees it.
  RegisterMethod("AS_GetRecords", [this](std::span<Variant> a) { return GetRecords(VarToStr(a[0])); }, 1);
  RegisterMethod("GetPower", [this](std::span<Variant> a) { return GetPower(a[0]); }, 1);
  RegisterMethod("Request", [this](std::span<Variant> a) { return Request(a[0]); }, 1);
  RegisterMethod("Request1", [this](std::span<Variant> a) { return Request1(a[0], a[1]); }, 2);
  RegisterMethod("UpdateStatus1", [this](std::span<Variant> a) {
    UpdateStatus1(a[0], a[1], a[2]);
    return Variant();
  }, 3);
  // ErrorDescript is exposed as a read-only property holding the reason from the last failed call.
  RegisterProperty("ErrorDescript", [this](std::span<Variant>) { return Variant(ErrorDescript()); });
}

// Wide strings are narrowed to the database code page; any other variant goes through VarToStr
// unchanged.
AnsiString TdmReportCounter::Text(const Variant& v) const {
  if (VarType(v) == varOleStr) return WideToAnsi(v.AsWideString(), FCodePage);
  return VarToStr(v);
}

// Stores the reason under the lock and hands it back, so callers can keep it and answer it in one
// expression.
AnsiString TdmReportCounter::Failed(const AnsiString& why) {
  std::lock_guard guard(FLock);
  FErrorDescript = why;
  return why;
}

AnsiString TdmReportCounter::ErrorDescript() const {
  std::lock_guard guard(FLock);
  return FErrorDescript;
}

// ---- Condition schemes ----------------------------------------------------------------

Variant TdmReportCounter::LoadTable(Variant& key) {
  // At least two elements are needed; the lower bound may be anything, and the user and program
  // are read from the first two positions.
  if (!IsVector(key) || VarArrayHighBound(key, 1) - VarArrayLowBound(key, 1) < 1)
    return Variant(Failed("方案的键必须是 [用户, 程序] 数组"));
  const int low = VarArrayLowBound(key, 1);
  const AnsiString user = Text(key.GetElement({low})), program = Text(key.GetElement({low + 1}));
  std::vector<TSchemeRecord> records;
  {
    // The store is read before the lock is taken, so a slow query does not block ErrorDescript or
    // GetRecords on this object.
    auto db = FServer.Database();
    records = TSchemeStore(*db).List(user, program);
  }
  std::lock_guard guard(FLock);
  FSchemes = std::move(records);
  return Variant(AnsiString());
}

Variant TdmReportCounter::GetRecords(const AnsiString& provider) {
  if (!SameText(provider, SchemeProvider)) throw EOleException("Provider not found: " + provider);
  std::lock_guard guard(FLock);
  const Variant names = VarArrayOf({Variant("NCONDITION"), Variant("CREATOR"), Variant("PROGRAMME"),
                                    Variant("SCONDITION"), Variant("VCONDITION"), Variant("CREATE_DATE")});
  // With no schemes this asks for bounds 0 to -1, which gives an empty rows array rather than an
  // error.
  Variant rows = VarArrayCreate({0, static_cast<int>(FSchemes.size()) - 1}, varVariant);
  for (size_t i = 0; i < FSchemes.size(); ++i) {
    const TSchemeRecord& r = FSchemes[i];
    // Columns follow the names array above, so CreateDate comes last here though it is element 2
    // in InsertConTable's record.
    rows.PutElement({static_cast<int>(i)}, VarArrayOf({Variant(r.Name), Variant(r.Creator), Variant(r.Programme),
                                                       Variant(r.Fields), Variant(r.Values),
                                                       Variant(r.CreateDate)}));
  }
  return VarArrayOf({names, rows});
}

namespace {

// "" when the name may be stored, else why not.
AnsiString SchemeNameFault(const AnsiString& name) {
  if (Trim(name).empty()) return "方案名不可空白!";
  // Compares bytes, not characters: in code page 936 eleven Chinese characters take 22 bytes and
  // are refused.
  if (name.size() > TdmReportCounter::MaxSchemeNameBytes) return "方案名长度不可大于20!";
  return AnsiString();
}

}  // namespace

Variant TdmReportCounter::InsertConTable(Variant& record) {
  // Elements 0 to 6 are read below, so a shorter record is refused before any GetElement call.
  if (!IsVector(record) || VarArrayLowBound(record, 1) != 0 || VarArrayHighBound(record, 1) < 6)
    return Variant(Failed("方案记录必须是下标 0 到 6 的数组"));
  TSchemeRecord r;
  r.Name = Text(record.GetElement({0}));
  r.Creator = Text(record.GetElement({1}));
  r.CreateDate = Text(record.GetElement({2}));
  r.Programme = Text(record.GetElement({3}));
  r.Fields = Text(record.GetElement({4}));
  r.Values = Text(record.GetElement({5}));
  bool replace = false;
  try {
    // Element 6 is the replace flag; a value AsBoolean cannot convert is answered as a refusal
    // instead of escaping to the client.
    replace = record.GetElement({6}).AsBoolean();
  } catch (const std::exception&) {
    return Variant(Failed("方案记录的替换标记必须是布尔值"));
  }
  if (const AnsiString fault = SchemeNameFault(r.Name); !fault.empty()) return Variant(Failed(fault));
  if (r.Creator.empty() || r.Programme.empty()) return Variant(Failed("方案记录缺少用户或程序"));
  // An empty creation date is allowed; otherwise it must be exactly eight characters forming a
  // valid yyyymmdd date.
  if (!r.CreateDate.empty() && (r.CreateDate.size() != 8 || !IsValidYmd(r.CreateDate)))
    return Variant(Failed("方案的创建日期不是有效的日期 (yyyymmdd)"));
  TSchemeChange change;
  {
    auto db = FServer.Database();
    change = TSchemeStore(*db).Insert(r, replace);
  }
  // The store reports Exists for a taken name, and the client gets the duplicate-name message.
  if (change == TSchemeChange::Exists) return Variant(Failed("此方案名称已经存在！"));
  return Variant(AnsiString());
}

Variant TdmReportCounter::DeleteConTable(Variant& key) {
  if (!IsVector(key) || VarArrayLowBound(key, 1) != 0 || VarArrayHighBound(key, 1) < 2)
    return Variant(Failed("方案的键必须是 [方案名, 用户, 程序] 数组"));
  TSchemeChange change;
  {
    auto db = FServer.Database();
    change = TSchemeStore(*db).Delete(Text(key.GetElement({0})), Text(key.GetElement({1})),
                                      Text(key.GetElement({2})));
  }
  if (change == TSchemeChange::NotFound) return Variant(Failed("此方案不存在!"));
  return Variant(AnsiString());
}

Variant TdmReportCounter::ChangeConName(Variant& oldKey, Variant& newKey) {
  // Both keys are checked before anything is read from either, since elements 0 to 2 of each are
  // used.
  for (const Variant* key : {&oldKey, &newKey})
    if (!IsVector(*key) || VarArrayLowBound(*key, 1) != 0 || VarArrayHighBound(*key, 1) < 2)
      return Variant(Failed("方案的键必须是 [方案名, 用户, 程序] 数组"));
  const AnsiString user = Text(oldKey.GetElement({1})), program = Text(oldKey.GetElement({2}));
  // The comparison is exact, so the new key must repeat the old user and program with the same
  // case.
  if (Text(newKey.GetElement({1})) != user || Text(newKey.GetElement({2})) != program)
    return Variant(Failed("更改方案名时不可更改用户或程序"));
  const AnsiString newName = Text(newKey.GetElement({0}));
  if (const AnsiString fault = SchemeNameFault(newName); !fault.empty()) return Variant(Failed(fault));
  TSchemeChange change;
  {
    auto db = FServer.Database();
    change = TSchemeStore(*db).Rename(Text(oldKey.GetElement({0})), newName, user, program);
  }
  switch (change) {
    case TSchemeChange::Done:
      return Variant(AnsiString());
    case TSchemeChange::NotFound:
      return Variant(Failed("此方案不存在!"));
    case TSchemeChange::Exists:
      return Variant(Failed("此方案名称已经存在！"));
  }
  return Variant(AnsiString());
}

// ---- Rights ---------------------------------------------------------------------------

Variant TdmReportCounter::GetPower(const Variant& request) {
  // Needs at least three elements; the first, the database, is not read, only the user at position
  // 1 and the program at position 2.
  if (!IsVector(request) || VarArrayHighBound(request, 1) - VarArrayLowBound(request, 1) < 2)
    throw EOleException("GetPower expects [database, user, program, \"\"]");
  const int low = VarArrayLowBound(request, 1);
  const AnsiString user = Text(request.GetElement({low + 1}));
  const AnsiString program = UpperCase(Text(request.GetElement({low + 2})));
  TUserRights rights;
  {
    auto db = FServer.Database();
    rights = ReadUserRights(*db, user, program);
  }
  // The data limitation travels as a counted list: [number of values, value 1, …].
  const AnsiString separator(1, FieldSeparator);
  // An empty limitation gives a count of 0, so the answer is just [0]; "A" and "B" joined by the
  // separator give [2, "A", "B"].
  const int count = rights.LimitValues.empty() ? 0 : CountDelimitedFields(rights.LimitValues, separator);
  Variant values = VarArrayCreate({0, count}, varVariant);
  values.PutElement({0}, Variant(count));
  for (int i = 1; i <= count; ++i)
    values.PutElement({i}, Variant(GetDelimitedField(rights.LimitValues, separator, i)));
  return VarArrayOf({Variant(program), Variant(rights.Rights), Variant(user), Variant(rights.RightsText),
                     Variant(rights.LimitPrefix), values});
}

// ---- Jobs -----------------------------------------------------------------------------

namespace {

struct TSubmission {
  TJobRecord Job;
  Variant Params;
};

// Checks a job's parameter array from end to end; raises ERefused saying what is wrong.
// A run registration (Request1) does not run on the server, so its program need not be
// registered here.
TSubmission ReadSubmission(const Variant& params, bool registration, TDateTime now,
                           const std::function<AnsiString(const Variant&)>& text) {
  // The parameters have three elements, or five for a periodic job, whose schedule and dynamic
  // fields sit at positions 3 and 4.
  if (!IsVector(params) || VarArrayLowBound(params, 1) != 0 ||
      (VarArrayHighBound(params, 1) != 2 && VarArrayHighBound(params, 1) != 4))
    throw ERefused("作业参数必须是下标 0 到 2 (周期性作业 0 到 4) 的数组");
  const Variant env = params.GetElement({0});
  if (!IsVector(env) || VarArrayLowBound(env, 1) != 1 || VarArrayHighBound(env, 1) < 12)
    throw ERefused("作业参数的环境数组必须是下标 1 到 N (N 至少 12) 的数组");
  const int size = VarArrayHighBound(env, 1);
  // Element 2 of the environment must state the array's own upper bound: a 1-to-12 array must
  // carry 12 there.
  if (IntegerOf(env.GetElement({2}), "环境数组第 2 项") != size)
    throw ERefused("环境数组第 2 项 (" + VarToStr(env.GetElement({2})) + ") 与数组的大小 " + IntToStr(size) +
                   " 不符");
  const int count = IntegerOf(env.GetElement({3}), "条件个数");
  if (count < 0) throw ERefused("条件个数不可为负数");
  // The condition texts and values must each hold exactly count elements, numbered from 1.
  CheckBounds(params.GetElement({1}), 1, count, "条件说明");
  CheckBounds(params.GetElement({2}), 1, count, "条件值");

  TSubmission s;
  TJobRecord& job = s.Job;
  job.Source = registration ? "Request1" : "Request";
  job.ProgramId = UpperCase(Trim(text(env.GetElement({1}))));
  job.CompanyId = Trim(text(env.GetElement({4})));
  job.UserId = Trim(text(env.GetElement({5})));
  job.DatabaseName = Trim(text(env.GetElement({6})));
  // The creation time is only checked to be a date; its value is not kept.
  MomentOf(env.GetElement({7}), "环境数组第 7 项 (建立时间)");
  job.ServerProgId = Trim(text(env.GetElement({8})));
  job.ProgramKind = Trim(text(env.GetElement({9})));
  job.Mode = IntegerOf(env.GetElement({10}), "生成方式");
  const TDateTime runTime = MomentOf(env.GetElement({11}), "运行时间");
  if (job.ProgramId.empty()) throw ERefused("作业参数缺少程序代号");
  if (job.CompanyId.empty() || job.UserId.empty() || job.DatabaseName.empty())
    throw ERefused("作业参数缺少公司、用户或数据库");
  if (job.ProgramKind.empty()) throw ERefused("作业参数缺少程序类别");
  if (job.Mode < 0 || job.Mode > 2) throw ERefused("生成方式必须是 0、1 或 2");
  // ProgramId has been upper-cased, and SameText ignores case, so program "ab01" accepts
  // "AB01S.Class1" or "ab01s.class1".
  if (!SameText(job.ServerProgId, job.ProgramId + "S.Class1"))
    throw ERefused("程序 " + job.ProgramId + " 的服务类应为 " + job.ProgramId + "S.Class1, 而不是 " +
                   job.ServerProgId);
  // Only server runs need the program's server library to be registered and present on disk.
  if (!registration) {
    const AnsiString library = ServerLibraryOf(job.ServerProgId);
    if (library.empty()) throw ERefused("未知的程序 " + job.ProgramId + ": 服务类 " + job.ServerProgId + " 没有登记");
    if (!FileExists(library)) throw ERefused("程序 " + job.ProgramId + " 的服务程序 " + library + " 不存在");
  }

  // Kind "r" alone marks a periodic job, and it must come with exactly the five-element layout.
  const bool periodic = job.ProgramKind == "r";
  if (periodic != (VarArrayHighBound(params, 1) == 4))
    throw ERefused(periodic ? "周期性作业缺少周期性设置或变动字段" : "只有周期性作业 (类别 r) 才有周期性设置");
  // Mode 2 runs at the client's given time; modes 0 and 1 run at submission time.
  job.RunAt = TAppServer::TimeText(job.Mode == 2 ? runTime : now);
  if (periodic && !registration) {
    // The schedule and dynamic fields are read only for server-run periodic jobs; a registration
    // keeps the run time chosen above.
    if (job.Mode != 2) throw ERefused("周期性作业的生成方式必须是 2");
    const TJobSchedule schedule = TJobSchedule::Read(params.GetElement({3}));
    const Variant dynamic = params.GetElement({4});
    if (!IsVector(dynamic) || VarArrayLowBound(dynamic, 1) != 0)
      throw ERefused("变动字段必须是下标 0 到 m 的数组");
    const int settings = IntegerOf(dynamic.GetElement({0}), "变动字段的个数");
    // Element 0 counts the entries after it, so [2, a, b] with upper bound 2 passes.
    if (settings != VarArrayHighBound(dynamic, 1)) throw ERefused("变动字段的个数与数组的大小不符");
    const TDateTime first = schedule.FirstRun(now);
    // The first run the schedule yields must also be allowed by it; otherwise no run could ever be
    // queued.
    if (!schedule.Allows(first, 0)) throw ERefused("周期性设置的范围内没有可运行的时间");
    job.RunAt = TAppServer::TimeText(first);
  }
  s.Params = params;
  return s;
}

// The whole parameter array is serialized and stored with the job as raw bytes.
std::string Encoded(const Variant& v) {
  const TVarBytes bytes = VarToBytes(v);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

Variant TdmReportCounter::Request(const Variant& params) {
  try {
    const TDateTime now = FServer.Clock().Now();
    TSubmission s = ReadSubmission(params, false, now, [this](const Variant& v) { return Text(v); });
    s.Job.Params = Encoded(s.Params);
    s.Job.State = "queued";
    s.Job.SubmittedAt = TAppServer::TimeText(now);
    AnsiString number;
    {
      auto db = FServer.Database();
      // The store issues the request number, given the submission date as yyyymmdd text.
      number = TJobStore(*db).Add(s.Job, FormatDateTime("yyyymmdd", now));
    }
    // Woken only after the block has released the database handle, so the job is added before the
    // runner looks for it.
    FServer.Wake();
    return Variant(number);
  } catch (const std::exception& e) {
    Failed(e.what());
    ServerLog("Request refused: " + AnsiString(e.what()));
    return Variant(AnsiString(RequestFailed));
  }
}

// Registers a run that a client performs itself: the job is stored as running, with start equal to
// submission and the client's computer name, and no runner is woken.
Variant TdmReportCounter::Request1(const Variant& params, const Variant& computerName) {
  try {
    const TDateTime now = FServer.Clock().Now();
    TSubmission s = ReadSubmission(params, true, now, [this](const Variant& v) { return Text(v); });
    s.Job.Params = Encoded(s.Params);
    s.Job.State = "running";
    s.Job.ComputerName = Text(computerName);
    s.Job.SubmittedAt = TAppServer::TimeText(now);
    s.Job.StartedAt = s.Job.SubmittedAt;
    auto db = FServer.Database();
    return Variant(TJobStore(*db).Add(s.Job, FormatDateTime("yyyymmdd", now)));
  } catch (const std::exception& e) {
    Failed(e.what());
    ServerLog("Request1 refused: " + AnsiString(e.what()));
    return Variant(AnsiString(RequestFailed));
  }
}

void TdmReportCounter::UpdateStatus1(const Variant& requestNumber, const Variant& messages, const Variant& when) {
  const AnsiString number = Trim(Text(requestNumber));
  TDateTime at = FServer.Clock().Now();
  // An unreadable time is ignored, leaving the current time as the update's moment.
  try {
    at = MomentOf(when, "");
  } catch (const std::exception&) {
  }
  const AnsiString text = Text(messages);
  bool updated;
  {
    auto db = FServer.Database();
    updated = TJobStore(*db).UpdateRegistered(number, text, TAppServer::TimeText(at));
  }
  // Unlike the scheme methods, an unknown request number raises to the client, while the reason is
  // also stored for ErrorDescript.
  if (!updated) throw EOleException(Failed("No registered run has the request number '" + number + "'"));
}
