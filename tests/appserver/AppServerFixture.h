// A throw-away installation for the application server's tests: a prefix with the test
// server libraries registered, the server's clock set to a fixed moment, and the server.
#pragma once

#include "appserver/AppServer.h"
#include "appserver/ServerClock.h"
#include "tests/appserver/JobParameters.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Files.h"
#include "platform/win/Prefix.h"
#include "tests/support/TestPrefix.h"
#include "platform/win/Windows.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace appserver_test {

class TServerSite {
public:
  explicit TServerSite(TDateTime now)
      : Prefix({{"system.reg", RegistryText()}, {"platform.ini", "[Platform]\r\nACP=936\r\n"}}) {
    Clock.Set(now);
    Settings.Worker = BinDir() + "/TavoAppWorker";
    Settings.TimeLimitMs = 3000;
  }

  TAppServer& Server() {
    if (!FServer) FServer = std::make_unique<TAppServer>(Clock, Settings);
    return *FServer;
  }
  // The server goes, as a stopped daemon would; the next Server() starts a new one.
  void StopServer() { FServer.reset(); }

  // The runs the recording library was given, one literal a line.
  std::vector<std::string> RecordedRuns() const {
    std::vector<std::string> lines;
    std::istringstream in(Prefix.ReadFile("runs.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TTempPrefix Prefix;
  TServerClock Clock;
  TAppServerSettings Settings;

private:
  std::unique_ptr<TAppServer> FServer;
};

}  // namespace appserver_test
