/*
 * Answers a company database's catalog queries and its fixed settings, message and numbering
 * queries. Check, Query and Lookup find a catalog entry by table, number and mode with Entry, turn
 * the caller's keys into texts with Bind, and run the entry's statement, which Statement prepares
 * once per entry and keeps in FStatements. The other calls run fixed SQL texts that Fixed prepares
 * once per id and keeps in FFixed. FDatabase is a reference, so the TCompanyDatabase passed in
 * must outlive this object and both caches.
 */
#include "companydb/CompanyData.h"

#include "platform/rtl/SysUtils.h"

#include <cctype>

// Unassigned and Null give no keys and a scalar gives one key. An array gives one key per element
// of its single dimension, in index order, converted by TDbValue::FromVariant, so bounds 1..3 give
// three keys.
std::vector<TDbValue> DbKeysOf(const Variant& keys) {
  std::vector<TDbValue> values;
  if (VarIsEmpty(keys) || VarIsNull(keys)) return values;
  if (!VarIsArray(keys)) {
    values.push_back(TDbValue::FromVariant(keys));
    return values;
  }
  // A two-dimensional array raises here instead of being flattened.
  if (VarArrayDimCount(keys) != 1) throw EDatabaseError("Query keys are a one-dimensional array");
  for (int i = VarArrayLowBound(keys, 1); i <= VarArrayHighBound(keys, 1); ++i)
    values.push_back(TDbValue::FromVariant(keys.GetElement({i})));
  return values;
}

// Each column goes through ToVariant, so Null stays Null, an integer that fits 32 bits becomes an
// int, and a blob becomes a byte array. VarArrayOf gives the zero-based array.
Variant VariantOfRow(const TDbRow& row) {
  std::vector<Variant> columns;
  columns.reserve(row.size());
  for (const TDbValue& v : row) columns.push_back(v.ToVariant());
  return VarArrayOf(columns);
}

TCompanyData::TCompanyData(TCompanyDatabase& database, const TQueryCatalog& catalog)
    : FDatabase(database), FCatalog(catalog) {}

const TCatalogEntry& TCompanyData::Entry(const AnsiString& table, const AnsiString& number, TQueryMode mode) const {
  if (const TCatalogEntry* e = FCatalog.Resolve(table, number, mode)) return *e;
  throw EDatabaseError("No " + std::string(QueryModeName(mode)) + " query " + table + " \"" + number +
                       "\" in the query catalog");
}

// The cache key is the entry's address inside FCatalog. The count check runs only when the entry
// is first prepared. An entry whose SQL takes a different number of parameters than it names keys
// raises on that first use and is never cached, so it raises again on every later call.
TDbStatement& TCompanyData::Statement(const TCatalogEntry& entry) {
  auto it = FStatements.find(&entry);
  if (it == FStatements.end()) {
    TDbStatement statement = FDatabase.Prepare(entry.Sql);
    if (statement.ParameterCount() != static_cast<int>(entry.Keys.size()))
      throw EDatabaseError("Query catalog: " + entry.Name() + " names " + std::to_string(entry.Keys.size()) +
                           " keys but its statement takes " + std::to_string(statement.ParameterCount()));
    it = FStatements.emplace(&entry, std::move(statement)).first;
  }
  return it->second;
}

// Keys are bound as text through AsText, so 42 binds as "42" and Null binds as "". For an entry
// with two keys, ("U00001", "", "") binds "U00001" and "" and drops the empty third pad. ("A",
// "B", "C") raises because the extra key is not empty. ("A") raises and names the keys. A blob key
// raises wherever it stands, even as padding.
std::vector<TDbValue> TCompanyData::Bind(const TCatalogEntry& entry, TDbParams keys) const {
  const size_t wanted = entry.Keys.size();
  std::vector<TDbValue> bound;
  bound.reserve(wanted);
  for (size_t i = 0; i < keys.size(); ++i) {
    const TDbValue& key = keys[i];
    if (key.Kind() == TDbValue::dkBlob)
      throw EDatabaseError(entry.Name() + ": key " + std::to_string(i + 1) + " is not a text");
    if (i < wanted)
      bound.emplace_back(key.AsText());
    else if (!key.AsText().empty())
      throw EDatabaseError(entry.Name() + " takes " + std::to_string(wanted) + " keys, " +
                           std::to_string(keys.size()) + " were given");
  }
  if (bound.size() < wanted) {
    std::string names;
    // The key names are stored texts, so they are converted back into the database code page for
    // the message.
    for (const std::string& k : entry.Keys) names += (names.empty() ? "" : ", ") + k;
    throw EDatabaseError(entry.Name() + " takes " + std::to_string(wanted) + " keys (" +
                         FDatabase.FromStored(names) + "), " + std::to_string(keys.size()) + " were given");
  }
  return bound;
}

// Check and Query differ only in catalog mode. QueryRow fills row with the first matching row only
// and leaves row as it was when nothing matches.
bool TCompanyData::Check(const AnsiString& table, const AnsiString& number, TDbParams keys, TDbRow& row) {
  const TCatalogEntry& entry = Entry(table, number, qmCheck);
  const std::vector<TDbValue> bound = Bind(entry, keys);
  return Statement(entry).QueryRow(bound, row);
}

bool TCompanyData::Query(const AnsiString& table, const AnsiString& number, TDbParams keys, TDbRow& row) {
  const TCatalogEntry& entry = Entry(table, number, qmQuery);
  const std::vector<TDbValue> bound = Bind(entry, keys);
  return Statement(entry).QueryRow(bound, row);
}

// The column count comes from the prepared statement, so a mismatch between titles and columns
// raises even when no row matches. For example, three titles against a four-column SELECT raise.
// Titles are stored texts converted back into the code page, while the rows are already converted
// by CurrentRow.
TLookupResult TCompanyData::Lookup(const AnsiString& table, const AnsiString& number, TDbParams keys) {
  const TCatalogEntry& entry = Entry(table, number, qmLookup);
  const std::vector<TDbValue> bound = Bind(entry, keys);
  TDbResult result = Statement(entry).Query(bound);
  if (result.Columns.size() != entry.Titles.size())
    throw EDatabaseError("Query catalog: " + entry.Name() + " has " + std::to_string(entry.Titles.size()) +
                         " titles for " + std::to_string(result.Columns.size()) + " columns");
  TLookupResult lookup;
  for (const std::string& title : entry.Titles) lookup.Titles.push_back(FDatabase.FromStored(title));
  lookup.Rows = std::move(result.Rows);
  return lookup;
}

// Statements of this file that are not the catalog's, prepared once per connection.
TDbStatement& TCompanyData::Fixed(int id, std::string_view sql) {
  // Only the id selects the cached statement and sql is read only on its first use, so each id
  // must always come with the same text.
  auto it = FFixed.find(id);
  if (it == FFixed.end()) it = FFixed.emplace(id, FDatabase.Prepare(sql)).first;
  return it->second;
}

bool TCompanyData::Message(const AnsiString& kind, const AnsiString& number, AnsiString& text) {
  // The number is trimmed and one leading "-" is dropped: " -38 " becomes "38" and is padded to
  // "000038". "+38", an empty number and more than six digits give false without a query.
  AnsiString digits = Trim(number);
  // "-000004" names the same message, marked by the client as record-only.
  if (digits.starts_with("-")) digits.erase(0, 1);
  for (unsigned char c : digits)
    if (!std::isdigit(c)) return false;
  if (digits.empty() || digits.size() > 6) return false;
  digits.insert(0, 6 - digits.size(), '0');
  TDbRow row;
  // The kind is trimmed and upper-cased, so "e" matches "E".
  if (!Fixed(1, "SELECT MG003 FROM ADMMG WHERE MG001 = ?1 AND MG002 = ?2")
           .QueryRow({UpperCase(Trim(kind)), digits}, row))
    return false;
  text = row[0].AsText();
  return true;
}

TSettingPairs TCompanyData::SysInfo(const AnsiString& companyId) {
  TSettingPairs pairs;
  // Rows come back ordered by MS002, which gives the key order; an unknown company has no rows.
  const TDbResult result =
      Fixed(2, "SELECT MS002, MS003 FROM ADMMS WHERE MS001 = ?1 ORDER BY MS002").Query({companyId});
  for (const TDbRow& r : result.Rows) pairs.emplace_back(r[0].AsText(), r[1].AsText());
  return pairs;
}

AnsiString TCompanyData::Setting(const AnsiString& companyId, const AnsiString& key) {
  TDbRow row;
  // COLLATE NOCASE lets the key match regardless of ASCII letter case; the company id must match
  // exactly.
  if (!Fixed(3, "SELECT MS003 FROM ADMMS WHERE MS001 = ?1 AND MS002 = ?2 COLLATE NOCASE").QueryRow({companyId, key}, row))
    return "";
  return row[0].AsText();
}

std::vector<AnsiString> TCompanyData::Phrases(const AnsiString& userId) {
  std::vector<AnsiString> phrases;
  for (const TDbRow& r : Fixed(4, "SELECT MP003 FROM ADMMP WHERE MP001 = ?1 ORDER BY MP002").Query({userId}).Rows)
    phrases.push_back(r[0].AsText());
  return phrases;
}

bool TCompanyData::IntegrationSetting(const AnsiString& key, AnsiString& value) {
  TDbRow row;
  if (!Fixed(6, "SELECT MA003 FROM KVTINTMA WHERE MA001 = ?1").QueryRow({key}, row)) return false;
  value = row[0].AsText();
  return true;
}

bool TCompanyData::SimpleSql(const AnsiString& text, TDbResult& result) {
  // The text is converted to its stored UTF-8 form before the catalog is searched. Only a text the
  // catalog returns is run, and it is run without values.
  const TCatalogEntry* entry = FCatalog.FindSimpleSql(FDatabase.ToStored(text));
  if (!entry) return false;
  result = Statement(*entry).Query();
  return true;
}

AnsiString TCompanyData::NextTransferNumber(const AnsiString& documentType, const AnsiString& date) {
  // The date must be exactly eight ASCII digits.
  bool valid = date.size() == 8;
  for (unsigned char c : date)
    if (!std::isdigit(c)) valid = false;
  if (!valid) throw EDatabaseError("A transfer date is \"yyyymmdd\", not \"" + date + "\"");
  TDbRow row;
  // Only numbers exactly 11 characters long that start with the date count. Their characters from
  // the ninth on are read as an integer, and coalesce gives 0 when none exists. For example,
  // 20261211001 and 20261211007 give 7, so the result is "20261211008".
  Fixed(5,
        "SELECT coalesce(max(CAST(substr(TA002, 9) AS INTEGER)), 0) FROM INVTA "
        "WHERE TA001 = ?1 AND substr(TA002, 1, 8) = ?2 AND length(TA002) = 11")
      .QueryRow({documentType, date}, row);
  const int64_t next = row[0].AsInteger() + 1;
  // Serials stop at 999, so a fourth digit can never be produced; the three-character buffer plus
  // its terminator always holds next.
  if (next > 999)
    throw EDatabaseError("Document type " + documentType + " has no transfer number left on " + date);
  char serial[4];
  std::snprintf(serial, sizeof serial, "%03d", static_cast<int>(next));
  return date + serial;
}
