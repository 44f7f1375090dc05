/*
 * Turns requisition lines into suggested transfer quantities and report documents.
 * TTransferComputation reads lines or grouped lines through TTransferReportData and gives each one
 * a source and a target warehouse. It sorts them into the canonical order so that one
 * TSuggestionRule shares stock pools the same way for detail and summary, then re-sorts them for
 * display. Orders turns the sorted summary into transfer orders. DetailDocument and
 * SummaryDocument use a private builder that converts database texts to UTF-8 and lays out the
 * columns, data rows, subtotals and totals.
 */
#include "tavo61s/Tavo61Report.h"

#include "module/services/LibStrs.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace {

// Only reinterprets the bytes of a u8 literal, so the result holds the same UTF-8 bytes with no
// conversion.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

}  // namespace

// Example: 2.5 becomes 2500 / 1000 = 2.5, prints as "2.500" and ends as "2.5"; 3 prints as
// "3.000", loses its zeros to "3." and then its point, giving "3".
std::string QuantityText(double value) {
  char buffer[64];
  // Rounded to the thousandth first, so that sums of many lines print as the lines do.
  double rounded = std::round(value * 1000) / 1000;
  // A value such as -0.0004 rounds to -0, which compares equal to 0; assigning 0 clears the sign
  // so that snprintf writes "0.000".
  if (rounded == 0) rounded = 0;  // no "-0"
  std::snprintf(buffer, sizeof buffer, "%.3f", rounded);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  // The zero-stripping stops at the point, so "100.000" keeps its integer zeros as "100.";
  // removing the point gives "100".
  if (text.back() == '.') text.pop_back();
  return text;
}

// Keeps references only, so the data source and the job must outlive the computation.
TTransferComputation::TTransferComputation(TTransferReportData& data, const TTransferJob& job)
    : FData(data), FJob(job) {}

// Messages are UTF-8 while codes come in the data's code page, so u converts each code before it
// is appended; each failed check passes its own condition number to FailCondition.
void TTransferComputation::CheckConditions() {
  const unsigned cp = FData.CodePage();
  auto u = [cp](const AnsiString& t) { return WideToAnsi(AnsiToWide(t, cp), CP_UTF8); };
  AnsiString name, factory;
  if (!FJob.Filter.Factory.empty() && !FData.Factory(FJob.Filter.Factory, name))
    FailCondition(1, U8(u8"没有这个工厂"));
  if (FJob.Filter.Warehouses.IsList)
    for (const AnsiString& w : FJob.Filter.Warehouses.Items)
      if (!FData.Warehouse(w, factory)) FailCondition(2, U8(u8"仓库不存在：") + u(w));
  if (!FJob.Source.empty() && !FData.Warehouse(FJob.Source, factory)) FailCondition(11, U8(u8"仓库不存在：") + u(FJob.Source));
  if (!FJob.Target.empty()) {
    if (!FData.Warehouse(FJob.Target, factory)) FailCondition(12, U8(u8"仓库不存在：") + u(FJob.Target));
    // factory holds whatever the Target lookup just left in it, so this compares the target
    // warehouse's factory with the filter's factory.
    if (!FJob.Filter.Factory.empty() && factory != FJob.Filter.Factory)
      FailCondition(12, U8(u8"仓库不属于所选工厂：") + u(FJob.Target));
  }
  // Document type and department are checked only when orders will be written; a report-only run
  // stops here.
  if (!FJob.MakeOrders) return;
  if (!FData.TransferDocumentType(FJob.DocumentType, FJob.UserId, name))
    FailCondition(8, U8(u8"单别不存在、不是调拨单别或用户没有此单别的权限：") + u(FJob.DocumentType));
  if (!FData.Department(FJob.Department, name)) FailCondition(10, U8(u8"部门不存在：") + u(FJob.Department));
}

// The job's source overrides every factory. Otherwise each factory's main warehouse is read once
// and cached in FMainWarehouses. An empty answer is cached too; those lines then get source stock
// 0, and Orders skips them.
AnsiString TTransferComputation::SourceOf(const AnsiString& factory) {
  if (!FJob.Source.empty()) return FJob.Source;
  auto it = FMainWarehouses.find(factory);
  if (it == FMainWarehouses.end()) it = FMainWarehouses.emplace(factory, FData.MainWarehouse(factory)).first;
  return it->second;
}

// With no job target, each line transfers into its own requisition warehouse.
AnsiString TTransferComputation::TargetOf(const AnsiString& warehouse) const {
  return FJob.Target.empty() ? warehouse : FJob.Target;
}

// Sorts twice: first into canonical order so the shared pools are drawn in the same order as in
// Summary, then into requisition order for the report. sourceStock caches one stock read per item
// and source, and an empty source counts as 0.
std::vector<TDetailLine> TTransferComputation::Detail() {
  std::vector<TDetailLine> lines;
  for (TRequisitionLine& l : FData.Lines(FJob.Filter)) {
    TDetailLine d;
    // Moves the requisition part into d; the added fields keep their defaults until they are set
    // below.
    static_cast<TRequisitionLine&>(d) = std::move(l);
    d.Source = SourceOf(d.Factory);
    d.Target = TargetOf(d.Warehouse);
    d.Outstanding = OutstandingQuantity(d.Required, d.Issued);
    lines.push_back(std::move(d));
  }
  auto canonical = [](const TDetailLine& d) {
    return std::tie(d.Item, d.Source, d.Target, d.Warehouse, d.Date, d.Type, d.Number, d.Line);
  };
  // This order must match Summary's so that a group's lines split the shared stock exactly as the
  // group does. Example: two lines of one item in a warehouse holding 5, with 3 and 4 outstanding,
  // get 0 and 2, which add up to 7 - 5 = 2.
  std::sort(lines.begin(), lines.end(), [&](const TDetailLine& a, const TDetailLine& b) { return canonical(a) < canonical(b); });
  TSuggestionRule rule(FJob.Method);
  std::map<std::pair<AnsiString, AnsiString>, double> sourceStock;
  for (TDetailLine& d : lines) {
    auto it = sourceStock.find({d.Item, d.Source});
    if (it == sourceStock.end())
      it = sourceStock.emplace(std::make_pair(d.Item, d.Source), d.Source.empty() ? 0 : FData.Stock(d.Item, d.Source)).first;
    d.SourceStock = it->second;
    // The pools are set on first use, so only the first line of a warehouse or source sets its
    // stock; later lines get what remains.
    d.Suggested = rule.Suggest(d.Item, d.Warehouse, d.Stock, d.Source, d.SourceStock, d.Outstanding);
  }
  // Canonical order is needed only while suggesting, so the lines return in requisition order.
  std::sort(lines.begin(), lines.end(), [](const TDetailLine& a, const TDetailLine& b) {
    return std::tie(a.Type, a.Number, a.Line) < std::tie(b.Type, b.Number, b.Line);
  });
  return lines;
}

// Groups sorted by item, source, target and warehouse are folded into one summary line per item,
// source and target. With a job target, several requisition warehouses can fold into one line.
// Stock then sums their stocks, and Suggested sums each group's share from the rule.
std::vector<TSummaryLine> TTransferComputation::Summary() {
  struct TGroup {
    TRequisitionGroup G;
    AnsiString Source, Target;
  };
  std::vector<TGroup> groups;
  for (TRequisitionGroup& g : FData.Groups(FJob.Filter)) {
    TGroup t{std::move(g), {}, {}};
    t.Source = SourceOf(t.G.Factory);
    t.Target = TargetOf(t.G.Warehouse);
    groups.push_back(std::move(t));
  }
  auto canonical = [](const TGroup& t) { return std::tie(t.G.Item, t.Source, t.Target, t.G.Warehouse); };
  std::sort(groups.begin(), groups.end(), [&](const TGroup& a, const TGroup& b) { return canonical(a) < canonical(b); });

  TSuggestionRule rule(FJob.Method);
  std::vector<TSummaryLine> lines;
  for (const TGroup& t : groups) {
    // A new line starts only when the key changes, which relies on the sort above putting equal
    // keys next to each other.
    if (lines.empty() || lines.back().Item != t.G.Item || lines.back().Source != t.Source ||
        lines.back().Target != t.Target) {
      TSummaryLine s;
      s.Item = t.G.Item;
      s.ItemName = t.G.ItemName;
      s.Specification = t.G.Specification;
      s.Unit = t.G.Unit;
      s.Factory = t.G.Factory;
      s.Source = t.Source;
      s.Target = t.Target;
      // Source stock is read once per summary line, and every group of that line passes the same
      // value to the rule.
      s.SourceStock = t.Source.empty() ? 0 : FData.Stock(t.G.Item, t.Source);
      lines.push_back(std::move(s));
    }
    TSummaryLine& s = lines.back();
    s.Required += t.G.Required;
    s.Issued += t.G.Issued;
    s.Outstanding += t.G.Outstanding;
    s.Stock += t.G.Stock;
    s.Lines += t.G.Lines;
    s.Suggested += rule.Suggest(t.G.Item, t.G.Warehouse, t.G.Stock, t.Source, s.SourceStock, t.G.Outstanding);
  }
  // Lines of one source and target pair end up adjacent, which Orders relies on to put them into a
  // single order.
  std::sort(lines.begin(), lines.end(), [](const TSummaryLine& a, const TSummaryLine& b) {
    return std::tie(a.Source, a.Target, a.Item) < std::tie(b.Source, b.Target, b.Item);
  });
  return lines;
}

// Expects the summary in Summary's order; any other order splits a pair into several orders. Lines
// with no suggestion, no known source, or a source equal to the target are skipped.
std::vector<TTransferOrder> TTransferComputation::Orders(const std::vector<TSummaryLine>& summary) const {
  std::vector<TTransferOrder> orders;
  for (const TSummaryLine& s : summary) {
    if (s.Suggested <= 0 || s.Source.empty() || s.Source == s.Target) continue;
    if (orders.empty() || orders.back().Source != s.Source || orders.back().Target != s.Target) {
      TTransferOrder o;
      o.DocumentType = FJob.DocumentType;
      o.Date = FJob.OrderDate;
      o.Department = FJob.Department;
      o.Source = s.Source;
      o.Target = s.Target;
      // Without a factory filter, the order takes the factory of the first line of its pair.
      o.Factory = FJob.Filter.Factory.empty() ? s.Factory : FJob.Filter.Factory;
      o.UserId = FJob.UserId;
      o.RequestNo = FJob.RequestNo;
      o.SubNo = FJob.SubNo;
      orders.push_back(std::move(o));
    }
    // Quantities are kept to the thousandth, as the report prints them.
    orders.back().Lines.push_back({s.Item, std::round(s.Suggested * 1000) / 1000});
  }
  return orders;
}

// ---- The documents ---------------------------------------------------------------------

namespace {

// Fills the parts both layouts share: company, title, condition texts plus the date type, print
// date, footer and sign-off. It also holds the code page and date type needed to convert the
// cells.
class TDocumentBuilder {
public:
  TDocumentBuilder(const TTransferJob& job, const TReportContext& context) : FContext(context) {
    FDoc.Company = Utf8(context.CompanyName);
    FDoc.Title = U8(u8"物料领用调拨建议表");
    FDoc.Conditions = job.ConditionTexts;
    FDoc.Conditions.emplace_back(ConditionTitle(17), DateTypeName(job.DateType));
    FDateType = job.DateType;
    // The job's print date, when given, overrides the context's Today.
    const TDateTime printDate = job.PrintDate.empty() ? context.Today : YmdToDate(job.PrintDate);
    FDoc.PrintDate = Utf8(FormatDateByType(job.DateType, context.DateSeparator, printDate));
    Block(job.Footer, FDoc.Footer);
    Block(job.SignOff, FDoc.SignOff);
    // Sign-off lines are always laid out side by side, one box each.
    FDoc.SignOff.SideBySide = true;
  }

  std::string Utf8(const AnsiString& text) const { return WideToAnsi(AnsiToWide(text, FContext.CodePage), CP_UTF8); }
  std::string Date(const AnsiString& ymd) const {
    const TDateTime d = YmdToDate(ymd);
    // A date that YmdToDate turns into 0 is shown as its raw text instead of a formatted date.
    return d == 0 ? Utf8(ymd) : Utf8(FormatDateByType(FDateType, FContext.DateSeparator, d));
  }
  // Columns from index firstNumeric onward are marked numeric; DetailDocument passes 8, so its
  // last four quantity columns are numeric.
  void Columns(std::initializer_list<std::pair<const char8_t*, double>> titles, size_t firstNumeric) {
    size_t i = 0;
    for (const auto& [title, width] : titles) FDoc.Columns.push_back({U8(title), width, i++ >= firstNumeric});
  }
  void Row(TReportRowKind kind, std::vector<std::string> cells) { FDoc.Rows.push_back({kind, std::move(cells)}); }
  TReportDocument& Doc() { return FDoc; }

private:
  static std::string DateTypeName(int type) {
    const char8_t* const names[] = {u8"公历 YYYYMMDD", u8"公历 MMDDYYYY", u8"公历 DDMMYYYY", u8"民国年 YYMMDD",
                                    u8"民国年 YYYMMDD"};
    // Out-of-range types are clamped, so 0 shows the first name and 9 shows the fifth.
    return U8(names[std::clamp(type, 1, 5) - 1]);
  }
  void Block(const TPrintBlock& from, TReportBlock& to) const {
    // Blank lines are dropped, so an empty block adds no lines.
    for (const AnsiString& line : from.Lines)
      if (!line.empty()) to.Lines.push_back(Utf8(line));
    to.EveryPage = from.EveryPage;
  }

  const TReportContext& FContext;
  TReportDocument FDoc;
  int FDateType = 1;
};

}  // namespace

// Expects lines in requisition order, as Detail returns them. A subtotal follows each run of the
// same type and number, and a total ends the report. Stock columns stay blank in both because they
// are not summed. An empty list gives only a total row of zeros.
TReportDocument DetailDocument(const TTransferJob& job, const TReportContext& context,
                               const std::vector<TDetailLine>& lines) {
  TDocumentBuilder b(job, context);
  b.Doc().Layout = U8(u8"明细");
  b.Columns({{u8"单别", 0.9}, {u8"单号", 1.6}, {u8"日期", 1.2}, {u8"仓库", 0.9}, {u8"品号", 1.1}, {u8"品名", 1.6},
             {u8"规格", 1.0}, {u8"单位", 0.6}, {u8"需领用量", 1.0}, {u8"已领用量", 1.0}, {u8"库存量", 1.0},
             {u8"建议调拨量", 1.1}},
            8);
  double required = 0, issued = 0, suggested = 0, totalRequired = 0, totalIssued = 0, totalSuggested = 0;
  auto subtotal = [&](const TDetailLine& last) {
    b.Row(TReportRowKind::Subtotal, {b.Utf8(last.Type), b.Utf8(last.Number), U8(u8"小计"), "", "", "", "", "",
                                     QuantityText(required), QuantityText(issued), "", QuantityText(suggested)});
    required = issued = suggested = 0;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const TDetailLine& l = lines[i];
    b.Row(TReportRowKind::Data, {b.Utf8(l.Type), b.Utf8(l.Number), b.Date(l.Date), b.Utf8(l.Warehouse), b.Utf8(l.Item),
                                 b.Utf8(l.ItemName), b.Utf8(l.Specification), b.Utf8(l.Unit), QuantityText(l.Required),
                                 QuantityText(l.Issued), QuantityText(l.Stock), QuantityText(l.Suggested)});
    required += l.Required;
    issued += l.Issued;
    suggested += l.Suggested;
    totalRequired += l.Required;
    totalIssued += l.Issued;
    totalSuggested += l.Suggested;
    // The last line, or a change of type or number in the next line, closes the current
    // requisition's subtotal and resets its sums.
    if (i + 1 == lines.size() || lines[i + 1].Type != l.Type || lines[i + 1].Number != l.Number) subtotal(l);
  }
  b.Row(TReportRowKind::Total, {U8(u8"合计"), "", "", "", "", "", "", "", QuantityText(totalRequired),
                                QuantityText(totalIssued), "", QuantityText(totalSuggested)});
  // Moves the finished document out of the builder, which is discarded here.
  return std::move(b.Doc());
}

// One data row per summary line plus a total. Both stock columns stay blank in the total.
TReportDocument SummaryDocument(const TTransferJob& job, const TReportContext& context,
                                const std::vector<TSummaryLine>& lines) {
  TDocumentBuilder b(job, context);
  b.Doc().Layout = U8(u8"汇总");
  b.Columns({{u8"转出库", 0.9}, {u8"转入库", 0.9}, {u8"品号", 1.1}, {u8"品名", 1.6}, {u8"规格", 1.0}, {u8"单位", 0.6},
             {u8"需领用量", 1.0}, {u8"已领用量", 1.0}, {u8"未领用量", 1.0}, {u8"转入库库存", 1.0},
             {u8"转出库库存", 1.0}, {u8"建议调拨量", 1.1}},
            6);
  double required = 0, issued = 0, outstanding = 0, suggested = 0;
  for (const TSummaryLine& s : lines) {
    b.Row(TReportRowKind::Data, {b.Utf8(s.Source), b.Utf8(s.Target), b.Utf8(s.Item), b.Utf8(s.ItemName),
                                 b.Utf8(s.Specification), b.Utf8(s.Unit), QuantityText(s.Required),
                                 QuantityText(s.Issued), QuantityText(s.Outstanding), QuantityText(s.Stock),
                                 QuantityText(s.SourceStock), QuantityText(s.Suggested)});
    required += s.Required;
    issued += s.Issued;
    outstanding += s.Outstanding;
    suggested += s.Suggested;
  }
  b.Row(TReportRowKind::Total, {U8(u8"合计"), "", "", "", "", "", QuantityText(required), QuantityText(issued),
                                QuantityText(outstanding), "", "", QuantityText(suggested)});
  return std::move(b.Doc());
}
