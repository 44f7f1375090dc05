#include "appserver/Listener.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/SConnect.h"

#include <asio.hpp>

#include <array>
#include <chrono>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class TSession;

AnsiString PeerOf(const asio::ip::tcp::socket& socket) {
  std::error_code ec;
  const auto endpoint = socket.remote_endpoint(ec);
  if (ec) return "an unknown peer";
  return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace

struct TListenerState : std::enable_shared_from_this<TListenerState> {
  explicit TListenerState(TListenerOptions options) : Options(std::move(options)) {}

  TListenerOptions Options;
  std::map<AnsiString, TComObjectFactory> Factories;  // by upper-case server name
  std::atomic<bool> Running{false};
  int Port = 0;
  // Before the context: connections it still holds when it goes leave these tables.
  std::mutex SessionsLock;
  std::map<TSession*, std::weak_ptr<TSession>> Sessions;
  std::mutex LogLock;

  asio::io_context Io;
  asio::ip::tcp::acceptor Acceptor{Io};
  std::vector<std::thread> Threads;

  void Log(const AnsiString& line) {
    if (!Options.Log) return;
    std::lock_guard guard(LogLock);
    try {
      Options.Log(line);
    } catch (...) {
      // A log that fails must not take a connection down.
    }
  }

  TComObjectFactory FindFactory(const AnsiString& name) const {
    const auto it = Factories.find(UpperCase(name));
    return it == Factories.end() ? TComObjectFactory() : it->second;
  }

  void Accept();
  int ConnectionCount() {
    std::lock_guard guard(SessionsLock);
    return int(Sessions.size());
  }
};

namespace {

// One client connection. Its handlers run on its own strand, one after another.
class TSession : public std::enable_shared_from_this<TSession> {
public:
  TSession(TListenerState& owner, asio::ip::tcp::socket socket)
      : Owner(owner), Socket(std::move(socket)), Peer(PeerOf(Socket)) {}

  ~TSession() {
    std::lock_guard guard(Owner.SessionsLock);
    Owner.Sessions.erase(this);
  }

  void Start(bool refuse) {
    std::error_code ec;
    Socket.set_option(asio::ip::tcp::no_delay(true), ec);
    Owner.Log("Connection from " + Peer);
    if (refuse) return Refuse("The application server serves no more connections at the moment");
    ReadHeader();
  }

  // Closes from outside the session's strand (when the listener stops).
  void Shutdown() {
    asio::post(Socket.get_executor(), [self = shared_from_this()] { self->Close(); });
  }

private:
  void ReadHeader() {
    asio::async_read(Socket, asio::buffer(Header), [self = shared_from_this()](std::error_code ec, size_t) {
      if (ec) return self->Ended(ec);
      const size_t length = RemoteFrameLength(self->Header);
      if (length == 0) return self->Refuse("An empty message is no request");
      if (length > self->Owner.Options.MaxFrameBytes)
        return self->Refuse("A message of " + std::to_string(length) + " bytes exceeds the limit of " +
                            std::to_string(self->Owner.Options.MaxFrameBytes));
      self->Body.resize(length);
      self->ReadBody();
    });
  }

  void ReadBody() {
    asio::async_read(Socket, asio::buffer(Body), [self = shared_from_this()](std::error_code ec, size_t) {
      if (ec) return self->Ended(ec, true);
      self->Handle();
    });
  }

  void Handle() {
    TRemoteRequest request;
    try {
      request = DecodeRemoteRequest(Body, Owner.Options.MaxFrameBytes);
    } catch (const Exception& e) {
      return Refuse("A damaged request: " + e.Message);
    }
    TVarBytes().swap(Body);  // a large request's buffer is not kept for the connection's life
    if (request.Operation == roOpen) return Open(request);
    if (!Object) return Refuse("The connection must be opened with a server name first");
    Invoke(request);
  }

  void Open(const TRemoteRequest& request) {
    if (Object) return Refuse("The connection is open already");
    if (request.Args.size() != 1 || !VarIsOrdinal(request.Args[0]) ||
        request.Args[0].AsInt64() != RemoteProtocolVersion)
      return Refuse("This application server speaks version " + std::to_string(RemoteProtocolVersion) +
                    " of the protocol only");
    const TComObjectFactory factory = Owner.FindFactory(request.Name);
    if (!factory) return Refuse("The application server has no object named " + request.Name);
    try {
      Object = factory();
      if (!Object) return Refuse("The server object " + request.Name + " could not be made");
    } catch (const std::exception& e) {
      return Refuse("The server object " + request.Name + " could not be made: " + e.what());
    }
    ServerName = request.Name;
    Owner.Log("Connection from " + Peer + " opened " + ServerName);
    Send(EncodeRemoteAnswer(Variant(), {}), false);
  }

  void Invoke(TRemoteRequest& request) {
    TInvokeKind kind = TInvokeKind::Method;
    switch (request.Operation) {
      case roMethod: kind = TInvokeKind::Method; break;
      case roPropertyGet: kind = TInvokeKind::PropertyGet; break;
      case roPropertyPut: kind = TInvokeKind::PropertyPut; break;
      case roOpen: break;
    }
    TVarBytes answer;
    try {
      const Variant result = Object->Invoke(request.Name, kind, request.Args);
      answer = EncodeRemoteAnswer(result, request.Args);
    } catch (const std::exception& e) {
      Owner.Log("Request " + request.Name + " from " + Peer + " failed: " + e.what());
      answer = EncodeRemoteError(e.what());
    } catch (...) {
      Owner.Log("Request " + request.Name + " from " + Peer + " failed");
      answer = EncodeRemoteError("The request " + request.Name + " failed");
    }
    Send(std::move(answer), false);
  }

  // An answer the client cannot trust the connection after: it gets the reason, then the
  // connection is closed.
  void Refuse(const AnsiString& reason) {
    Owner.Log("Connection from " + Peer + " refused: " + reason);
    Send(EncodeRemoteError(reason), true);
  }

  void Send(TVarBytes frame, bool thenClose) {
    Out = std::move(frame);
    asio::async_write(Socket, asio::buffer(Out), [self = shared_from_this(), thenClose](std::error_code ec, size_t) {
      if (ec) return self->Ended(ec);
      if (thenClose) return self->Linger();
      self->ReadHeader();
    });
  }

  // Closing a socket with unread input resets the connection, which may destroy the error
  // answer before the client reads it. So the sending side is shut first and the rest of
  // the client's input is read and dropped, for a bounded number of bytes and time.
  void Linger() {
    std::error_code ignored;
    Socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    LingerTimer = std::make_unique<asio::steady_timer>(Socket.get_executor(), std::chrono::seconds(2));
    LingerTimer->async_wait([self = shared_from_this()](std::error_code) { self->Close(); });
    Body.resize(64 * 1024);
    Drain(0);
  }

  void Drain(size_t dropped) {
    Socket.async_read_some(asio::buffer(Body), [self = shared_from_this(), dropped](std::error_code ec, size_t n) {
      if (ec || dropped + n > (size_t(1) << 20)) return self->Close();
      self->Drain(dropped + n);
    });
  }

  void Ended(std::error_code ec, bool insideFrame = false) {
    if (insideFrame && ec == asio::error::eof)
      Owner.Log("Connection from " + Peer + " ended inside a message");
    else if (ec != asio::error::eof && ec != asio::error::operation_aborted)
      Owner.Log("Connection from " + Peer + " failed: " + ec.message());
    Close();
  }

  void Close() {
    if (Closed) return;
    Closed = true;
    std::error_code ignored;
    Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    Socket.close(ignored);
    Object.reset();
    if (LingerTimer) LingerTimer->cancel();
    TVarBytes().swap(Body);
    Owner.Log("Connection from " + Peer + " closed");
  }

  TListenerState& Owner;
  asio::ip::tcp::socket Socket;
  AnsiString Peer;
  AnsiString ServerName;
  std::array<uint8_t, RemoteFrameHeaderSize> Header{};
  TVarBytes Body;
  TVarBytes Out;
  std::shared_ptr<IAutomationObject> Object;
  std::unique_ptr<asio::steady_timer> LingerTimer;
  bool Closed = false;
};

}  // namespace

void TListenerState::Accept() {
  Acceptor.async_accept(asio::make_strand(Io), [self = shared_from_this()](std::error_code ec,
                                                                          asio::ip::tcp::socket socket) {
    if (!self->Running) return;
    if (ec) {
      if (ec != asio::error::operation_aborted) self->Log("Accepting a connection failed: " + ec.message());
    } else {
      const bool full = self->ConnectionCount() >= self->Options.MaxConnections;
      auto session = std::make_shared<TSession>(*self, std::move(socket));
      {
        std::lock_guard guard(self->SessionsLock);
        self->Sessions.emplace(session.get(), session);
      }
      session->Start(full);
    }
    self->Accept();
  });
}

TAppServerListener::TAppServerListener(TListenerOptions options)
    : F(std::make_shared<TListenerState>(std::move(options))) {}

TAppServerListener::~TAppServerListener() { Stop(); }

void TAppServerListener::RegisterServer(const AnsiString& serverName, TComObjectFactory factory) {
  if (F->Running) throw EInvalidOperation("Servers are registered before the listener starts");
  F->Factories[UpperCase(serverName)] = std::move(factory);
}

int TAppServerListener::Start() {
  if (F->Running) return F->Port;
  if (!F->Threads.empty()) throw EInvalidOperation("A stopped listener does not start again");
  const AnsiString where = F->Options.Address + ":" + std::to_string(F->Options.Port);
  std::error_code ec;
  const asio::ip::address address = asio::ip::make_address(F->Options.Address, ec);
  if (ec) throw ESocketConnectionError("Cannot listen on " + where + ": not an IP address");
  if (F->Options.Port < 0 || F->Options.Port > 65535)
    throw ESocketConnectionError("Cannot listen on " + where + ": no such port");
  const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(F->Options.Port));
  auto fail = [&](const char* step) {
    std::error_code ignored;
    F->Acceptor.close(ignored);
    throw ESocketConnectionError("Cannot listen on " + where + " (" + step + "): " + ec.message());
  };
  F->Acceptor.open(endpoint.protocol(), ec);
  if (ec) fail("open");
  F->Acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (ec) fail("reuse");
  F->Acceptor.bind(endpoint, ec);
  if (ec) fail("bind");
  F->Acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) fail("listen");
  F->Port = F->Acceptor.local_endpoint().port();
  F->Running = true;
  F->Accept();
  const int threads = F->Options.Threads > 0 ? F->Options.Threads : 1;
  for (int i = 0; i < threads; ++i)
    F->Threads.emplace_back([impl = F] {
      for (;;) {
        try {
          impl->Io.run();
          return;
        } catch (const std::exception& e) {
          // A handler that throws loses its connection, not the server.
          impl->Log(AnsiString("A connection failed: ") + e.what());
        }
      }
    });
  F->Log("Listening on " + F->Options.Address + ":" + std::to_string(F->Port));
  return F->Port;
}

void TAppServerListener::Stop() {
  if (!F->Running.exchange(false)) return;
  asio::post(F->Io, [impl = F] {
    std::error_code ignored;
    impl->Acceptor.close(ignored);
  });
  std::vector<std::shared_ptr<TSession>> sessions;
  {
    std::lock_guard guard(F->SessionsLock);
    for (auto& [raw, weak] : F->Sessions)
      if (auto s = weak.lock()) sessions.push_back(std::move(s));
  }
  for (auto& s : sessions) s->Shutdown();
  sessions.clear();
  for (std::thread& t : F->Threads) t.join();
  F->Log("Stopped listening on " + F->Options.Address + ":" + std::to_string(F->Port));
}

bool TAppServerListener::IsRunning() const { return F->Running; }

int TAppServerListener::GetPort() const { return F->Port; }

int TAppServerListener::GetConnectionCount() const { return F->ConnectionCount(); }

bool ParseListenAddress(const AnsiString& text, AnsiString& address, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == AnsiString::npos) return false;
  AnsiString host = text.substr(0, colon);
  const AnsiString portText = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  else if (host.find(':') != AnsiString::npos) return false;
  if (host.empty() || SameText(host, "localhost")) host = "127.0.0.1";
  int value = 0;
  if (portText.empty() || portText.size() > 5 || !TryStrToInt(portText, value) || value < 0 || value > 65535 ||
      portText.find_first_not_of("0123456789") != AnsiString::npos)
    return false;
  std::error_code ec;
  asio::ip::make_address(host, ec);
  if (ec) return false;
  address = host;
  port = value;
  return true;
}
