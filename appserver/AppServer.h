// The application server as one object: its database (the company database it keeps
// schemes and jobs in), its clock, and the scheduler that runs the jobs. The daemon makes
// one; a process that wants the server in process (the loopback case) makes one and
// registers it for CreateOleObject.
#pragma once

#include "appserver/JobRunner.h"
#include "appserver/ServerClock.h"
#include "companydb/CompanyDatabase.h"
#include "platform/ole/ComObj.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

inline constexpr const char* ReportCounterProgId = "DaruzoVirezavI.dmReportCounter";

struct TAppServerSettings {
  // The company database the server keeps its records in.
  AnsiString DatabaseName = "KVTDB01";
  // TavoAppWorker; empty: beside the running program.
  std::string Worker;
  int TimeLimitMs = 30 * 60 * 1000;
  // A job interrupted this many times (the server stopped during its run) fails.
  int MaxAttempts = 3;
  // Timed jobs (modes 1 and 2) run side by side up to this many at once.
  int MaxParallelRuns = 4;
  // What a run's parameter array says where the submitting form would have said it.
  int ProductId = 3;
};

class TAppServer {
public:
  // Opens (and brings up to date) the settings' database in the current prefix.
  TAppServer(TServerClock& clock, TAppServerSettings settings);
  // Over a database already open (tests).
  TAppServer(TServerClock& clock, std::unique_ptr<TCompanyDatabase> database, TAppServerSettings settings);
  ~TAppServer();
  TAppServer(const TAppServer&) = delete;
  TAppServer& operator=(const TAppServer&) = delete;

  TServerClock& Clock() { return FClock; }
  const TAppServerSettings& Settings() const { return FSettings; }

  // The database, for one caller at a time.
  class TAccess {
  public:
    explicit TAccess(TAppServer& server) : FGuard(server.FDbLock), FDb(*server.FDatabase) {}
    TCompanyDatabase& operator*() { return FDb; }
    TCompanyDatabase* operator->() { return &FDb; }

  private:
    std::lock_guard<std::mutex> FGuard;
    TCompanyDatabase& FDb;
  };
  TAccess Database() { return TAccess(*this); }

  // A new server object, one per connection.
  std::shared_ptr<IAutomationObject> CreateServerObject();
  // Makes CreateOleObject("DaruzoVirezavI.dmReportCounter") answer objects of this server;
  // undone when the server goes.
  void RegisterInProcess();

  // ---- Running jobs ----

  // Background threads: the job queue, and the timed jobs as they fall due.
  void Start();
  // Waits for the runs in progress; what is still queued stays queued.
  void Stop();
  // Runs, in the calling thread, every job that is due now: the whole job queue and the
  // timed jobs whose time has come. Answers the number of runs made.
  int RunDue();
  // Something was submitted or the clock moved.
  void Wake();
  // Waits until no run is in progress and nothing is due (bounded by timeoutMs).
  bool WaitIdle(int timeoutMs);

  // Time texts of the store.
  static AnsiString TimeText(TDateTime moment);
  static TDateTime TimeOfText(const AnsiString& text);

private:
  void Recover();
  bool RunNextQueued();
  int RunDueTimed(bool inBackground);
  void RunJob(int64_t jobId);
  void QueueLoop();
  void TimedLoop();
  bool Stopping();
  // A job runs in one place at a time.
  bool Claim(int64_t jobId);
  void Release(int64_t jobId);

  TServerClock& FClock;
  TAppServerSettings FSettings;
  TJobRunner FRunner;
  std::mutex FDbLock;
  std::unique_ptr<TCompanyDatabase> FDatabase;
  // Runs of timed jobs due before this moment were missed while the server was down.
  TDateTime FStartedAt = 0;
  bool FRegistered = false;
  int FClockListener = 0;

  std::mutex FRunLock;
  std::condition_variable FRunSignal;
  bool FStopping = false;
  std::atomic<bool> FStopFlag{false};
  int FActiveRuns = 0;
  std::set<int64_t> FRunning;
  std::thread FQueueThread, FTimedThread;
};
