// The daemon TavoAppServer, started for real on a free loopback port and reached through
// the socket connection: schemes and jobs over TCP, a clean stop on SIGTERM, and kill -9
// at any moment losing nothing that was answered.
#include "platform/ole/ComObj.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/DBClient.h"
#include "platform/vcl/SConnect.h"
#include "platform/win/Windows.h"
#include "tests/appserver/JobParameters.h"
#include "tests/appserver/StoredRecords.h"
#include "tests/support/TestPrefix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared so that posix_spawn can hand the test's own environment to the daemon unchanged.
extern char** environ;

namespace {

using namespace appserver_test;


// The daemon as a child process, killed with the object if still running.
class TDaemon {
public:
  TDaemon(const std::string& prefix, const std::string& log) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and the child closes the read end
    // so that only the parent reads. Standard error is opened for appending, so the two daemons of
    // the kill test write one log in turn.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::string program = BinDir() + "/TavoAppServer";
    std::vector<std::string> args = {program, "--prefix", prefix, "--listen", "127.0.0.1:0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&Pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read returns 0 once the child closes its output or
    // exits, so the loop ends at once instead of waiting out the ten seconds.
    close(out[1]);
    // "listening on 127.0.0.1:PORT", within ten seconds.
    std::string line;
    // Each pass adds 50 to waited whether or not poll saw data, so there are at most 200 passes.
    // The loop stops at the first newline, or when the spawn failed.
    for (int waited = 0; Pid > 0 && waited < 10000 && line.find('\n') == std::string::npos; waited += 50) {
      pollfd fd{out[0], POLLIN, 0};
      if (poll(&fd, 1, 50) > 0) {
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
      }
    }
    close(out[0]);
    const size_t colon = line.rfind(':');
    if (line.rfind("listening on ", 0) == 0 && colon != std::string::npos) Port = std::atoi(line.c_str() + colon + 1);
  }
  // Kills and reaps a daemon that is still running, so no process outlives the test. It does
  // nothing after Wait has set Pid to -1.
  ~TDaemon() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      Wait();
    }
  }

  // The exit status as waitpid gives it.
  int Wait() {
    int status = 0;
    if (Pid > 0) waitpid(Pid, &status, 0);
    Pid = -1;
    return status;
  }
  // Sends the signal without waiting. Callers reap with Wait.
  void Signal(int signal) const { kill(Pid, signal); }

  pid_t Pid = -1;
  int Port = 0;
};

class TavoAppServerTest : public ::testing::Test {
protected:
  // Each test gets its own temporary prefix holding system.reg and platform.ini. Both daemons of
  // the kill test are started on this same prefix.
  TavoAppServerTest()
      : Prefix({{"system.reg", RegistryText()}, {"platform.ini", "[Platform]\r\nACP=936\r\n"}}) {}

  std::unique_ptr<TDaemon> StartDaemon() {
    auto daemon = std::make_unique<TDaemon>(Prefix.Dir(), Prefix.Path("daemon.log"));
    // EXPECT rather than ASSERT, so the test goes on. On failure the daemon's log is printed to
    // show why no port was announced.
    EXPECT_GT(daemon->Port, 0) << Prefix.ReadFile("daemon.log");
    return daemon;
  }

  // The connection is opened before it is returned. Each call on it is bounded by the ten-second
  // timeout, and the server name selects the object the connection asks for.
  std::unique_ptr<TSocketConnection> Connect(int port) {
    auto c = std::make_unique<TSocketConnection>(nullptr);
    c->SetAddress("127.0.0.1");
    c->SetPort(port);
    c->SetServerName("DaruzoVirezavI.dmReportCounter");
    c->TimeoutMs = 10000;
    c->Open();
    return c;
  }

  std::optional<TStoredJob> Job(const AnsiString& number) { return StoredJob(number); }

  // Waits (ten seconds at most) until the job is no longer queued or running.
  AnsiString FinalState(const AnsiString& number) {
    // Polls every 50 ms, at most 200 times. "unfinished" is returned when the job is still queued
    // or running, or never appears, so the failing expectation shows it.
    for (int waited = 0; waited < 10000; waited += 50) {
      const auto job = Job(number);
      if (job && job->State != "queued" && job->State != "running") return job->State;
      usleep(50000);
    }
    return "unfinished";
  }

  // The replace flag is false, so inserting a name that already exists is refused rather than
  // overwritten.
  static Variant Record(const AnsiString& name, const AnsiString& values) {
    return VarArrayOf({Variant(name), Variant("U1"), Variant("20240301"), Variant("TAVO61"), Variant("ed01.text;"),
                       Variant(values), Variant(false)});
  }

  TTempPrefix Prefix;
};

// Three schemes are inserted and a duplicate is refused. 周报 is then renamed to 季报 and 年报 is
// deleted, which leaves two schemes. The renamed one keeps the values and date it had before the
// rename.
TEST_F(TavoAppServerTest, SchemesOverTheConnectionAreSavedListedRenamedAndDeleted) {
  auto daemon = StartDaemon();
  auto conn = Connect(daemon->Port);
  const Variant server = conn->GetAppServer();
  for (const char* name : {"月报", "周报", "年报"}) {
    std::vector<Variant> record{Record(name, AnsiString(name) + "\r\n")};
    // An empty answer means the change was accepted. Any other text is the reason for refusing it.
    EXPECT_EQ(VarToStr(Call(server, "InsertConTable", record)), "");
  }
  std::vector<Variant> duplicate{Record("月报", "x\r\n")};
  EXPECT_EQ(VarToStr(Call(server, "InsertConTable", duplicate)), "此方案名称已经存在！");
  // ChangeConName takes two keys: the old name first, then the new one.
  std::vector<Variant> rename{VarArrayOf({Variant("周报"), Variant("U1"), Variant("TAVO61")}),
                              VarArrayOf({Variant("季报"), Variant("U1"), Variant("TAVO61")})};
  EXPECT_EQ(VarToStr(Call(server, "ChangeConName", rename)), "");
  std::vector<Variant> remove{VarArrayOf({Variant("年报"), Variant("U1"), Variant("TAVO61")})};
  EXPECT_EQ(VarToStr(Call(server, "DeleteConTable", remove)), "");

  std::vector<Variant> key{VarArrayOf({Variant("U1"), Variant("TAVO61")})};
  // LoadTable picks the user's and program's schemes for the provider. It must come before
  // data.Open, which fetches through pvdConSave.
  EXPECT_EQ(VarToStr(Call(server, "LoadTable", key)), "");
  TClientDataSet data(nullptr);
  data.SetRemoteServer(conn.get());
  data.SetProviderName("pvdConSave");
  // The index uses the same three fields that Locate searches by.
  data.SetIndexFieldNames("NCONDITION;CREATOR;PROGRAMME");
  data.Open();
  ASSERT_EQ(data.RecordCount(), 2);
  ASSERT_TRUE(data.Locate("NCONDITION;CREATOR;PROGRAMME",
                          VarArrayOf({Variant("季报"), Variant("U1"), Variant("TAVO61")})));
  EXPECT_EQ(data.FieldByName("VCONDITION")->GetAsString(), "周报\r\n");
  EXPECT_EQ(data.FieldByName("CREATE_DATE")->GetAsString(), "20240301");
}

// Three specs are submitted: the default, mode 1, and mode 2 timed for one second later. TDateTime
// counts in days, so 1.0 / 86400 is one second.
TEST_F(TavoAppServerTest, JobsOfTheThreeModesRunAndABadRequestIsLoggedAndRefused) {
  auto daemon = StartDaemon();
  auto conn = Connect(daemon->Port);
  const Variant server = conn->GetAppServer();
  const TDateTime now = Now();
  TJobSpec immediate, timed;
  immediate.Mode = 1;
  timed.Mode = 2;
  timed.RunTime = now + 1.0 / 86400;
  std::vector<AnsiString> numbers;
  for (const TJobSpec& spec : {TJobSpec{}, immediate, timed}) {
    numbers.push_back(VarToStr(Call(server, "Request", {JobParameters(spec, now)})));
    // An answered job number has 14 characters. On failure the server's ErrorDescript is printed.
    EXPECT_EQ(numbers.back().size(), 14u) << VarToStr(Get(server, "ErrorDescript"));
  }
  for (const AnsiString& number : numbers) {
    EXPECT_EQ(FinalState(number), "done") << number;
    // The text matches the message that the test program-server library sets after a successful
    // run.
    EXPECT_EQ(Job(number)->Message, "report " + number + " done");
  }

  TJobSpec unknown;
  unknown.Program = "TAVO55";
  EXPECT_EQ(VarToStr(Call(server, "Request", {JobParameters(unknown, now)})), "ERROR");
  EXPECT_NE(VarToStr(Get(server, "ErrorDescript")).find("未知的程序 TAVO55"), AnsiString::npos);
  // An unknown member is answered with an error and the connection serves on.
  EXPECT_THROW(Call(server, "NoSuchMember"), EOleException);
  EXPECT_EQ(VarToStr(Call(server, "LoadTable", {VarArrayOf({Variant("U1"), Variant("TAVO61")})})), "");

  // SIGTERM must end the daemon with exit status 0 and leave both the refusal and the stop in the
  // log.
  daemon->Signal(SIGTERM);
  const int status = daemon->Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string log = Prefix.ReadFile("daemon.log");
  EXPECT_NE(log.find("Request refused"), std::string::npos) << log;
  EXPECT_NE(log.find("stopped"), std::string::npos) << log;
}

// The parameter is the number of milliseconds the clients run before the daemon is killed.
class KillTest : public TavoAppServerTest, public ::testing::WithParamInterface<int> {};

TEST_P(KillTest, KillingTheDaemonLosesNoAnsweredJobOrScheme) {
  auto daemon = StartDaemon();
  std::mutex lock;
  std::vector<AnsiString> jobs, schemes;
  std::atomic<bool> done{false};
  const int port = daemon->Port;
  // Clients submit as fast as they are answered until the daemon is gone.
  auto submit = [&](int client) {
    try {
      auto conn = Connect(port);
      const Variant server = conn->GetAppServer();
      TJobSpec far;
      far.Mode = 2;
      far.RunTime = Now() + 30;
      // done ends the loop once the daemon is dead. The bound of 100000 only caps a client that
      // never sees the kill.
      for (int i = 0; i < 100000 && !done; ++i) {
        const AnsiString number = VarToStr(Call(server, "Request", {JobParameters(far, Now())}));
        // Only an answer of 14 characters counts as an answered job. Errors and partial answers
        // are not recorded.
        if (number.size() == 14) {
          std::lock_guard guard(lock);
          jobs.push_back(number);
        }
        // The names are unique per client and iteration, e.g. "S2-17" for client 2, round 17.
        const AnsiString name = "S" + IntToStr(client) + "-" + IntToStr(i);
        std::vector<Variant> record{Record(name, "v\r\n")};
        if (VarToStr(Call(server, "InsertConTable", record)).empty()) {
          std::lock_guard guard(lock);
          schemes.push_back(name);
        }
      }
    } catch (const std::exception&) {
      // The daemon died under the call: what was not answered is not counted.
    }
  };
  std::vector<std::thread> clients;
  for (int c = 0; c < 3; ++c) clients.emplace_back(submit, c);
  // Waits the parameter's milliseconds, then kills the daemon outright and reaps it before telling
  // the clients to stop.
  usleep(GetParam() * 1000);
  daemon->Signal(SIGKILL);
  daemon->Wait();
  done = true;
  for (std::thread& t : clients) t.join();
  // At least one job must have been answered before the kill, or the test proves nothing.
  ASSERT_FALSE(jobs.empty());

  // A new daemon finds everything that was answered.
  auto again = StartDaemon();
  EXPECT_EQ(MissingJobs(jobs), std::vector<AnsiString>{}) << "answered but lost";
  EXPECT_EQ(Job(jobs.back())->State, "queued");
  for (const AnsiString& name : schemes) EXPECT_TRUE(StoredScheme(name, "U1", "TAVO61")) << name;
  auto conn = Connect(again->Port);
  const Variant server = conn->GetAppServer();
  const AnsiString next = VarToStr(Call(server, "Request", {JobParameters(TJobSpec{}, Now())}));
  // The 14-character numbers have equal length, so string order is numeric order. A new number
  // above every earlier one shows that numbering went on past the restart.
  EXPECT_GT(next, *std::max_element(jobs.begin(), jobs.end()));
}

INSTANTIATE_TEST_SUITE_P(AtMoments, KillTest, ::testing::Values(150, 600),
                         [](const auto& info) { return "After" + std::to_string(info.param) + "ms"; });

}  // namespace
