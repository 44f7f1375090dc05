/*
 * Reads the caller's parameter array and the condition array inside it into one TTransferJob,
 * checking each value as it goes. TReader wraps the condition array and turns condition numbers 1
 * to 18 into texts, integers, flags, dates and code selections, raising EConditionError through
 * FailCondition with the condition's number and title when a value does not fit. ReadTransferJob
 * first picks the batch or the full parameter layout by element count, then reads the conditions
 * in order, filling both the filter fields and ConditionTexts for the header. The checks that tie
 * conditions together (extension, transfer-order fields) come last, so a bad single value is
 * reported before them.
 */
#include "tavo61s/TransferJob.h"

#include "module/entry/SvrController.h"
#include "module/services/LibStrs.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

#include <string>

namespace {

// Report texts are UTF-8 on purpose: they go into PDF and HTML as they are.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Indexed by condition number minus one; ConditionTitle is the only reader, and every error
// message and header line takes its title from here.
const char8_t* const Titles[ConditionCount] = {
    u8"选择工厂",   u8"选择仓库", u8"选择领料编号", u8"选择打印",   u8"选择领料日期",   u8"汇总打印",
    u8"生成调拨单", u8"调拨单单别", u8"调拨单日期", u8"调拨部门", u8"转出库",         u8"转入库",
    u8"调拨数量取数方式", u8"转出库", u8"签核",     u8"页脚",     u8"日期类型",       u8"打印日期",
};

// A panel value starts with the character of code 4 (a range) or 5 (a list).
constexpr char RangeMark = '\x04';
constexpr char ListMark = '\x05';

// Each read takes a 1-based condition number, used both to find the element and to name the
// condition when the value is rejected.
class TReader {
public:
  // Elements beyond the eighteenth are accepted and ignored; fewer fail at once, so later reads
  // never run past the array.
  TReader(const Variant& conditions, unsigned codePage) : FConditions(conditions), FCodePage(codePage) {
    if (!VarIsArray(conditions) || VarArrayDimCount(conditions) != 1)
      throw EConditionError(U8(u8"作业条件不是条件数组"));
    FLow = VarArrayLowBound(conditions, 1);
    const int count = VarArrayHighBound(conditions, 1) - FLow + 1;
    if (count < ConditionCount)
      throw EConditionError(U8(u8"作业条件只有 ") + std::to_string(count) + U8(u8" 个，本程序需要 ") +
                            std::to_string(ConditionCount) + U8(u8" 个"));
  }

  // Raises the error of condition index.
  [[noreturn]] void Fail(int index, const std::string& what) const { FailCondition(index, what); }

  // Condition 1 is the element at the array's low bound, so a 0-based and a 1-based array read
  // alike.
  Variant Value(int index) const { return FConditions.GetElement({FLow + index - 1}); }

  // A text in the database code page, trimmed.
  AnsiString Text(const Variant& v, int index) const {
    if (VarIsEmpty(v) || VarIsNull(v)) return "";
    if (VarIsArray(v)) Fail(index, U8(u8"应为文字，传入的是数组"));
    // Wide texts are narrowed to the database code page before trimming; narrow ones are taken as
    // they are.
    if (VarType(v) == varOleStr) return Trim(WideToAnsi(v.AsWideString(), FCodePage));
    return Trim(VarToStr(v));
  }
  AnsiString Text(int index) const { return Text(Value(index), index); }

  // Element i (counting from 0) of an array condition.
  Variant Element(const Variant& array, int i, int index) const {
    if (!VarIsArray(array)) Fail(index, U8(u8"应为数组"));
    const int low = VarArrayLowBound(array, 1);
    if (low + i > VarArrayHighBound(array, 1)) Fail(index, U8(u8"数组的元素不足"));
    return array.GetElement({low + i});
  }
  int Count(const Variant& array) const { return VarArrayHighBound(array, 1) - VarArrayLowBound(array, 1) + 1; }

  // A text is parsed after trimming, anything else converted directly; a conversion that throws
  // and a number out of range give the same message, e.g. "4" for the range 1 to 3.
  int Integer(const Variant& v, int index, int low, int high) const {
    int n = 0;
    bool ok = true;
    try {
      n = VarIsStr(v) ? StrToInt(Text(v, index)) : v.AsInteger();
    } catch (const Exception&) {
      ok = false;
    }
    if (!ok || n < low || n > high)
      Fail(index, U8(u8"应为 ") + std::to_string(low) + U8(u8" 到 ") + std::to_string(high) + U8(u8" 的整数，传入的是「") +
                      Utf8(VarToStr(v)) + U8(u8"」"));
    return n;
  }

  // Case does not matter, and an empty or missing value counts as N.
  bool Flag(int index) const {
    const AnsiString t = UpperCase(Text(index));
    if (t == "Y") return true;
    if (t == "N" || t.empty()) return false;
    Fail(index, U8(u8"应为 Y 或 N，传入的是「") + Utf8(t) + U8(u8"」"));
  }

  // An empty date is allowed and returned empty; anything else must be exactly eight characters
  // forming a valid year, month and day.
  AnsiString Date(const Variant& v, int index) const {
    const AnsiString t = Text(v, index);
    if (t.empty()) return t;
    if (t.size() != 8 || !IsValidYmd(t)) Fail(index, U8(u8"「") + Utf8(t) + U8(u8"」不是日期（yyyymmdd）"));
    return t;
  }

  // A range [4, begin, end] or a list [5, row, …]; a row is a text or a lookup row whose
  // first column is the code. An empty condition selects everything.
  TCodeSelection Codes(int index) const {
    TCodeSelection s;
    const Variant v = Value(index);
    // An empty text is treated like a missing value, giving a selection with no begin, end or
    // items.
    if (VarIsEmpty(v) || VarIsNull(v) || (VarIsStr(v) && Text(v, index).empty())) return s;
    if (!VarIsArray(v)) Fail(index, U8(u8"应为范围或列表"));
    const AnsiString mark = VarToStr(Element(v, 0, index));
    if (mark == AnsiString(1, RangeMark)) {
      s.Begin = Text(Element(v, 1, index), index);
      // A range with only a begin leaves the end empty.
      s.End = Count(v) > 2 ? Text(Element(v, 2, index), index) : AnsiString();
      return s;
    }
    if (mark != AnsiString(1, ListMark)) Fail(index, U8(u8"应为范围（字符 4）或列表（字符 5）"));
    s.IsList = true;
    for (int i = 1; i < Count(v); ++i) {
      Variant row = Element(v, i, index);
      // For a lookup row only its first column is used as the code.
      if (VarIsArray(row)) row = Element(row, 0, index);
      const AnsiString code = Text(row, index);
      // Empty codes in a list are dropped rather than rejected.
      if (!code.empty()) s.Items.push_back(code);
    }
    return s;
  }

  // Converts from the database code page to UTF-8 through a wide text, for messages and header
  // lines.
  std::string Utf8(const AnsiString& text) const { return WideToAnsi(AnsiToWide(text, FCodePage), CP_UTF8); }

private:
  Variant FConditions;
  unsigned FCodePage;
  int FLow = 0;
};

// A requisition code as the panel sends it: the type in four characters, then the number,
// with or without the "-" between them.
TRequisitionCode RequisitionCode(const AnsiString& code) {
  // With a dash the parts on either side are split there; without one the first four characters
  // are the type. For example "A101-2024001" and "A1012024001" both give type "A101" and number
  // "2024001", while "AB" gives type "AB" and an empty number.
  TRequisitionCode c;
  const size_t dash = code.find('-');
  if (dash != AnsiString::npos) {
    c.Type = Trim(code.substr(0, dash));
    c.Number = Trim(code.substr(dash + 1));
  } else {
    c.Type = Trim(code.substr(0, std::min<size_t>(4, code.size())));
    c.Number = code.size() > 4 ? Trim(code.substr(4)) : AnsiString();
  }
  return c;
}

// Element 0 is not read; element 1 is the every-page flag, element 2 the number and elements 3 to
// 5 the three lines, so a given block must have at least six elements.
TPrintBlock Block(const TReader& r, int index) {
  TPrintBlock b;
  const Variant v = r.Value(index);
  if (VarIsEmpty(v) || VarIsNull(v)) return b;
  const Variant checked = r.Element(v, 1, index);
  // A text flag counts as set for Y, 1 or TRUE in any case; any other value uses its boolean
  // conversion.
  b.EveryPage = VarIsStr(checked) ? UpperCase(r.Text(checked, index)) == "Y" || r.Text(checked, index) == "1" ||
                                        UpperCase(r.Text(checked, index)) == "TRUE"
                                  : checked.AsBoolean();
  b.Number = r.Text(r.Element(v, 2, index), index);
  for (int i = 0; i < 3; ++i) b.Lines[static_cast<size_t>(i)] = r.Text(r.Element(v, 3 + i, index), index);
  return b;
}

std::string RangeText(const TReader& r, const AnsiString& begin, const AnsiString& end) {
  if (begin.empty() && end.empty()) return U8(u8"全部");
  return r.Utf8(begin) + " ~ " + r.Utf8(end);
}

std::string SelectionText(const TReader& r, const TCodeSelection& s) {
  if (s.SelectsAll()) return U8(u8"全部");
  if (!s.IsList) return RangeText(r, s.Begin, s.End);
  std::string t;
  // List items are joined with ", ", each converted to UTF-8.
  for (const AnsiString& item : s.Items) t += (t.empty() ? "" : ", ") + r.Utf8(item);
  return t;
}

}  // namespace

const char* EConditionError::ClassName() const { return "EConditionError"; }

void FailCondition(int index, const std::string& what) {
  throw EConditionError(U8(u8"条件 ") + std::to_string(index) + U8(u8"「") + ConditionTitle(index) + U8(u8"」：") + what);
}

AnsiString ConditionTitle(int index) {
  // Numbers outside 1 to 18 get an empty title instead of an error, so FailCondition can still
  // build its message.
  if (index < 1 || index > ConditionCount) return "";
  return U8(Titles[index - 1]);
}

TTransferJob ReadTransferJob(const Variant& params, unsigned codePage) {
  if (!VarIsArray(params) || VarArrayDimCount(params) != 1)
    throw EConditionError(U8(u8"参数不是数组"));
  const int low = VarArrayLowBound(params, 1);
  const int count = VarArrayHighBound(params, 1) - low + 1;
  auto param = [&](int i) { return params.GetElement({low + i}); };
  auto text = [&](int i) {
    const Variant v = param(i);
    if (VarType(v) == varOleStr) return Trim(WideToAnsi(v.AsWideString(), codePage));
    return Trim(VarToStr(v));
  };

  TTransferJob job;
  Variant conditions;
  int flagsAt = -1;
  // A batch run sends seven elements, every other kind twelve; either may carry the output
  // flags as one more.
  if (count == SvrBatchParam::Count || count == SvrBatchParam::Count + 1) {
    job.RequestNo = text(SvrBatchParam::RequestNumber);
    job.CompanyId = text(SvrBatchParam::CompanyId);
    job.UserId = text(SvrBatchParam::UserId);
    conditions = param(SvrBatchParam::Conditions);
    job.DatabaseName = text(SvrBatchParam::DatabaseName);
    job.SubNo = text(SvrBatchParam::SubNumber);
    // An empty product id becomes 0 rather than failing the integer conversion.
    job.ProductId = VarToStr(param(SvrBatchParam::ProductId)).empty() ? 0 : param(SvrBatchParam::ProductId).AsInteger();
    job.ProgramKind = "B";
    if (count > SvrBatchParam::Count) flagsAt = SvrBatchParam::OutputFlags;
  } else if (count == SvrParam::Count || count == SvrParam::Count + 1) {
    job.RequestNo = text(SvrParam::RequestNumber);
    job.ExtName = UpperCase(text(SvrParam::ExtName));
    job.CompanyId = text(SvrParam::CompanyId);
    job.UserId = text(SvrParam::UserId);
    job.DatabaseName = text(SvrParam::DatabaseName);
    conditions = param(SvrParam::Conditions);
    job.ProgramKind = UpperCase(text(SvrParam::ProgramKind));
    job.SubNo = text(SvrParam::SubNumber);
    job.ProductId = VarToStr(param(SvrParam::ProductId)).empty() ? 0 : param(SvrParam::ProductId).AsInteger();
    // Only the exact text "1" turns this on.
    job.BaseConditions = VarToStr(param(SvrParam::BaseConditions)) == "1";
    job.UICodePage = text(SvrParam::CodePage);
    if (count > SvrParam::Count) flagsAt = SvrParam::OutputFlags;
  } else {
    throw EConditionError(U8(u8"参数数组有 ") + std::to_string(count) + U8(u8" 个元素，应为 12 个（批次作业 7 个）"));
  }
  if (job.DatabaseName.empty()) throw EConditionError(U8(u8"参数中没有公司数据库名称"));
  job.OutputFlags = DefaultOutputFlags;
  // Only the low three bits are kept, e.g. 10 gives 2 (HTML only) and 8 gives 0, which is rejected
  // as choosing no output.
  if (flagsAt >= 0 && !VarIsEmpty(param(flagsAt)) && !VarIsNull(param(flagsAt))) {
    job.OutputFlags = param(flagsAt).AsInteger() & 7;
    if (job.OutputFlags == 0) throw EConditionError(U8(u8"没有选择任何输出方式"));
  }
  // The web report shows the HTML whatever else was chosen.
  if (job.ProgramKind == "CR") job.OutputFlags |= 2;

  // Built only after the parameter array is accepted, so errors in the parameters come before any
  // condition error.
  const TReader r(conditions, codePage);
  auto show = [&](int index, const std::string& value) { job.ConditionTexts.emplace_back(ConditionTitle(index), value); };

  job.Filter.Factory = r.Text(1);
  show(1, job.Filter.Factory.empty() ? U8(u8"全部") : r.Utf8(job.Filter.Factory));
  job.Filter.Warehouses = r.Codes(2);
  show(2, SelectionText(r, job.Filter.Warehouses));

  const TCodeSelection codes = r.Codes(3);
  // Range bounds are split only when given, so an open end keeps its default code.
  job.Filter.Codes.IsList = codes.IsList;
  if (codes.IsList) {
    for (const AnsiString& c : codes.Items) job.Filter.Codes.Items.push_back(RequisitionCode(c));
  } else {
    if (!codes.Begin.empty()) job.Filter.Codes.Begin = RequisitionCode(codes.Begin);
    if (!codes.End.empty()) job.Filter.Codes.End = RequisitionCode(codes.End);
  }
  // The header shows the codes as the user typed them, not the split type and number.
  show(3, SelectionText(r, codes));

  const Variant print = r.Value(4);
  const int choice = r.Integer(r.Element(print, 0, 4), 4, 1, 3);
  job.Filter.Approval = static_cast<TApprovalFilter>(choice);
  // True when condition 4 has fewer than three elements or its third element is anything but N.
  job.RangeCodes = r.Count(print) < 3 || UpperCase(r.Text(r.Element(print, 2, 4), 4)) != "N";
  const char8_t* const choices[] = {u8"己审核", u8"未审核", u8"全部"};
  // The choice is already checked to be 1 to 3, so choice - 1 stays inside the three texts.
  show(4, U8(choices[choice - 1]));

  const Variant dates = r.Value(5);
  if (!VarIsEmpty(dates) && !VarIsNull(dates)) {
    if (VarIsArray(dates)) {
      // Element 0 of the date range is not read; element 1 is the start and element 2, when
      // present, the end.
      job.Filter.DateFrom = r.Date(r.Element(dates, 1, 5), 5);
      job.Filter.DateTo = r.Count(dates) > 2 ? r.Date(r.Element(dates, 2, 5), 5) : AnsiString();
    } else if (!r.Text(5).empty()) {
      r.Fail(5, U8(u8"应为日期范围"));
    }
  }
  // Both dates are yyyymmdd, so text order is date order; 20240331 to 20240301 becomes 20240301 to
  // 20240331.
  if (!job.Filter.DateFrom.empty() && !job.Filter.DateTo.empty() && job.Filter.DateFrom > job.Filter.DateTo)
    std::swap(job.Filter.DateFrom, job.Filter.DateTo);
  show(5, RangeText(r, job.Filter.DateFrom, job.Filter.DateTo));

  job.Summary = r.Flag(6);
  job.MakeOrders = r.Flag(7);
  show(6, job.Summary ? "Y" : "N");
  show(7, job.MakeOrders ? "Y" : "N");
  job.DocumentType = UpperCase(r.Text(8));
  job.OrderDate = r.Date(r.Value(9), 9);
  job.Department = UpperCase(r.Text(10));
  job.Source = UpperCase(r.Text(11));
  job.Target = UpperCase(r.Text(12));
  const Variant method = r.Value(13);
  // A missing method means the suggested quantity (1); a given one must be 1 or 2.
  job.Method = static_cast<TQuantityMethod>(
      VarIsEmpty(method) || VarIsNull(method) ? 1 : r.Integer(r.Element(method, 0, 13), 13, 1, 2));
  job.SourceMainFlag = r.Text(14);
  // The order fields appear in the header only when orders are made.
  if (job.MakeOrders)
    for (int i : {8, 9, 10, 11, 12}) show(i, r.Utf8(r.Text(i)));
  show(13, U8(job.Method == TQuantityMethod::Suggested ? u8"建议调拨量" : u8"与主要仓库库存比较"));

  job.SignOff = Block(r, 15);
  job.Footer = Block(r, 16);
  const Variant dateType = r.Value(17);
  if (!VarIsEmpty(dateType) && !VarIsNull(dateType))
    job.DateType = r.Integer(VarIsArray(dateType) ? r.Element(dateType, 0, 17) : dateType, 17, 1, 5);
  job.PrintDate = r.Date(r.Value(18), 18);

  // The report's layout: the extension names it; without one the summary flag does.
  if (job.ExtName.empty()) job.ExtName = job.Summary ? "A" : "B";
  if (job.ExtName != "A" && job.ExtName != "B")
    throw EConditionError(U8(u8"报表扩展名「") + r.Utf8(job.ExtName) + U8(u8"」不是 A（汇总）或 B（明细）"));

  // Transfer orders need their description; without it the run writes nothing.
  if (job.MakeOrders) {
    // Fails only when the run is neither a summary nor extension A, so extension A with the
    // summary flag N still passes.
    if (!job.Summary && job.ExtName != "A") r.Fail(7, U8(u8"只有汇总打印才能生成调拨单"));
    if (job.DocumentType.empty()) r.Fail(8, U8(u8"生成调拨单时必须输入调拨单单别"));
    if (job.OrderDate.empty()) r.Fail(9, U8(u8"生成调拨单时必须输入调拨单日期"));
    if (job.Department.empty()) r.Fail(10, U8(u8"生成调拨单时必须输入调拨部门"));
    // Compared only when a source is given, so two empty warehouses pass.
    if (!job.Source.empty() && job.Source == job.Target) r.Fail(12, U8(u8"转入库不能与转出库相同"));
  }
  return job;
}
