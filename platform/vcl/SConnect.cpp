/*
 * Calls methods and properties of an application server's automation object over TCP with a
 * length-framed request and answer protocol. Each message is a Var-encoded list of three parts
 * behind a little-endian length header; the Encode and Decode functions build and check them.
 * TRemoteChannel sends one request and reads its one answer under a mutex, within a single
 * deadline, and closes itself on any transport or framing failure. TRemoteAppServer turns Invoke
 * into channel calls and writes changed arguments back into the caller's span. TSocketConnection
 * picks its target from Address, Host or a TSimpleObjectBroker, opens the channel with an roOpen
 * request carrying the protocol version, and drops the connection whenever a target property
 * changes.
 */
#include "platform/vcl/SConnect.h"

#include "platform/rtl/SysUtils.h"

#include <asio.hpp>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include <array>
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
void BeginFrame(TVarBytes& out) { out.assign(RemoteFrameHeaderSize, 0); }

// The payload length goes into the header low byte first: a payload of 300 bytes writes 44, then
// 1, then zeros. An oversized frame throws before the header is filled.
void EndFrame(TVarBytes& out) {
  const size_t length = out.size() - RemoteFrameHeaderSize;
  if (length > RemoteFrameLimit)
    throw EVarStreamError("A message of " + std::to_string(length) + " bytes exceeds the limit of " +
                          std::to_string(RemoteFrameLimit));
  for (size_t i = 0; i < RemoteFrameHeaderSize; ++i) out[i] = uint8_t(length >> (8 * i));
}

// On any exception the buffer is cleared before rethrowing, so a half-built frame can never be
// sent.
template <class F>
void Framed(TVarBytes& out, F&& body) {
  BeginFrame(out);
  try {
    body();
    EndFrame(out);
  } catch (...) {
    out.clear();
    throw;
  }
}

// Read failures of the stream become protocol errors carrying the given description.
template <class F>
auto Expecting(const char* what, F&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const EVarStreamError&) {
    throw ERemoteProtocolError(what);
  }
}

}  // namespace

// Layout: [operation, member name, [arguments...]].
void EncodeRemoteRequest(TVarBytes& out, TRemoteOperation operation, const AnsiString& name,
                         std::span<const Variant> args) {
  Framed(out, [&] {
    VarWriteListHeader(out, 3);
    VarWriteBytes(out, Variant(int(operation)));
    VarWriteBytes(out, Variant(name));
    VarWriteListHeader(out, args.size());
    for (const Variant& a : args) VarWriteBytes(out, a);
  });
}

// Layout: [0, result, [[index, value]...]], listing only arguments whose encoding differs from the
// bytes they arrived with. With an empty original, every argument is listed.
void EncodeRemoteAnswer(TVarBytes& out, const Variant& result, std::span<const Variant> args,
                        std::span<const TByteSpan> original) {
  Framed(out, [&] {
    VarWriteListHeader(out, 3);
    VarWriteBytes(out, Variant(0));
    VarWriteBytes(out, result);
    // The changed arguments are gathered first, since their count leads the list; the room
    // is kept per thread, as a server answers call after call.
    thread_local TVarBytes changes;
    changes.clear();
    size_t count = 0;
    for (size_t i = 0; i < args.size(); ++i) {
      const size_t mark = changes.size();
      VarWriteListHeader(changes, 2);
      VarWriteBytes(changes, Variant(int(i)));
      const size_t at = changes.size();
      VarWriteBytes(changes, args[i]);
      // The byte comparison with the request's own argument bytes decides what counts as changed.
      // An unchanged argument is rolled back to its mark, so it leaves no trace in the list.
      if (i < original.size() && std::equal(changes.begin() + ptrdiff_t(at), changes.end(), original[i].begin(),
                                             original[i].end())) {
        changes.resize(mark);
        continue;
      }
      ++count;
    }
    VarWriteListHeader(out, count);
    out.insert(out.end(), changes.begin(), changes.end());
    // A buffer that grew past 1 MiB is released rather than kept for the thread's life.
    if (changes.capacity() > (size_t(1) << 20)) TVarBytes().swap(changes);
  });
}

// Layout: [1, error text, empty value], keeping the three-part shape of a normal answer.
void EncodeRemoteError(TVarBytes& out, const AnsiString& text) {
  Framed(out, [&] {
    VarWriteListHeader(out, 3);
    VarWriteBytes(out, Variant(1));
    VarWriteBytes(out, Variant(text));
    VarWriteBytes(out, Variant());
  });
}

TVarBytes EncodeRemoteRequest(TRemoteOperation operation, const AnsiString& name,
                              std::span<const Variant> args) {
  TVarBytes out;
  EncodeRemoteRequest(out, operation, name, args);
  return out;
}

TVarBytes EncodeRemoteAnswer(const Variant& result, std::span<const Variant> args) {
  TVarBytes out;
  EncodeRemoteAnswer(out, result, args);
  return out;
}

TVarBytes EncodeRemoteError(const AnsiString& text) {
  TVarBytes out;
  EncodeRemoteError(out, text);
  return out;
}

// Reverses EndFrame's byte order.
size_t RemoteFrameLength(std::span<const uint8_t, RemoteFrameHeaderSize> header) {
  size_t length = 0;
  for (size_t i = 0; i < RemoteFrameHeaderSize; ++i) length |= size_t(header[i]) << (8 * i);
  return length;
}

// The operation must be an ordinal, not a boolean, within roOpen through roPropertyPut, and the
// name a non-empty string. ArgBytes are subspans of payload, valid only while payload lives;
// EncodeRemoteAnswer compares against them.
TRemoteRequest DecodeRemoteRequest(TByteSpan payload, size_t limit) {
  TVarReader reader(payload, {.MaxBytes = limit});
  if (Expecting("A request is a list of three parts", [&] { return reader.ReadListHeader(); }) != 3)
    throw ERemoteProtocolError("A request is a list of three parts");
  TRemoteRequest request;
  const Variant op = reader.Read();
  if (!VarIsOrdinal(op) || VarType(op) == varBoolean || op.AsInt64() < roOpen || op.AsInt64() > roPropertyPut)
    throw ERemoteProtocolError("A request names no known operation");
  request.Operation = TRemoteOperation(op.AsInteger());
  const Variant name = reader.Read();
  if (VarType(name) != varString || name.AsString().empty())
    throw ERemoteProtocolError("A request names its member as text");
  request.Name = name.AsString();
  const size_t count = Expecting("A request's arguments are a list", [&] { return reader.ReadListHeader(); });
  request.Args.reserve(count);
  request.ArgBytes.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t start = reader.GetOffset();
    request.Args.push_back(reader.Read());
    request.ArgBytes.push_back(payload.subspan(start, reader.GetOffset() - start));
  }
  // The first EndList closes the argument list and the second the outer request list.
  reader.EndList();
  reader.EndList();
  reader.CheckEnd();
  return request;
}

// Status must be the integer 0 or 1. An error answer must carry a string, and its third part is
// read and discarded. A success answer's indexes are only checked for being non-negative;
// TRemoteAppServer checks them against the argument count.
TRemoteAnswer DecodeRemoteAnswer(TByteSpan payload, size_t limit) {
  TVarReader reader(payload, {.MaxBytes = limit});
  if (Expecting("An answer is a list of three parts", [&] { return reader.ReadListHeader(); }) != 3)
    throw ERemoteProtocolError("An answer is a list of three parts");
  TRemoteAnswer answer;
  const Variant status = reader.Read();
  if (VarType(status) != varInteger || (status.AsInteger() != 0 && status.AsInteger() != 1))
    throw ERemoteProtocolError("An answer's status is 0 or 1");
  answer.Failed = status.AsInteger() == 1;
  answer.Result = reader.Read();
  if (answer.Failed) {
    if (VarType(answer.Result) != varString) throw ERemoteProtocolError("An error answer carries a text");
    reader.Read();
  } else {
    const size_t count = Expecting("An answer lists the changed arguments", [&] { return reader.ReadListHeader(); });
    for (size_t i = 0; i < count; ++i) {
      if (Expecting("A changed argument is [index, value]", [&] { return reader.ReadListHeader(); }) != 2)
        throw ERemoteProtocolError("A changed argument is [index, value]");
      const Variant index = reader.Read();
      if (VarType(index) != varInteger || index.AsInteger() < 0)
        throw ERemoteProtocolError("A changed argument is [index, value]");
      answer.Changed.emplace_back(size_t(index.AsInteger()), reader.Read());
      reader.EndList();
    }
    reader.EndList();
  }
  reader.EndList();
  reader.CheckEnd();
  return answer;
}

// ---- The channel ------------------------------------------------------------------------

// One TCP connection to the server and its exchanges, one at a time. Every wait is bounded:
// an exchange that does not complete in time closes the channel.
class TRemoteChannel {
public:
  // Takes the lock like every public member, so it waits while an exchange is in progress.
  bool IsOpen() const {
    std::lock_guard guard(FLock);
    return FOpen;
  }

  // A timeout of zero or less becomes 1 ms. FOpen is set before the roOpen exchange because
  // ExchangeLocked needs the channel open. A failed exchange there closes the socket itself, and a
  // refusal closes it here.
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
    EncodeRemoteRequest(FRequest, roOpen, serverName, version);
    const TRemoteAnswer answer = ExchangeLocked();
    if (answer.Failed) {
      CloseSocket();
      throw ESocketConnectionError("The application server at " + FPeer + " refused " + serverName +
                                   ": " + VarToStr(answer.Result));
    }
  }

  // One call: the request goes out and its answer comes back, within the time limit.
  TRemoteAnswer Call(TRemoteOperation operation, const AnsiString& name, std::span<const Variant> args) {
    // The lock is held for the whole round trip, so callers on several threads run one exchange at
    // a time. An argument that cannot be encoded fails here with the channel still open.
    std::lock_guard guard(FLock);
    if (!FOpen) throw ESocketConnectionError("Not connected to the application server");
    EncodeRemoteRequest(FRequest, operation, name, args);  // what cannot travel fails before sending
    return ExchangeLocked();
  }

  void Close() {
    std::lock_guard guard(FLock);
    CloseSocket();
  }

private:
  using TDeadline = std::chrono::steady_clock::time_point;

  // The exchange itself runs on the socket with plain calls, waiting in poll: one send and
  // usually one receive a call, which is what keeps a round trip near the raw one.
  TRemoteAnswer ExchangeLocked() {
    // One deadline covers sending, the header and the whole payload.
    const TDeadline deadline = std::chrono::steady_clock::now() + FTimeout;
    SendAll(FRequest.data(), FRequest.size(), deadline);
    Fill(RemoteFrameHeaderSize, deadline);
    const size_t length = RemoteFrameLength(std::span<const uint8_t, RemoteFrameHeaderSize>(FIn.data() + FInStart, RemoteFrameHeaderSize));
    // The stream cannot be resynchronized after an oversized length, so the channel is closed.
    if (length > RemoteFrameLimit) {
      CloseSocket();
      throw ESocketConnectionError("The application server at " + FPeer + " sent a message of " +
                                   std::to_string(length) + " bytes, more than a client takes");
    }
    Fill(RemoteFrameHeaderSize + length, deadline);
    const TByteSpan payload(FIn.data() + FInStart + RemoteFrameHeaderSize, length);
    try {
      TRemoteAnswer answer = DecodeRemoteAnswer(payload);
      // Bytes are consumed only after a successful decode. A damaged answer closes the channel
      // instead, since the stream's position is then unknown.
      Consume(RemoteFrameHeaderSize + length);
      return answer;
    } catch (const Exception& e) {
      CloseSocket();
      throw ESocketConnectionError("The application server at " + FPeer + " sent a damaged answer: " +
                                   e.Message);
    }
  }

  int Handle() { return FSocket.native_handle(); }

  // Waits until the socket is ready for events or the deadline has passed.
  void WaitFor(short events, TDeadline deadline) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) Lost(std::make_error_code(std::errc::timed_out));
      pollfd p{Handle(), events, 0};
      const int n = ::poll(&p, 1, int(std::min<int64_t>(left.count() + 1, INT32_MAX)));
      if (n > 0) return;
      if (n < 0 && errno != EINTR) Lost(std::error_code(errno, std::generic_category()));
    }
  }

  // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a signal. A send of zero
  // bytes is reported as EPIPE, and EINTR simply retries.
  void SendAll(const uint8_t* p, size_t n, TDeadline deadline) {
    while (n > 0) {
      const ssize_t sent = ::send(Handle(), p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        p += sent;
        n -= size_t(sent);
      } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        WaitFor(POLLOUT, deadline);
      } else if (!(sent < 0 && errno == EINTR)) {
        Lost(std::error_code(sent < 0 ? errno : EPIPE, std::generic_category()));
      }
    }
  }

  // Reads until the buffer holds `count` unread bytes. The answer is awaited before the
  // first read, since it cannot be there the moment the request has left.
  void Fill(size_t count, TDeadline deadline) {
    if (FInEnd - FInStart >= count) return;
    if (FInStart + count > FIn.size()) {
      std::copy(FIn.begin() + ptrdiff_t(FInStart), FIn.begin() + ptrdiff_t(FInEnd), FIn.begin());
      FInEnd -= FInStart;
      FInStart = 0;
      if (count > FIn.size()) FIn.resize(count);
    }
    // After a read that returned data, recv is tried again without polling; EAGAIN switches
    // waiting back on.
    bool wait = FInEnd == FInStart;
    while (FInEnd - FInStart < count) {
      if (wait) WaitFor(POLLIN, deadline);
      const ssize_t got = ::recv(Handle(), FIn.data() + FInEnd, FIn.size() - FInEnd, MSG_DONTWAIT);
      if (got > 0) {
        FInEnd += size_t(got);
        wait = false;
      } else if (got == 0) {
        Lost(std::make_error_code(std::errc::connection_aborted), true);
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        wait = true;
      } else if (errno != EINTR) {
        Lost(std::error_code(errno, std::generic_category()));
      }
    }
  }

  // Empty indices are reset to 0, so later frames start at the front. A buffer above 64 times the
  // initial size (1 MiB) is replaced by a fresh one of 16 KiB.
  void Consume(size_t count) {
    FInStart += count;
    if (FInStart == FInEnd) FInStart = FInEnd = 0;
    // A large answer's room is not kept for the connection's life.
    if (FInStart == 0 && FInEnd == 0 && FIn.size() > InitialBuffer * 64) TVarBytes(InitialBuffer).swap(FIn);
  }

  // The socket is always closed before any of these exceptions leaves. The timeout message states
  // FTimeout in seconds.
  [[noreturn]] void Lost(std::error_code ec, bool closedByServer = false) {
    CloseSocket();
    if (closedByServer) throw ESocketConnectionError("The application server at " + FPeer + " closed the connection");
    if (ec == std::errc::timed_out)
      throw ESocketConnectionError("The application server at " + FPeer + " did not answer within " +
                                   std::to_string(FTimeout.count() / 1000.0) + " seconds; the connection is closed");
    throw ESocketConnectionError("The connection to the application server at " + FPeer + " was lost: " +
                                 ec.message());
  }

  // Runs the connect to its end or until the time is up.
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

  // Any unread bytes are dropped with the indices, as a new connection starts a fresh stream.
  void CloseSocket() {
    std::error_code ignored;
    FSocket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    FSocket.close(ignored);
    FOpen = false;
    FInStart = FInEnd = 0;
  }

  static constexpr size_t InitialBuffer = 16 * 1024;

  // Mutable so that IsOpen, a const member, can lock it.
  mutable std::mutex FLock;
  asio::io_context FIo{1};
  asio::ip::tcp::socket FSocket{FIo};
  bool FOpen = false;
  // This value applies only until Connect sets the caller's timeout.
  std::chrono::milliseconds FTimeout{60000};
  AnsiString FPeer;
  TVarBytes FRequest;
  TVarBytes FIn = TVarBytes(InitialBuffer);  // received bytes: [FInStart, FInEnd) unread
  size_t FInStart = 0;
  size_t FInEnd = 0;
};

namespace {

// The server's object as the client sees it.
class TRemoteAppServer : public IAutomationObject {
public:
  // Shares the channel with the connection. After DoDisconnect the channel is closed, and calls
  // through this object throw "Not connected".
  explicit TRemoteAppServer(std::shared_ptr<TRemoteChannel> channel) : FChannel(std::move(channel)) {}

  // A failed answer becomes an EOleException with the server's text. All indexes are checked
  // before any argument is written, so a bad index leaves args untouched and closes the channel.
  // Changed values are moved into the caller's span, giving by-reference arguments their new
  // values.
  Variant Invoke(const AnsiString& name, TInvokeKind kind, std::span<Variant> args) override {
    TRemoteOperation op = roMethod;
    switch (kind) {
      case TInvokeKind::Method: op = roMethod; break;
      case TInvokeKind::PropertyGet: op = roPropertyGet; break;
      case TInvokeKind::PropertyPut: op = roPropertyPut; break;
    }
    TRemoteAnswer answer = FChannel->Call(op, name, args);
    if (answer.Failed) throw EOleException(VarToStr(answer.Result));
    for (const auto& [index, value] : answer.Changed)
      if (index >= args.size()) {
        FChannel->Close();
        throw ESocketConnectionError("The application server answered " + name + " with argument " +
                                     std::to_string(index) + " of " + std::to_string(args.size()) +
                                     "; the connection is closed");
      }
    for (auto& [index, value] : answer.Changed) args[index] = std::move(value);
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

// While loading, the streamed value is reported, as no connection exists yet. Afterwards either a
// local dispatch object or an open remote channel counts.
bool TCustomRemoteServer::GetConnected() const {
  if (IsLoading()) return FStreamedConnected;
  return VarType(FLocalServer) == varDispatch || IsRemoteOpen();
}

// While loading, the value is only stored for Loaded to apply. Disconnecting drops both the local
// server and the remote channel.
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

// A local server takes precedence. Otherwise it connects on demand, and each call returns a new
// wrapper over the same channel.
Variant TCustomRemoteServer::GetAppServer() {
  if (VarType(FLocalServer) == varDispatch) return FLocalServer;
  if (!IsRemoteOpen()) DoConnect();
  return RemoteAppServer();
}

// Accepts an empty value, which clears the local server, or a dispatch value that is not clear.
// Any remote connection is dropped either way.
void TCustomRemoteServer::SetAppServer(const Variant& value) {
  if (!VarIsEmpty(value) && (VarType(value) != varDispatch || VarIsClear(value)))
    throw EOleError("An application server is an automation object");
  DoDisconnect();
  FLocalServer = value;
}

// Applies Connected only after all properties are loaded, so Host, Port and ServerName are in
// place first.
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

// Wrappers that still share the channel see it closed from here on.
TSocketConnection::~TSocketConnection() {
  if (FChannel) FChannel->Close();
}

// A changed target applies to the next connection: the open one is closed.
void TSocketConnection::SetAddress(const AnsiString& value) {
  if (value == FAddress) return;
  DoDisconnect();
  FAddress = value;
  // Address and Host exclude each other: a non-empty value clears the other one, while an empty
  // value leaves it as it is.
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
  // The range check comes before disconnecting, so an invalid port leaves the open connection
  // alone.
  if (value < 0 || value > 65535) throw ESocketConnectionError("A port lies between 0 and 65535");
  DoDisconnect();
  FPort = value;
}

void TSocketConnection::SetServerName(const AnsiString& value) {
  if (value == FServerName) return;
  DoDisconnect();
  FServerName = value;
}

// The free notification lets Notification clear the pointer when the broker is destroyed. Changing
// the broker does not disconnect.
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

// An Address or Host always wins over the broker, and with neither and no broker the connect
// fails. FChannel is replaced only after a successful Connect.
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
  // Attempts are limited to the number of servers. GetServer skips the ones marked failed, and
  // port 0 or less falls back to the connection's Port. Only the last failure's message is
  // reported.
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

// GetAppServer connects first, so FChannel is set by the time this runs.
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

// Candidates must be enabled, not marked failed, and have a computer name. Without LoadBalanced
// the first one is chosen; with it, one is picked uniformly by an engine seeded once per thread.
// An empty candidate list gives null.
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

// Success clears a server's failure mark. The reset below looks only at enabled servers when
// deciding whether all have failed.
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
