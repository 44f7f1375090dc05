// What the server's database holds, read from outside the server as a site would. Kept
// apart from the client-side headers, whose database error class shares a name with the
// company database's.
#pragma once

#include "platform/rtl/System.h"

#include <optional>
#include <vector>

struct TStoredJob {
  AnsiString State;
  AnsiString Message;
};

// The job of a request number in the database "KVTDB01" of the current prefix.
std::optional<TStoredJob> StoredJob(const AnsiString& requestNo);
// The request numbers of the list that the database does not hold.
std::vector<AnsiString> MissingJobs(const std::vector<AnsiString>& requestNos);
bool StoredScheme(const AnsiString& name, const AnsiString& user, const AnsiString& program);
