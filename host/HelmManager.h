// The host's automation object "HelmWorkCenter.Manager" and its counter, validator and
// lookup services, as the client's plug-ins call them. The services answer from a data
// source (the company database's master data, settings and messages, HelmCompanyData.h);
// their windows (lookup window,
// date picker) are real modal forms, so a person -- or a script through the
// user-interface driver -- picks in them. Every call is written to the session journal.
#pragma once

#include "host/HelmLookupForm.h"
#include "host/SessionJournal.h"
#include "platform/ole/ComObj.h"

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
  // The rows a fixed text of the counter's "SimpleSQL" answers; none when the text is not
  // one of those it accepts (nothing is run then).
  virtual std::optional<std::vector<THelmRow>> SimpleSql(const AnsiString& database, const AnsiString& sql) = 0;
  // A user's common phrases.
  virtual std::vector<AnsiString> Phrases(const AnsiString& database, const AnsiString& user) = 0;
  // The file-list entry of a file of the server's package folder, none when it has no such file.
  virtual std::optional<AnsiString> FileListEntry(const AnsiString& fileName) = 0;
};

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

// An automation object whose every call (arguments, answer, by-reference write-backs or
// the error raised) goes to the journal under objectName before and after inner answers
// it: how the host shows what a plug-in asks of the application server.
std::shared_ptr<IAutomationObject> JournalledObject(std::shared_ptr<IAutomationObject> inner, const char* objectName,
                                                    std::shared_ptr<TSessionJournal> journal);

// The file-list entry of a file in a package folder: its modification stamp and server
// path; none when the folder has no such file.
std::optional<AnsiString> PackageFileListEntry(const AnsiString& folder, const AnsiString& fileName);
