// The command-line host shell. It works inside the prefix named by TAVO_PREFIX (or
// --prefix) and prints what it sees in UTF-8.
//
//   TavoHost [--prefix DIR] env     the emulated environment: code page, user, machine,
//                                   folders, the client's registry values, a conversion
//   TavoHost [--prefix DIR] run [--legacy | --library PATH] [--user U] [--company C]
//                           [--database D] [--script FILE] [--journal FILE] [--local-server]
//                                   loads the plug-in (by default C:\KVT\Client\Tavo61C.dll,
//                                   --legacy: the legacy edition in C:\KVT\Client\Legacy),
//                                   opens its form, lets the script (a JSON array of a
//                                   person's steps) act on it -- without one the form is
//                                   closed at once -- and prints each step, dialog, form,
//                                   host call, notification and result; with --journal they
//                                   go to FILE as JSON lines instead; --local-server: the
//                                   application server runs in this process, over the
//                                   session's database, and its calls are journalled too
//   TavoHost [--prefix DIR] db init [--database D] [--demo] [--requisitions N]
//                                   creates the company database D (default KVTDB01) under
//                                   the server folder or brings it up to date; --demo lays
//                                   out the demo company KVT01, --requisitions N with N
//                                   requisition lines
#include "appserver/AppServer.h"
#include "companydb/DemoData.h"
#include "host/PlugInHost.h"
#include "outside/kvlanguage/Kvlanguage.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "platform/win/Windows.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace {

void Line(const char* label, const AnsiString& value) {
  std::printf("  %-22s %s\n", label, Utf8(value).c_str());
}

void PrintRegistryKey(HKEY root, const char* rootName, const AnsiString& key) {
  std::printf("%s\\%s\n", rootName, Utf8(key).c_str());
  TRegistry reg(KEY_READ);
  reg.SetRootKey(root);
  if (!reg.OpenKeyReadOnly(key)) {
    std::printf("  (no such key)\n");
    return;
  }
  TStringList names;
  reg.GetValueNames(&names);
  for (int i = 0; i < names.Count(); ++i) {
    const AnsiString name = names[i];
    AnsiString value;
    switch (reg.GetDataType(name)) {
      case rdString:
      case rdExpandString:
        value = "\"" + reg.ReadString(name) + "\"";
        break;
      case rdInteger:
        value = IntToStr(reg.ReadInteger(name));
        break;
      case rdBinary:
        value = "(binary, " + IntToStr(reg.GetDataSize(name)) + " bytes)";
        break;
      case rdUnknown:
        value = "(unknown type)";
        break;
    }
    Line(name.empty() ? "(default)" : name.c_str(), value);
  }
}

int ShowEnvironment() {
  const TPlatformSettings& settings = PlatformSettings();
  std::printf("Emulated Windows in %s\n", GetPrefixDir().c_str());
  Line("ANSI code page", IntToStr(static_cast<int>(GetACP())));
  Line("OEM code page", IntToStr(static_cast<int>(GetOEMCP())));
  Line("user", GetUserName());
  Line("computer", GetComputerName());
  Line("host executable", GetModuleFileName(nullptr));
  Line("temporary folder", GetTempPath());
  Line("  long form", GetLongPathName(GetTempPath()));
  AnsiString folders;
  for (const AnsiString& f : settings.LibraryPath) folders += (folders.empty() ? "" : ";") + f;
  Line("library folders", folders);

  std::printf("\n");
  PrintRegistryKey(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "Software\\KVT\\Steward");

  // One text as the client meets it: its own GB text, the plain code-page mapping into
  // BIG5 (simplified characters BIG5 lacks are lost), and the language library's
  // conversion to traditional characters, which is what the client uses.
  const AnsiString gb = "物料领用调拨报表";
  std::printf("\nCode-page conversion\n");
  Line("GB (936)", gb);
  bool lossy = false;
  const AnsiString mapped = WideToAnsi(AnsiToWide(gb, 936), 950, &lossy);
  std::printf("  %-22s %s%s\n", "mapped to BIG5", Utf8From(mapped, 950).c_str(),
              lossy ? "  (characters BIG5 lacks became '?')" : "");
  if (HMODULE language = LoadLibrary("Kvlanguage.dll")) {
    auto convert = reinterpret_cast<TKvLanguageProc>(GetProcAddress(language, "GBtoBIG5"));
    const int length = convert ? convert(gb.data(), static_cast<int>(gb.size()), nullptr, 0) : -1;
    if (length >= 0) {
      std::string big5(static_cast<size_t>(length) + 1, '\0');
      convert(gb.data(), static_cast<int>(gb.size()), big5.data(), length + 1);
      big5.resize(static_cast<size_t>(length));
      std::printf("  %-22s %s\n", "Kvlanguage GBtoBIG5", Utf8From(big5, 950).c_str());
    }
    FreeLibrary(language);
  } else {
    std::printf("  %-22s %s\n", "Kvlanguage GBtoBIG5", "(Kvlanguage.dll not found)");
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: TavoHost [--prefix DIR] env\n"
               "       TavoHost [--prefix DIR] run [--legacy | --library PATH] [--user U] [--company C] "
               "[--database D]\n"
               "                               [--script FILE] [--journal FILE] [--local-server]\n"
               "       TavoHost [--prefix DIR] db init [--database D] [--demo] [--requisitions N]\n");
  return 2;
}

// Options arrive as UTF-8 from the terminal; the plug-in works in ANSI.
AnsiString FromUtf8(const char* text) { return WideToAnsi(AnsiToWide(text, CP_UTF8)); }

int Run(int argc, char** argv, int i) {
  THostRunOptions options;
  std::string journalFile;
  bool localServer = false;
  for (; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--legacy")
      options.Library = LegacyPlugIn;
    else if (option == "--library" && hasValue)
      options.Library = FromUtf8(argv[++i]);
    else if (option == "--user" && hasValue)
      options.UserId = FromUtf8(argv[++i]);
    else if (option == "--company" && hasValue)
      options.CompanyId = FromUtf8(argv[++i]);
    else if (option == "--database" && hasValue)
      options.DatabaseName = FromUtf8(argv[++i]);
    else if (option == "--script" && hasValue)
      options.Script = LoadSessionScript(argv[++i]);
    else if (option == "--journal" && hasValue)
      journalFile = argv[++i];
    else if (option == "--local-server")
      localServer = true;
    else
      return Usage();
  }
  // The loopback case: the server object the plug-in creates by its ProgID is this one's.
  TServerClock clock;
  std::unique_ptr<TAppServer> server;
  if (localServer) {
    TAppServerSettings settings;
    if (!options.DatabaseName.empty()) settings.DatabaseName = options.DatabaseName;
    server = std::make_unique<TAppServer>(clock, settings);
    server->Start();
    options.AppServer = [&server] { return server->CreateServerObject(); };
  }
  auto journal = std::make_shared<TSessionJournal>();
  std::ofstream file;
  if (!journalFile.empty()) {
    file.open(journalFile, std::ios::binary | std::ios::trunc);
    if (!file) throw Exception(FromUtf8(("Cannot write the journal " + journalFile).c_str()));
    journal->SetSink(JsonLinesSink(file));
  } else {
    journal->SetSink(ReadableSink(std::cout));
  }
  const int result = RunPlugIn(options, journal);
  if (server) server->Stop();
  std::cout.flush();
  // The person learns why the session stopped also when the journal goes to a file.
  for (const TJournalEntry& e : journal->EntriesOf("error"))
    if (!journalFile.empty()) std::fprintf(stderr, "TavoHost: %s\n", e.value("message", "").c_str());
  return result;
}

int InitDatabase(int argc, char** argv, int i) {
  if (i >= argc || std::string(argv[i]) != "init") return Usage();
  AnsiString database = DemoDatabaseName;
  bool demo = false;
  TDemoOptions options;
  for (++i; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--demo") {
      demo = true;
    } else if (option == "--database" && hasValue) {
      database = FromUtf8(argv[++i]);
    } else if (option == "--requisitions" && hasValue) {
      // A count of lines implies the demo layout it scales.
      demo = true;
      const std::string count = argv[++i];
      char* end = nullptr;
      const long long n = std::strtoll(count.c_str(), &end, 10);
      if (count.empty() || *end || n < 1 || n > 100000000) {
        std::fprintf(stderr, "TavoHost: --requisitions takes a number of lines from 1 to 100000000, not \"%s\"\n",
                     count.c_str());
        return 2;
      }
      options.RequisitionLines = n;
    } else {
      return Usage();
    }
  }
  const TDateTime started = Now();
  auto db = TCompanyDatabase::Open(database);
  std::printf("Company database %s: %s (schema version %d)\n", Utf8(database).c_str(),
              Utf8(TCompanyDatabase::PathOf(database)).c_str(), db->SchemaVersion());
  if (!demo) return 0;
  const TDemoSummary s = LayOutDemoData(*db, options);
  const double seconds = (Now() - started) * 86400.0;
  std::printf("Demo company %s %s: %d factories, %d warehouses, %d items (%d stock rows), %d users\n", DemoCompanyId,
              Utf8("凯维特示范公司").c_str(), s.Factories, s.Warehouses, s.Items, s.StockRows, s.Users);
  std::printf("  %lld requisitions (%lld approved) with %lld lines, dated %s to %s; %.1f s\n",
              static_cast<long long>(s.Requisitions), static_cast<long long>(s.ApprovedRequisitions),
              static_cast<long long>(s.RequisitionLines), s.FirstDate.c_str(), s.LastDate.c_str(), seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  if (i + 1 < argc && std::string(argv[i]) == "--prefix") {
    SetPrefix(argv[i + 1]);
    i += 2;
  }
  if (i >= argc) return Usage();
  // Like a process starting on that machine: date and number formats follow its locale.
  try {
    GetFormatSettings();
  } catch (const Exception&) {
    // A broken prefix is reported by the command itself.
  }
  const std::string command = argv[i];
  try {
    if (command == "env") return ShowEnvironment();
    if (command == "run") return Run(argc, argv, i + 1);
    if (command == "db") return InitDatabase(argc, argv, i + 1);
    return Usage();
  } catch (const Exception& e) {
    std::fprintf(stderr, "TavoHost: %s: %s\n", e.ClassName(), Utf8(e.Message).c_str());
    return 1;
  }
}
