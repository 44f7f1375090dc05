// Runs one job through a program's server library in a worker process of its own
// (TavoAppWorker), so that a library which crashes or hangs fails its job and nothing
// else. The worker gets the parameter array on its standard input and answers on its
// standard output, both in the binary variant encoding:
//   in:  [ProgID of the server class, the parameter array]
//   out: [True when the run succeeded, the message text]
// A worker that runs past the time limit is killed.
#pragma once

#include "platform/ole/Variants.h"
#include "platform/rtl/System.h"

#include <atomic>
#include <string>

struct TRunOutcome {
  bool Succeeded = false;
  AnsiString Message;
  bool Interrupted = false;  // stopped because the server is stopping, not the job's fault
};

class TJobRunner {
public:
  // worker: the Linux path of TavoAppWorker.
  TJobRunner(std::string worker, int timeLimitMs) : FWorker(std::move(worker)), FTimeLimitMs(timeLimitMs) {}

  // A run in progress when *stop becomes true is stopped and answered as interrupted.
  TRunOutcome Run(const AnsiString& serverProgId, const Variant& params,
                  const std::atomic<bool>* stop = nullptr) const;

  const std::string& Worker() const { return FWorker; }
  int TimeLimitMs() const { return FTimeLimitMs; }

  // TavoAppWorker beside the running program.
  static std::string WorkerBesideProgram();

private:
  std::string FWorker;
  int FTimeLimitMs;
};

// The worker's side: finds the server library of a ProgID in the registry
// (HKEY_CLASSES_ROOT\<ProgID>\InprocServer32), loads it, asks its GetSvrController for a
// controller and runs the job. Never raises.
TRunOutcome RunServerLibrary(const AnsiString& serverProgId, const Variant& params);

// The Windows path of the library registered for a ProgID; "" when none is.
AnsiString ServerLibraryOf(const AnsiString& serverProgId);
