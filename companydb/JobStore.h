// The application server's jobs (table AppJob) and their runs (AppJobRun). Every change
// is committed before the call returns, so what a caller has been told survives the
// process. Times are texts "yyyy-mm-dd hh:nn:ss.zzz", which sort as they compare.
#pragma once

#include "companydb/CompanyDatabase.h"

#include <optional>
#include <string>
#include <vector>

struct TJobRecord {
  int64_t JobId = 0;
  AnsiString RequestNo;
  AnsiString Source;  // "Request" or "Request1"
  AnsiString ProgramId, ServerProgId, ProgramKind;
  AnsiString UserId, CompanyId, DatabaseName, ComputerName;
  int Mode = 0;
  AnsiString RunAt;
  std::string Params;  // binary variant encoding
  AnsiString State;    // queued, running, done, failed, cancelled
  int Attempts = 0;  // starts of the current run, interrupted ones included
  int RunCount = 0;
  AnsiString Message;
  AnsiString SubmittedAt, StartedAt, FinishedAt;
};

struct TJobRun {
  int64_t JobId = 0;
  int RunNo = 0;
  AnsiString ScheduledAt, StartedAt, FinishedAt;
  AnsiString State;  // running, done, failed
  bool Late = false;
  std::string Conditions;
  AnsiString Message;
};

TAVO_EXCEPTION(EJobNumbersExhausted, EDatabaseError)

class TJobStore {
public:
  explicit TJobStore(TCompanyDatabase& database) : FDatabase(database) {}

  // Gives the job the next request number of day ("yyyymmdd") and stores it, in one
  // transaction. Numbers increase even when day goes back: a day before the last
  // number's day continues that day's numbers. Raises EJobNumbersExhausted after a
  // million numbers of one day.
  AnsiString Add(TJobRecord& job, const AnsiString& day);

  std::optional<TJobRecord> Find(const AnsiString& requestNo);
  std::optional<TJobRecord> FindId(int64_t jobId);
  // The oldest queued job of the job queue (mode 0).
  std::optional<TJobRecord> NextQueued();
  // Queued timed jobs (modes 1 and 2) due at now, earliest first.
  std::vector<TJobRecord> DueTimed(const AnsiString& now, int limit);
  // The earliest run time of a queued timed job, "" when none waits.
  AnsiString NextRunAt();

  // running, Attempts + 1, StartedAt.
  void MarkRunning(int64_t jobId, const AnsiString& startedAt);
  // The end of a run: the job's new state, message, times, attempts and run count; a
  // periodic job goes back to queued with its next run time and its rewritten parameters.
  void Finish(const TJobRecord& job);
  // Jobs left running by a server that stopped without finishing them go back to the
  // queue; answers how many.
  int RequeueInterrupted();
  // A registered run's result.
  bool UpdateRegistered(const AnsiString& requestNo, const AnsiString& message, const AnsiString& finishedAt);
  bool Cancel(const AnsiString& requestNo, const AnsiString& at);

  void AddRun(const TJobRun& run);
  void FinishRun(const TJobRun& run);
  std::vector<TJobRun> Runs(int64_t jobId);

private:
  TCompanyDatabase& FDatabase;
};
