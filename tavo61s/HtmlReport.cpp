/*
 * Builds a standalone HTML page from a TReportDocument and writes it to a file. HtmlReport
 * appends, in order, the company and title headings, the condition spans with the print date, a
 * table of columns and rows, then the notes, footer and sign-off. Every piece of document text
 * passes through Escape first. Row kinds map to CSS classes, and numeric columns get right-aligned
 * cells.
 */
#include "tavo61s/ReportOutputs.h"

#include "platform/rtl/SysUtils.h"

#include <fstream>

namespace {

// Replaces the five characters special in HTML text and attributes with entities, byte by byte, so
// UTF-8 multibyte text passes through untouched; for example a<b becomes a&lt;b.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += c;
    }
  }
  return out;
}

// An empty block emits nothing, so no empty div appears; otherwise each line becomes a paragraph
// inside a div of the given class.
void Block(std::string& html, const TReportBlock& block, const char* cls) {
  if (block.Lines.empty()) return;
  html += "<div class=\"" + std::string(cls) + "\">";
  for (const std::string& line : block.Lines) html += "<p>" + Escape(line) + "</p>";
  html += "</div>\n";
}

}  // namespace

std::string HtmlReport(const TReportDocument& doc) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
      Escape(doc.Title + " (" + doc.Layout + ")") +
      "</title>\n<style>\n"
      "body{font-family:\"WenQuanYi Micro Hei\",\"Noto Sans CJK SC\",sans-serif;margin:24px;font-size:13px}\n"
      "h1{font-size:20px;text-align:center;margin:4px}h2{font-size:14px;text-align:center;font-weight:normal;margin:2px}\n"
      ".conditions{margin:8px 0;color:#333}.conditions span{margin-right:18px}\n"
      "table{border-collapse:collapse;width:100%}th,td{border:1px solid #999;padding:2px 6px}\n"
      "th{background:#e8eef4}td.num{text-align:right}tr.subtotal td{background:#f4f4f4;font-weight:bold}\n"
      "tr.total td{background:#e8e8e8;font-weight:bold}.notes,.footer,.signoff{margin-top:12px}\n"
      ".signoff p{display:inline-block;width:30%}\n"
      "</style>\n</head>\n<body>\n";
  html += "<h1>" + Escape(doc.Company) + "</h1>\n<h2>" + Escape(doc.Title) + " (" + Escape(doc.Layout) + ")</h2>\n";
  html += "<div class=\"conditions\">";
  for (const auto& [title, value] : doc.Conditions)
    html += "<span>" + Escape(title) + ": " + Escape(value) + "</span>";
  html += "<span>" + Escape(reinterpret_cast<const char*>(u8"打印日期")) + ": " + Escape(doc.PrintDate) + "</span></div>\n";
  html += "<table id=\"report\">\n<thead><tr>";
  for (const TReportColumn& c : doc.Columns) html += "<th>" + Escape(c.Title) + "</th>";
  html += "</tr></thead>\n<tbody>\n";
  for (const TReportRow& row : doc.Rows) {
    // Any kind other than Data and Subtotal is styled as a total.
    const char* cls = row.Kind == TReportRowKind::Data ? "data" : row.Kind == TReportRowKind::Subtotal ? "subtotal" : "total";
    html += "<tr class=\"" + std::string(cls) + "\">";
    for (size_t i = 0; i < row.Cells.size(); ++i) {
      // Cells beyond the column list still render, but without the numeric class.
      const bool numeric = i < doc.Columns.size() && doc.Columns[i].Numeric;
      html += numeric ? "<td class=\"num\">" : "<td>";
      html += Escape(row.Cells[i]) + "</td>";
    }
    html += "</tr>\n";
  }
  html += "</tbody>\n</table>\n";
  if (!doc.Notes.empty()) {
    html += "<div class=\"notes\">";
    for (const std::string& n : doc.Notes) html += "<p>" + Escape(n) + "</p>";
    html += "</div>\n";
  }
  Block(html, doc.Footer, "footer");
  Block(html, doc.SignOff, "signoff");
  html += "</body>\n</html>\n";
  return html;
}

void WriteHtmlReport(const TReportDocument& doc, const std::string& unixPath) {
  const std::string html = HtmlReport(doc);
  // Binary mode writes the text byte for byte, and any earlier file is truncated.
  std::ofstream out(unixPath, std::ios::binary | std::ios::trunc);
  out.write(html.data(), static_cast<std::streamsize>(html.size()));
  // Closing before the check makes write and flush failures show in the stream state, which then
  // raises the exception.
  out.close();
  if (!out) throw Exception("Cannot write the HTML report " + unixPath);
}
