/*
 * Reads material requisitions for the transfer report, writes the transfer orders made from them
 * and stores report records. TSelectionSql turns a requisition filter into a WHERE clause over the
 * header MOCTC h joined with the detail MOCTD d, binding every value as a numbered parameter.
 * Lines and Groups append that clause to their queries and pass its parameters. The smaller
 * methods look up stock, warehouses and names, while OrdersOfRun, WriteOrders and the report
 * methods read and write INVTA, INVTB and AppReport.
 */
#include "companydb/TransferReport.h"

#include "platform/rtl/SysUtils.h"

#include <string>

namespace {

// The WHERE clause of a selection over MOCTC h joined with MOCTD d; every value bound.
class TSelectionSql {
public:
  // Conditions are joined with AND in a fixed order, and each Bind numbers its parameter by
  // position, so the text and Params stay aligned. Example: factory F with warehouses B to E gives
  // h.TC004 = ?1 AND h.TC005 >= ?2 AND h.TC005 <= ?3, with parameters F, B, E.
  explicit TSelectionSql(const TRequisitionFilter& f) {
    if (!f.Factory.empty()) Add("h.TC004 = " + Bind(f.Factory));
    AddCodes("h.TC005", f.Warehouses);
    AddRequisitions(f.Codes);
    switch (f.Approval) {
    case TApprovalFilter::Approved: Add("h.TC007 = 'Y'"); break;
    case TApprovalFilter::NotApproved: Add("h.TC007 <> 'Y'"); break;
    case TApprovalFilter::All: break;
    }
    if (!f.DateFrom.empty()) Add("h.TC003 >= " + Bind(f.DateFrom));
    if (!f.DateTo.empty()) Add("h.TC003 <= " + Bind(f.DateTo));
  }

  // Empty when no condition was added, so the query then selects every joined line.
  std::string Where() const { return FWhere.empty() ? "" : " WHERE " + FWhere; }
  const std::vector<TDbValue>& Params() const { return FParams; }

private:
  // Appends the value and returns its placeholder, which is ?1 for the first value.
  std::string Bind(const AnsiString& value) {
    FParams.emplace_back(value);
    return "?" + std::to_string(FParams.size());
  }
  void Add(const std::string& condition) { FWhere += (FWhere.empty() ? "" : " AND ") + condition; }
  void AddCodes(const std::string& column, const TCodeSelection& s) {
    if (s.IsList) {
      // An empty list selects nothing more than it says: every value.
      if (s.Items.empty()) return;
      std::string in;
      for (const AnsiString& item : s.Items) in += (in.empty() ? "" : ", ") + Bind(item);
      Add(column + " IN (" + in + ")");
      return;
    }
    // Either end of a range may be empty, which leaves that side open.
    if (!s.Begin.empty()) Add(column + " >= " + Bind(s.Begin));
    if (!s.End.empty()) Add(column + " <= " + Bind(s.End));
  }
  // Requisition codes compare by type, then by number.
  void AddRequisitions(const TRequisitionCodeSelection& s) {
    if (s.IsList) {
      if (s.Items.empty()) return;
      std::string any;
      for (const TRequisitionCode& c : s.Items)
        any += (any.empty() ? "" : " OR ") + ("(h.TC001 = " + Bind(c.Type) + " AND h.TC002 = " + Bind(c.Number) + ")");
      Add("(" + any + ")");
      return;
    }
    // Each bound binds its type and number once and reuses the placeholders. Example: begin (A, 5)
    // gives TC001 > A OR (TC001 = A AND TC002 >= 5), so (B, 1) passes and (A, 4) does not.
    if (s.Begin) {
      const std::string t = Bind(s.Begin->Type), n = Bind(s.Begin->Number);
      Add("(h.TC001 > " + t + " OR (h.TC001 = " + t + " AND h.TC002 >= " + n + "))");
    }
    if (s.End) {
      const std::string t = Bind(s.End->Type), n = Bind(s.End->Number);
      Add("(h.TC001 < " + t + " OR (h.TC001 = " + t + " AND h.TC002 <= " + n + "))");
    }
  }

  std::string FWhere;
  std::vector<TDbValue> FParams;
};

// Header and detail rows join on requisition type and number.
const char* const FromSelection = " FROM MOCTC h JOIN MOCTD d ON d.TD001 = h.TC001 AND d.TD002 = h.TC002";

}  // namespace

TTransferReportData::TTransferReportData(TCompanyData& data) : FData(data), FDb(data.Database()) {}

std::vector<TRequisitionLine> TTransferReportData::Lines(const TRequisitionFilter& filter) {
  const TSelectionSql selection(filter);
  // The left joins keep lines whose item or stock row is missing. Coalesce turns their name,
  // specification and unit into "" and their stock into 0. Stock is that of the line's item in the
  // header's warehouse.
  const std::string sql =
      "SELECT h.TC001, h.TC002, h.TC003, h.TC004, h.TC005, d.TD003, d.TD004, coalesce(b.MB002, ''), "
      "coalesce(b.MB003, ''), coalesce(b.MB004, ''), d.TD005, d.TD006, coalesce(s.MC003, 0)" +
      std::string(FromSelection) +
      " LEFT JOIN INVMB b ON b.MB001 = d.TD004 LEFT JOIN INVMC s ON s.MC001 = d.TD004 AND s.MC002 = h.TC005" +
      selection.Where();
  std::vector<TRequisitionLine> lines;
  for (const TDbRow& r : FDb.Query(sql, selection.Params()).Rows) {
    TRequisitionLine l;
    l.Type = r[0].AsText();
    l.Number = r[1].AsText();
    l.Date = r[2].AsText();
    l.Factory = r[3].AsText();
    l.Warehouse = r[4].AsText();
    // Indexes follow the select list above.
    l.Line = static_cast<int>(r[5].AsInteger());
    l.Item = r[6].AsText();
    l.ItemName = r[7].AsText();
    l.Specification = r[8].AsText();
    l.Unit = r[9].AsText();
    l.Required = r[10].AsReal();
    l.Issued = r[11].AsReal();
    l.Stock = r[12].AsReal();
    lines.push_back(std::move(l));
  }
  return lines;
}

std::vector<TRequisitionGroup> TTransferReportData::Groups(const TRequisitionFilter& filter) {
  const TSelectionSql selection(filter);
  // Grouped first, joined after: the joins then run once per group, not once per line.
  const std::string sql =
      "SELECT g.item, g.factory, g.warehouse, coalesce(b.MB002, ''), coalesce(b.MB003, ''), coalesce(b.MB004, ''), "
      "g.required, g.issued, g.outstanding, g.lines, coalesce(s.MC003, 0) FROM ("
      "SELECT d.TD004 AS item, h.TC004 AS factory, h.TC005 AS warehouse, sum(d.TD005) AS required, "
      "sum(d.TD006) AS issued, sum(max(d.TD005 - d.TD006, 0)) AS outstanding, count(*) AS lines" +
      std::string(FromSelection) + selection.Where() +
      " GROUP BY d.TD004, h.TC004, h.TC005) g LEFT JOIN INVMB b ON b.MB001 = g.item "
      "LEFT JOIN INVMC s ON s.MC001 = g.item AND s.MC002 = g.warehouse";
  std::vector<TRequisitionGroup> groups;
  for (const TDbRow& r : FDb.Query(sql, selection.Params()).Rows) {
    TRequisitionGroup g;
    g.Item = r[0].AsText();
    g.Factory = r[1].AsText();
    g.Warehouse = r[2].AsText();
    g.ItemName = r[3].AsText();
    g.Specification = r[4].AsText();
    g.Unit = r[5].AsText();
    g.Required = r[6].AsReal();
    g.Issued = r[7].AsReal();
    // Outstanding sums each line's shortfall floored at zero, so over-issued lines don't offset
    // others. Example: lines of 10 required / 4 issued and 3 required / 5 issued give 6, while
    // Required minus Issued is 4.
    g.Outstanding = r[8].AsReal();
    g.Lines = r[9].AsInteger();
    g.Stock = r[10].AsReal();
    groups.push_back(std::move(g));
  }
  return groups;
}

double TTransferReportData::Stock(const AnsiString& item, const AnsiString& warehouse) {
  // The statement is prepared on the first call and reused afterwards. An item with no stock row
  // in that warehouse counts as 0.
  if (!FStock) FStock = FDb.Prepare("SELECT MC003 FROM INVMC WHERE MC001 = ?1 AND MC002 = ?2");
  TDbRow row;
  if (!FStock->QueryRow({item, warehouse}, row)) return 0;
  return row[0].AsReal();
}

AnsiString TTransferReportData::MainWarehouse(const AnsiString& factory) {
  TDbRow row;
  // Returns the lowest-coded warehouse of the factory that has MC004 = 'Y', or "" when there is
  // none.
  if (!FDb.QueryRow("SELECT MC001 FROM CMSMC WHERE MC003 = ?1 AND MC004 = 'Y' ORDER BY MC001 LIMIT 1", {factory},
                    row))
    return "";
  return row[0].AsText();
}

bool TTransferReportData::Warehouse(const AnsiString& code, AnsiString& factory) {
  TDbRow row;
  // factory is left unchanged when the warehouse code is unknown.
  if (!FDb.QueryRow("SELECT MC003 FROM CMSMC WHERE MC001 = ?1", {code}, row)) return false;
  factory = row[0].AsText();
  return true;
}

bool TTransferReportData::Factory(const AnsiString& code, AnsiString& name) {
  TDbRow row;
  // Goes through the company data's Check with table, number and key values in order. The first
  // column of the returned row is the name.
  if (!FData.Check("CMSMB", "01", std::vector<TDbValue>{code}, row)) return false;
  name = row[0].AsText();
  return true;
}

bool TTransferReportData::TransferDocumentType(const AnsiString& type, const AnsiString& userId, AnsiString& name) {
  TDbRow row;
  // The fixed "12" is passed as the second key, between the type and the user.
  if (!FData.Check("CMSMQ", "01", std::vector<TDbValue>{type, "12", userId}, row)) return false;
  name = row[0].AsText();
  return true;
}

bool TTransferReportData::Department(const AnsiString& code, AnsiString& name) {
  TDbRow row;
  if (!FData.Check("CMSME", "01", std::vector<TDbValue>{code}, row)) return false;
  name = row[0].AsText();
  return true;
}

AnsiString TTransferReportData::CompanyName(const AnsiString& companyId) {
  TDbRow row;
  // Returns "" when the company is unknown.
  if (!FDb.QueryRow("SELECT MC002 FROM ADMMC WHERE MC001 = ?1", {companyId}, row)) return "";
  return row[0].AsText();
}

std::vector<TTransferOrder> TTransferReportData::OrdersOfRun(const AnsiString& requestNo, const AnsiString& subNo) {
  std::vector<TTransferOrder> orders;
  // Prepared once and run again for each order, fetching its lines in TB003 order.
  TDbStatement lines = FDb.Prepare("SELECT TB004, TB005 FROM INVTB WHERE TB001 = ?1 AND TB002 = ?2 ORDER BY TB003");
  // Finds the orders made for this request and sub number, sorted by document type and number.
  for (const TDbRow& r : FDb.Query("SELECT TA001, TA002, TA003, TA004, TA005, TA006, TA007, TA009 FROM INVTA "
                                   "WHERE TA010 = ?1 AND TA011 = ?2 ORDER BY TA001, TA002",
                                   {requestNo, subNo})
                             .Rows) {
    TTransferOrder o;
    o.DocumentType = r[0].AsText();
    o.Number = r[1].AsText();
    o.Date = r[2].AsText();
    o.Department = r[3].AsText();
    o.Source = r[4].AsText();
    o.Target = r[5].AsText();
    o.Factory = r[6].AsText();
    o.UserId = r[7].AsText();
    // RequestNo and SubNo are copied from the arguments, which the query matched on.
    o.RequestNo = requestNo;
    o.SubNo = subNo;
    for (const TDbRow& l : lines.Query({o.DocumentType, o.Number}).Rows) o.Lines.push_back({l[0].AsText(), l[1].AsReal()});
    orders.push_back(std::move(o));
  }
  return orders;
}

void TTransferReportData::WriteOrders(std::vector<TTransferOrder>& orders) {
  // All orders and lines are written in one transaction. If any insert throws, Commit is not
  // reached.
  TDbTransaction transaction(FDb);
  // TA008 is always written as 'N', so from TA009 on the placeholders run one behind the columns:
  // ?8 goes to TA009, and ?9 and ?10 go to TA010 and TA011.
  TDbStatement head = FDb.Prepare(
      "INSERT INTO INVTA (TA001, TA002, TA003, TA004, TA005, TA006, TA007, TA008, TA009, TA010, TA011) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'N', ?8, ?9, ?10)");
  TDbStatement line = FDb.Prepare("INSERT INTO INVTB (TB001, TB002, TB003, TB004, TB005) VALUES (?1, ?2, ?3, ?4, ?5)");
  for (TTransferOrder& o : orders) {
    // Each order gets a fresh number, which is written back into the caller's vector so the
    // numbers are visible after the call.
    o.Number = FData.NextTransferNumber(o.DocumentType, o.Date);
    head.Execute({o.DocumentType, o.Number, o.Date, o.Department, o.Source, o.Target, o.Factory, o.UserId, o.RequestNo,
                  o.SubNo});
    // Line numbers restart at 1 for each order and follow the order of its Lines.
    int number = 0;
    for (const TTransferOrderLine& l : o.Lines) line.Execute({o.DocumentType, o.Number, ++number, l.Item, l.Quantity});
  }
  transaction.Commit();
}

void TTransferReportData::SaveReport(const TStoredReport& r) {
  // INSERT OR REPLACE overwrites a row that clashes on a unique key instead of failing.
  FDb.Execute("INSERT OR REPLACE INTO AppReport (MainTable, ProgramId, RequestNo, SubNo, ExtName, CompanyId, UserId, "
              "Title, PdfFile, HtmlFile, Pages, RowCount, Message, CreatedAt) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
              {r.MainTable, r.ProgramId, r.RequestNo, r.SubNo, r.ExtName, r.CompanyId, r.UserId, r.Title, r.PdfFile,
               r.HtmlFile, r.Pages, r.RowCount, r.Message, r.CreatedAt});
}

namespace {

// The trailing space lets a WHERE clause be appended directly.
const char* const ReportColumns =
    "SELECT MainTable, ProgramId, RequestNo, SubNo, ExtName, CompanyId, UserId, Title, PdfFile, HtmlFile, Pages, "
    "RowCount, Message, CreatedAt FROM AppReport ";

// Positional reader for ReportColumns, so its indexes must follow that list.
TStoredReport ReportOf(const TDbRow& r) {
  TStoredReport s;
  s.MainTable = r[0].AsText();
  s.ProgramId = r[1].AsText();
  s.RequestNo = r[2].AsText();
  s.SubNo = r[3].AsText();
  s.ExtName = r[4].AsText();
  s.CompanyId = r[5].AsText();
  s.UserId = r[6].AsText();
  s.Title = r[7].AsText();
  s.PdfFile = r[8].AsText();
  s.HtmlFile = r[9].AsText();
  s.Pages = static_cast<int>(r[10].AsInteger());
  s.RowCount = r[11].AsInteger();
  s.Message = r[12].AsText();
  s.CreatedAt = r[13].AsText();
  return s;
}

}  // namespace

bool TTransferReportData::FindReport(const AnsiString& mainTable, TStoredReport& report) {
  TDbRow row;
  // Uses the first matching row. report is left untouched when nothing matches.
  if (!FDb.QueryRow(std::string(ReportColumns) + "WHERE MainTable = ?1", {mainTable}, row)) return false;
  report = ReportOf(row);
  return true;
}
