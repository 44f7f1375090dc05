// The server controller of TAVO61: one run reads the job, checks its conditions, computes
// the detail or summary report, makes the transfer orders when asked, writes the outputs
// into the server's report folder and stores the report under its main-table name.
#pragma once

#include "module/entry/SvrController.h"

#include <string>
#include <vector>

class TTavo61SvrController : public TSvrController {
public:
  WideString GetVersion() override;
  WideString GetProgramId() override;
  WideString GetMessageText() override;
  // Raises Exception with the message text when the run fails; nothing is written then.
  void Run(const Variant& params) override;

  // The day the run counts as today (print date, file times); 0 = the clock's.
  TDateTime Today = 0;

private:
  void Execute(const Variant& params);
  std::vector<std::string> FMessages;  // UTF-8
};

// The report's name: program, request number, sub-number and extension joined.
AnsiString ReportMainTable(const AnsiString& programId, const AnsiString& requestNo, const AnsiString& subNo,
                           const AnsiString& extName);
