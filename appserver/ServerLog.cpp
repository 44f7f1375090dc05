/*
 * Prefixes each line with the system's local time, converts the whole line from the ANSI code page
 * to UTF-8, and writes it to standard error under a static mutex, flushing every time.
 */
#include "appserver/ServerLog.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

#include <cstdio>
#include <mutex>

void ServerLog(const AnsiString& line) {
  static std::mutex lock;
  const std::string text = WideToAnsi(AnsiToWide(FormatDateTime("yyyy-mm-dd hh:nn:ss ", Now()) + line), CP_UTF8);
  std::lock_guard guard(lock);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}
