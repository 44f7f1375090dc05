// What the application server answers for a user's rights on a program (table
// AppUserRight): the program's own row, else the user's row for every program ("*"),
// else full rights without a data limitation.
#pragma once

#include "companydb/CompanyDatabase.h"

struct TUserRights {
  bool Found = false;   // a row of the table, not the default
  AnsiString Rights;    // comma-separated fields; characters 7 and 8 of field 4 are the lookup flags
  AnsiString RightsText;
  AnsiString LimitPrefix;
  AnsiString LimitValues;  // separated by character 3
};

TUserRights ReadUserRights(TCompanyDatabase& database, const AnsiString& user, const AnsiString& program);
