// The server in process: a client configured for the loopback address creates
// "DaruzoVirezavI.dmReportCounter" through the registry, and its jobs run in its process.
#include "tests/appserver/JobParameters.h"
#include "tests/appserver/StoredRecords.h"
#include "tests/support/TestPrefix.h"

#include "platform/ole/ComObj.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace appserver_test;

// Backslashes in the Windows path are doubled, as the registry text format needs, e.g. a path with
// one backslash between folders gets two.
std::string RegistryWithServerLibrary() {
  std::string library;
  for (const char c : UnixPathToWin(BinDir() + "/DaruzoVirezavI.dll"))
    library += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return RegistryText() + "[HKEY_CLASSES_ROOT\\DaruzoVirezavI.dmReportCounter\\InprocServer32]\n@=\"" + library +
         "\"\n\n";
}

TEST(InProcessServerTest, TheRegisteredLibraryServesSchemesAndRunsJobs) {
  // The server settings name KVTDB02, so the job and the scheme are looked up in that database
  // below.
  TTempPrefix prefix({{"system.reg", RegistryWithServerLibrary()},
                      {"platform.ini", "[Platform]\r\nACP=936\r\n"},
                      {"drive_c/KVT/Server/StewardS.ini", "[Application Server]\r\nDatabase=KVTDB02\r\n"}});
  const Variant server = CreateOleObject("DaruzoVirezavI.dmReportCounter");
  std::vector<Variant> record{VarArrayOf({Variant("本机"), Variant("U1"), Variant("20240301"), Variant("TAVO61"),
                                          Variant("ed01.text;"), Variant("1\r\n"), Variant(false)})};
  // An empty result is what the test takes as a stored scheme.
  EXPECT_EQ(VarToStr(Call(server, "InsertConTable", record)), "");
  TJobSpec now;
  now.Mode = 1;
  const AnsiString number = VarToStr(Call(server, "Request", {JobParameters(now, Now())}));
  // A fourteen-character number means the request was accepted; otherwise the error description is
  // shown.
  ASSERT_EQ(number.size(), 14u) << VarToStr(Get(server, "ErrorDescript"));
  AnsiString state;
  // Polls every 50 ms for up to ten seconds until the stored job is done or failed.
  for (int waited = 0; waited < 10000 && state != "done" && state != "failed"; waited += 50) {
    usleep(50000);
    const auto job = StoredJob(number, "KVTDB02");
    state = job ? job->State : AnsiString();
  }
  EXPECT_EQ(state, "done");
  EXPECT_TRUE(StoredScheme("本机", "U1", "TAVO61", "KVTDB02"));
}

}  // namespace
