// The application server daemon:
//
//   TavoAppServer --prefix DIR [--listen ADDRESS:PORT] [--database NAME]
//
// Serves "DaruzoVirezavI.dmReportCounter" to every client that connects, one server object
// a connection, and runs the submitted jobs. It listens on the loopback address unless told
// otherwise, on the port of StewardS.ini [DBPasswordCtrl] ServerPort (211) unless told;
// port 0 takes a free one. Once it listens it prints "listening on ADDRESS:PORT" on its
// standard output; the log (connections, failed requests, failed runs) goes to standard
// error. SIGTERM or SIGINT stops it: no new connections, runs in progress stopped and
// left queued, everything answered is already committed.
#include "appserver/AppServer.h"
#include "appserver/Listener.h"
#include "appserver/ServerLog.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/IniFiles.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string>

namespace {

void Usage() {
  std::fprintf(stderr, "usage: TavoAppServer --prefix DIR [--listen ADDRESS:PORT] [--database NAME]\n");
}

// The port the server side's configuration names, 211 when it names none.
int ConfiguredPort() {
  try {
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly("Software\\KVT\\Steward")) return 211;
    const AnsiString server = reg.ReadString("ServerPath");
    if (server.empty()) return 211;
    TIniFile ini(IncludeTrailingPathDelimiter(server) + "StewardS.ini");
    return ini.ReadInteger("DBPasswordCtrl", "ServerPort", 211);
  } catch (const std::exception&) {
    return 211;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string prefix, listen, database;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 < argc && arg == "--prefix")
      prefix = argv[++i];
    else if (i + 1 < argc && arg == "--listen")
      listen = argv[++i];
    else if (i + 1 < argc && arg == "--database")
      database = argv[++i];
    else {
      Usage();
      return 2;
    }
  }
  if (prefix.empty()) {
    Usage();
    return 2;
  }

  // Signals are taken by the main thread alone, so every thread started from here blocks them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  try {
    SetPrefix(prefix);
    TListenerOptions options;
    options.Port = ConfiguredPort();
    if (!listen.empty() && !ParseListenAddress(listen, options.Address, options.Port)) {
      std::fprintf(stderr, "TavoAppServer: '%s' is no ADDRESS:PORT\n", listen.c_str());
      return 2;
    }
    options.Log = [](const AnsiString& line) { ServerLog(line); };

    TServerClock clock;
    TAppServerSettings settings;
    if (!database.empty()) settings.DatabaseName = database;
    TAppServer server(clock, settings);
    TAppServerListener listener(options);
    listener.RegisterServer(ReportCounterProgId, [&server] { return server.CreateServerObject(); });
    const int port = listener.Start();
    server.Start();
    ServerLog("TavoAppServer serves " + settings.DatabaseName + " on " + options.Address + ":" + IntToStr(port));
    std::printf("listening on %s:%d\n", options.Address.c_str(), port);
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    ServerLog(AnsiString("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
    listener.Stop();
    server.Stop();
    ServerLog("stopped");
    return 0;
  } catch (const std::exception& e) {
    ServerLog("TavoAppServer cannot serve: " + AnsiString(e.what()));
    return 1;
  }
}
