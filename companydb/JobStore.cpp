/*
 * Stores application-server jobs in AppJob and their individual runs in AppJobRun through the
 * company database. Add numbers and inserts a job, and the finders read rows back through ReadJob,
 * whose column order must match JobColumns. MarkRunning, Finish, Cancel and UpdateRegistered move
 * a job between states, while AddRun, FinishRun and Runs record each execution. RequeueInterrupted
 * is the recovery step that returns half-finished Request jobs to the queue.
 */
#include "companydb/JobStore.h"

#include "platform/rtl/SysUtils.h"

const char* EJobNumbersExhausted::ClassName() const { return "EJobNumbersExhausted"; }

namespace {

// The select list shared by every job query. ReadJob reads by position, so any column added,
// removed or moved here must be matched there.
constexpr const char* JobColumns =
    "JobId, RequestNo, Source, ProgramId, ServerProgId, ProgramKind, UserId, CompanyId, DatabaseName, "
    "ComputerName, Mode, RunAt, Params, State, Attempts, RunCount, Message, SubmittedAt, StartedAt, FinishedAt";

// A request number is day * NumbersPerDay + sequence, so each day has sequences 1 to 999999.
constexpr int64_t NumbersPerDay = 1000000;

// Maps a row selected with JobColumns to a record by index. Params is read as raw bytes, not text.
TJobRecord ReadJob(const TDbRow& row) {
  TJobRecord job;
  job.JobId = row[0].AsInteger();
  job.RequestNo = row[1].AsText();
  job.Source = row[2].AsText();
  job.ProgramId = row[3].AsText();
  job.ServerProgId = row[4].AsText();
  job.ProgramKind = row[5].AsText();
  job.UserId = row[6].AsText();
  job.CompanyId = row[7].AsText();
  job.DatabaseName = row[8].AsText();
  job.ComputerName = row[9].AsText();
  job.Mode = static_cast<int>(row[10].AsInteger());
  job.RunAt = row[11].AsText();
  job.Params = row[12].Bytes();
  job.State = row[13].AsText();
  job.Attempts = static_cast<int>(row[14].AsInteger());
  job.RunCount = static_cast<int>(row[15].AsInteger());
  job.Message = row[16].AsText();
  job.SubmittedAt = row[17].AsText();
  job.StartedAt = row[18].AsText();
  job.FinishedAt = row[19].AsText();
  return job;
}

// Appends the caller's where text, which may also carry ORDER BY and LIMIT, after FROM AppJob.
// Returns the first row, or nullopt when nothing matches.
std::optional<TJobRecord> One(TCompanyDatabase& db, const std::string& where, std::initializer_list<TDbValue> params) {
  TDbRow row;
  if (!db.QueryRow("SELECT " + std::string(JobColumns) + " FROM AppJob " + where, params, row)) return std::nullopt;
  return ReadJob(row);
}

// Positional reader for the column list of Runs. Late is true for any nonzero stored value.
TJobRun ReadRun(const TDbRow& row) {
  TJobRun run;
  run.JobId = row[0].AsInteger();
  run.RunNo = static_cast<int>(row[1].AsInteger());
  run.ScheduledAt = row[2].AsText();
  run.StartedAt = row[3].AsText();
  run.FinishedAt = row[4].AsText();
  run.State = row[5].AsText();
  run.Late = row[6].AsInteger() != 0;
  run.Conditions = row[7].Bytes();
  run.Message = row[8].AsText();
  return run;
}

}  // namespace

AnsiString TJobStore::Add(TJobRecord& job, const AnsiString& day) {
  // Reading the largest number and inserting share one transaction. If anything throws, Commit is
  // never reached.
  TDbTransaction transaction(FDatabase);
  TDbRow row;
  // Example: day 7 starts at 7000001.
  int64_t number = StrToInt64(day) * NumbersPerDay + 1;
  // An empty table gives NULL and keeps the day's first number. If the stored maximum is 7000041,
  // the next number is 7000042. If the maximum belongs to a later day 9, numbering continues after
  // it within day 9.
  if (FDatabase.QueryRow("SELECT MAX(RequestNo) FROM AppJob", {}, row) && !row[0].IsNull()) {
    const int64_t last = StrToInt64(row[0].AsText());
    if (last >= number) {
      number = last + 1;
      // A multiple of NumbersPerDay means sequence 999999 was already used. For example, last
      // 7999999 gives 8000000, which would read as day 8's sequence zero, so the method throws
      // instead.
      if (number % NumbersPerDay == 0)
        throw EJobNumbersExhausted("No request numbers are left for the day " +
                                   IntToStr(last / NumbersPerDay));
    }
  }
  job.RequestNo = IntToStr(number);
  FDatabase.Execute(
      "INSERT INTO AppJob (RequestNo, Source, ProgramId, ServerProgId, ProgramKind, UserId, CompanyId, "
      "DatabaseName, ComputerName, Mode, RunAt, Params, State, Attempts, RunCount, Message, SubmittedAt, "
      "StartedAt, FinishedAt) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
      "?17, ?18, ?19)",
      {job.RequestNo, job.Source, job.ProgramId, job.ServerProgId, job.ProgramKind, job.UserId, job.CompanyId,
       job.DatabaseName, job.ComputerName, job.Mode, job.RunAt, TDbValue::Blob(job.Params), job.State,
       job.Attempts, job.RunCount, job.Message, job.SubmittedAt, job.StartedAt, job.FinishedAt});
  // The generated JobId is written back into the caller's record, as RequestNo was.
  job.JobId = FDatabase.LastInsertRowId();
  transaction.Commit();
  return job.RequestNo;
}

std::optional<TJobRecord> TJobStore::Find(const AnsiString& requestNo) {
  return One(FDatabase, "WHERE RequestNo = ?1", {requestNo});
}

std::optional<TJobRecord> TJobStore::FindId(int64_t jobId) { return One(FDatabase, "WHERE JobId = ?1", {jobId}); }

std::optional<TJobRecord> TJobStore::NextQueued() {
  // Only mode 0 jobs of source Request qualify, and the lowest JobId comes first, so the queue
  // runs first in, first out.
  return One(FDatabase, "WHERE State = 'queued' AND Source = 'Request' AND Mode = 0 ORDER BY JobId LIMIT 1", {});
}

std::vector<TJobRecord> TJobStore::DueTimed(const AnsiString& now, int limit) {
  // RunAt and now are text times compared as strings. Ties on RunAt go to the lower JobId, and at
  // most limit rows come back.
  const TDbResult result = FDatabase.Query(
      "SELECT " + std::string(JobColumns) +
          " FROM AppJob WHERE State = 'queued' AND Source = 'Request' AND Mode <> 0 AND RunAt <= ?1 "
          "ORDER BY RunAt, JobId LIMIT ?2",
      {now, limit});
  std::vector<TJobRecord> jobs;
  for (const TDbRow& row : result.Rows) jobs.push_back(ReadJob(row));
  return jobs;
}

AnsiString TJobStore::NextRunAt() {
  TDbRow row;
  // MIN over no rows gives one NULL row, and the empty check covers QueryRow returning nothing.
  // Both cases answer an empty text.
  FDatabase.QueryRow(
      "SELECT MIN(RunAt) FROM AppJob WHERE State = 'queued' AND Source = 'Request' AND Mode <> 0", {}, row);
  return row.empty() || row[0].IsNull() ? AnsiString() : row[0].AsText();
}

void TJobStore::MarkRunning(int64_t jobId, const AnsiString& startedAt) {
  // Attempts is counted up in SQL, not taken from a caller's copy, so each start adds one.
  FDatabase.Execute("UPDATE AppJob SET State = 'running', Attempts = Attempts + 1, StartedAt = ?2 WHERE JobId = ?1",
                    {jobId, startedAt});
}

void TJobStore::Finish(const TJobRecord& job) {
  // Every listed field is overwritten from the record, including Attempts, RunAt and Params. The
  // caller must therefore pass a record with all of them set, not only the changed ones.
  FDatabase.Execute(
      "UPDATE AppJob SET State = ?2, Message = ?3, RunCount = ?4, RunAt = ?5, Params = ?6, FinishedAt = ?7, "
      "Attempts = ?8 WHERE JobId = ?1",
      {job.JobId, job.State, job.Message, job.RunCount, job.RunAt, TDbValue::Blob(job.Params), job.FinishedAt,
       job.Attempts});
}

int TJobStore::RequeueInterrupted() {
  TDbTransaction transaction(FDatabase);
  // Every running run row is failed, whatever its job's source. Both updates share one
  // transaction, so runs and jobs change together.
  FDatabase.Execute(
      "UPDATE AppJobRun SET State = 'failed', Message = 'interrupted: the server stopped during the run' "
      "WHERE State = 'running'");
  const int64_t changed =
      FDatabase.Execute("UPDATE AppJob SET State = 'queued' WHERE State = 'running' AND Source = 'Request'");
  transaction.Commit();
  return static_cast<int>(changed);
}

bool TJobStore::UpdateRegistered(const AnsiString& requestNo, const AnsiString& message,
                                 const AnsiString& finishedAt) {
  // Applies only to jobs whose source is Request1. Returns false when no such job has that number.
  return FDatabase.Execute(
             "UPDATE AppJob SET State = 'done', Message = ?2, FinishedAt = ?3, RunCount = RunCount + 1 "
             "WHERE RequestNo = ?1 AND Source = 'Request1'",
             {requestNo, message, finishedAt}) > 0;
}

bool TJobStore::Cancel(const AnsiString& requestNo, const AnsiString& at) {
  // Only a queued job can be cancelled. A running or finished job, or an unknown number, gives
  // false and nothing changes.
  return FDatabase.Execute(
             "UPDATE AppJob SET State = 'cancelled', FinishedAt = ?2 WHERE RequestNo = ?1 AND State = 'queued'",
             {requestNo, at}) > 0;
}

void TJobStore::AddRun(const TJobRun& run) {
  // Late is stored as 1 or 0, and Conditions as a blob.
  FDatabase.Execute(
      "INSERT INTO AppJobRun (JobId, RunNo, ScheduledAt, StartedAt, FinishedAt, State, Late, Conditions, Message) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
      {run.JobId, run.RunNo, run.ScheduledAt, run.StartedAt, run.FinishedAt, run.State, run.Late ? 1 : 0,
       TDbValue::Blob(run.Conditions), run.Message});
}

void TJobStore::FinishRun(const TJobRun& run) {
  // Only the finish time, state and message change. The row is found by job and run number
  // together.
  FDatabase.Execute(
      "UPDATE AppJobRun SET FinishedAt = ?3, State = ?4, Message = ?5 WHERE JobId = ?1 AND RunNo = ?2",
      {run.JobId, run.RunNo, run.FinishedAt, run.State, run.Message});
}

std::vector<TJobRun> TJobStore::Runs(int64_t jobId) {
  // Returns all runs of the job in run-number order. An unknown job gives an empty list.
  const TDbResult result = FDatabase.Query(
      "SELECT JobId, RunNo, ScheduledAt, StartedAt, FinishedAt, State, Late, Conditions, Message FROM AppJobRun "
      "WHERE JobId = ?1 ORDER BY RunNo",
      {jobId});
  std::vector<TJobRun> runs;
  for (const TDbRow& row : result.Rows) runs.push_back(ReadRun(row));
  return runs;
}
