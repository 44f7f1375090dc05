// A report laid out as data, before it becomes pages or HTML: its header texts, columns,
// rows and the footer and sign-off blocks. Every text is UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TReportColumn {
  std::string Title;
  double Width = 1;  // share of the line
  bool Numeric = false;
};

enum class TReportRowKind { Data, Subtotal, Total };

struct TReportRow {
  TReportRowKind Kind = TReportRowKind::Data;
  std::vector<std::string> Cells;
};

struct TReportBlock {
  std::vector<std::string> Lines;
  bool EveryPage = false;
  bool SideBySide = false;  // sign-off lines stand beside each other, one box each
};

struct TReportDocument {
  std::string Company, Title, Layout;  // Layout: "明细" or "汇总"
  std::vector<std::pair<std::string, std::string>> Conditions;
  std::vector<TReportColumn> Columns;
  std::vector<TReportRow> Rows;
  TReportBlock Footer, SignOff;
  std::string PrintDate;  // in the report's date display type
  std::vector<std::string> Notes;  // printed after the rows: the transfer orders made
};
