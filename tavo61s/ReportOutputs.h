// The outputs of a report document: a PDF laid out in pages (cairo and pango, CJK text in
// a real font), the HTML a browser shows, and the direct print of the PDF through CUPS.
#pragma once

#include "tavo61s/ReportDocument.h"

#include <string>

struct TPdfResult {
  int Pages = 0;
};

// Writes the PDF to a Linux path; raises Exception when cairo cannot write it.
TPdfResult WritePdfReport(const TReportDocument& doc, const std::string& unixPath);

// The whole report as one HTML page (UTF-8).
std::string HtmlReport(const TReportDocument& doc);
void WriteHtmlReport(const TReportDocument& doc, const std::string& unixPath);

struct TPrintResult {
  bool Printed = false;
  std::string Printer;  // the destination used
  std::string Message;  // why nothing was printed
};

// Sends the PDF to the default CUPS destination. Answers Printed false with the reason
// when there is none or CUPS refuses the job.
TPrintResult PrintPdf(const std::string& unixPath, const std::string& title);
