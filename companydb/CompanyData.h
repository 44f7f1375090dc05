// What the host's services and the application server ask of a company database:
// master-data checks, data queries and lookup windows through the query catalog, the
// message templates, the system settings, common phrases, the fixed integration
// queries and transfer-order numbers. Texts in and out are in the database code page.
//
// Every call either answers (a row, rows, or "not found") or raises EDatabaseError with
// a message that says what was asked: an unknown query, a wrong number of keys, a key
// that is no text, a closed database.
#pragma once

#include "companydb/CompanyDatabase.h"
#include "companydb/QueryCatalog.h"

#include <map>
#include <utility>
#include <vector>

struct TLookupResult {
  std::vector<AnsiString> Titles;  // one per column
  std::vector<TDbRow> Rows;
};

using TSettingPairs = std::vector<std::pair<AnsiString, AnsiString>>;

// The keys of an automation request: the elements of a one-dimensional array (any
// bounds), a single value as one key, nothing for Unassigned or Null. An element that
// is itself an array or an object raises EDatabaseError.
std::vector<TDbValue> DbKeysOf(const Variant& keys);
// A row as the client receives it: a zero-based array of its columns.
Variant VariantOfRow(const TDbRow& row);

class TCompanyData {
public:
  explicit TCompanyData(TCompanyDatabase& database, const TQueryCatalog& catalog = TQueryCatalog::Company());
  TCompanyData(const TCompanyData&) = delete;
  TCompanyData& operator=(const TCompanyData&) = delete;

  TCompanyDatabase& Database() { return FDatabase; }
  const TQueryCatalog& Catalog() const { return FCatalog; }

  // Keys are texts (numbers are taken as their decimal text, Null and empty as "").
  // Trailing empty keys beyond those the entry takes are ignored, since callers pad key
  // arrays; missing keys are an error.
  bool Check(const AnsiString& table, const AnsiString& number, TDbParams keys, TDbRow& row);
  bool Query(const AnsiString& table, const AnsiString& number, TDbParams keys, TDbRow& row);
  TLookupResult Lookup(const AnsiString& table, const AnsiString& number, TDbParams keys);

  // The template of a message code's kind and number ("E", "000038"; "38" and the
  // record-only "-000038" are the same number); false when the table has none.
  bool Message(const AnsiString& kind, const AnsiString& number, AnsiString& text);
  // The company's settings in key order; empty for an unknown company.
  TSettingPairs SysInfo(const AnsiString& companyId);
  // One setting, "" when missing.
  AnsiString Setting(const AnsiString& companyId, const AnsiString& key);
  // The user's common phrases in their order.
  std::vector<AnsiString> Phrases(const AnsiString& userId);
  // A value of the integration settings (KVTINTMA) by key; false when it is not set.
  bool IntegrationSetting(const AnsiString& key, AnsiString& value);
  // Runs a text only when it is one of the catalog's simplesql texts; false (and
  // nothing run) for any other text.
  bool SimpleSql(const AnsiString& text, TDbResult& result);
  // The next free transfer-order number of a document type on a date ("yyyymmdd"):
  // the date followed by a three-digit running number ("20261211001"). Call it inside
  // the transaction that inserts the order, so that two writers cannot take the same.
  AnsiString NextTransferNumber(const AnsiString& documentType, const AnsiString& date);

private:
  const TCatalogEntry& Entry(const AnsiString& table, const AnsiString& number, TQueryMode mode) const;
  TDbStatement& Statement(const TCatalogEntry& entry);
  std::vector<TDbValue> Bind(const TCatalogEntry& entry, TDbParams keys) const;
  TDbStatement& Fixed(int id, std::string_view sql);

  TCompanyDatabase& FDatabase;
  const TQueryCatalog& FCatalog;
  std::map<const TCatalogEntry*, TDbStatement> FStatements;
  std::map<int, TDbStatement> FFixed;
};
