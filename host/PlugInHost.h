// The host's side of the plug-in protocol: loading a plug-in library, obtaining its
// controller, and the "run" command that follows the calling order a host keeps.
#pragma once

#include "host/HelmManager.h"
#include "host/SessionScript.h"
#include "module/entry/Tavo61CHost.h"
#include "platform/win/Windows.h"

#include <functional>
#include <memory>
#include <ostream>

inline constexpr const char* DefaultPlugIn = "C:\\KVT\\Client\\Tavo61C.dll";
inline constexpr const char* LegacyPlugIn = "C:\\KVT\\Client\\Legacy\\Tavo61C.dll";
inline constexpr const char* DefaultUserId = "KVADMIN";
inline constexpr const char* DefaultCompanyId = "KVT01";
inline constexpr const char* DefaultDatabaseName = "KVTDB01";

// A loaded plug-in library; unloaded when the object goes, so every controller must be
// freed before.
class TPlugInLibrary {
public:
  // Raises Exception naming the library when it cannot be loaded or lacks GetController.
  explicit TPlugInLibrary(const AnsiString& path);
  ~TPlugInLibrary();
  TPlugInLibrary(const TPlugInLibrary&) = delete;
  TPlugInLibrary& operator=(const TPlugInLibrary&) = delete;

  // A new controller; what GetController raises reaches the caller.
  TDLLBaseController* GetController() const { return FGetController(); }
  HMODULE Handle() const { return FHandle; }

private:
  HMODULE FHandle = nullptr;
  TGetController FGetController = nullptr;
};

struct THostRunOptions {
  AnsiString Library = DefaultPlugIn;
  // Who signs in where; empty fields take the host's defaults (the demo company).
  AnsiString UserId;
  AnsiString CompanyId;
  AnsiString DatabaseName;
  // What the person does while the form is up; none: the form is closed at once.
  std::vector<TScriptStep> Script;
  // Where the host's services answer from; none: the company databases of the prefix.
  std::shared_ptr<THelmData> Data;
  THelmIdentity Identity;
  // The application server in process, as the plug-in creates it by its ProgID when the
  // server is this machine: a new server object for each; none: whatever is registered.
  // Every call on these objects goes to the journal.
  std::function<std::shared_ptr<IAutomationObject>()> AppServer;
};

// The "run" command: load the plug-in, give a controller the host object and the
// notification handler, InitForm, ShowModal (the script acts on the form through the
// user-interface driver), let the closed form free itself, read the results, free the
// controller. Everything that happens goes to the journal in order; answers 0 when the
// form was initialised, shown and gone at the end and every step was carried out.
int RunPlugIn(const THostRunOptions& options, std::shared_ptr<TSessionJournal> journal);
// The same, writing the journal to out in readable form.
int RunPlugIn(const THostRunOptions& options, std::ostream& out);

// Terminal and file output is UTF-8; the emulated system's texts are ANSI.
std::string Utf8(const AnsiString& ansi);
// The same for text in another code page (BIG5 from the language library, say).
std::string Utf8From(const AnsiString& text, UINT codePage);
