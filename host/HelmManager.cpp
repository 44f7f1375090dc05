/*
 * Builds the automation objects the host offers plug-ins. THelmManager answers identity
 * properties, messages, help and file-list entries, and hands out the Counter, Validator and
 * Lookup services, which share its THelmData and journal. Every call to these, or to an object
 * wrapped by JournalledObject, passes through JournalledInvoke, which records the arguments and
 * then the result, the written arguments or the error. Element and KeyTexts read requests into
 * texts, answers go back as Variant arrays, and the lookup and date windows are shown modally and
 * freed after each call.
 */
#include "host/HelmManager.h"

#include "host/HelmDatePickForm.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/UIDriver.h"
#include "platform/win/Files.h"
#include "platform/win/Windows.h"

#include <algorithm>

THelmData::~THelmData() = default;

namespace {

// The arguments as literals joined by ", ". Compared before and after a call, the text shows which
// by-reference arguments were written.
std::string ArgumentsText(std::span<const Variant> args) {
  std::string text;
  for (const Variant& a : args) text += (text.empty() ? "" : ", ") + VarToLiteral(a);
  return text;
}

const char* KindName(TInvokeKind kind) {
  switch (kind) {
    case TInvokeKind::Method:
      return "method";
    case TInvokeKind::PropertyGet:
      return "get";
    case TInvokeKind::PropertyPut:
      return "put";
  }
  // A kind outside the three named ones is journalled as a method.
  return "method";
}

// Writes the call to the journal, makes it, and writes how it ended: its answer and the
// by-reference arguments it changed, or the error it raised.
Variant JournalledInvoke(TSessionJournal& journal, const char* object, const AnsiString& name, TInvokeKind kind,
                         std::span<Variant> args, const std::function<Variant()>& invoke) {
  // The arguments are captured before the call. A value written back through a by-reference
  // argument then shows as a differing "written" text, and an unchanged text adds no such field.
  const std::string before = ArgumentsText(args);
  journal.Add({{"event", "call"}, {"object", object}, {"member", JournalText(name)}, {"kind", KindName(kind)},
               {"arguments", before}});
  TJournalEntry end{{"event", "return"}, {"object", object}, {"member", JournalText(name)}};
  try {
    Variant result = invoke();
    end["result"] = VarToLiteral(result);
    const std::string after = ArgumentsText(args);
    if (after != before) end["written"] = after;
    journal.Add(std::move(end));
    return result;
  } catch (const Exception& e) {
    end["error"] = JournalText(e.Message);
    journal.Add(std::move(end));
    throw;
  }
}

Variant Element(const Variant& array, int index) {
  // A non-array, a multi-dimensional array or an index outside the bounds all give an unassigned
  // Variant, so callers treat a missing element like an empty one. The index is the array's own
  // index, not an offset from its low bound.
  if (!VarIsArray(array) || VarArrayDimCount(array) != 1 || index < VarArrayLowBound(array, 1) ||
      index > VarArrayHighBound(array, 1))
    return Variant();
  return array.GetElement({index});
}

// The keys of a request: one text, or an array of texts (empty or Null: no keys).
std::vector<AnsiString> KeyTexts(const Variant& keys) {
  std::vector<AnsiString> texts;
  // A plain value is one trimmed key. A two-dimensional array, or an array nested as a key, is
  // refused.
  if (VarIsEmpty(keys) || VarIsNull(keys)) return texts;
  if (!VarIsArray(keys)) return {Trim(VarToStr(keys))};
  if (VarArrayDimCount(keys) != 1) throw EOleException("The keys must be a one-dimensional array of texts");
  for (int i = VarArrayLowBound(keys, 1); i <= VarArrayHighBound(keys, 1); ++i) {
    const Variant key = keys.GetElement({i});
    if (VarIsArray(key)) throw EOleException(Format("Key %d is an array, not a text", {i}));
    texts.push_back(Trim(VarToStr(key)));
  }
  return texts;
}

Variant RowVariant(const THelmRow& row) {
  std::vector<Variant> columns(row.begin(), row.end());
  return VarArrayOf(columns);
}

// Forms are freed through Free, so their destroy handlers find them whole.
struct TFreeForm {
  void operator()(TComponent* form) const { form->Free(); }
};
template <class T>
using TFormPtr = std::unique_ptr<T, TFreeForm>;

// A service object of the host: writes every call to the journal.
class THelmService : public TAutoObject {
public:
  THelmService(const char* objectName, std::shared_ptr<THelmData> data, std::shared_ptr<TSessionJournal> journal)
      : Data(std::move(data)), FObjectName(objectName), FJournal(std::move(journal)) {}

  Variant Invoke(const AnsiString& name, TInvokeKind kind, std::span<Variant> args) override {
    // The registered members run inside the journalled call, so their errors are recorded too.
    return JournalledInvoke(*FJournal, FObjectName, name, kind, args,
                            [&] { return TAutoObject::Invoke(name, kind, args); });
  }

protected:
  std::shared_ptr<THelmData> Data;

private:
  const char* FObjectName;
  std::shared_ptr<TSessionJournal> FJournal;
};

class THelmCounter : public THelmService {
public:
  THelmCounter(std::shared_ptr<THelmData> data, std::shared_ptr<TSessionJournal> journal)
      : THelmService("Counter", std::move(data), std::move(journal)) {
    RegisterMethod("GetSysInfo", [this](std::span<Variant> args) { return GetSysInfo(args[0]); }, 1);
    RegisterMethod("GetCounter", [this](std::span<Variant> args) { return GetCounter(args[0], args[1], args[2]); }, 3);
  }

private:
  Variant GetSysInfo(const Variant& company) const {
    // The answer is a table of two rows by n columns: row 0 holds the setting names, row 1 their
    // values. std::max keeps the high bound at 0, so an empty list still makes one unassigned
    // column.
    const auto settings = Data->SysInfo(Trim(VarToStr(company)));
    const int last = static_cast<int>(settings.size()) - 1;
    Variant table = VarArrayCreate({0, 1, 0, std::max(last, 0)}, varVariant);
    for (int i = 0; i <= last; ++i) {
      table.PutElement({0, i}, Variant(settings[i].first));
      table.PutElement({1, i}, Variant(settings[i].second));
    }
    return table;
  }

  // name, value (by reference), [company, database]
  Variant GetCounter(const Variant& name, Variant& value, const Variant& where) const {
    // Only SIMPLESQL is served; any other counter function is an error naming it.
    const AnsiString function = UpperCase(Trim(VarToStr(name)));
    if (function != "SIMPLESQL") throw EOleException("The counter function " + function + " is not provided");
    // [statement, column]: only the fixed texts are answered; nothing else is run.
    const AnsiString sql = VarToStr(Element(value, 0));
    const AnsiString database = Trim(VarToStr(Element(where, 1)));
    const std::optional<std::vector<THelmRow>> rows = Data->SimpleSql(database, sql);
    if (!rows) throw EOleException("SimpleSQL refuses the statement: " + sql);
    // No rows answer an unassigned Variant rather than an empty array; otherwise the answer is an
    // array of row arrays.
    if (rows->empty()) return Variant();
    std::vector<Variant> answer;
    for (const THelmRow& row : *rows) answer.push_back(RowVariant(row));
    return VarArrayOf(answer);
  }
};

class THelmValidator : public THelmService {
public:
  THelmValidator(std::shared_ptr<THelmData> data, std::shared_ptr<TSessionJournal> journal)
      : THelmService("Validator", std::move(data), std::move(journal)) {
    RegisterProperty("ProductID", [this](std::span<Variant>) { return Variant(ProductID); },
                     [this](std::span<Variant>, const Variant& v) { ProductID = v.AsInteger(); });
    RegisterProperty("BaseLimited", [this](std::span<Variant>) { return Variant(BaseLimited); },
                     [this](std::span<Variant>, const Variant& v) { BaseLimited = VarToWideStr(v); });
    RegisterMethod("QueryData", [this](std::span<Variant> args) { return Find(args, false); }, 5);
    RegisterMethod("CheckValue", [this](std::span<Variant> args) { return Find(args, true); }, 5);
  }

  int ProductID = 0;
  WideString BaseLimited;

private:
  // table, query number, database, keys, row (written back): true when found.
  Variant Find(std::span<Variant> args, bool check) const {
    // The row argument is cleared first, so a miss or a raised error leaves it unassigned instead
    // of holding the caller's old value.
    args[4] = Variant();
    // The arguments are read as table 0, query 1, database 2 and keys 3, and passed on as
    // database, table, query and keys.
    const std::optional<THelmRow> row = Data->Find(Trim(VarToStr(args[2])), Trim(VarToStr(args[0])),
                                                   Trim(VarToStr(args[1])), KeyTexts(args[3]), check);
    if (!row) return Variant(false);
    args[4] = RowVariant(*row);
    return Variant(true);
  }
};

class THelmLookup : public THelmService {
public:
  THelmLookup(std::shared_ptr<THelmData> data, std::shared_ptr<TSessionJournal> journal)
      : THelmService("Lookup", std::move(data), std::move(journal)) {
    RegisterMethod("GetPhrase", [this](std::span<Variant> args) { return GetPhrase(args[0], args[1]); }, 3);
    RegisterMethod("F2GetData", [this](std::span<Variant> args) { return F2GetData(args[0]); }, 1);
    RegisterMethod("ShowInputDay", [](std::span<Variant> args) { return ShowInputDay(args[0]); }, 1);
  }

private:
  Variant GetPhrase(const Variant& user, const Variant& database) const {
    std::vector<THelmRow> rows;
    for (const AnsiString& phrase : Data->Phrases(Trim(VarToStr(database)), Trim(VarToStr(user))))
      rows.push_back({phrase});
    // A one-column, single-choice window over the user's phrases.
    TFormPtr<THelmLookupForm> form(new THelmLookupForm(nullptr, "常用词组", {"词组"}, false));
    form->SetRows(std::move(rows));
    const Variant chosen = form->Execute();
    // The answer is the first column of the first chosen row. Cancelling or choosing nothing gives
    // an empty text.
    return VarIsArray(chosen) ? chosen.GetElement({0}).GetElement({0}) : Variant(AnsiString());
  }

  // The request's table (0), query number (1), keys (2), whether several rows may be
  // chosen (3), company (5) and database (6): the chosen rows, always in an array.
  Variant F2GetData(const Variant& request) const {
    if (!VarIsArray(request) || VarArrayDimCount(request) != 1)
      throw EOleException("The lookup request is not an array");
    const AnsiString table = UpperCase(Trim(VarToStr(Element(request, 0))));
    const AnsiString query = Trim(VarToStr(Element(request, 1)));
    if (table.empty()) throw EOleException("The lookup request names no table");
    const Variant severalFlag = Element(request, 3);
    // Several rows are allowed only when the flag is present and reads true; empty or Null means
    // one row.
    const bool several = !VarIsEmpty(severalFlag) && !VarIsNull(severalFlag) && severalFlag.AsBoolean();
    // Element 6 is the database and element 5 the company, passed to Lookup in that order.
    THelmLookupData lookup = Data->Lookup(Trim(VarToStr(Element(request, 6))), Trim(VarToStr(Element(request, 5))),
                                          table, query, KeyTexts(Element(request, 2)));
    TFormPtr<THelmLookupForm> form(
        new THelmLookupForm(nullptr, "资料查询 [" + table + " " + query + "]", lookup.Titles, several));
    form->SetRows(std::move(lookup.Rows));
    return form->Execute();
  }

  // [era calendar, start date, database]: the date the person confirms, "" when none.
  static Variant ShowInputDay(const Variant& request) {
    const Variant era = Element(request, 0);
    TFormPtr<THelmDatePickForm> form(new THelmDatePickForm(
        nullptr, !VarIsEmpty(era) && !VarIsNull(era) && era.AsBoolean(), VarToStr(Element(request, 1))));
    return Variant(form->Execute());
  }
};

}  // namespace

std::optional<AnsiString> PackageFileListEntry(const AnsiString& folder, const AnsiString& fileName) {
  // Only a bare file name is looked up. A name with a path separator or a drive colon, or an empty
  // name, answers nothing.
  if (fileName.empty() || fileName.find_first_of("\\/:") != AnsiString::npos) return std::nullopt;
  const AnsiString path = IncludeTrailingPathDelimiter(folder) + fileName;
  TDateTime modified = 0;
  if (!FileExists(path) || !FileAge(path, modified)) return std::nullopt;
  // The entry gives the file's modification time as "yyyymmddhhnnss" and its full path inside the
  // two tags.
  return "<Modify>" + FormatDateTime("yyyymmddhhnnss", modified) + "</Modify><Path>" + path + "</Path>";
}

namespace {

class TJournalledObject : public IAutomationObject {
public:
  TJournalledObject(std::shared_ptr<IAutomationObject> inner, const char* objectName,
                    std::shared_ptr<TSessionJournal> journal)
      : FInner(std::move(inner)), FObjectName(objectName), FJournal(std::move(journal)) {}

  Variant Invoke(const AnsiString& name, TInvokeKind kind, std::span<Variant> args) override {
    return JournalledInvoke(*FJournal, FObjectName, name, kind, args, [&] { return FInner->Invoke(name, kind, args); });
  }

private:
  std::shared_ptr<IAutomationObject> FInner;
  const char* FObjectName;
  std::shared_ptr<TSessionJournal> FJournal;
};

}  // namespace

std::shared_ptr<IAutomationObject> JournalledObject(std::shared_ptr<IAutomationObject> inner, const char* objectName,
                                                    std::shared_ptr<TSessionJournal> journal) {
  // A missing inner object fails when it is wrapped, with an error naming the object.
  if (!inner) throw EOleException(std::string("No ") + objectName + " object to call");
  return std::make_shared<TJournalledObject>(std::move(inner), objectName, std::move(journal));
}

// ---- The manager ------------------------------------------------------------------------

TAVO_CLASS_IMPL(THelmManager, TAutoObject)

THelmManager::THelmManager(THelmIdentity identity, std::shared_ptr<THelmData> data,
                           std::shared_ptr<TSessionJournal> journal)
    : FData(std::move(data)), FJournal(std::move(journal)) {
  // The services are made once per manager, so every read of their property returns the same
  // object and the Validator keeps the properties set on it.
  FCounter = Variant(std::make_shared<THelmCounter>(FData, FJournal));
  FValidator = Variant(std::make_shared<THelmValidator>(FData, FJournal));
  FLookup = Variant(std::make_shared<THelmLookup>(FData, FJournal));

  RegisterProperty("VersionType", [identity](std::span<Variant>) { return Variant(identity.VersionType); });
  RegisterProperty("ProductID", [identity](std::span<Variant>) { return Variant(identity.ProductID); });
  RegisterProperty("Com_Counter", [this](std::span<Variant>) { return FCounter; });
  RegisterProperty("Com_Validator", [this](std::span<Variant>) { return FValidator; });
  RegisterProperty("Com_F2Window", [this](std::span<Variant>) { return FLookup; });
  RegisterMethod("GetMessage", [this](std::span<Variant> args) {
    const AnsiString kind = UpperCase(Trim(VarToStr(args[0])));
    const AnsiString number = Trim(VarToStr(args[1]));
    const std::optional<AnsiString> text = FData->Message(kind, number);
    // An undefined message still answers a text naming its kind and number, not an error.
    return Variant(text ? *text : "讯息 " + kind + ";" + number + " 未定义");
  }, 2);
  // [system code, help code]: the program's help opens at its topic.
  RegisterMethod("CallHelp", [](std::span<Variant> args) {
    const AnsiString system = Trim(VarToStr(Element(args[0], 0)));
    const AnsiString topic = Trim(VarToStr(Element(args[0], 1)));
    if (system.empty()) throw EOleException("No help for an empty system code");
    // The help file is Help\<system>.chm beside the host executable, and the topic goes as the
    // parameter. ShellExecute reports failure with a value of 32 or less.
    const AnsiString helpFile = ExtractFilePath(GetModuleFileName(nullptr)) + "Help\\" + system + ".chm";
    if (ShellExecute(0, "open", helpFile, topic, "", SW_SHOWNORMAL) <= 32)
      throw EOleException("Cannot open the help " + helpFile);
    return Variant();
  }, 1);
  // [file name]: the file-list entry of a package file, "" for a file the server lacks.
  RegisterMethod("GetFileList", [this](std::span<Variant> args) {
    // A file the server lacks answers an empty text rather than an error.
    const std::optional<AnsiString> entry = FData->FileListEntry(Trim(VarToStr(Element(args[0], 0))));
    return Variant(entry ? *entry : AnsiString());
  }, 1);
}

Variant THelmManager::Invoke(const AnsiString& name, TInvokeKind kind, std::span<Variant> args) {
  return JournalledInvoke(*FJournal, "Manager", name, kind, args, [&] { return TAutoObject::Invoke(name, kind, args); });
}

int THelmManager::ValidatorProductID() const {
  // The cast relies on FValidator holding the THelmValidator made in the constructor.
  return std::static_pointer_cast<THelmValidator>(FValidator.AsDispatch())->ProductID;
}

WideString THelmManager::ValidatorBaseLimited() const {
  return std::static_pointer_cast<THelmValidator>(FValidator.AsDispatch())->BaseLimited;
}

void RegisterHelmManager(THelmIdentity identity, std::shared_ptr<THelmData> data,
                         std::shared_ptr<TSessionJournal> journal) {
  // Each creation makes a new manager with new services, over the same data, with its open
  // databases, and the same journal.
  RegisterComFactory("HelmWorkCenter.Manager", [identity, data, journal]() -> std::shared_ptr<IAutomationObject> {
    return std::make_shared<THelmManager>(identity, data, journal);
  });
}
