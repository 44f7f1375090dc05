// The host's automation object "HelmWorkCenter.Manager" and its counter, validator and
// lookup services, as the client's plug-ins call them. The services answer from a data
// source (the company's master data, settings and messages); their windows (lookup window,
// date picker) are real modal forms, so a person -- or a script through the
// user-interface driver -- picks in them. Every call is written to the session journal.
#pragma once

#include "host/HelmLookupForm.h"
#include "host/SessionJournal.h"
#include "platform/ole/ComObj.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What a lookup offers: the window's column titles and the rows.
struct THelmLookupData {
  std::vector<AnsiString> Titles;
  std::vector<THelmRow> Rows;
};

// Where the host's answers come from. Unknown companies, tables or query numbers raise
// EOleException with a message saying which; a key that finds nothing is no error.
class THelmData {
public:
  virtual ~THelmData();
  // The system settings of a company, (key, value) in order.
  virtual std::vector<std::pair<AnsiString, AnsiString>> SysInfo(const AnsiString& company) = 0;
  // The template of message kind;number, none when the table lacks it.
  virtual std::optional<AnsiString> Message(const AnsiString& kind, const AnsiString& number) = 0;
  // The row a check (check true) or query finds for the keys in database.
  virtual std::optional<THelmRow> Find(const AnsiString& database, const AnsiString& table, const AnsiString& query,
                                       const std::vector<AnsiString>& keys, bool check) = 0;
  // The rows a lookup window offers for table and query number with the request's keys.
  virtual THelmLookupData Lookup(const AnsiString& database, const AnsiString& company, const AnsiString& table,
                                 const AnsiString& query, const std::vector<AnsiString>& keys) = 0;
  // The value of an integration setting (KVTINTMA), none when it is not set.
  virtual std::optional<AnsiString> IntegrationSetting(const AnsiString& database, const AnsiString& name) = 0;
  // A user's common phrases.
  virtual std::vector<AnsiString> Phrases(const AnsiString& database, const AnsiString& user) = 0;
  // The file-list entry of a file of the server's package folder, none when it has no such file.
  virtual std::optional<AnsiString> FileListEntry(const AnsiString& fileName) = 0;
};

// A master-table row: the key values it is found by and the columns it answers.
struct THelmMasterRow {
  std::vector<AnsiString> Keys;
  std::vector<AnsiString> Columns;
};

// Answers held in memory (look-ups by name ignore case).
struct THelmFixture {
  int VersionType = 1;
  int ProductID = 1;
  // The user, company and database the host signs in with.
  AnsiString UserId;
  AnsiString CompanyId;
  AnsiString DatabaseName;
  // Upper-case company -> its system settings (key, value) in order.
  std::map<AnsiString, std::vector<std::pair<AnsiString, AnsiString>>> SysInfo;
  // "E;000038" -> the message template.
  std::map<AnsiString, AnsiString> Messages;
  // "ADMMB;01" (upper case) -> the rows of that table for that query number.
  std::map<AnsiString, std::vector<THelmMasterRow>> MasterData;
  // "ADMMB;01" (upper case) -> the lookup window's column titles.
  std::map<AnsiString, std::vector<AnsiString>> LookupTitles;
  // Integration setting -> value.
  std::map<AnsiString, AnsiString> IntegrationSettings;
  // Upper-case user -> the user's common phrases.
  std::map<AnsiString, std::vector<AnsiString>> Phrases;
  // Lower-case file name -> its file-list entry.
  std::map<AnsiString, AnsiString> FileList;
};

// A company with the settings, messages and master rows the client's programs read.
THelmFixture DefaultHelmFixture();
std::shared_ptr<THelmData> FixtureHelmData(std::shared_ptr<const THelmFixture> fixture);

// Who the host is: its version and product numbers.
struct THelmIdentity {
  int VersionType = 1;
  int ProductID = 1;
};

class THelmManager : public TAutoObject {
  TAVO_CLASS(THelmManager, TAutoObject)
public:
  THelmManager(THelmIdentity identity, std::shared_ptr<THelmData> data, std::shared_ptr<TSessionJournal> journal);
  Variant Invoke(const AnsiString& name, TInvokeKind kind, std::span<Variant> args) override;

  // The values the validator was given last ("ProductID", "BaseLimited").
  int ValidatorProductID() const;
  WideString ValidatorBaseLimited() const;

private:
  std::shared_ptr<THelmData> FData;
  std::shared_ptr<TSessionJournal> FJournal;
  Variant FCounter;
  Variant FValidator;
  Variant FLookup;
};

// Registers "HelmWorkCenter.Manager" in process: each object created answers from data
// and writes its calls (and its services' calls) to journal.
void RegisterHelmManager(THelmIdentity identity, std::shared_ptr<THelmData> data,
                         std::shared_ptr<TSessionJournal> journal);

// The two settings queries the counter's "SimpleSQL" runs; any other text is refused.
// Answers the setting the text asks for, none for any other text.
std::optional<AnsiString> SimpleSqlSetting(const AnsiString& sql, const AnsiString& column);
