/*
 * Sends a file to the default CUPS printer and reports in a TPrintResult which printer was used,
 * whether the job was accepted, and a message otherwise.
 */
#include "tavo61s/ReportOutputs.h"

#include <cups/cups.h>

namespace {

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

}  // namespace

TPrintResult PrintPdf(const std::string& unixPath, const std::string& title) {
  TPrintResult result;
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // Null name and instance select the default destination; the list must be freed on both return
  // paths.
  cups_dest_t* dest = cupsGetDest(nullptr, nullptr, count, dests);
  if (!dest) {
    result.Message = U8(u8"没有设置打印机，报表未打印");
    cupsFreeDests(count, dests);
    return result;
  }
  result.Printer = dest->name;
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, unixPath.c_str(), title.c_str(), dest->num_options,
                                 dest->options);
  if (job == 0)
    result.Message = U8(u8"打印机 ") + result.Printer + U8(u8" 拒绝了打印作业：") + cupsLastErrorString();
  else
    result.Printed = true;
  cupsFreeDests(count, dests);
  return result;
}
