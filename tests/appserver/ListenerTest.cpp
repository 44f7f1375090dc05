// The listener and the socket connection together over loopback: a real listener on a
// free port in this process, a small server object per connection, real clients.
#include "appserver/Listener.h"

#include "platform/vcl/DBClient.h"
#include "platform/vcl/SConnect.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The name the fixture registers the echo factory under and the clients open; the connecting test
// also reaches it in other letter case.
const char* const TestServerName = "Tests.EchoServer";

// Counts the live TEchoServer objects, so the tests can see that each connection gets its own
// object and that the object is released when the connection ends.
std::atomic<int> LiveObjects{0};

// The server object: per-connection state (the call count), by-reference arguments,
// properties, and the ways a call can fail.
class TEchoServer : public TAutoObject {
public:
  TEchoServer() {
    ++LiveObjects;
    // Echo counts as a call and returns its first argument, or an empty variant when there is
    // none.
    RegisterMethod("Echo", [this](std::span<Variant> args) {
      ++Calls;
      return args.empty() ? Variant() : args[0];
    });
    // Swap(var a, var b) -> the calls this connection made so far.
    RegisterMethod("Swap", [this](std::span<Variant> args) {
      // Swapping the span's elements is how by-reference arguments change; the client sees them
      // swapped. The trailing 2 is the argument count, and a call with one argument fails with
      // "Invalid number of parameters".
      std::swap(args[0], args[1]);
      return Variant(++Calls);
    }, 2);
    // AsInteger on a text raises the conversion error that the client receives word for word.
    RegisterMethod("Add", [](std::span<Variant> args) { return Variant(args[0].AsInteger() + args[1].AsInteger()); }, 2);
    // The exception's text becomes the error message on the client, with its bytes unchanged.
    RegisterMethod("Fail", [](std::span<Variant> args) -> Variant { throw Exception(args[0].AsString()); }, 1);
    // The result is an object, which cannot be sent, so the client gets an error about an
    // automation object.
    RegisterMethod("Object", [](std::span<Variant>) { return Variant(std::make_shared<TAutoObject>()); });
    // Sleep keeps the server silent for a given number of milliseconds, longer than a short client
    // timeout.
    RegisterMethod("Sleep", [](std::span<Variant> args) {
      std::this_thread::sleep_for(std::chrono::milliseconds(args[0].AsInteger()));
      return Variant();
    }, 1);
    // Only the provider name "pvdConSave" is known. Its rows come back out of order, so the client
    // data set's index is what puts row "a" first.
    RegisterMethod("AS_GetRecords", [](std::span<Variant> args) {
      if (VarToStr(args[0]) != "pvdConSave") throw Exception("Provider not found: " + VarToStr(args[0]));
      return VarArrayOf({VarArrayOf({"NCONDITION", "CREATE_DATE"}),
                         VarArrayOf({VarArrayOf({"b", "20240102"}), VarArrayOf({"a", "20240101"})})});
    }, 1);
    // The getter returns the stored variant as it was set, so a currency value keeps its type
    // across the connection.
    RegisterProperty(
        "Value", [this](std::span<Variant>) { return Value; },
        [this](std::span<Variant>, const Variant& v) { Value = v; });
    // The first index argument picks one of the four cells.
    RegisterProperty(
        "Cell", [this](std::span<Variant> i) { return Cells[i[0].AsInteger()]; },
        [this](std::span<Variant> i, const Variant& v) { Cells[i[0].AsInteger()] = v; });
  }
  ~TEchoServer() override { --LiveObjects; }

  // A per-object call count, and so a per-connection one, because each connection has its own
  // object.
  int Calls = 0;
  Variant Value;
  Variant Cells[4];
};

class ListenerTest : public ::testing::Test {
protected:
  void SetUp() override {
    TListenerOptions options;
    // The 64 KiB frame limit that the oversized frame cases expect to be named as 65536.
    options.MaxFrameBytes = 64 * 1024;
    // The listener logs from its own threads, so each log line is added under LogLock.
    options.Log = [this](const AnsiString& line) {
      std::lock_guard guard(LogLock);
      LogLines.push_back(line);
    };
    Listener = std::make_unique<TAppServerListener>(options);
    Listener->RegisterServer(TestServerName, [] { return std::make_shared<TEchoServer>(); });
    // Start gives the port it bound, and every client of the fixture connects to that port.
    Port = Listener->Start();
  }

  std::unique_ptr<TSocketConnection> Connect(const AnsiString& serverName = TestServerName) {
    auto c = std::make_unique<TSocketConnection>(nullptr);
    c->SetAddress("127.0.0.1");
    c->SetPort(Port);
    c->SetServerName(serverName);
    // Ten seconds bounds any call that hangs, while staying well above what the normal tests need.
    c->TimeoutMs = 10000;
    c->Open();
    return c;
  }

  bool Logged(const std::string& part) {
    std::lock_guard guard(LogLock);
    for (const AnsiString& l : LogLines)
      if (l.find(part) != AnsiString::npos) return true;
    return false;
  }

  // Waits (bounded) for a condition the server reaches on its own threads.
  template <class F>
  static bool Eventually(F&& done) {
    // Polls up to 500 times at 10 ms, about five seconds, then checks once more so that a
    // condition reached during the last sleep still counts.
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  }

  std::mutex LogLock;
  std::vector<AnsiString> LogLines;
  int Port = 0;
  std::unique_ptr<TAppServerListener> Listener;  // last: it logs while it stops
};

// Returns the EOleException message, or "(no error)" so that a call which should have failed shows
// up in the comparison. Other exception types escape to the test.
std::string OleMessage(const std::function<void()>& call) {
  try {
    call();
  } catch (const EOleException& e) {
    return e.Message;
  }
  return "(no error)";
}

// ---- Calls ----------------------------------------------------------------------------

TEST_F(ListenerTest, CallsTravelWithTheirByReferenceArguments) {
  auto conn = Connect();
  EXPECT_TRUE(conn->GetConnected());
  const Variant server = conn->GetAppServer();
  std::vector<Variant> args = {VarArrayOf({u"甲", 1}), Variant("b")};
  // This is the first call on a fresh connection, so Swap returns the call count 1. Because the
  // args vector is passed, the swapped values come back into it.
  EXPECT_EQ(VarToLiteral(Call(server, "Swap", args)), "1");
  EXPECT_EQ(VarToLiteral(args[0]), "'b'");
  EXPECT_EQ(VarToLiteral(args[1]), "[0..1: W'甲', 1]");
  // The initializer-list form passes copies: nothing comes back into them.
  EXPECT_EQ(VarToLiteral(Call(server, "Swap", {1, 2})), "2");
  // A nested array holding a wide text and a date, next to an empty-valued two-dimensional array,
  // must come back through Echo with the same literal.
  const Variant job = VarArrayOf({VarArrayOf({u"ADMIN", VarFromDateTime(45000.25)}), VarArrayCreate({1, 2, 0, 1}, varVariant)});
  EXPECT_EQ(VarToLiteral(Call(server, "Echo", {job})), VarToLiteral(job));
}

TEST_F(ListenerTest, PropertiesAndIndexedPropertiesTravel) {
  auto conn = Connect();
  const Variant server = conn->GetAppServer();
  Put(server, "Value", VarFromCurrency(12.5));
  // Reading "value" in lower case shows that member names match regardless of case.
  EXPECT_EQ(VarType(Get(server, "value")), varCurrency);
  EXPECT_EQ(VarToLiteral(Get(server, "Value")), "12.5");
  Put(server, "Cell", {2}, u"x");
  EXPECT_EQ(VarToLiteral(Get(server, "Cell", {2})), "W'x'");
  // A cell that was never set comes back as Unassigned.
  EXPECT_EQ(VarToLiteral(Get(server, "Cell", {1})), "Unassigned");
}

TEST_F(ListenerTest, EachConnectionHasItsOwnServerObject) {
  auto a = Connect();
  auto b = Connect();
  const Variant sa = a->GetAppServer(), sb = b->GetAppServer();
  Call(sa, "Echo");
  Call(sa, "Echo");
  // Two Echo calls and this Swap make three calls on a's object, while b's object sees its first
  // call.
  EXPECT_EQ(VarToLiteral(Call(sa, "Swap", {1, 2})), "3");
  EXPECT_EQ(VarToLiteral(Call(sb, "Swap", {1, 2})), "1");
  EXPECT_EQ(LiveObjects.load(), 2);
  // Both Close and destroying the connection release the server object. The release happens on
  // server threads, so the test waits for it.
  a->Close();
  b.reset();
  EXPECT_TRUE(Eventually([] { return LiveObjects.load() == 0; })) << LiveObjects.load();
}

// Unknown members, wrong argument counts and types and server errors arrive with the
// server's text; the connection goes on.
TEST_F(ListenerTest, ServerErrorsArriveWithTheServersText) {
  auto conn = Connect();
  const Variant server = conn->GetAppServer();
  EXPECT_EQ(OleMessage([&] { Call(server, "NoSuchMethod"); }),
            "Method 'NoSuchMethod' not supported by automation object");
  EXPECT_EQ(OleMessage([&] { Call(server, "Swap", {1}); }), "Invalid number of parameters");
  EXPECT_EQ(OleMessage([&] { Call(server, "Add", {1, "abc"}); }),
            "Could not convert variant of type (String) into type (Integer)");
  // A message in non-ASCII bytes arrives as exactly the same bytes.
  EXPECT_EQ(OleMessage([&] { Call(server, "Fail", {"\xB4\xED\xCE\xF3"}); }), "\xB4\xED\xCE\xF3");
  EXPECT_NE(OleMessage([&] { Call(server, "Object"); }).find("automation object"), std::string::npos);
  EXPECT_TRUE(conn->GetConnected());
  EXPECT_EQ(VarToLiteral(Call(server, "Echo", {7})), "7");
  // The listener logs each request with its member name and the client's address.
  EXPECT_TRUE(Logged("Request Fail from 127.0.0.1:"));
}

TEST_F(ListenerTest, AnArgumentThatCannotTravelIsRefusedBeforeSending) {
  auto conn = Connect();
  const Variant server = conn->GetAppServer();
  // A local object argument is refused on the client side, and the next call on the same
  // connection still works.
  EXPECT_NE(OleMessage([&] { Call(server, "Echo", {Variant(std::make_shared<TAutoObject>())}); })
                .find("automation object"),
            std::string::npos);
  EXPECT_EQ(VarToLiteral(Call(server, "Echo", {1})), "1");
}

TEST_F(ListenerTest, AClientDataSetFetchesItsProviderOverTheConnection) {
  auto conn = Connect();
  TClientDataSet data(nullptr);
  data.SetRemoteServer(conn.get());
  data.SetProviderName("pvdConSave");
  data.SetIndexFieldNames("NCONDITION");
  // Open fetches the records through AS_GetRecords. With the index on NCONDITION, row "a" comes
  // first, so its CREATE_DATE is 20240101.
  data.Open();
  ASSERT_EQ(data.RecordCount(), 2);
  EXPECT_EQ(data.FieldByName("CREATE_DATE")->GetAsString(), "20240101");
  data.Close();
  data.SetProviderName("pvdNone");
  // The provider's error text reaches the data set, and the connection stays open.
  EXPECT_EQ(OleMessage([&] { data.Open(); }), "Provider not found: pvdNone");
  EXPECT_TRUE(conn->GetConnected());
}

// ---- Connecting -----------------------------------------------------------------------

TEST_F(ListenerTest, AnUnknownServerNameIsRefusedWithTheServersText) {
  try {
    Connect("No.Such.Server");
    FAIL();
  } catch (const ESocketConnectionError& e) {
    EXPECT_NE(e.Message.find("has no object named No.Such.Server"), std::string::npos) << e.Message;
  }
  // The first six characters, "Tests.", followed by "ECHOSERVER" name the same server in other
  // letter case.
  auto conn = Connect(AnsiString(TestServerName).substr(0, 6) + "ECHOSERVER");  // any case
  EXPECT_TRUE(conn->GetConnected());
}

TEST(SocketConnection, ANonListeningPortGivesAClearError) {
  // A listener that was started and then stopped yields a port that nobody listens on.
  TAppServerListener probe;
  const int port = probe.Start();
  probe.Stop();  // the port is free now and nobody listens
  TSocketConnection conn(nullptr);
  conn.SetAddress("127.0.0.1");
  conn.SetPort(port);
  conn.SetServerName(TestServerName);
  try {
    conn.Open();
    FAIL();
  } catch (const ESocketConnectionError& e) {
    EXPECT_NE(e.Message.find("Cannot connect to the application server at 127.0.0.1:" + std::to_string(port)),
              std::string::npos)
        << e.Message;
  }
  EXPECT_FALSE(conn.GetConnected());
  // An empty server name also refuses to open.
  conn.SetServerName("");
  EXPECT_THROW(conn.Open(), ESocketConnectionError);
}

TEST_F(ListenerTest, ADroppedConnectionRaisesAClearErrorAndDisconnects) {
  auto conn = Connect();
  const Variant server = conn->GetAppServer();
  EXPECT_EQ(VarToLiteral(Call(server, "Echo", {1})), "1");
  // Stopping the listener drops the connection. The client may see either an orderly close or a
  // lost connection, so either message is accepted.
  Listener->Stop();
  const std::string message = OleMessage([&] { Call(server, "Echo", {2}); });
  EXPECT_TRUE(message.find("closed the connection") != std::string::npos ||
              message.find("was lost") != std::string::npos)
      << message;
  EXPECT_FALSE(conn->GetConnected());
  // Once disconnected, calls through the old server variant fail with "Not connected".
  EXPECT_NE(OleMessage([&] { Call(server, "Echo", {3}); }).find("Not connected"), std::string::npos);
}

TEST_F(ListenerTest, ASilentServerTimesOutAndDisconnects) {
  auto conn = Connect();
  conn->TimeoutMs = 100;
  // The timeout applies to the next connection; this one keeps the one it opened with.
  conn->Close();
  conn->Open();
  const Variant server = conn->GetAppServer();
  // A 1000 ms sleep against a 100 ms timeout.
  const std::string message = OleMessage([&] { Call(server, "Sleep", {1000}); });
  EXPECT_NE(message.find("did not answer within"), std::string::npos) << message;
  EXPECT_FALSE(conn->GetConnected());
}

TEST_F(ListenerTest, ReadingTheAppServerConnectsAndALocalObjectIsUsedAsItIs) {
  TSocketConnection conn(nullptr);
  conn.SetAddress("127.0.0.1");
  conn.SetPort(Port);
  conn.SetServerName(TestServerName);
  EXPECT_FALSE(conn.GetConnected());
  // Reading the app server of a closed connection opens the connection first.
  EXPECT_EQ(VarToLiteral(Call(conn.GetAppServer(), "Swap", {1, 2})), "1");
  EXPECT_TRUE(conn.GetConnected());

  const auto local = std::make_shared<TEchoServer>();
  // A local object makes the connection report connected, and calls go straight to that object, as
  // its own call count shows.
  conn.SetAppServer(Variant(local));
  EXPECT_TRUE(conn.GetConnected());
  Call(conn.GetAppServer(), "Echo");
  EXPECT_EQ(local->Calls, 1);
  conn.Close();
  EXPECT_FALSE(conn.GetConnected());
  // After Close, a value that is not an object is refused with EOleError.
  EXPECT_THROW(conn.SetAppServer(Variant(5)), EOleError);
}

TEST_F(ListenerTest, TheObjectBrokerGivesTheServerWhenNoAddressIsSet) {
  TAppServerListener dead;
  const int deadPort = dead.Start();
  dead.Stop();
  TSimpleObjectBroker broker(nullptr);
  // The broker lists a dead server first and the live one second. Opening without an address marks
  // the first as failed and connects to the second.
  TServerItem* first = broker.GetServers()->Add();
  first->ComputerName = "127.0.0.1";
  first->Port = deadPort;
  TServerItem* second = broker.GetServers()->Add();
  second->ComputerName = "127.0.0.1";
  second->Port = Port;
  TSocketConnection conn(nullptr);
  conn.SetServerName(TestServerName);
  conn.SetObjectBroker(&broker);
  conn.Open();
  EXPECT_TRUE(conn.GetConnected());
  EXPECT_TRUE(first->HasFailed);
  EXPECT_FALSE(second->HasFailed);
  // With the first server failed and the second disabled, the broker has no server left to offer.
  second->Enabled = false;
  conn.Close();
  EXPECT_THROW(conn.Open(), ESocketConnectionError);  // the first is dead, the second disabled
}

TEST_F(ListenerTest, StopClosesConnectionsAndLogsThem) {
  auto conn = Connect();
  Call(conn->GetAppServer(), "Echo");
  // The Echo call has finished before this check, so the connection is counted.
  EXPECT_EQ(Listener->GetConnectionCount(), 1);
  Listener->Stop();
  EXPECT_FALSE(Listener->IsRunning());
  EXPECT_EQ(Listener->GetConnectionCount(), 0);
  // A second Stop is allowed and throws nothing.
  Listener->Stop();
  EXPECT_TRUE(Logged("Connection from 127.0.0.1:"));
  EXPECT_TRUE(Logged("opened " + std::string(TestServerName)));
  EXPECT_TRUE(Logged(" closed"));
}

TEST(Listener, RefusesAnAddressItCannotBind) {
  TListenerOptions options;
  // An address that cannot be parsed makes Start throw.
  options.Address = "not-an-address";
  TAppServerListener listener(options);
  EXPECT_THROW(listener.Start(), ESocketConnectionError);
  TAppServerListener first;
  TListenerOptions same;
  // A second listener on the port the first one holds cannot bind.
  same.Port = first.Start();
  TAppServerListener second(same);
  EXPECT_THROW(second.Start(), ESocketConnectionError);
}

// ---- Damaged input --------------------------------------------------------------------

TVarBytes Framed(const TVarBytes& payload) {
  // A four-byte length with the least significant byte first, then the payload. A length of 65537
  // becomes 01 00 01 00.
  TVarBytes frame(4);
  for (int i = 0; i < 4; ++i) frame[size_t(i)] = uint8_t(payload.size() >> (8 * i));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// A client that writes whatever bytes it likes, with bounded waits.
class TRawClient {
public:
  explicit TRawClient(int port) {
    Fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{5, 0};
    // A five-second receive timeout makes reads from a silent server end instead of hanging the
    // test.
    setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Connected = connect(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~TRawClient() { close(Fd); }
  // MSG_NOSIGNAL keeps a write to a closed socket from raising SIGPIPE. The result is ignored
  // because the tests check how the server reacts.
  void Send(const TVarBytes& bytes) { (void)!send(Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void SendFrame(const TVarBytes& payload) { Send(Framed(payload)); }
  // Half-closing tells the server that no more bytes will come, so a truncated frame ends in
  // end-of-stream.
  void HalfClose() { shutdown(Fd, SHUT_WR); }
  // The next answer, or nothing when the server closed the connection (or stayed silent).
  std::optional<TRemoteAnswer> Receive() {
    uint8_t header[4];
    if (!ReadAll(header, 4)) return std::nullopt;
    // The body size is the length that RemoteFrameLength reads from the header.
    TVarBytes body(RemoteFrameLength(header));
    if (!ReadAll(body.data(), body.size())) return std::nullopt;
    return DecodeRemoteAnswer(body);
  }
  bool ClosedByServer() {
    uint8_t b;
    // read returns 0 only on an orderly close. A timeout or an error gives -1, which counts as not
    // closed.
    return read(Fd, &b, 1) == 0;
  }
  bool Connected = false;

private:
  bool ReadAll(uint8_t* p, size_t n) {
    while (n > 0) {
      const ssize_t got = read(Fd, p, n);
      // 0 means end of stream and -1 means an error or the receive timeout; both end the read.
      if (got <= 0) return false;
      p += got;
      n -= size_t(got);
    }
    return true;
  }
  int Fd = -1;
};

TVarBytes Payload(const Variant& v) { return VarToBytes(v); }
// The open request: operation roOpen, the server name and a list holding the protocol version.
TVarBytes OpenPayload() { return Payload(VarArrayOf({int(roOpen), TestServerName, VarArrayOf({RemoteProtocolVersion})})); }

struct TGarbage {
  const char* Name;
  bool OpenFirst;
  TVarBytes Bytes;      // sent as they are
  const char* Answer;   // a part of the error answer, or "" when the server just closes
  friend std::ostream& operator<<(std::ostream& os, const TGarbage& g) { return os << g.Name; }
};

class ListenerGarbage : public ListenerTest, public ::testing::WithParamInterface<TGarbage> {};

TEST_P(ListenerGarbage, IsAnsweredOrClosedAndOthersAreServedOn) {
  // Connected before the bad client and called after it, to show that one damaged connection does
  // not disturb the others.
  auto bystander = Connect();  // connected before, served after
  const TGarbage& g = GetParam();
  {
    TRawClient raw(Port);
    ASSERT_TRUE(raw.Connected);
    // Cases that need an open session send the open request first and require it to succeed.
    if (g.OpenFirst) {
      raw.SendFrame(OpenPayload());
      const auto opened = raw.Receive();
      ASSERT_TRUE(opened && !opened->Failed);
    }
    raw.Send(g.Bytes);
    // An empty Answer means no error reply is expected, so the client half-closes instead.
    if (*g.Answer) {
      const auto answer = raw.Receive();
      ASSERT_TRUE(answer.has_value());
      EXPECT_TRUE(answer->Failed);
      EXPECT_NE(VarToStr(answer->Result).find(g.Answer), std::string::npos) << VarToStr(answer->Result);
    } else {
      raw.HalfClose();
    }
    // In every case the server must end the raw connection.
    EXPECT_TRUE(raw.ClosedByServer());
  }
  EXPECT_EQ(VarToLiteral(Call(bystander->GetAppServer(), "Echo", {1})), "1");
  auto newcomer = Connect();
  EXPECT_EQ(VarToLiteral(Call(newcomer->GetAppServer(), "Swap", {1, 2})), "1");
}

// The two length-only cases announce frames above the 64 KiB limit and are refused from the header
// alone. The truncated cases expect the server to close once the client half-closes.
INSTANTIATE_TEST_SUITE_P(
    Frames, ListenerGarbage,
    ::testing::Values(
        TGarbage{"Oversized", true, {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}, "exceeds the limit of 65536"},
        TGarbage{"JustOverTheLimit", true, {0x01, 0x00, 0x01, 0x00}, "65537 bytes exceeds"},
        TGarbage{"Empty", true, {0, 0, 0, 0}, "empty message"},
        TGarbage{"Garbled", true, Framed({0x81, 0x0C, 0x00, 0x03, 0x03, 0x02, 0x99}), "damaged request"},
        TGarbage{"NotARequest", true, Framed(Payload(Variant(42))), "list of three parts"},
        TGarbage{"UnknownOperation", true, Framed(Payload(VarArrayOf({9, "Echo", VarArrayOf({})}))), "no known operation"},
        TGarbage{"NameNotText", true, Framed(Payload(VarArrayOf({1, 5, VarArrayOf({})}))), "member as text"},
        TGarbage{"ArgumentsNotAList", true, Framed(Payload(VarArrayOf({1, "Echo", 3}))), "arguments are a list"},
        TGarbage{"CallBeforeOpen", false, Framed(Payload(VarArrayOf({1, "Echo", VarArrayOf({})}))), "opened with a server name"},
        TGarbage{"OpenTwice", true, Framed(OpenPayload()), "open already"},
        TGarbage{"WrongVersion", false, Framed(Payload(VarArrayOf({0, TestServerName, VarArrayOf({7})}))), "version 1"},
        TGarbage{"TruncatedHeader", true, {0x10, 0x00}, ""},
        TGarbage{"TruncatedBody", true, {0x10, 0x00, 0x00, 0x00, 0x81, 0x0C}, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ListenerTest, AClientThatStopsHalfwayIsClosedAfterTheFrameTimeout) {
  TListenerOptions options;
  options.FrameTimeoutMs = 100;
  // A listener of its own with a 100 ms frame timeout, separate from the fixture's listener.
  TAppServerListener strict(options);
  strict.RegisterServer(TestServerName, [] { return std::make_shared<TEchoServer>(); });
  TRawClient raw(strict.Start());
  ASSERT_TRUE(raw.Connected);
  raw.SendFrame(OpenPayload());
  ASSERT_TRUE(raw.Receive().has_value());
  raw.Send({0x20, 0x00, 0x00, 0x00, 0x81});  // and then nothing
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(raw.ClosedByServer());
  // The four-second bound is below the raw client's five-second receive timeout, so the close must
  // come from the frame timeout and not from the read timing out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

// ---- Load -----------------------------------------------------------------------------

TEST_F(ListenerTest, ServesManyClientsAtOnce) {
  // Sixteen threads, each with its own connection, each make 100 Swap calls.
  constexpr int Clients = 16, CallsEach = 100;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < Clients; ++c)
    threads.emplace_back([&, c] {
      try {
        auto conn = Connect();
        const Variant server = conn->GetAppServer();
        for (int i = 1; i <= CallsEach; ++i) {
          std::vector<Variant> args = {Variant(c), VarArrayOf({i, u"text"})};
          const Variant calls = Call(server, "Swap", args);
          // Each connection has its own object, so the returned call count must equal i, and the
          // swapped-back second argument must hold this thread's number.
          if (calls.AsInteger() != i || VarToLiteral(args[1]) != std::to_string(c)) ++wrong;
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        ++wrong;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// ---- Addresses ------------------------------------------------------------------------

TEST(ListenAddress, ParsesAddressAndPort) {
  AnsiString address;
  int port = -1;
  EXPECT_TRUE(ParseListenAddress("0.0.0.0:211", address, port));
  EXPECT_EQ(address, "0.0.0.0");
  EXPECT_EQ(port, 211);
  // An empty host means loopback, and so does "localhost".
  EXPECT_TRUE(ParseListenAddress(":8000", address, port));
  EXPECT_EQ(address, "127.0.0.1");
  EXPECT_TRUE(ParseListenAddress("localhost:0", address, port));
  EXPECT_EQ(address, "127.0.0.1");
  EXPECT_EQ(port, 0);
  // An IPv6 address is written in brackets, and the brackets are removed.
  EXPECT_TRUE(ParseListenAddress("[::1]:9", address, port));
  EXPECT_EQ(address, "::1");
  // Refused: no port, no colon, an empty port, ports out of range or with non-digits, an IPv6
  // address without brackets, and host names other than localhost.
  for (const char* bad : {"", "211", "1.2.3.4:", "1.2.3.4:65536", "1.2.3.4:-1", "1.2.3.4:2x", "::1:5", "host.example:80"})
    EXPECT_FALSE(ParseListenAddress(bad, address, port)) << bad;
}

}  // namespace
