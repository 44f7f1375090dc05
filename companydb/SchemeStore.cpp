/*
 * Reads and changes condition schemes in GENES, where a row is identified by name, creator and
 * programme. Insert and Rename test with Exists and then write inside one transaction, returning
 * without Commit when the test fails. Delete instead relies on the count of deleted rows.
 */
#include "companydb/SchemeStore.h"

// Rows come back ordered by name and map by position onto the record's fields in declaration
// order.
std::vector<TSchemeRecord> TSchemeStore::List(const AnsiString& user, const AnsiString& program) {
  const TDbResult result = FDatabase.Query(
      "SELECT NCONDITION, CREATOR, PROGRAMME, SCONDITION, VCONDITION, CREATE_DATE FROM GENES "
      "WHERE CREATOR = ?1 AND PROGRAMME = ?2 ORDER BY NCONDITION",
      {user, program});
  std::vector<TSchemeRecord> records;
  for (const TDbRow& row : result.Rows)
    records.push_back({row[0].AsText(), row[1].AsText(), row[2].AsText(), row[3].AsText(), row[4].AsText(),
                       row[5].AsText()});
  return records;
}

// True when any row matches all three keys.
bool TSchemeStore::Exists(const AnsiString& name, const AnsiString& user, const AnsiString& program) {
  TDbRow row;
  return FDatabase.QueryRow(
      "SELECT 1 FROM GENES WHERE NCONDITION = ?1 AND CREATOR = ?2 AND PROGRAMME = ?3", {name, user, program},
      row);
}

TSchemeChange TSchemeStore::Insert(const TSchemeRecord& r, bool replace) {
  TDbTransaction transaction(FDatabase);
  if (Exists(r.Name, r.Creator, r.Programme)) {
    // Returns before Commit, so nothing is written.
    if (!replace) return TSchemeChange::Exists;
    // Replacing keeps the key and rewrites the fields, values and date.
    FDatabase.Execute(
        "UPDATE GENES SET SCONDITION = ?4, VCONDITION = ?5, CREATE_DATE = ?6 "
        "WHERE NCONDITION = ?1 AND CREATOR = ?2 AND PROGRAMME = ?3",
        {r.Name, r.Creator, r.Programme, r.Fields, r.Values, r.CreateDate});
  } else {
    FDatabase.Execute(
        "INSERT INTO GENES (NCONDITION, CREATOR, PROGRAMME, SCONDITION, VCONDITION, CREATE_DATE) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        {r.Name, r.Creator, r.Programme, r.Fields, r.Values, r.CreateDate});
  }
  transaction.Commit();
  return TSchemeChange::Done;
}

TSchemeChange TSchemeStore::Delete(const AnsiString& name, const AnsiString& user, const AnsiString& program) {
  const int64_t changed = FDatabase.Execute(
      "DELETE FROM GENES WHERE NCONDITION = ?1 AND CREATOR = ?2 AND PROGRAMME = ?3", {name, user, program});
  // Zero rows removed means the scheme was not there.
  return changed > 0 ? TSchemeChange::Done : TSchemeChange::NotFound;
}

TSchemeChange TSchemeStore::Rename(const AnsiString& oldName, const AnsiString& newName, const AnsiString& user,
                                   const AnsiString& program) {
  TDbTransaction transaction(FDatabase);
  if (!Exists(oldName, user, program)) return TSchemeChange::NotFound;
  // When the name stays the same, the taken-name check is skipped, because the scheme itself would
  // match; the update then changes nothing.
  if (oldName != newName && Exists(newName, user, program)) return TSchemeChange::Exists;
  FDatabase.Execute(
      "UPDATE GENES SET NCONDITION = ?4 WHERE NCONDITION = ?1 AND CREATOR = ?2 AND PROGRAMME = ?3",
      {oldName, user, program, newName});
  transaction.Commit();
  return TSchemeChange::Done;
}
