/*
 * Drives the job scheduler over a company database: jobs are read from the job store, claimed in
 * memory so each runs in one place at a time within this process, handed to the job runner's
 * worker process, and their outcomes and next run times written back. Two background threads share
 * FRunLock and FRunSignal: one drains the queue one job at a time, the other starts due timed jobs
 * on detached threads up to MaxParallelRuns. Claim and Release keep FRunning and FActiveRuns,
 * which Stop and WaitIdle wait on. All database use goes through Database(), which holds FDbLock
 * for the life of the access object, so those scopes are kept short.
 */
#include "appserver/AppServer.h"

#include "appserver/JobSchedule.h"
#include "appserver/ServerLog.h"
#include "appserver/dmReportCounter.h"
#include "companydb/JobStore.h"
#include "module/entry/SvrController.h"
#include "module/services/LibStrs.h"
#include "platform/ole/VarStream.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

#include <cmath>
#include <cstdio>

namespace {

// Encodes a variant in the binary variant encoding into a std::string so it can be stored in a job
// or run record; FromBytes decodes it again.
std::string Bytes(const Variant& v) {
  const TVarBytes bytes = VarToBytes(v);
  return std::string(bytes.begin(), bytes.end());
}

Variant FromBytes(const std::string& bytes) {
  // The string's characters are viewed as bytes for the decoder, through a span over the string's
  // own storage.
  return VarFromBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::unique_ptr<TCompanyDatabase> OpenServerDatabase(const AnsiString& name) {
  auto db = TCompanyDatabase::Open(name);
  // A commit reaches the operating system before it is answered, which is what a server
  // killed at any moment needs; syncing the disk on every commit would cost every request
  // a disk flush.
  db->Execute("PRAGMA synchronous=NORMAL");
  return db;
}

Variant EnvElement(const Variant& env, int index) {
  // Answers an empty string instead of raising when the index lies outside the array's first
  // dimension, so a shorter environment array still yields a parameter.
  if (index < VarArrayLowBound(env, 1) || index > VarArrayHighBound(env, 1)) return Variant(AnsiString());
  return env.GetElement({index});
}

// What the program's server library is handed for one run, as the option form hands it
// in process: texts narrowed to the client's code page.
Variant RunParameters(const TJobRecord& job, const Variant& env, const Variant& conditions, int runNo,
                      int productId) {
  const AnsiString kind = UpperCase(job.ProgramKind);
  // The first eight characters of the request number followed by the run number padded to four
  // digits: request "ABCDEFGH-X" on run 12 gives "ABCDEFGH0012"; a request number shorter than
  // eight is taken whole.
  const AnsiString subNumber = job.RequestNo.substr(0, 8) + Format("%.4d", {runNo});
  const Variant narrowConditions = VarToCodePage(conditions, 936);
  // Kind "B" gets the batch layout; every other kind gets the full layout, which also carries the
  // environment's element 14, a run kind, the program kind, base conditions and the process's code
  // page as text.
  if (kind == "B") {
    Variant p = VarArrayCreate({0, SvrBatchParam::Count - 1}, varVariant);
    p.PutElement({SvrBatchParam::RequestNumber}, Variant(job.RequestNo));
    p.PutElement({SvrBatchParam::CompanyId}, Variant(job.CompanyId));
    p.PutElement({SvrBatchParam::UserId}, Variant(job.UserId));
    p.PutElement({SvrBatchParam::Conditions}, narrowConditions);
    p.PutElement({SvrBatchParam::DatabaseName}, Variant(job.DatabaseName));
    p.PutElement({SvrBatchParam::SubNumber}, Variant(subNumber));
    p.PutElement({SvrBatchParam::ProductId}, Variant(productId));
    return p;
  }
  Variant p = VarArrayCreate({0, SvrParam::Count - 1}, varVariant);
  p.PutElement({SvrParam::RequestNumber}, Variant(job.RequestNo));
  p.PutElement({SvrParam::ExtName}, Variant(VarToStr(EnvElement(env, 14))));
  p.PutElement({SvrParam::CompanyId}, Variant(job.CompanyId));
  p.PutElement({SvrParam::UserId}, Variant(job.UserId));
  p.PutElement({SvrParam::DatabaseName}, Variant(job.DatabaseName));
  p.PutElement({SvrParam::Conditions}, narrowConditions);
  p.PutElement({SvrParam::RunKind}, Variant(1));
  p.PutElement({SvrParam::ProgramKind}, Variant(kind));
  p.PutElement({SvrParam::SubNumber}, Variant(subNumber));
  p.PutElement({SvrParam::ProductId}, Variant(productId));
  p.PutElement({SvrParam::BaseConditions}, Variant(1));
  p.PutElement({SvrParam::CodePage}, Variant(IntToStr(GetACP())));
  return p;
}

}  // namespace

TAppServer::TAppServer(TServerClock& clock, TAppServerSettings settings)
    : TAppServer(clock, OpenServerDatabase(settings.DatabaseName), settings) {}

// Recover runs before the clock listener is added, so FStartedAt is set and interrupted jobs are
// requeued before any wake can arrive; no thread runs jobs until Start is called.
TAppServer::TAppServer(TServerClock& clock, std::unique_ptr<TCompanyDatabase> database,
                       TAppServerSettings settings)
    : FClock(clock),
      FSettings(std::move(settings)),
      FRunner(FSettings.Worker.empty() ? TJobRunner::WorkerBesideProgram() : FSettings.Worker,
              FSettings.TimeLimitMs),
      FDatabase(std::move(database)) {
  Recover();
  FClockListener = FClock.AddListener([this] { Wake(); });
}

TAppServer::~TAppServer() {
  // Stop comes first, so no loop or run still uses this object when the listener and the COM
  // factory that capture it are removed.
  Stop();
  FClock.RemoveListener(FClockListener);
  if (FRegistered) UnregisterComFactory(ReportCounterProgId);
}

AnsiString TAppServer::TimeText(TDateTime moment) { return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", moment); }

// Reverse of TimeText; all seven fields must be present, so a text without milliseconds raises
// EConvertError rather than giving a partial time.
TDateTime TAppServer::TimeOfText(const AnsiString& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d", &y, &mo, &d, &h, &mi, &s, &ms) != 7)
    throw EConvertError("'" + text + "' is not a time of the job store");
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}

std::shared_ptr<IAutomationObject> TAppServer::CreateServerObject() {
  return std::make_shared<TdmReportCounter>(*this);
}

void TAppServer::RegisterInProcess() {
  RegisterComFactory(ReportCounterProgId, [this] { return CreateServerObject(); });
  FRegistered = true;
}

void TAppServer::Recover() {
  // FStartedAt is what RunJob compares scheduled times with to mark late runs, so it is taken at
  // each construction.
  FStartedAt = FClock.Now();
  auto db = Database();
  TJobStore(*db).RequeueInterrupted();
}

// ---- Running jobs ---------------------------------------------------------------------

void TAppServer::Wake() { FRunSignal.notify_all(); }

bool TAppServer::Stopping() {
  // Read under the lock because the loops check it outside it, between their own lock scopes.
  std::lock_guard guard(FRunLock);
  return FStopping;
}

void TAppServer::Start() {
  {
    std::lock_guard guard(FRunLock);
    // A joinable queue thread means Start already ran, so a second call does nothing; after Stop
    // has joined both threads the flags are reset and the server can start again.
    if (FQueueThread.joinable()) return;
    FStopping = false;
    FStopFlag = false;
  }
  FQueueThread = std::thread([this] { QueueLoop(); });
  FTimedThread = std::thread([this] { TimedLoop(); });
}

void TAppServer::Stop() {
  {
    std::lock_guard guard(FRunLock);
    // FStopping is what the loops and the timed slot wait check; FStopFlag is the atomic the
    // runner polls without the lock.
    FStopping = true;
    FStopFlag = true;
  }
  FRunSignal.notify_all();
  // Detached timed runs are never joined; the wait on FActiveRuns below is what keeps this object
  // alive until each of them has called Release.
  if (FQueueThread.joinable()) FQueueThread.join();
  if (FTimedThread.joinable()) FTimedThread.join();
  std::unique_lock lock(FRunLock);
  // Runs in progress see the stop within a tenth of a second and kill their workers.
  FRunSignal.wait(lock, [this] { return FActiveRuns == 0; });
}

int TAppServer::RunDue() {
  // Drains the queue first, then runs the timed jobs in the calling thread, one after another with
  // no parallel limit.
  int runs = 0;
  while (RunNextQueued()) ++runs;
  return runs + RunDueTimed(false);
}

bool TAppServer::Claim(int64_t jobId) {
  std::lock_guard guard(FRunLock);
  // The insert fails when the id is already in FRunning, as when the queue thread and a RunDue
  // caller pick the same job; the loser skips it. FActiveRuns counts claims, so each successful
  // Claim needs exactly one Release.
  if (!FRunning.insert(jobId).second) return false;
  ++FActiveRuns;
  return true;
}

void TAppServer::Release(int64_t jobId) {
  {
    std::lock_guard guard(FRunLock);
    FRunning.erase(jobId);
    --FActiveRuns;
  }
  // Notified after the lock is dropped, so Stop, WaitIdle and the timed loop's slot wait re-check
  // their conditions.
  FRunSignal.notify_all();
}

bool TAppServer::RunNextQueued() {
  std::optional<TJobRecord> job;
  {
    auto db = Database();
    job = TJobStore(*db).NextQueued();
  }
  // The database access is released before the run, since RunJob takes it again; a job already
  // claimed elsewhere answers false, which ends RunDue's drain and sends QueueLoop to its
  // one-second wait.
  if (!job || !Claim(job->JobId)) return false;
  RunJob(job->JobId);
  Release(job->JobId);
  return true;
}

int TAppServer::RunDueTimed(bool inBackground) {
  std::vector<TJobRecord> due;
  {
    auto db = Database();
    // At most 64 due jobs per call; any further ones are found on the next pass.
    due = TJobStore(*db).DueTimed(TimeText(FClock.Now()), 64);
  }
  int runs = 0;
  for (const TJobRecord& job : due) {
    if (inBackground) {
      std::unique_lock lock(FRunLock);
      // In the background, each job waits for a free slot below MaxParallelRuns or for stop; a
      // stop ends the batch without starting the remaining jobs.
      FRunSignal.wait(lock, [this] { return FStopping || FActiveRuns < FSettings.MaxParallelRuns; });
      if (FStopping) break;
    }
    // Claimed only after the slot wait; a job already running is skipped without counting as a
    // run.
    if (!Claim(job.JobId)) continue;
    ++runs;
    if (inBackground) {
      std::thread([this, id = job.JobId] {
        RunJob(id);
        Release(id);
      }).detach();
    } else {
      RunJob(job.JobId);
      Release(job.JobId);
    }
  }
  return runs;
}

void TAppServer::QueueLoop() {
  while (!Stopping()) {
    try {
      // A job run goes straight to the next one without waiting; an empty queue, a claimed job or
      // an error waits up to a second, or less when Wake or Release signals.
      if (RunNextQueued()) continue;
    } catch (const std::exception& e) {
      ServerLog("job queue: " + AnsiString(e.what()));
    }
    std::unique_lock lock(FRunLock);
    FRunSignal.wait_for(lock, std::chrono::seconds(1));
  }
}

void TAppServer::TimedLoop() {
  while (!Stopping()) {
    AnsiString next;
    try {
      RunDueTimed(true);
      auto db = Database();
      next = TJobStore(*db).NextRunAt();
    } catch (const std::exception& e) {
      ServerLog("timed jobs: " + AnsiString(e.what()));
    }
    // With the system's time, sleep until the next job is due (a second at most, so a
    // change of the system clock is noticed); a clock that was set wakes the loop itself.
    int64_t waitMs = 1000;
    if (!next.empty() && !FClock.IsSet()) {
      // Days to milliseconds: a job due a quarter second from now gives 250 ms; a time already
      // past clamps to 1 ms and anything beyond a second to 1000.
      const double ms = (TimeOfText(next) - FClock.Now()) * 86400000.0;
      waitMs = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(ms)), 1, 1000);
    }
    std::unique_lock lock(FRunLock);
    // Checked under the same lock as the wait, so a Stop that notified after the loop's own check
    // is not slept through.
    if (FStopping) break;
    FRunSignal.wait_for(lock, std::chrono::milliseconds(waitMs));
  }
}

bool TAppServer::WaitIdle(int timeoutMs) {
  // Polls every 10 ms: idle needs no active run, no queued job and no timed job due at or before
  // now. Time texts compare as strings because their fixed-width format sorts in time order.
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    bool idle;
    {
      std::lock_guard guard(FRunLock);
      idle = FActiveRuns == 0;
    }
    if (idle) {
      auto db = Database();
      TJobStore store(*db);
      const AnsiString next = store.NextRunAt();
      idle = !store.NextQueued() && (next.empty() || next > TimeText(FClock.Now()));
    }
    if (idle) return true;
    std::unique_lock lock(FRunLock);
    FRunSignal.wait_for(lock, std::chrono::milliseconds(10));
  }
  return false;
}

void TAppServer::RunJob(int64_t jobId) {
  TJobRecord job;
  {
    auto db = Database();
    auto found = TJobStore(*db).FindId(jobId);
    // The job is re-read by id and skipped unless still queued, so a job whose state changed
    // between selection and claim is not run again.
    if (!found || found->State != "queued") return;
    job = *found;
  }
  const TDateTime scheduled = TimeOfText(job.RunAt);
  const bool periodic = job.ProgramKind == "r";
  const int runNo = job.RunCount + 1;
  TJobRun run;
  run.JobId = job.JobId;
  run.RunNo = runNo;
  run.ScheduledAt = job.RunAt;
  // Only mode 2 jobs whose scheduled time lies before this server's start are marked late.
  run.Late = job.Mode == 2 && scheduled < FStartedAt;

  Variant params, conditions, runParams;
  // A refusal still records a run, which ends as failed, but no worker is started for it.
  AnsiString refusal;
  try {
    params = FromBytes(job.Params);
    // Element 0 of the stored parameters is the environment, 2 the conditions and 3 the schedule
    // that TJobSchedule reads.
    conditions = params.GetElement({2});
    if (periodic) {
      // The day of this run is the base of the dynamic dates: "last month" is the month
      // before this run's day, on every run.
      Variant dynamic = VarArrayCreate({1, 3}, varVariant);
      dynamic.PutElement({1}, conditions);
      dynamic.PutElement({2}, params.GetElement({3}));
      dynamic.PutElement({3}, params.GetElement({4}));
      const Variant moved = ApplyDynamicDates(dynamic, FormatDateTime("yyyymmdd", scheduled));
      if (!VarIsArray(moved))
        refusal = "The dynamic dates of the job cannot be applied to its conditions";
      else {
        conditions = moved;
        // The moved conditions are written back into params, which is stored with the job after a
        // periodic run.
        params.PutElement({2}, conditions);
      }
    }
    runParams = RunParameters(job, params.GetElement({0}), conditions, runNo, FSettings.ProductId);
  } catch (const std::exception& e) {
    refusal = "The stored job cannot be read: " + AnsiString(e.what());
  }
  // Checked after the read, so this refusal replaces any read error; Attempts is reset to zero
  // whenever a periodic job is rescheduled.
  if (job.Attempts >= FSettings.MaxAttempts)
    refusal = "The job was interrupted " + IntToStr(job.Attempts) + " times and is given up";

  run.StartedAt = TimeText(FClock.Now());
  run.State = "running";
  // Conditions are stored when there are any, or on a refusal; an encoding error leaves them empty
  // rather than stopping the run from being recorded.
  if (!refusal.empty() || !VarIsEmpty(conditions)) {
    try {
      run.Conditions = Bytes(conditions);
    } catch (const std::exception&) {
    }
  }
  {
    auto db = Database();
    // Marking the job running and adding its run commit together, so the store never shows one
    // without the other.
    TDbTransaction transaction(*db);
    TJobStore store(*db);
    store.MarkRunning(job.JobId, run.StartedAt);
    store.AddRun(run);
    transaction.Commit();
  }

  const TRunOutcome outcome =
      refusal.empty() ? FRunner.Run(job.ServerProgId, runParams, &FStopFlag) : TRunOutcome{false, refusal};

  run.FinishedAt = TimeText(FClock.Now());
  run.State = outcome.Succeeded ? "done" : "failed";
  run.Message = outcome.Message;
  job.Message = outcome.Message;
  job.FinishedAt = run.FinishedAt;
  // MarkRunning counted this start.
  job.Attempts += 1;
  // An interrupted job keeps its RunAt and RunCount, while its Attempts grows, so after
  // MaxAttempts interruptions the next pick refuses it.
  if (outcome.Interrupted) {
    // Not the job's fault: it runs again when the server is back.
    job.State = "queued";
  } else if (periodic && refusal.empty()) {
    // A periodic run reschedules whether it succeeded or failed; only a refusal or an interruption
    // keeps it out of this branch.
    job.RunCount = runNo;
    job.Params = Bytes(params);
    try {
      const TJobSchedule schedule = TJobSchedule::Read(params.GetElement({3}));
      // Occurrences missed while this run was late are not made up one by one.
      const TDateTime next = schedule.NextNotBefore(scheduled, FClock.Now());
      // Allows gets the run count including this run: with a limit of 3, the third run sets
      // RunCount to 3, and 3 < 3 ends the job as done.
      if (schedule.Allows(next, job.RunCount)) {
        job.State = "queued";
        job.RunAt = TimeText(next);
        job.Attempts = 0;
      } else {
        job.State = "done";
      }
    } catch (const std::exception& e) {
      job.State = "failed";
      job.Message = "The schedule of the job cannot be read: " + AnsiString(e.what());
    }
  } else {
    // One-off jobs and refused periodic jobs end here.
    job.RunCount = runNo;
    job.State = outcome.Succeeded ? "done" : "failed";
  }
  auto db = Database();
  // The run and the job are finished in one transaction; the failure is logged only after the
  // commit.
  TDbTransaction transaction(*db);
  TJobStore store(*db);
  store.FinishRun(run);
  store.Finish(job);
  transaction.Commit();
  if (!outcome.Succeeded)
    ServerLog("job " + job.RequestNo + " run " + IntToStr(runNo) + " failed: " + outcome.Message);
}
