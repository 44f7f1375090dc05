// The application server as an in-process server library, "DaruzoVirezavI.dll": what
// CreateOleObject("DaruzoVirezavI.dmReportCounter") loads through the registry when a client
// is configured for the loopback address and so keeps its server in its own process.
//
// The first object creates the process's server over the configured database and starts
// its job runner; a daemon on the same database may run at the same time, since a job is
// taken by whichever runner marks it running first.
#include "appserver/AppServer.h"
#include "appserver/ServerLog.h"
#include "platform/rtl/SysUtils.h"

#include <dlfcn.h>
#include <mutex>

namespace {

// The worker beside this library.
std::string WorkerBesideLibrary() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&WorkerBesideLibrary), &info) || !info.dli_fname)
    return TJobRunner::WorkerBesideProgram();
  const std::string self = info.dli_fname;
  return self.substr(0, self.rfind('/') + 1) + "TavoAppWorker";
}

TAppServer& ProcessServer() {
  static TServerClock clock;
  static std::unique_ptr<TAppServer> server;
  static std::mutex lock;
  std::lock_guard guard(lock);
  if (!server) {
    TAppServerSettings settings = TAppServerSettings::Configured();
    settings.Worker = WorkerBesideLibrary();
    server = std::make_unique<TAppServer>(clock, settings);
    server->Start();
  }
  return *server;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool DllCreateObject(const char* progId,
                                                                        std::shared_ptr<IAutomationObject>* out) {
  try {
    if (!progId || !out || !SameText(progId, ReportCounterProgId)) return false;
    *out = ProcessServer().CreateServerObject();
    return true;
  } catch (const std::exception& e) {
    ServerLog("DaruzoVirezavI.dll cannot serve: " + AnsiString(e.what()));
    return false;
  }
}
