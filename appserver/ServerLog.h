// The server's log: one line an event on standard error, with the time, in UTF-8 (the
// texts inside are ANSI texts of the process's code page).
#pragma once

#include "platform/rtl/System.h"

void ServerLog(const AnsiString& line);
