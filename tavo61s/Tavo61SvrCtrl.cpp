/*
 * Runs one report job for the controller: it reads the job parameters, checks the report name and
 * the conditions, computes detail or summary lines, and writes transfer orders when asked. It then
 * writes the chosen outputs and saves a record of the report. Run clears FMessages and collects
 * UTF-8 messages there, and GetMessageText joins them with CRLF. Condition, database and Exception
 * failures are rethrown as an Exception carrying the message just recorded. Execute checks
 * conditions before anything is written and writes the PDF before printing it.
 */
#include "tavo61s/Tavo61SvrCtrl.h"

#include "tavo61s/ReportOutputs.h"
#include "tavo61s/Tavo61Report.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win/Files.h"
#include "platform/win/Prefix.h"
#include "platform/win/Windows.h"

#include <cctype>

namespace {

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

const char* const ProgramId = "TAVO61";

// The separator goes only between non-empty joined text, so {"a", "b"} gives "a, b".
std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string joined;
  for (const std::string& p : parts) joined += (joined.empty() ? "" : separator) + p;
  return joined;
}

// Lists orders as type-number in UTF-8, converted from the given code page.
std::string OrderList(const std::vector<TTransferOrder>& orders, unsigned codePage) {
  std::vector<std::string> numbers;
  for (const TTransferOrder& o : orders)
    numbers.push_back(WideToAnsi(AnsiToWide(o.DocumentType + "-" + o.Number, codePage), CP_UTF8));
  return Join(numbers, ", ");
}

}  // namespace

// Example: "TAVO61", "123", "01" and "B" give "TAVO6112301B", which names both the stored report
// and its files.
AnsiString ReportMainTable(const AnsiString& programId, const AnsiString& requestNo, const AnsiString& subNo,
                           const AnsiString& extName) {
  return programId + requestNo + subNo + extName;
}


WideString TTavo61SvrController::GetVersion() { return u"1.0.0"; }
WideString TTavo61SvrController::GetProgramId() { return u"TAVO61"; }

WideString TTavo61SvrController::GetMessageText() { return AnsiToWide(Join(FMessages, "\r\n"), CP_UTF8); }

void TTavo61SvrController::Run(const Variant& params) {
  FMessages.clear();
  try {
    Execute(params);
  } catch (const EConditionError& e) {
    FMessages.push_back(e.Message);
    throw Exception(e.Message);
  } catch (const EDatabaseError& e) {
    // Database and general error texts are converted from the system ANSI code page, not from the
    // company database's.
    FMessages.push_back(U8(u8"公司数据库错误：") + WideToAnsi(AnsiToWide(e.Message, CP_ACP), CP_UTF8));
    throw Exception(FMessages.back());
  } catch (const Exception& e) {
    FMessages.push_back(U8(u8"产生报表失败：") + WideToAnsi(AnsiToWide(e.Message, CP_ACP), CP_UTF8));
    throw Exception(FMessages.back());
  }
}

void TTavo61SvrController::Execute(const Variant& params) {
  const unsigned codePage = TCompanyDatabase::ConfiguredCodePage();
  TTransferJob job = ReadTransferJob(params, codePage);
  const AnsiString mainTable = ReportMainTable(ProgramId, job.RequestNo, job.SubNo, job.ExtName);
  // The name becomes file names, so only letters, digits, underscore and hyphen are accepted
  // before any database is opened.
  for (unsigned char c : mainTable)
    if (!std::isalnum(c) && c != '_' && c != '-')
      throw EConditionError(U8(u8"请求编号或子编号含有不能作为报表名称的字符：") +
                            WideToAnsi(AnsiToWide(mainTable, codePage), CP_UTF8));

  std::unique_ptr<TCompanyDatabase> db = TCompanyDatabase::Open(job.DatabaseName);
  TCompanyData data(*db);
  TTransferReportData reportData(data);
  TTransferComputation computation(reportData, job);
  computation.CheckConditions();

  TReportContext context;
  context.CompanyName = reportData.CompanyName(job.CompanyId);
  context.CodePage = db->CodePage();
  context.DateSeparator = data.Setting(job.CompanyId, "Sys002");
  // A nonzero Today overrides the system date.
  context.Today = Today != 0 ? Today : Date();
  if (job.MakeOrders) {
    // Orders are never dated into a closed month.
    const AnsiString closed = data.Setting(job.CompanyId, "SYS011");
    // Compares the first six characters of the order date with the setting as text; an empty
    // setting skips the check.
    if (!closed.empty() && job.OrderDate.substr(0, 6) < closed)
      FailCondition(9, U8(u8"调拨单日期不可早于系统关账年月 ") + closed);
  }

  TReportDocument doc;
  int64_t rows = 0;
  // ExtName "B" selects the detail layout and anything else the summary; only the summary can
  // write orders.
  if (job.ExtName == "B") {
    const std::vector<TDetailLine> lines = computation.Detail();
    rows = static_cast<int64_t>(lines.size());
    doc = DetailDocument(job, context, lines);
    FMessages.push_back(U8(u8"明细报表：") + std::to_string(rows) + U8(u8" 笔领料明细"));
  } else {
    const std::vector<TSummaryLine> lines = computation.Summary();
    rows = static_cast<int64_t>(lines.size());
    doc = SummaryDocument(job, context, lines);
    FMessages.push_back(U8(u8"汇总报表：") + std::to_string(rows) + U8(u8" 笔品号与仓库"));
    if (job.MakeOrders) {
      // A run made again (same request and sub-number) reports the orders it made the
      // first time instead of making a second set.
      std::vector<TTransferOrder> orders;
      // Without a request number no earlier orders are looked up, so a new set is always made.
      if (!job.RequestNo.empty()) orders = reportData.OrdersOfRun(job.RequestNo, job.SubNo);
      if (!orders.empty()) {
        FMessages.push_back(U8(u8"本次作业已生成过调拨单，未重复生成：") + OrderList(orders, codePage));
      } else {
        orders = computation.Orders(lines);
        if (orders.empty()) {
          FMessages.push_back(U8(u8"没有需要调拨的数量，未生成调拨单"));
        } else {
          reportData.WriteOrders(orders);
          FMessages.push_back(U8(u8"已生成调拨单：") + OrderList(orders, codePage));
        }
      }
      // The last message about orders is also printed after the rows.
      doc.Notes.push_back(FMessages.back());
    }
  }

  const AnsiString folder = TCompanyDatabase::ReportFolder();
  if (!DirectoryExists(folder) && !ForceDirectories(folder))
    throw Exception("Cannot create the report folder " + folder);
  TStoredReport stored;
  stored.MainTable = mainTable;
  stored.ProgramId = ProgramId;
  stored.RequestNo = job.RequestNo;
  stored.SubNo = job.SubNo;
  stored.ExtName = job.ExtName;
  stored.CompanyId = job.CompanyId;
  stored.UserId = job.UserId;
  stored.Title = WideToAnsi(AnsiToWide(doc.Title + " (" + doc.Layout + ")", CP_UTF8), codePage);
  stored.RowCount = rows;
  stored.CreatedAt = FormatDateTime("yyyy-mm-dd hh:nn:ss", Now());
  // 5 is 1 | 4, so a print request writes the PDF too, and the print step below finds its file.
  if (job.OutputFlags & 5) {
    stored.PdfFile = folder + mainTable + ".pdf";
    stored.Pages = WritePdfReport(doc, WinPathToUnix(stored.PdfFile)).Pages;
    FMessages.push_back(U8(u8"报表档：") + stored.PdfFile + U8(u8"（") + std::to_string(stored.Pages) + U8(u8" 页）"));
  }
  if (job.OutputFlags & 2) {
    stored.HtmlFile = folder + mainTable + ".html";
    WriteHtmlReport(doc, WinPathToUnix(stored.HtmlFile));
    FMessages.push_back(U8(u8"网页报表：") + stored.HtmlFile);
  }
  if (job.OutputFlags & 4) {
    const TPrintResult printed = PrintPdf(WinPathToUnix(stored.PdfFile), mainTable);
    FMessages.push_back(printed.Printed ? U8(u8"已送打印机 ") + printed.Printer : printed.Message);
  }
  // The stored message is kept in the database's code page, unlike the UTF-8 texts in FMessages.
  stored.Message = WideToAnsi(AnsiToWide(Join(FMessages, "\r\n"), CP_UTF8), codePage);
  reportData.SaveReport(stored);
}
