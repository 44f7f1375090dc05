// What the material-requisition transfer report reads and writes: the requisition lines of
// a selection (one by one or grouped by item and warehouse), the master data it checks its
// conditions against, the transfer orders of a run and the stored reports. Texts in and
// out are in the database code page.
#pragma once

#include "companydb/CompanyData.h"

#include <optional>
#include <vector>

// A condition that is a range with open ends (an empty bound is open) or a list of values.
struct TCodeSelection {
  bool IsList = false;
  AnsiString Begin, End;
  std::vector<AnsiString> Items;
  bool SelectsAll() const { return IsList ? Items.empty() : Begin.empty() && End.empty(); }
};

struct TRequisitionCode {
  AnsiString Type, Number;
};

struct TRequisitionCodeSelection {
  bool IsList = false;
  std::optional<TRequisitionCode> Begin, End;
  std::vector<TRequisitionCode> Items;
};

enum class TApprovalFilter { Approved = 1, NotApproved = 2, All = 3 };

struct TRequisitionFilter {
  AnsiString Factory;  // empty: every factory
  TCodeSelection Warehouses;
  TRequisitionCodeSelection Codes;
  TApprovalFilter Approval = TApprovalFilter::NotApproved;
  AnsiString DateFrom, DateTo;  // "yyyymmdd", empty for an open end
};

// One requisition line with its item and the stock of the requisition's warehouse.
struct TRequisitionLine {
  AnsiString Type, Number, Date, Factory, Warehouse;
  int Line = 0;
  AnsiString Item, ItemName, Specification, Unit;
  double Required = 0, Issued = 0, Stock = 0;
};

// The lines of one item and one requisition warehouse, summed.
struct TRequisitionGroup {
  AnsiString Item, Factory, Warehouse;
  AnsiString ItemName, Specification, Unit;
  double Required = 0, Issued = 0;
  double Outstanding = 0;  // the sum of every line's required less issued, never below zero
  double Stock = 0;
  int64_t Lines = 0;
};

struct TTransferOrderLine {
  AnsiString Item;
  double Quantity = 0;
};

struct TTransferOrder {
  AnsiString DocumentType, Date, Department, Source, Target, Factory, UserId;
  AnsiString RequestNo, SubNo;
  std::vector<TTransferOrderLine> Lines;
  AnsiString Number;  // filled when written
};

struct TStoredReport {
  AnsiString MainTable, ProgramId, RequestNo, SubNo, ExtName, CompanyId, UserId, Title;
  AnsiString PdfFile, HtmlFile;  // Windows paths
  int Pages = 0;
  int64_t RowCount = 0;
  AnsiString Message, CreatedAt;
};

class TTransferReportData {
public:
  explicit TTransferReportData(TCompanyData& data);
  unsigned CodePage() const { return FDb.CodePage(); }

  // Every selected line, in no particular order.
  std::vector<TRequisitionLine> Lines(const TRequisitionFilter& filter);
  // The selected lines grouped by item and requisition warehouse (and factory).
  std::vector<TRequisitionGroup> Groups(const TRequisitionFilter& filter);

  double Stock(const AnsiString& item, const AnsiString& warehouse);
  // The main warehouse of a factory, "" when it has none.
  AnsiString MainWarehouse(const AnsiString& factory);
  // The warehouse's factory; false when there is no such warehouse.
  bool Warehouse(const AnsiString& code, AnsiString& factory);
  bool Factory(const AnsiString& code, AnsiString& name);
  // A document type of kind "12" that the user may use.
  bool TransferDocumentType(const AnsiString& type, const AnsiString& userId, AnsiString& name);
  bool Department(const AnsiString& code, AnsiString& name);
  AnsiString CompanyName(const AnsiString& companyId);

  // The orders a run (request and sub-number) made, in number order, with their lines.
  std::vector<TTransferOrder> OrdersOfRun(const AnsiString& requestNo, const AnsiString& subNo);
  // Numbers and writes the orders in one transaction: all of them or none.
  void WriteOrders(std::vector<TTransferOrder>& orders);

  void SaveReport(const TStoredReport& report);  // replaces one of the same name
  bool FindReport(const AnsiString& mainTable, TStoredReport& report);

private:
  TCompanyData& FData;
  TCompanyDatabase& FDb;
  std::optional<TDbStatement> FStock;  // asked once per group: prepared once
};
