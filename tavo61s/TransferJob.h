// One run of the transfer report as its caller describes it: the parameter array (twelve
// elements, seven for a batch run), the fourteen program conditions and the four system
// options of the condition-information array. Reading it checks every value; a value that
// does not fit raises EConditionError naming the condition, before anything is written.
#pragma once

#include "companydb/TransferReport.h"
#include "tavo61s/Suggestion.h"

#include "platform/ole/Variants.h"

#include <array>
#include <vector>

TAVO_EXCEPTION(EConditionError, Exception)

// Sign-off or footer: printed at the end, or on every page.
struct TPrintBlock {
  bool EveryPage = false;
  AnsiString Number;
  std::array<AnsiString, 3> Lines;
  bool IsEmpty() const { return Lines[0].empty() && Lines[1].empty() && Lines[2].empty(); }
};

struct TTransferJob {
  // The parameter array.
  AnsiString RequestNo, SubNo, ExtName, CompanyId, UserId, DatabaseName, ProgramKind;
  int ProductId = 0;
  bool BaseConditions = false;
  AnsiString UICodePage;
  int OutputFlags = 0;  // bit 0 report file, 1 HTML, 2 direct print

  // The program conditions.
  TRequisitionFilter Filter;
  bool RangeCodes = true;  // the requisition codes came as a range
  bool Summary = false;
  bool MakeOrders = false;
  AnsiString DocumentType, OrderDate, Department, Source, Target;
  TQuantityMethod Method = TQuantityMethod::Suggested;
  AnsiString SourceMainFlag;

  // The system options.
  TPrintBlock SignOff, Footer;
  int DateType = 1;
  AnsiString PrintDate;  // "yyyymmdd", empty: the day of the run

  // What the header prints for the conditions: title and the value as the user chose it,
  // both UTF-8. Error messages of EConditionError are UTF-8 too.
  std::vector<std::pair<AnsiString, AnsiString>> ConditionTexts;
};

constexpr int OwnConditionCount = 14;
constexpr int ConditionCount = OwnConditionCount + 4;

// Output flags when the caller sends none: the report file and its HTML, so that the
// designer's queue manager and the web report both find the run.
constexpr int DefaultOutputFlags = 3;

// Reads the parameter array; texts come in the database code page (narrow) or as wide
// texts, which are converted to it.
TTransferJob ReadTransferJob(const Variant& params, unsigned databaseCodePage);

// The designed title of a condition (1 to 18), in UTF-8.
AnsiString ConditionTitle(int index);
// Raises EConditionError saying which condition is wrong and why (UTF-8).
[[noreturn]] void FailCondition(int index, const std::string& what);
