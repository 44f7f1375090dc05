/*
 * Reads jobs and schemes straight from the company database "KVTDB01", each function opening the
 * database itself, so tests can check what the server stored without going through the server.
 */
#include "tests/appserver/StoredRecords.h"

#include "companydb/JobStore.h"
#include "companydb/SchemeStore.h"

std::optional<TStoredJob> StoredJob(const AnsiString& requestNo) {
  auto db = TCompanyDatabase::Open("KVTDB01");
  const auto job = TJobStore(*db).Find(requestNo);
  if (!job) return std::nullopt;
  return TStoredJob{job->State, job->Message};
}

std::vector<AnsiString> MissingJobs(const std::vector<AnsiString>& requestNos) {
  auto db = TCompanyDatabase::Open("KVTDB01");
  TJobStore store(*db);
  std::vector<AnsiString> missing;
  for (const AnsiString& number : requestNos)
    if (!store.Find(number)) missing.push_back(number);
  return missing;
}

bool StoredScheme(const AnsiString& name, const AnsiString& user, const AnsiString& program) {
  auto db = TCompanyDatabase::Open("KVTDB01");
  return TSchemeStore(*db).Exists(name, user, program);
}
