/*
 * Implements THelmData over the company databases. Each call finds its database through Data,
 * which opens a TCompanyDatabase and a TCompanyData on first use and keeps both in FOpen under the
 * upper-cased name. Settings and messages go to the session database given at construction. Every
 * answer runs inside Guarded, so a database error reaches the caller as an EOleException, and rows
 * go back as texts through Texts.
 */
#include "host/HelmCompanyData.h"

#include "companydb/CompanyData.h"
#include "platform/rtl/SysUtils.h"

#include <map>

namespace {

class TCompanyHelmData : public THelmData {
public:
  explicit TCompanyHelmData(const AnsiString& sessionDatabase) : FSession(sessionDatabase) {}

  std::vector<std::pair<AnsiString, AnsiString>> SysInfo(const AnsiString& company) override {
    return Guarded([&] {
      TSettingPairs settings = Data(FSession).SysInfo(company);
      // An empty settings list is taken to mean the company is unknown, so the caller gets an
      // error instead of an empty table.
      if (settings.empty()) throw EOleException("Company " + company + " does not exist in " + FSession);
      return settings;
    });
  }
  std::optional<AnsiString> Message(const AnsiString& kind, const AnsiString& number) override {
    return Guarded([&]() -> std::optional<AnsiString> {
      AnsiString text;
      if (!Data(FSession).Message(kind, number, text)) return std::nullopt;
      return text;
    });
  }
  std::optional<THelmRow> Find(const AnsiString& database, const AnsiString& table, const AnsiString& query,
                               const std::vector<AnsiString>& keys, bool check) override {
    return Guarded([&]() -> std::optional<THelmRow> {
      // The keys go to the database as text values. check chooses Check over Query; each fills row
      // when it finds one.
      const std::vector<TDbValue> values(keys.begin(), keys.end());
      TDbRow row;
      TCompanyData& data = Data(database);
      if (!(check ? data.Check(table, query, values, row) : data.Query(table, query, values, row))) return std::nullopt;
      return Texts(row);
    });
  }
  THelmLookupData Lookup(const AnsiString& database, const AnsiString&, const AnsiString& table,
                         const AnsiString& query, const std::vector<AnsiString>& keys) override {
    return Guarded([&] {
      const std::vector<TDbValue> values(keys.begin(), keys.end());
      TLookupResult result = Data(database).Lookup(table, query, values);
      THelmLookupData lookup;
      lookup.Titles = std::move(result.Titles);
      lookup.Rows.reserve(result.Rows.size());
      for (const TDbRow& row : result.Rows) lookup.Rows.push_back(Texts(row));
      return lookup;
    });
  }
  std::optional<std::vector<THelmRow>> SimpleSql(const AnsiString& database, const AnsiString& sql) override {
    return Guarded([&]() -> std::optional<std::vector<THelmRow>> {
      TDbResult result;
      if (!Data(database).SimpleSql(sql, result)) return std::nullopt;
      std::vector<THelmRow> rows;
      for (const TDbRow& row : result.Rows) rows.push_back(Texts(row));
      return rows;
    });
  }
  std::vector<AnsiString> Phrases(const AnsiString& database, const AnsiString& user) override {
    return Guarded([&] { return Data(database).Phrases(user); });
  }
  std::optional<AnsiString> FileListEntry(const AnsiString& fileName) override {
    // The file list is always read from the package folder, whatever database a call names.
    return Guarded([&] { return PackageFileListEntry(TCompanyDatabase::PackageFolder(), fileName); });
  }

private:
  // Data is built on a reference to Database. It is declared after it, so it is destroyed first.
  struct TOpen {
    std::unique_ptr<TCompanyDatabase> Database;
    std::unique_ptr<TCompanyData> Data;
  };

  static THelmRow Texts(const TDbRow& row) {
    THelmRow texts;
    texts.reserve(row.size());
    for (const TDbValue& v : row) texts.push_back(v.AsText());
    return texts;
  }

  // A failure of the database reaches the plug-in as an automation error saying what failed.
  template <class F>
  static auto Guarded(F&& f) -> decltype(f()) {
    try {
      return f();
    } catch (const EDatabaseError& e) {
      throw EOleException(e.Message);
    }
  }

  // Names are trimmed and looked up upper-cased, so " acme" and "ACME" share one open database.
  // The map entry is made before the open. If Open throws, the entry stays without Data and the
  // next call tries to open it again.
  TCompanyData& Data(const AnsiString& database) {
    const AnsiString name = Trim(database);
    if (name.empty()) throw EOleException("No company database was named");
    TOpen& open = FOpen[UpperCase(name)];
    if (!open.Data) {
      // The open runs under Guarded, so an EDatabaseError raised while opening also becomes an
      // EOleException.
      open.Database = Guarded([&] { return TCompanyDatabase::Open(name); });
      open.Data = std::make_unique<TCompanyData>(*open.Database);
    }
    return *open.Data;
  }

  AnsiString FSession;
  std::map<AnsiString, TOpen> FOpen;
};

}  // namespace

std::shared_ptr<THelmData> CompanyHelmData(const AnsiString& sessionDatabase) {
  return std::make_shared<TCompanyHelmData>(sessionDatabase);
}
