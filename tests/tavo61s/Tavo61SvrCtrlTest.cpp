// A run of the TAVO61 server controller on the demo company: its detail and summary figures
// against an independent query of the same selection, its transfer orders, its refusals.
#include "tavo61s/Tavo61SvrCtrl.h"

#include "tavo61s/Tavo61Report.h"

#include "Tavo61Fixture.h"

#include <gmock/gmock.h>

#include "platform/ole/ComObj.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <tuple>

namespace {

using ::testing::HasSubstr;

// One line of the independent computation.
struct TExpectedLine {
  AnsiString Type, Number;
  int Line = 0;
  AnsiString Source, Target, Item;
  // Kept as reals to compare with the library's doubles. In the query, Outstanding is required
  // less issued, never below zero.
  double Required = 0, Issued = 0, Outstanding = 0, Suggested = 0;
};

struct TSelectionCase {
  const char* Name;
  TTavo61Conditions Conditions;
  const char* Where;  // the same selection, written as SQL over MOCTC h and MOCTD d
  // Streams only the name, so GoogleTest shows a case by its name instead of by its bytes.
  friend std::ostream& operator<<(std::ostream& os, const TSelectionCase& c) { return os << c.Name; }
};

// Starts from the default conditions and applies one change, so each case lists only what differs.
TTavo61Conditions With(std::function<void(TTavo61Conditions&)> change) {
  TTavo61Conditions c;
  change(c);
  return c;
}

// Each case pairs the conditions sent to the controller with a WHERE clause over header h and
// detail d that selects the same lines; the two must be kept in step by hand. "1" selects
// everything.
const TSelectionCase SelectionCases[] = {
    {"everything", With([](TTavo61Conditions&) {}), "1"},
    {"approved_range_of_warehouses_and_dates", With([](TTavo61Conditions& c) {
       // In the WHERE below, Factory maps to TC004, the warehouse range to TC005, print choice 1
       // to TC007 = 'Y', and the date range to TC003.
       c.Factory = "F01";
       c.Warehouses = TTavo61Conditions::Range("W102", "W104");
       c.Print = 1;
       c.DateFrom = "20261101";
       c.DateTo = "20261211";
     }),
     "h.TC004 = 'F01' AND h.TC005 BETWEEN 'W102' AND 'W104' AND h.TC007 = 'Y' AND h.TC003 BETWEEN '20261101' AND "
     "'20261211'"},
    {"not_approved_list_of_warehouses", With([](TTavo61Conditions& c) {
       c.Factory = "F02";
       c.Warehouses = TTavo61Conditions::List({"W202", "W205"});
       // Print choice 2 selects TC007 = 'N'.
       c.Print = 2;
     }),
     "h.TC004 = 'F02' AND h.TC005 IN ('W202', 'W205') AND h.TC007 = 'N'"},
    {"requisition_codes_as_the_panel_sends_them", With([](TTavo61Conditions& c) {
       // Type padded to four, without the literal, and with it.
       c.Codes = TTavo61Conditions::Range("1101-20261001001", "1102-20261115003");
     }),
     "(h.TC001 > '1101' OR (h.TC001 = '1101' AND h.TC002 >= '20261001001')) AND "
     "(h.TC001 < '1102' OR (h.TC001 = '1102' AND h.TC002 <= '20261115003'))"},
    {"capped_by_the_main_warehouse", With([](TTavo61Conditions& c) {
       // With no source given, the query takes the source from the CMSMC row of the header's
       // factory whose MC004 is 'Y'.
       c.Method = 2;
       c.DateFrom = "20261015";
     }),
     "h.TC003 >= '20261015'"},
    {"capped_by_a_given_source", With([](TTavo61Conditions& c) {
       c.Factory = "F01";
       c.Method = 2;
       // A given source replaces the looked-up one for every line.
       c.Source = "W201";
     }),
     "h.TC004 = 'F01'"},
};

// The computation of a run, without its outputs.
struct TComputation {
  // Members are built in declaration order: Data over the database, ReportData over Data, Job read
  // from the parameters in code page 936, then Computation over ReportData and Job. Reordering
  // these members would hand Computation unbuilt parts.
  TCompanyData Data;
  TTransferReportData ReportData{Data};
  TTransferJob Job;
  TTransferComputation Computation{ReportData, Job};
  TComputation(TCompanyDatabase& db, const Variant& params) : Data(db), Job(ReadTransferJob(params, 936)) {}
};

class Tavo61RunTest : public Tavo61Fixture {
protected:
  // Every selected line with its suggestion, computed in SQL alone: the stock of the
  // requisition's warehouse covers the lines of an item in date order; with method 2 what
  // is left is capped by the source's stock, shared out in order of target warehouse.
  std::vector<TExpectedLine> Expected(const TTavo61Conditions& c, const char* where) {
    // sel holds one row per selected line, with o = max(required - issued, 0) and the stock of the
    // requisition warehouse. cum keeps a running o per item and warehouse, in date, type, number
    // and line order. short keeps the part of each line that the stock does not cover; with stock
    // 10 and lines of o 6 and 8, c is 6 and 14, so the shortfalls are 0 and 4. cap keeps a running
    // shortfall c2 per item and source, ordered by target. Method 2 takes min(c2, sstock) - min(c2
    // - s, sstock); with sstock 3 and shortfalls 4 then 2, the suggestions are 3 and 0.
    const std::string sql =
        "WITH sel AS (SELECT h.TC001 t, h.TC002 n, d.TD003 ln, h.TC003 dt, h.TC005 w, d.TD004 item, d.TD005 req, "
        "d.TD006 iss, max(d.TD005 - d.TD006, 0) o, "
        "coalesce((SELECT MC003 FROM INVMC WHERE MC001 = d.TD004 AND MC002 = h.TC005), 0) stock, "
        "CASE WHEN ?1 <> '' THEN ?1 ELSE (SELECT MC001 FROM CMSMC WHERE MC003 = h.TC004 AND MC004 = 'Y') END src, "
        "CASE WHEN ?2 <> '' THEN ?2 ELSE h.TC005 END tgt "
        "FROM MOCTC h JOIN MOCTD d ON d.TD001 = h.TC001 AND d.TD002 = h.TC002 WHERE " +
        std::string(where) +
        "), withsource AS (SELECT *, coalesce((SELECT MC003 FROM INVMC WHERE MC001 = item AND MC002 = src), 0) sstock "
        "FROM sel), "
        "cum AS (SELECT *, sum(o) OVER (PARTITION BY item, w ORDER BY dt, t, n, ln) c FROM withsource), "
        "short AS (SELECT *, max(c - stock, 0) - max(c - o - stock, 0) s FROM cum), "
        "cap AS (SELECT *, sum(s) OVER (PARTITION BY item, src ORDER BY tgt, w, dt, t, n, ln) c2 FROM short) "
        "SELECT t, n, ln, src, tgt, item, req, iss, o, "
        "CASE WHEN ?3 = 2 THEN min(c2, sstock) - min(c2 - s, sstock) ELSE s END FROM cap ORDER BY t, n, ln";
    std::vector<TExpectedLine> lines;
    // ?1 is the source, ?2 the target and ?3 the method; an empty source or target falls back row
    // by row, as the query's CASE expressions show.
    for (const TDbRow& r : Db->Query(sql, {c.Source, c.Target, c.Method}).Rows)
      lines.push_back({r[0].AsText(), r[1].AsText(), static_cast<int>(r[2].AsInteger()), r[3].AsText(), r[4].AsText(),
                       r[5].AsText(), r[6].AsReal(), r[7].AsReal(), r[8].AsReal(), r[9].AsReal()});
    return lines;
  }

  // Summed per source, target and item.
  static std::map<std::tuple<AnsiString, AnsiString, AnsiString>, TExpectedLine> BySourceTargetItem(
      const std::vector<TExpectedLine>& lines) {
    // operator[] creates a zeroed entry the first time a key is seen. Type, Number and Line stay
    // empty in the sums.
    std::map<std::tuple<AnsiString, AnsiString, AnsiString>, TExpectedLine> sums;
    for (const TExpectedLine& l : lines) {
      TExpectedLine& s = sums[{l.Source, l.Target, l.Item}];
      s.Source = l.Source;
      s.Target = l.Target;
      s.Item = l.Item;
      s.Required += l.Required;
      s.Issued += l.Issued;
      s.Outstanding += l.Outstanding;
      s.Suggested += l.Suggested;
    }
    return sums;
  }

  // Runs the library as the option form does; answers the message text in UTF-8.
  std::string Run(const Variant& params, bool expectSuccess = true) {
    TTavo61SvrController controller;
    controller.Today = EncodeDate(2026, 12, 11);
    bool failed = false;
    // Only the library's Exception family is caught; any other exception escapes and fails the
    // test.
    try {
      controller.Run(params);
    } catch (const Exception&) {
      failed = true;
    }
    // The message is attached, so an unexpected outcome shows what the controller said.
    EXPECT_EQ(failed, !expectSuccess) << WideToAnsi(controller.GetMessageText(), CP_UTF8);
    // The text is answered whether or not the run failed, so refusal tests can check it.
    return WideToAnsi(controller.GetMessageText(), CP_UTF8);
  }

  std::string ReadText(const std::string& path) {
    // A missing file reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The cells of the HTML report's total row.
  std::vector<std::string> TotalRow(const std::string& html) {
    // Only the first row with class total is read, up to its closing tag.
    const size_t at = html.find("<tr class=\"total\">");
    EXPECT_NE(at, std::string::npos);
    std::vector<std::string> cells;
    const std::string row = html.substr(at, html.find("</tr>", at) - at);
    // [^<]* captures only cells of plain text; a cell that holds a tag does not match and is left
    // out.
    const std::regex cell("<td[^>]*>([^<]*)</td>");
    for (auto it = std::sregex_iterator(row.begin(), row.end(), cell); it != std::sregex_iterator(); ++it)
      cells.push_back((*it)[1]);
    return cells;
  }
};

class Tavo61SelectionTest : public Tavo61RunTest, public ::testing::WithParamInterface<TSelectionCase> {};

TEST_P(Tavo61SelectionTest, DetailLinesAndTotalsMatchTheIndependentQuery) {
  const TSelectionCase& c = GetParam();
  const std::vector<TExpectedLine> expected = Expected(c.Conditions, c.Where);
  // An empty expected set would make every comparison below pass without checking anything, so
  // each case must select at least one line.
  ASSERT_FALSE(expected.empty());

  const std::vector<TDetailLine> lines = TComputation(*Db, Params(c.Conditions)).Computation.Detail();
  // Lines are compared by index, so the computation's order must match the query's ORDER BY t, n,
  // ln.
  ASSERT_EQ(lines.size(), expected.size());
  double required = 0, issued = 0, suggested = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(expected[i].Type + "-" + expected[i].Number + " line " + std::to_string(expected[i].Line));
    EXPECT_EQ(lines[i].Type, expected[i].Type);
    EXPECT_EQ(lines[i].Number, expected[i].Number);
    EXPECT_EQ(lines[i].Line, expected[i].Line);
    EXPECT_DOUBLE_EQ(lines[i].Suggested, expected[i].Suggested);
    required += expected[i].Required;
    issued += expected[i].Issued;
    suggested += expected[i].Suggested;
  }

  // The same totals reach the report the user gets.
  Run(Params(c.Conditions, "20261211000001", "202612110001", 2));
  const std::vector<std::string> total = TotalRow(ReadText(ReportFile("TAVO6120261211000001202612110001B.html")));
  // In the detail report's total row, cells 8, 9 and 11 hold the required, issued and suggested
  // totals, formatted by QuantityText.
  ASSERT_EQ(total.size(), 12u);
  EXPECT_EQ(total[8], QuantityText(required));
  EXPECT_EQ(total[9], QuantityText(issued));
  EXPECT_EQ(total[11], QuantityText(suggested));
}

TEST_P(Tavo61SelectionTest, SummaryRowsAndTotalsMatchTheIndependentQuery) {
  // Taken as a copy, so Summary can be switched on without touching the shared case.
  TSelectionCase c = GetParam();
  c.Conditions.Summary = true;
  const auto expected = BySourceTargetItem(Expected(c.Conditions, c.Where));

  const std::vector<TSummaryLine> lines = TComputation(*Db, Params(c.Conditions)).Computation.Summary();
  ASSERT_EQ(lines.size(), expected.size());
  double suggested = 0, outstanding = 0;
  for (const TSummaryLine& s : lines) {
    SCOPED_TRACE(s.Source + " " + s.Target + " " + s.Item);
    const auto it = expected.find({s.Source, s.Target, s.Item});
    ASSERT_NE(it, expected.end());
    EXPECT_DOUBLE_EQ(s.Required, it->second.Required);
    EXPECT_DOUBLE_EQ(s.Issued, it->second.Issued);
    EXPECT_DOUBLE_EQ(s.Outstanding, it->second.Outstanding);
    // Sums built in another order can differ in the last bits, hence a tolerance instead of
    // EXPECT_DOUBLE_EQ.
    EXPECT_NEAR(s.Suggested, it->second.Suggested, 1e-9);
    suggested += it->second.Suggested;
    outstanding += it->second.Outstanding;
  }

  Run(Params(c.Conditions, "20261211000001", "202612110001", 2));
  // In the summary report's total row, cell 8 holds the outstanding total and cell 11 the
  // suggested one.
  const std::vector<std::string> total = TotalRow(ReadText(ReportFile("TAVO6120261211000001202612110001A.html")));
  ASSERT_EQ(total.size(), 12u);
  EXPECT_EQ(total[8], QuantityText(outstanding));
  EXPECT_EQ(total[11], QuantityText(suggested));
}

INSTANTIATE_TEST_SUITE_P(Selections, Tavo61SelectionTest, ::testing::ValuesIn(SelectionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Transfer orders ---------------------------------------------------------------------

struct TOrderCase {
  const char* Name;
  int Method;
  const char* Target;
  friend std::ostream& operator<<(std::ostream& os, const TOrderCase& c) { return os << c.Name; }
};

class Tavo61OrdersTest : public Tavo61RunTest, public ::testing::WithParamInterface<TOrderCase> {
protected:
  // Orders need a summary run plus the order's type, date and department. The source stays W101,
  // while the target and method come from the case.
  TTavo61Conditions Conditions() const {
    TTavo61Conditions c;
    c.Factory = "F01";
    c.Summary = c.Orders = true;
    c.DocumentType = "1201";
    c.OrderDate = "20261211";
    c.Department = "WH001";
    c.Source = "W101";
    c.Target = GetParam().Target;
    c.Method = GetParam().Method;
    return c;
  }
  std::vector<std::string> OrderNumbers() {
    std::vector<std::string> numbers;
    // Ordering by the joined type and number gives a list that can be compared from one run to the
    // next.
    for (const TDbRow& r : Db->Query("SELECT TA001 || '-' || TA002 FROM INVTA ORDER BY 1").Rows)
      numbers.push_back(r[0].AsText());
    return numbers;
  }
};

TEST_P(Tavo61OrdersTest, OneOrderPerWarehousePairWithTheSuggestedQuantities) {
  const TTavo61Conditions c = Conditions();
  std::map<std::pair<AnsiString, AnsiString>, std::map<AnsiString, double>> expected;
  // One expected order per source and target pair, holding each item with a positive suggestion. A
  // pair whose source equals its target gets no order.
  for (const auto& [key, s] : BySourceTargetItem(Expected(c, "h.TC004 = 'F01'")))
    if (s.Suggested > 0 && s.Source != s.Target) expected[{s.Source, s.Target}][s.Item] = s.Suggested;
  ASSERT_FALSE(expected.empty());

  const std::string message = Run(Params(c));
  const TDbResult heads = Db->Query(
      "SELECT TA001, TA002, TA003, TA004, TA005, TA006, TA007, TA009, TA010, TA011 FROM INVTA ORDER BY TA002");
  // One order head per warehouse pair.
  ASSERT_EQ(heads.Rows.size(), expected.size());
  int serial = 0;
  for (const TDbRow& h : heads.Rows) {
    char number[32];
    // Heads are read in TA002 order and numbered from 1, formatted to three digits; for example,
    // the third head ends in 003.
    std::snprintf(number, sizeof number, "20261211%03d", ++serial % 1000);
    EXPECT_EQ(h[0].AsText(), "1201");
    EXPECT_EQ(h[1].AsText(), number);
    EXPECT_EQ(h[2].AsText(), "20261211");
    EXPECT_EQ(h[3].AsText(), "WH001");
    // Columns 4 and 5 are the source and target; the pair is looked up in the expected orders
    // below.
    EXPECT_EQ(h[4].AsText(), "W101");
    EXPECT_EQ(h[6].AsText(), "F01");
    EXPECT_EQ(h[7].AsText(), "KVADMIN");
    EXPECT_EQ(h[8].AsText(), "20261211000001");
    EXPECT_EQ(h[9].AsText(), "202612110001");
    EXPECT_THAT(message, HasSubstr("1201-" + std::string(number)));
    const auto pair = expected.find({h[4].AsText(), h[5].AsText()});
    ASSERT_NE(pair, expected.end()) << h[5].AsText();
    std::map<AnsiString, double> lines;
    // The order's lines keyed by item. An item that appeared twice would collapse into one entry,
    // and the size check below would then fail.
    for (const TDbRow& l : Db->Query("SELECT TB004, TB005 FROM INVTB WHERE TB001 = ?1 AND TB002 = ?2 ORDER BY TB003",
                                     {h[0].AsText(), h[1].AsText()})
                               .Rows)
      lines[l[0].AsText()] = l[1].AsReal();
    ASSERT_EQ(lines.size(), pair->second.size());
    for (const auto& [item, quantity] : pair->second) EXPECT_NEAR(lines[item], quantity, 1e-9) << item;
  }
}

TEST_P(Tavo61OrdersTest, ARunMadeAgainReportsItsOrdersInsteadOfMakingMore) {
  const TTavo61Conditions c = Conditions();
  Run(Params(c));
  const std::vector<std::string> first = OrderNumbers();
  const int64_t lines = Count("SELECT count(*) FROM INVTB");
  ASSERT_FALSE(first.empty());

  // The same request and sub number again: the controller must find its earlier orders and only
  // report them.
  const std::string again = Run(Params(c));
  EXPECT_EQ(OrderNumbers(), first);
  EXPECT_EQ(Count("SELECT count(*) FROM INVTB"), lines);
  for (const std::string& number : first) EXPECT_THAT(again, HasSubstr(number));
  EXPECT_THAT(again, HasSubstr(U8(u8"未重复生成")));

  // Another run of the same request is another set.
  Run(Params(c, "20261211000001", "202612110002"));
  EXPECT_EQ(OrderNumbers().size(), 2 * first.size());
}

INSTANTIATE_TEST_SUITE_P(Methods, Tavo61OrdersTest,
                         ::testing::Values(TOrderCase{"suggested_to_each_requisition_warehouse", 1, ""},
                                           TOrderCase{"capped_to_each_requisition_warehouse", 2, ""},
                                           TOrderCase{"suggested_to_one_target", 1, "W105"},
                                           TOrderCase{"capped_to_one_target", 2, "W105"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Refusals ------------------------------------------------------------------------------

struct TRefusalCase {
  const char* Name;
  std::function<void(TTavo61Conditions&)> Change;
  const char8_t* Says;
  friend std::ostream& operator<<(std::ostream& os, const TRefusalCase& c) { return os << c.Name; }
};

class Tavo61RefusalTest : public Tavo61RunTest, public ::testing::WithParamInterface<TRefusalCase> {};

// Each case starts from a valid order run and breaks one condition. The message must name that
// condition, and nothing may be written: no order head, no stored report, no PDF.
TEST_P(Tavo61RefusalTest, SaysWhichConditionIsWrongAndWritesNothing) {
  TTavo61Conditions c;
  c.Summary = c.Orders = true;
  c.DocumentType = "1201";
  c.OrderDate = "20261211";
  c.Department = "WH001";
  c.Source = "W101";
  GetParam().Change(c);
  const std::string message = Run(Params(c), false);
  EXPECT_THAT(message, HasSubstr(U8(GetParam().Says)));
  EXPECT_EQ(Count("SELECT count(*) FROM INVTA"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM AppReport"), 0);
  EXPECT_FALSE(Prefix.Exists("drive_c/KVT/Server/Report/TAVO6120261211000001202612110001A.pdf"));
}

// Says is matched as a substring, so a case may give only the condition's number and caption.
const TRefusalCase RefusalCases[] = {
    {"orders_without_a_type", [](TTavo61Conditions& c) { c.DocumentType = ""; }, u8"条件 8「调拨单单别」"},
    {"a_type_of_another_kind", [](TTavo61Conditions& c) { c.DocumentType = "1101"; }, u8"条件 8「调拨单单别」"},
    {"an_unknown_source", [](TTavo61Conditions& c) { c.Source = "W999"; }, u8"条件 11「转出库」：仓库不存在：W999"},
    {"an_unknown_listed_warehouse", [](TTavo61Conditions& c) { c.Warehouses = TTavo61Conditions::List({"W102", "X1"}); },
     u8"条件 2「选择仓库」：仓库不存在：X1"},
    {"an_order_date_that_is_no_date", [](TTavo61Conditions& c) { c.OrderDate = "20261340"; },
     u8"条件 9「调拨单日期」：「20261340」不是日期"},
    {"a_requisition_date_that_is_no_date", [](TTavo61Conditions& c) { c.DateFrom = "2026-1-1"; },
     u8"条件 5「选择领料日期」"},
    {"an_order_date_in_a_closed_month", [](TTavo61Conditions& c) { c.OrderDate = "20261031"; },
     u8"条件 9「调拨单日期」：调拨单日期不可早于系统关账年月 202611"},
    {"an_unknown_department", [](TTavo61Conditions& c) { c.Department = "ZZ9"; }, u8"条件 10「调拨部门」"},
    {"the_same_source_and_target", [](TTavo61Conditions& c) { c.Target = "W101"; }, u8"条件 12「转入库」"},
    {"orders_without_summary", [](TTavo61Conditions& c) { c.Summary = false; }, u8"条件 7「生成调拨单」"},
    {"a_print_choice_out_of_range", [](TTavo61Conditions& c) { c.Print = 4; }, u8"条件 4「选择打印」"},
    {"an_unknown_factory", [](TTavo61Conditions& c) { c.Factory = "F09"; }, u8"条件 1「选择工厂」"},
};

INSTANTIATE_TEST_SUITE_P(Conditions, Tavo61RefusalTest, ::testing::ValuesIn(RefusalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Tavo61RunTest, RefusesParameterArraysOfAnotherShape) {
  // A two-element array is neither 12 nor 7 long. The second run keeps the outer shape but puts a
  // one-element array in place of the conditions.
  EXPECT_THAT(Run(VarArrayOf({Variant("1"), Variant("2")}), false), HasSubstr(U8(u8"应为 12 个（批次作业 7 个）")));
  Variant p = Params(TTavo61Conditions());
  p.PutElement({SvrParam::Conditions}, VarArrayOf({Variant("F01")}));
  EXPECT_THAT(Run(p, false), HasSubstr(U8(u8"本程序需要 18 个")));
  EXPECT_EQ(Count("SELECT count(*) FROM AppReport"), 0);
}

TEST_F(Tavo61RunTest, ABatchRunOfSevenElementsGivesTheSameReport) {
  TTavo61Conditions c;
  c.Factory = "F02";
  // Different request numbers make the two runs write separate files, whose total rows are then
  // compared cell by cell.
  Run(Params(c, "20261211000007", "202612110001", 2, true));
  Run(Params(c, "20261211000008", "202612110001", 2, false));
  const std::string batch = ReadText(ReportFile("TAVO6120261211000007202612110001B.html"));
  const std::string full = ReadText(ReportFile("TAVO6120261211000008202612110001B.html"));
  EXPECT_EQ(TotalRow(batch), TotalRow(full));
  EXPECT_THAT(batch, HasSubstr("F02"));
}

TEST_F(Tavo61RunTest, StoresTheReportUnderItsMainTableName) {
  TTavo61Conditions c;
  c.Summary = true;
  const std::string message = Run(Params(c, "20261211000003", "202612110001", 3));
  TCompanyData data(*Db);
  TTransferReportData reportData(data);
  TStoredReport stored;
  // The stored name is the file name without its extension; the recorded paths are Windows paths
  // inside the server folder.
  ASSERT_TRUE(reportData.FindReport("TAVO6120261211000003202612110001A", stored));
  EXPECT_EQ(stored.RequestNo, "20261211000003");
  EXPECT_EQ(stored.SubNo, "202612110001");
  EXPECT_EQ(stored.ExtName, "A");
  EXPECT_EQ(stored.PdfFile, "C:\\KVT\\Server\\Report\\TAVO6120261211000003202612110001A.pdf");
  EXPECT_EQ(stored.HtmlFile, "C:\\KVT\\Server\\Report\\TAVO6120261211000003202612110001A.html");
  EXPECT_GE(stored.Pages, 1);
  EXPECT_TRUE(Prefix.Exists("drive_c/KVT/Server/Report/TAVO6120261211000003202612110001A.pdf"));
  EXPECT_THAT(message, HasSubstr(U8(u8"汇总报表")));
}

TEST_F(Tavo61RunTest, DirectPrintWithoutAPrinterSaysSoAndStillWritesTheReport) {
  TTavo61Conditions c;
  c.Factory = "F01";
  // Flag 4 is combined with 2; both the PDF and the HTML file must still be written.
  const std::string message = Run(Params(c, "20261211000004", "202612110001", 4 | 2));
  EXPECT_THAT(message, HasSubstr(U8(u8"没有设置打印机")));
  EXPECT_TRUE(Prefix.Exists("drive_c/KVT/Server/Report/TAVO6120261211000004202612110001B.pdf"));
  EXPECT_TRUE(Prefix.Exists("drive_c/KVT/Server/Report/TAVO6120261211000004202612110001B.html"));
}

}  // namespace

namespace {

std::string BinDir() {
  if (const char* env = std::getenv("TAVO_BIN_DIR"); env && *env) return env;
  // Without the variable, the bin folder is taken as a sibling of the test executable's own
  // folder, found through /proc/self/exe.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin").string();
}

TEST_F(Tavo61RunTest, TheLibraryAnswersItsControllerByExportAndItsClassByProgId) {
  const AnsiString dll = UnixPathToWin(BinDir() + "/TAVO61S.dll");
  HMODULE module = LoadLibrary(dll);
  ASSERT_NE(module, nullptr);
  // The export is looked up by name and cast to the factory signature.
  const auto get = reinterpret_cast<TGetSvrController>(GetProcAddress(module, "GetSvrController"));
  ASSERT_NE(get, nullptr);
  std::unique_ptr<TSvrController> controller(get());
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(WideToAnsi(controller->GetProgramId(), CP_UTF8), "TAVO61");
  TTavo61Conditions c;
  c.Factory = "F01";
  controller->Run(Params(c, "20261211000005", "202612110001", 2));
  EXPECT_THAT(WideToAnsi(controller->GetMessageText(), CP_UTF8), HasSubstr(U8(u8"明细报表")));
  EXPECT_TRUE(Prefix.Exists("drive_c/KVT/Server/Report/TAVO6120261211000005202612110001B.html"));
  // The controller is destroyed here, before the second route is tried.
  controller.reset();

  // The job runner finds the library through the registry.
  std::string dllPath = dll;
  std::string escaped;
  // Backslashes are doubled because .reg string values escape them; for example, C:\a becomes
  // C:\\a.
  for (char ch : dllPath) escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
  Prefix.WriteFile("system.reg", Prefix.ReadFile("system.reg") + "\r\n[HKEY_CLASSES_ROOT\\TAVO61S.Class1\\InprocServer32]\r\n@=\"" +
                                     escaped + "\"\r\n");
  // The registry is re-read so the new class registration can be found.
  ReloadPrefix();
  const Variant object = CreateOleObject("TAVO61S.Class1");
  Call(object, "Run", {Params(c, "20261211000006", "202612110001", 2)});
  EXPECT_THAT(WideToAnsi(Call(object, "GetMessageText").AsWideString(), CP_UTF8), HasSubstr(U8(u8"明细报表")));
  // A wrong factory must come out of the call as an EOleException; afterwards the object's message
  // must still name condition 1.
  try {
    c.Factory = "F09";
    Call(object, "Run", {Params(c, "20261211000006", "202612110001", 2)});
    ADD_FAILURE() << "a wrong factory ran";
  } catch (const EOleException&) {
    EXPECT_THAT(WideToAnsi(Call(object, "GetMessageText").AsWideString(), CP_UTF8), HasSubstr(U8(u8"条件 1")));
  }
}

}  // namespace
