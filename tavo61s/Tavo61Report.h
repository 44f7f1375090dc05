// The transfer report's computation: the selected lines with their suggested transfer
// quantities (detail), the same summed per item and source and target warehouse (summary),
// the transfer orders they make, and the report document of either layout.
#pragma once

#include "tavo61s/ReportDocument.h"
#include "tavo61s/TransferJob.h"

#include <map>

struct TDetailLine : TRequisitionLine {
  AnsiString Source, Target;
  double SourceStock = 0, Outstanding = 0, Suggested = 0;
};

struct TSummaryLine {
  AnsiString Item, ItemName, Specification, Unit, Factory, Source, Target;
  double Required = 0, Issued = 0, Outstanding = 0, Stock = 0, SourceStock = 0, Suggested = 0;
  int64_t Lines = 0;
};

class TTransferComputation {
public:
  TTransferComputation(TTransferReportData& data, const TTransferJob& job);

  // Checks the conditions against the master data; raises EConditionError naming the one
  // that does not fit.
  void CheckConditions();

  // In requisition order (type, number, line).
  std::vector<TDetailLine> Detail();
  // In source, target and item order.
  std::vector<TSummaryLine> Summary();
  // One order per source and target pair, one line per item with a suggestion; pairs whose
  // source is the target or unknown have nothing to transfer.
  std::vector<TTransferOrder> Orders(const std::vector<TSummaryLine>& summary) const;

private:
  AnsiString SourceOf(const AnsiString& factory);
  AnsiString TargetOf(const AnsiString& warehouse) const;

  TTransferReportData& FData;
  const TTransferJob& FJob;
  std::map<AnsiString, AnsiString> FMainWarehouses;
};

// Texts of the report document: the database's in its code page, the report's own UTF-8.
struct TReportContext {
  AnsiString CompanyName;
  unsigned CodePage = 936;
  AnsiString DateSeparator = "/";
  TDateTime Today = 0;  // the print date when the job names none
};

TReportDocument DetailDocument(const TTransferJob& job, const TReportContext& context,
                               const std::vector<TDetailLine>& lines);
TReportDocument SummaryDocument(const TTransferJob& job, const TReportContext& context,
                                const std::vector<TSummaryLine>& lines);

// A quantity as the report prints it: up to three decimals, no trailing zeros.
std::string QuantityText(double value);
