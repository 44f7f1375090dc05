// The demonstration company "KVT01": factories, warehouses, items with stock,
// requisitions over the last months, document types with user rights, departments,
// footers and sign-offs, users and settings. The same options and reference date give
// the same rows every time.
#pragma once

#include "companydb/CompanyDatabase.h"

#include <cstdint>

struct TDemoOptions {
  // Requisition lines to lay out (0: a few thousand); a million takes seconds.
  int64_t RequisitionLines = 0;
  // The day the months of requisitions lead up to (0: today).
  TDateTime Today = 0;
};

struct TDemoSummary {
  int Factories = 0;
  int Warehouses = 0;
  int Items = 0;
  int StockRows = 0;
  int64_t Requisitions = 0;
  int64_t RequisitionLines = 0;
  int64_t ApprovedRequisitions = 0;
  int Users = 0;
  AnsiString FirstDate, LastDate;  // "yyyymmdd"
};

inline constexpr const char* DemoCompanyId = "KVT01";
inline constexpr const char* DemoDatabaseName = "KVTDB01";
inline constexpr int64_t DefaultDemoRequisitionLines = 2400;

// Lays the demo company out in one transaction, replacing the demo tables' rows of an
// earlier layout; condition schemes and anything else users saved stay. A database
// that holds another company is refused (EDatabaseError) and left unchanged.
TDemoSummary LayOutDemoData(TCompanyDatabase& database, const TDemoOptions& options = {});
