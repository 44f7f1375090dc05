// The controller of a program's server library ("<ProgramId>S.dll", export
// GetSvrController): the object that produces a program's output from a job.
//
// Three parties meet through this one header: the option form, which runs the library in
// process; the application server's job runner, which runs it in a worker process; and
// every program server library, which implements it. It sits beside the host's header
// because it is the other half of the module's outside protocol, and it needs nothing but
// Variant, so the runner and the libraries include it without taking in the module.
#pragma once

#include "platform/ole/Variants.h"
#include "platform/rtl/System.h"

// Callers reach the operations by their position, so their order never changes; new
// operations go after Run. The caller deletes the controller after use.
class TSvrController {
public:
  virtual ~TSvrController() = default;
  // The library's version text.
  virtual WideString GetVersion() = 0;
  // The program identifier the library serves ("TAVO61").
  virtual WideString GetProgramId() = 0;
  // What the last run has to say: its messages, or why it failed.
  virtual WideString GetMessageText() = 0;
  // Runs one job with the parameter array below; raises when the job fails.
  virtual void Run(const Variant& params) = 0;
};

// The export: a new controller, or nullptr when the library cannot make one.
using TGetSvrController = TSvrController* (*)();

// The parameter array handed to Run (lower bound 0) for every program kind but batch.
namespace SvrParam {
constexpr int RequestNumber = 0;
constexpr int ExtName = 1;
constexpr int CompanyId = 2;
constexpr int UserId = 3;
constexpr int DatabaseName = 4;
constexpr int Conditions = 5;   // the condition-information array of the job
constexpr int RunKind = 6;      // the integer the caller passes (1)
constexpr int ProgramKind = 7;  // upper case
constexpr int SubNumber = 8;    // first eight characters of the request number + "0001"
constexpr int ProductId = 9;
constexpr int BaseConditions = 10;  // 0 or 1
constexpr int CodePage = 11;        // the user-interface code page text: "936", "950", "437"
constexpr int Count = 12;
// Optional, after the fixed elements: the job's output flags (environment element 13), which
// a caller that has them may pass; the library chooses its own otherwise.
constexpr int OutputFlags = 12;
}  // namespace SvrParam

// The parameter array of a batch program (kind "B").
namespace SvrBatchParam {
constexpr int RequestNumber = 0;
constexpr int CompanyId = 1;
constexpr int UserId = 2;
constexpr int Conditions = 3;
constexpr int DatabaseName = 4;
constexpr int SubNumber = 5;
constexpr int ProductId = 6;
constexpr int Count = 7;
constexpr int OutputFlags = 7;  // optional, as above
}  // namespace SvrBatchParam
