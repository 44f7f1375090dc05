// The condition schemes of the application server (table GENES): a user's saved
// condition values of one program, found by [name, user, program]. Texts are in the
// database code page, as the client sends them.
#pragma once

#include "companydb/CompanyDatabase.h"

#include <vector>

struct TSchemeRecord {
  AnsiString Name;        // NCONDITION
  AnsiString Creator;     // CREATOR
  AnsiString Programme;   // PROGRAMME
  AnsiString Fields;      // SCONDITION
  AnsiString Values;      // VCONDITION
  AnsiString CreateDate;  // CREATE_DATE "yyyymmdd"
};

enum class TSchemeChange { Done, NotFound, Exists };

class TSchemeStore {
public:
  explicit TSchemeStore(TCompanyDatabase& database) : FDatabase(database) {}

  // A user's schemes of a program, by name.
  std::vector<TSchemeRecord> List(const AnsiString& user, const AnsiString& program);
  bool Exists(const AnsiString& name, const AnsiString& user, const AnsiString& program);
  // Exists when a scheme of that name is there and replace is false; it is left as it was.
  TSchemeChange Insert(const TSchemeRecord& record, bool replace);
  TSchemeChange Delete(const AnsiString& name, const AnsiString& user, const AnsiString& program);
  // Exists when the new name is taken; NotFound when the old one is not there.
  TSchemeChange Rename(const AnsiString& oldName, const AnsiString& newName, const AnsiString& user,
                       const AnsiString& program);

private:
  TCompanyDatabase& FDatabase;
};
