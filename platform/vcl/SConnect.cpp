#include "platform/vcl/SConnect.h"

#include "platform/rtl/SysUtils.h"

#include <asio.hpp>

#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <utility>

const char* ESocketConnectionError::ClassName() const { return "ESocketConnectionError"; }
const char* ERemoteProtocolError::ClassName() const { return "ERemoteProtocolError"; }

// ---- The wire ---------------------------------------------------------------------------

namespace {

// A frame is built with room for its header, which is filled in once the length is known.
TVarBytes Frame(const Variant& message) {
  TVarBytes out(RemoteFrameHeaderSize, 0);
  VarWriteBytes(out, message);
  const size_t length = out.size() - RemoteFrameHeaderSize;
  if (length > RemoteFrameLimit)
    throw EVarStreamError("A message of " + std::to_string(length) + " bytes exceeds the limit of " +
                          std::to_string(RemoteFrameLimit));
  for (size_t i = 0; i < RemoteFrameHeaderSize; ++i) out[i] = uint8_t(length >> (8 * i));
  return out;
}

Variant Triple(Variant a, Variant b, Variant c) {
  Variant v = VarArrayCreate({0, 2}, varVariant);
  v[0] = std::move(a);
  v[1] = std::move(b);
  v[2] = std::move(c);
  return v;
}

bool IsZeroBasedList(const Variant& v) {
  return VarType(v) == (varArray | varVariant) && VarArrayDimCount(v) == 1 &&
         VarArrayLowBound(v, 1) == 0;
}

// The three parts of a request or an answer, checked for their shape.
Variant DecodeTriple(std::span<const uint8_t> payload, size_t limit, const char* what) {
  Variant v = VarFromBytes(payload, {.MaxBytes = limit});
  if (!IsZeroBasedList(v) || VarArrayHighBound(v, 1) != 2)
    throw ERemoteProtocolError(AnsiString("A ") + what + " is a list of three parts");
  return v;
}

std::vector<Variant> TakeList(Variant& list) {
  std::vector<Variant> items;
  const int high = VarArrayHighBound(list, 1);
  items.reserve(size_t(high + 1));
  for (int i = 0; i <= high; ++i) items.push_back(std::move(list[i]));
  return items;
}

}  // namespace

TVarBytes EncodeRemoteRequest(TRemoteOperation operation, const AnsiString& name,
                              std::span<const Variant> args) {
  return Frame(Triple(int(operation), name, VarArrayOf(args)));
}

TVarBytes EncodeRemoteAnswer(const Variant& result, std::span<const Variant> args) {
  return Frame(Triple(0, result, VarArrayOf(args)));
}

TVarBytes EncodeRemoteError(const AnsiString& text) { return Frame(Triple(1, text, Variant())); }

size_t RemoteFrameLength(std::span<const uint8_t, RemoteFrameHeaderSize> header) {
  size_t length = 0;
  for (size_t i = 0; i < RemoteFrameHeaderSize; ++i) length |= size_t(header[i]) << (8 * i);
  return length;
}

TRemoteRequest DecodeRemoteRequest(std::span<const uint8_t> payload, size_t limit) {
  Variant v = DecodeTriple(payload, limit, "request");
  TRemoteRequest request;
  if (!VarIsOrdinal(v[0]) || VarType(v[0]) == varBoolean || v[0].AsInt64() < roOpen ||
      v[0].AsInt64() > roPropertyPut)
    throw ERemoteProtocolError("A request names no known operation");
  request.Operation = TRemoteOperation(v[0].AsInteger());
  if (VarType(v[1]) != varString || v[1].AsString().empty())
    throw ERemoteProtocolError("A request names its member as text");
  request.Name = v[1].AsString();
  if (!IsZeroBasedList(v[2])) throw ERemoteProtocolError("A request's arguments are a list");
  request.Args = TakeList(v[2]);
  return request;
}

TRemoteAnswer DecodeRemoteAnswer(std::span<const uint8_t> payload, size_t limit) {
  Variant v = DecodeTriple(payload, limit, "answer");
  TRemoteAnswer answer;
  if (VarType(v[0]) != varInteger || (v[0].AsInteger() != 0 && v[0].AsInteger() != 1))
    throw ERemoteProtocolError("An answer's status is 0 or 1");
  answer.Failed = v[0].AsInteger() == 1;
  answer.Result = std::move(v[1]);
  if (answer.Failed) {
    if (VarType(answer.Result) != varString) throw ERemoteProtocolError("An error answer carries a text");
  } else {
    if (!IsZeroBasedList(v[2])) throw ERemoteProtocolError("An answer's arguments are a list");
    answer.Args = TakeList(v[2]);
  }
  return answer;
}

// ---- The channel ------------------------------------------------------------------------

// One TCP connection to the server and its exchanges, one at a time. Every wait is bounded:
// an exchange that does not complete in time closes the channel.
class TRemoteChannel {
public:
  bool IsOpen() const {
    std::lock_guard guard(FLock);
    return FOpen;
  }

  void Connect(const AnsiString& host, int port, const AnsiString& serverName, int timeoutMs) {
    std::lock_guard guard(FLock);
    FTimeout = std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 1);
    FPeer = host + ":" + std::to_string(port);
    asio::ip::tcp::resolver resolver(FIo);
    std::error_code ec;
    const auto endpoints = resolver.resolve(host, std::to_string(port), ec);
    if (ec) throw ESocketConnectionError("Cannot find the application server " + FPeer + ": " + ec.message());
    ec = Await([&](auto done) {
      asio::async_connect(FSocket, endpoints,
                          [done](std::error_code e, const asio::ip::tcp::endpoint&) { done(e); });
    });
    if (ec) {
      CloseSocket();
      throw ESocketConnectionError("Cannot connect to the application server at " + FPeer + ": " +
                                   ec.message());
    }
    FSocket.set_option(asio::ip::tcp::no_delay(true), ec);
    FOpen = true;
    const Variant version[] = {RemoteProtocolVersion};
    const TRemoteAnswer answer = ExchangeLocked(EncodeRemoteRequest(roOpen, serverName, version));
    if (answer.Failed) {
      CloseSocket();
      throw ESocketConnectionError("The application server at " + FPeer + " refused " + serverName +
                                   ": " + VarToStr(answer.Result));
    }
  }

  TRemoteAnswer Exchange(const TVarBytes& frame) {
    std::lock_guard guard(FLock);
    return ExchangeLocked(frame);
  }

  void Close() {
    std::lock_guard guard(FLock);
    CloseSocket();
  }

private:
  TRemoteAnswer ExchangeLocked(const TVarBytes& frame) {
    if (!FOpen) throw ESocketConnectionError("Not connected to the application server");
    Step(Await([&](auto done) {
      asio::async_write(FSocket, asio::buffer(frame), [done](std::error_code e, size_t) { done(e); });
    }));
    uint8_t header[RemoteFrameHeaderSize];
    Step(Await([&](auto done) {
      asio::async_read(FSocket, asio::buffer(header), [done](std::error_code e, size_t) { done(e); });
    }));
    const size_t length = RemoteFrameLength(header);
    if (length > RemoteFrameLimit) {
      CloseSocket();
      throw ESocketConnectionError("The application server at " + FPeer + " sent a message of " +
                                   std::to_string(length) + " bytes, more than a client takes");
    }
    FPayload.resize(length);
    Step(Await([&](auto done) {
      asio::async_read(FSocket, asio::buffer(FPayload), [done](std::error_code e, size_t) { done(e); });
    }));
    try {
      return DecodeRemoteAnswer(FPayload);
    } catch (const Exception& e) {
      CloseSocket();
      throw ESocketConnectionError("The application server at " + FPeer + " sent a damaged answer: " +
                                   e.Message);
    }
  }

  // Runs one asynchronous operation to its end or until the time is up.
  template <class Start>
  std::error_code Await(Start start) {
    bool done = false;
    std::error_code result;
    start([&done, &result](std::error_code e) {
      result = e;
      done = true;
    });
    FIo.restart();
    FIo.run_for(FTimeout);
    if (done) return result;
    std::error_code ignored;
    FSocket.close(ignored);
    FIo.restart();
    FIo.run();  // lets the cancelled operation finish before its buffers go
    return asio::error::timed_out;
  }

  void Step(std::error_code ec) {
    if (!ec) return;
    CloseSocket();
    if (ec == asio::error::timed_out)
      throw ESocketConnectionError("The application server at " + FPeer + " did not answer within " +
                                   std::to_string(FTimeout.count() / 1000.0) + " seconds; the connection is closed");
    if (ec == asio::error::eof)
      throw ESocketConnectionError("The application server at " + FPeer + " closed the connection");
    throw ESocketConnectionError("The connection to the application server at " + FPeer + " was lost: " +
                                 ec.message());
  }

  void CloseSocket() {
    std::error_code ignored;
    FSocket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    FSocket.close(ignored);
    FOpen = false;
  }

  mutable std::mutex FLock;
  asio::io_context FIo{1};
  asio::ip::tcp::socket FSocket{FIo};
  bool FOpen = false;
  std::chrono::milliseconds FTimeout{60000};
  AnsiString FPeer;
  TVarBytes FPayload;
};

namespace {

// The server's object as the client sees it.
class TRemoteAppServer : public IAutomationObject {
public:
  explicit TRemoteAppServer(std::shared_ptr<TRemoteChannel> channel) : FChannel(std::move(channel)) {}

  Variant Invoke(const AnsiString& name, TInvokeKind kind, std::span<Variant> args) override {
    TRemoteOperation op = roMethod;
    switch (kind) {
      case TInvokeKind::Method: op = roMethod; break;
      case TInvokeKind::PropertyGet: op = roPropertyGet; break;
      case TInvokeKind::PropertyPut: op = roPropertyPut; break;
    }
    TRemoteAnswer answer = FChannel->Exchange(EncodeRemoteRequest(op, name, args));
    if (answer.Failed) throw EOleException(VarToStr(answer.Result));
    if (answer.Args.size() != args.size()) {
      FChannel->Close();
      throw ESocketConnectionError("The application server answered " + name + " with " +
                                   std::to_string(answer.Args.size()) + " arguments instead of " +
                                   std::to_string(args.size()) + "; the connection is closed");
    }
    for (size_t i = 0; i < args.size(); ++i) args[i] = std::move(answer.Args[i]);
    return std::move(answer.Result);
  }

private:
  std::shared_ptr<TRemoteChannel> FChannel;
};

}  // namespace

// ---- TCustomRemoteServer ------------------------------------------------------------------

TAVO_PUBLISHED(TCustomRemoteServer, TComponent) {
  P.Protected();
  P.Bool("Connected", &TCustomRemoteServer::GetConnected, &TCustomRemoteServer::SetConnected);
}

TCustomRemoteServer::TCustomRemoteServer(TComponent* AOwner) : TComponent(AOwner) {}

TCustomRemoteServer::~TCustomRemoteServer() = default;

bool TCustomRemoteServer::GetConnected() const {
  if (IsLoading()) return FStreamedConnected;
  return VarType(FLocalServer) == varDispatch || IsRemoteOpen();
}

void TCustomRemoteServer::SetConnected(bool value) {
  if (IsLoading()) {
    FStreamedConnected = value;
    return;
  }
  if (value) {
    if (!GetConnected()) DoConnect();
  } else {
    FLocalServer = Variant();
    DoDisconnect();
  }
}

Variant TCustomRemoteServer::GetAppServer() {
  if (VarType(FLocalServer) == varDispatch) return FLocalServer;
  if (!IsRemoteOpen()) DoConnect();
  return RemoteAppServer();
}

void TCustomRemoteServer::SetAppServer(const Variant& value) {
  if (!VarIsEmpty(value) && (VarType(value) != varDispatch || VarIsClear(value)))
    throw EOleError("An application server is an automation object");
  DoDisconnect();
  FLocalServer = value;
}

void TCustomRemoteServer::Loaded() {
  inherited::Loaded();
  if (FStreamedConnected) SetConnected(true);
}

// ---- TSocketConnection ----------------------------------------------------------------------

TAVO_PUBLISHED(TSocketConnection, TCustomRemoteServer) {
  P.Str("Address", &TSocketConnection::GetAddress, &TSocketConnection::SetAddress);
  P.Str("Host", &TSocketConnection::GetHost, &TSocketConnection::SetHost);
  P.Int("Port", &TSocketConnection::GetPort, &TSocketConnection::SetPort);
  P.Str("ServerName", &TSocketConnection::GetServerName, &TSocketConnection::SetServerName);
  P.Obj("ObjectBroker", &TSocketConnection::GetObjectBroker, &TSocketConnection::SetObjectBroker);
  P.Bool("SupportCallbacks", &TSocketConnection::SupportCallbacks, &TSocketConnection::SupportCallbacks);
  P.Publish({"Connected"});
}

TSocketConnection::TSocketConnection(TComponent* AOwner) : TCustomRemoteServer(AOwner) {}

TSocketConnection::~TSocketConnection() {
  if (FChannel) FChannel->Close();
}

// A changed target applies to the next connection: the open one is closed.
void TSocketConnection::SetAddress(const AnsiString& value) {
  if (value == FAddress) return;
  DoDisconnect();
  FAddress = value;
  if (!value.empty()) FHost.clear();
}

void TSocketConnection::SetHost(const AnsiString& value) {
  if (value == FHost) return;
  DoDisconnect();
  FHost = value;
  if (!value.empty()) FAddress.clear();
}

void TSocketConnection::SetPort(int value) {
  if (value == FPort) return;
  if (value < 0 || value > 65535) throw ESocketConnectionError("A port lies between 0 and 65535");
  DoDisconnect();
  FPort = value;
}

void TSocketConnection::SetServerName(const AnsiString& value) {
  if (value == FServerName) return;
  DoDisconnect();
  FServerName = value;
}

void TSocketConnection::SetObjectBroker(TSimpleObjectBroker* value) {
  if (value == FObjectBroker) return;
  if (FObjectBroker) FObjectBroker->RemoveFreeNotification(this);
  FObjectBroker = value;
  if (value) value->FreeNotification(this);
}

void TSocketConnection::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == FObjectBroker) FObjectBroker = nullptr;
}

bool TSocketConnection::IsRemoteOpen() const { return FChannel && FChannel->IsOpen(); }

void TSocketConnection::DoConnect() {
  if (FServerName.empty()) throw ESocketConnectionError("No server name is given for the connection");
  const AnsiString target = !FAddress.empty() ? FAddress : FHost;
  if (!target.empty() || !FObjectBroker) {
    if (target.empty()) throw ESocketConnectionError("No address is given for the application server");
    auto channel = std::make_shared<TRemoteChannel>();
    channel->Connect(target, FPort, FServerName, TimeoutMs);
    FChannel = std::move(channel);
    return;
  }
  // Through the broker: each server at most once, until one answers.
  AnsiString lastError = "No application server of the object broker is available";
  for (int attempt = 0; attempt < FObjectBroker->GetServers()->GetCount(); ++attempt) {
    TServerItem* server = FObjectBroker->GetServer();
    if (!server) break;
    try {
      auto channel = std::make_shared<TRemoteChannel>();
      channel->Connect(server->ComputerName, server->Port > 0 ? server->Port : FPort, FServerName, TimeoutMs);
      FObjectBroker->SetConnectStatus(server, true);
      FChannel = std::move(channel);
      return;
    } catch (const ESocketConnectionError& e) {
      FObjectBroker->SetConnectStatus(server, false);
      lastError = e.Message;
    }
  }
  throw ESocketConnectionError(lastError);
}

void TSocketConnection::DoDisconnect() {
  if (FChannel) FChannel->Close();
  FChannel.reset();
}

Variant TSocketConnection::RemoteAppServer() {
  return Variant(std::make_shared<TRemoteAppServer>(FChannel));
}

// ---- Object broker ------------------------------------------------------------------------

TAVO_PUBLISHED(TServerItem, TPersistent) {
  P.Str("ComputerName", &TServerItem::ComputerName, &TServerItem::ComputerName);
  P.Int("Port", &TServerItem::Port, &TServerItem::Port);
  P.Bool("Enabled", &TServerItem::Enabled, &TServerItem::Enabled);
}

TAVO_CLASS_IMPL(TServerCollection, TPersistent)

void TServerCollection::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TServerCollection*>(source);
  if (!other) return inherited::Assign(source);
  if (other == this) return;
  Clear();
  for (const auto& item : other->FItems) {
    TServerItem* copy = Add();
    copy->ComputerName = item->ComputerName;
    copy->Port = item->Port;
    copy->Enabled = item->Enabled;
  }
}

TAVO_PUBLISHED(TSimpleObjectBroker, TComponent) {
  P.Obj("Servers", &TSimpleObjectBroker::GetServers, &TSimpleObjectBroker::SetServers);
  P.Bool("LoadBalanced", &TSimpleObjectBroker::LoadBalanced, &TSimpleObjectBroker::LoadBalanced);
}

TSimpleObjectBroker::TSimpleObjectBroker(TComponent* AOwner)
    : TComponent(AOwner), FServers(std::make_unique<TServerCollection>()) {}

TSimpleObjectBroker::~TSimpleObjectBroker() = default;

TServerItem* TSimpleObjectBroker::GetServer() const {
  std::vector<TServerItem*> candidates;
  for (int i = 0; i < FServers->GetCount(); ++i) {
    TServerItem* s = FServers->GetItem(i);
    if (s->Enabled && !s->HasFailed && !s->ComputerName.empty()) candidates.push_back(s);
  }
  if (candidates.empty()) return nullptr;
  if (!LoadBalanced) return candidates.front();
  static thread_local std::minstd_rand random{std::random_device{}()};
  return candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(random)];
}

void TSimpleObjectBroker::SetConnectStatus(TServerItem* server, bool success) {
  if (!server) return;
  server->HasFailed = !success;
  if (success) return;
  // Once every server has failed, they all get another chance on the next attempt.
  for (int i = 0; i < FServers->GetCount(); ++i)
    if (FServers->GetItem(i)->Enabled && !FServers->GetItem(i)->HasFailed) return;
  for (int i = 0; i < FServers->GetCount(); ++i) FServers->GetItem(i)->HasFailed = false;
}

static TClassRegistration ConnectionClasses{TSocketConnection::StaticClass(),
                                            TSimpleObjectBroker::StaticClass()};
