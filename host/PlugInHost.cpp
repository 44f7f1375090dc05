/*
 * Runs one plug-in session and writes every step of it to the session journal. It registers the
 * host's manager object, and optionally a journalled application server, as automation factories,
 * then loads the plug-in library and calls one controller in a fixed order. The order is InitForm,
 * then (only when InitForm answers 0) GetVersion, GetVisible, GetResult and ShowModal, then one
 * message-loop pass, then the results and IsFormFreed. For the whole run the session driver is
 * installed as the user-interface driver, so script steps act on the forms the plug-in shows. The
 * controller lives in an inner block, so it is deleted before the library object unloads the
 * module.
 */
#include "host/PlugInHost.h"

#include "host/HelmCompanyData.h"
#include "module/entry/HostCalls.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/UIDriver.h"

// Converts through UTF-16: the text is read in the given code page, then written as UTF-8.
std::string Utf8From(const AnsiString& text, UINT codePage) {
  return WideToAnsi(AnsiToWide(text, codePage), CP_UTF8);
}
// Uses the process's ANSI code page, as JournalText does.
std::string Utf8(const AnsiString& ansi) { return JournalText(ansi); }

// A destructor does not run for an object whose constructor threw, so each failure path must
// release what was already acquired.
TPlugInLibrary::TPlugInLibrary(const AnsiString& path) {
  FHandle = LoadLibrary(path);
  if (!FHandle)
    throw Exception(Format("Cannot load the plug-in %s (error %d)", {path, static_cast<int>(GetLastError())}));
  FGetController = reinterpret_cast<TGetController>(GetProcAddress(FHandle, GetControllerExport));
  // When the export is missing, the library is unloaded here before raising, because
  // ~TPlugInLibrary will not do it.
  if (!FGetController) {
    FreeLibrary(FHandle);
    throw Exception("The plug-in " + path + " does not export " + GetControllerExport);
  }
}

// Only fully constructed objects reach this, so FHandle is a loaded module here.
TPlugInLibrary::~TPlugInLibrary() { FreeLibrary(FHandle); }

namespace {

// Maps the five notification codes to the names the journal shows; any other code becomes
// "unknown" rather than an error.
const char* NotificationName(int32_t code) {
  switch (code) {
    case ncFormCreated:
      return "form created";
    case ncFormShow:
      return "form shown";
    case ncFormHide:
      return "form hidden";
    case ncFormDestroy:
      return "form destroyed";
    case ncCustomNotify:
      return "custom";
    default:
      return "unknown";
  }
}

// Receives the controller's notifications and writes them to the journal.
class THostNotifier {
public:
  explicit THostNotifier(TSessionJournal& journal) : FJournal(journal) {}

  // Bound as the controller's OnNotify. On ncFormDestroy the sender's ResultCode and ResultData
  // are captured at that moment, while the form is going; other codes record only the code and its
  // name.
  void ControllerNotify(int32_t code, TDLLBaseController* sender) {
    TJournalEntry entry{{"event", "notify"}, {"code", code}, {"name", NotificationName(code)}};
    if (code == ncFormDestroy) {
      entry["resultCode"] = sender->ResultCode;
      entry["resultData"] = VarToLiteral(sender->ResultData);
    }
    FJournal.Add(std::move(entry));
  }

private:
  TSessionJournal& FJournal;
};

// Lets unique_ptr free the controller with delete at the end of RunPlugIn's inner block, before
// the library is unloaded.
struct TControllerFree {
  void operator()(TDLLBaseController* controller) const { delete controller; }
};

// A protocol call of the host: its start ("call"), its answer ("return"), or both at once.
void Protocol(TSessionJournal& journal, const char* call, const char* phase, const std::string& text,
              const char* key = nullptr) {
  // With no phase, one entry holds both the call and its answer. With no key (the "call" phase of
  // ShowModal and Messages), text is ignored and only the call and phase are kept.
  TJournalEntry entry{{"event", "protocol"}, {"call", call}};
  if (phase) entry["phase"] = phase;
  if (key) entry[key] = text;
  journal.Add(std::move(entry));
}

}  // namespace

int RunPlugIn(const THostRunOptions& options, std::ostream& out) {
  auto journal = std::make_shared<TSessionJournal>();
  // The readable sink is set before the run, so each entry is printed as it is added.
  journal->SetSink(ReadableSink(out));
  return RunPlugIn(options, journal);
}

int RunPlugIn(const THostRunOptions& options, std::shared_ptr<TSessionJournal> journal) {
  // An empty option falls back to the host's default; data falls back to the company data of the
  // chosen database.
  const AnsiString user = options.UserId.empty() ? AnsiString(DefaultUserId) : options.UserId;
  const AnsiString company = options.CompanyId.empty() ? AnsiString(DefaultCompanyId) : options.CompanyId;
  const AnsiString database = options.DatabaseName.empty() ? AnsiString(DefaultDatabaseName) : options.DatabaseName;
  // Registering first is needed: the host object handed to the controller below is created through
  // this ProgID.
  RegisterHelmManager(options.Identity, options.Data ? options.Data : CompanyHelmData(database), journal);
  if (options.AppServer)
    RegisterComFactory(AppServerProgId, [journal, make = options.AppServer] {
      return JournalledObject(make(), "Server", journal);
    });
  // Unregisters on every exit from RunPlugIn, including a library that fails to load. Server
  // records whether the application server was registered, so only what was registered is removed.
  struct TUnregister {
    bool Server;
    ~TUnregister() {
      UnregisterComFactory("HelmWorkCenter.Manager");
      if (Server) UnregisterComFactory(AppServerProgId);
    }
  } unregister{static_cast<bool>(options.AppServer)};
  TSessionDriver driver(options.Script, journal);
  TUIDriverScope driverScope(&driver);
  TSessionJournal& j = *journal;

  // Written before loading, so a library that cannot be loaded is still named in the journal.
  j.Add({{"event", "plugin"}, {"library", JournalText(options.Library)}});
  TPlugInLibrary library(options.Library);
  THostNotifier notifier(j);
  bool ran = false;
  {
    std::unique_ptr<TDLLBaseController, TControllerFree> controller(library.GetController());
    Protocol(j, "GetController", nullptr, JournalText(controller->ClassName()), "result");
    controller->HostObject = CreateOleObject("HelmWorkCenter.Manager");
    controller->OnNotify = TDLLNotifyEvent(&notifier, &THostNotifier::ControllerNotify);

    // InitForm's parameters are user, company, database, the application window handle as an int,
    // and an empty text.
    const Variant params = VarArrayOf({Variant(user), Variant(company), Variant(database),
                                       Variant(static_cast<int>(Application->GetHandle())), Variant("")});
    Protocol(j, "InitForm", "call", VarToLiteral(params), "arguments");
    const int32_t init = controller->InitForm(params);
    Protocol(j, "InitForm", "return", std::to_string(init), "result");
    // A nonzero InitForm skips straight to the message loop; ran then stays false and the run
    // answers 1.
    if (init == 0) {
      WideString version;
      controller->GetVersion(version);
      Protocol(j, "GetVersion", nullptr, WideToAnsi(version, CP_UTF8), "result");
      Protocol(j, "GetVisible", nullptr, std::to_string(controller->GetVisible()), "result");
      Variant result;
      const int32_t got = controller->GetResult(result);
      j.Add({{"event", "protocol"}, {"call", "GetResult"}, {"result", std::to_string(got)}, {"data", VarToLiteral(result)}});
      Protocol(j, "ShowModal", "call", "");
      const Variant modal = controller->ShowModal();
      Protocol(j, "ShowModal", "return", VarToLiteral(modal), "result");
    }
    // The host's message loop: a closed form frees itself here.
    Protocol(j, "Messages", "call", "");
    // A form closed by ShowModal frees itself through queued messages; processing them here is
    // what lets IsFormFreed answer True below.
    Application->ProcessMessages();

    Protocol(j, "ResultCode", nullptr, std::to_string(controller->ResultCode), "result");
    Protocol(j, "ResultData", nullptr, VarToLiteral(controller->ResultData), "result");
    Variant after;
    const int32_t got = controller->GetResult(after);
    j.Add({{"event", "protocol"}, {"call", "GetResult"}, {"result", std::to_string(got)}, {"data", VarToLiteral(after)}});
    const bool freed = controller->IsFormFreed();
    Protocol(j, "IsFormFreed", nullptr, freed ? "True" : "False", "result");
    // Success needs both a zero InitForm and a freed form; the exit code further needs the driver
    // not to have failed.
    ran = init == 0 && freed;
  }
  // Called after the controller is gone, so steps no form consumed are reported as an error.
  driver.Finish();

  // Counts only entries whose event is "call", the calls on journalled objects; the host's own
  // protocol entries have the event "protocol" and are not counted.
  const size_t calls = j.EntriesOf("call").size();
  j.Add({{"event", "summary"},
         {"calls", calls},
         {"steps", options.Script.size()},
         {"error", driver.Error()},
         {"text", calls == 0 ? std::string("Host calls: none") : "Host calls: " + std::to_string(calls)}});
  return ran && !driver.Failed() ? 0 : 1;
}
