/*
 * Reads one user's rights on one program from AppUserRight, preferring the program's own row to
 * the user's "*" row, and answers full rights when neither exists.
 */
#include "companydb/UserRights.h"

namespace {
// Every right, both lookups allowed, no data limitation.
const char* FullRights = "Y,Y,Y,YYYYYYYY";
}  // namespace

TUserRights ReadUserRights(TCompanyDatabase& database, const AnsiString& user, const AnsiString& program) {
  TDbRow row;
  TUserRights rights;
  // ProgramId = '*' is false for the program's own row, so that row sorts first and LIMIT 1 keeps
  // it.
  if (database.QueryRow("SELECT Rights, RightsText, LimitPrefix, LimitValues FROM AppUserRight "
                        "WHERE UserId = ?1 AND ProgramId IN (?2, '*') "
                        "ORDER BY ProgramId = '*' LIMIT 1",
                        {user, program}, row)) {
    rights.Found = true;
    rights.Rights = row[0].AsText();
    rights.RightsText = row[1].AsText();
    rights.LimitPrefix = row[2].AsText();
    rights.LimitValues = row[3].AsText();
  } else {
    rights.Rights = FullRights;
  }
  return rights;
}
