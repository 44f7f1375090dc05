/*
 * Accepts TCP connections and serves each one's length-prefixed request frames on a pool of
 * io_contexts, each run by one thread. Each accepted socket is given to a context in turn. Its
 * TSession reads a frame into a sliding buffer, decodes it, then either makes the server object
 * through the factory registered under the requested name or calls a member on that object. It
 * writes the encoded answer before reading the next frame. The listener, the accept handler and
 * every serving thread hold TListenerState by shared_ptr, so the sessions' Owner reference stays
 * valid while any thread runs.
 */
#include "appserver/Listener.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/SConnect.h"

#include <asio.hpp>

#include <algorithm>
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

// Takes the error_code overload because the peer may already be gone; the result reads as
// "address:port".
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
  // Keys are upper-cased both here in RegisterServer and in FindFactory, which makes lookups
  // case-insensitive. The map is written only before Start, so the serving threads read it without
  // a lock.
  std::map<AnsiString, TComObjectFactory> Factories;  // by upper-case server name
  std::atomic<bool> Running{false};
  int Port = 0;
  // Before the context: connections it still holds when it goes leave these tables.
  std::mutex SessionsLock;
  // Keyed by raw pointer so a session's destructor can erase itself after its last shared_ptr is
  // gone. The weak_ptr lets Stop reach live sessions without keeping them alive.
  std::map<TSession*, std::weak_ptr<TSession>> Sessions;
  std::mutex LogLock;

  // One context per thread, each run by its thread alone: a connection stays on the one
  // it was given, so its handlers never meet on two threads and need no strand.
  std::vector<std::unique_ptr<asio::io_context>> Contexts = MakeContexts(Options.Threads);
  // While these guards exist, run() does not return on an empty queue; Stop clears them so each
  // thread ends once its handlers are done.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> Work;
  // The acceptor's handlers run on the first context's thread, while each accepted socket belongs
  // to the context chosen in Accept.
  asio::ip::tcp::acceptor Acceptor{*Contexts.front()};
  std::vector<std::thread> Threads;
  // Touched only by Start's first Accept and by the accept handler on the first context. With 4
  // contexts, sockets go to 0, 1, 2, 3, 0 and so on.
  size_t NextContext = 0;

  static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(int threads) {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    // At least one context is made even for a Threads value of 0 or less, because the acceptor is
    // built on front(). The hint 1 tells asio that one thread runs each context.
    for (int i = 0; i < std::max(threads, 1); ++i) contexts.push_back(std::make_unique<asio::io_context>(1));
    return contexts;
  }

  void Log(const AnsiString& line) {
    if (!Options.Log) return;
    // The lock keeps calls one at a time, as the Log option promises, even with several threads
    // logging.
    std::lock_guard guard(LogLock);
    try {
      Options.Log(line);
    } catch (...) {
      // A log that fails must not take a connection down.
    }
  }

  // An unknown name yields an empty factory, which Open tests with !factory.
  TComObjectFactory FindFactory(const AnsiString& name) const {
    const auto it = Factories.find(UpperCase(name));
    return it == Factories.end() ? TComObjectFactory() : it->second;
  }

  void Accept();
  // The count includes closed sessions whose last handler has not yet released them.
  int ConnectionCount() {
    std::lock_guard guard(SessionsLock);
    return int(Sessions.size());
  }
};

namespace {

// One client connection. Its handlers run on its context's thread, one after another.
class TSession : public std::enable_shared_from_this<TSession> {
public:
  // Peer is computed once, so later log lines still name the peer after the socket is closed.
  TSession(TListenerState& owner, asio::ip::tcp::socket socket)
      : Owner(owner), Socket(std::move(socket)), Peer(PeerOf(Socket)) {}

  // Runs on whichever context thread drops the last reference, so the shared table is locked.
  ~TSession() {
    std::lock_guard guard(Owner.SessionsLock);
    Owner.Sessions.erase(this);
  }

  // Runs Start on the connection's own context.
  void Begin(bool refuse) {
    // Begin is called from the accept handler on the first context. Posting moves every later
    // handler of this session onto its own socket's context.
    asio::post(Socket.get_executor(), [self = shared_from_this(), refuse] { self->Start(refuse); });
  }

  void Start(bool refuse) {
    std::error_code ec;
    Socket.set_option(asio::ip::tcp::no_delay(true), ec);
    Owner.Log("Connection from " + Peer);
    // A connection over the limit still gets the reason as an error answer before it is closed.
    if (refuse) return Refuse("The application server serves no more connections at the moment");
    ReadFrame();
  }

  // Closes from another thread (when the listener stops).
  void Shutdown() {
    asio::post(Socket.get_executor(), [self = shared_from_this()] { self->Close(); });
  }

private:
  // The next request: handled at once when what was read already holds all of it (a
  // request usually arrives in one piece), else read on. The buffer grows to the frame's
  // size, which the limit bounds, only once the header has announced it.
  void ReadFrame() {
    // The bytes in [InStart, InEnd) are unhandled. Example: with a header of H bytes announcing
    // 100, need is H+100; if only H+40 are held, reading goes on at InEnd.
    const size_t have = InEnd - InStart;
    size_t need = RemoteFrameHeaderSize;
    if (have >= RemoteFrameHeaderSize) {
      const size_t length = RemoteFrameLength(std::span<const uint8_t, RemoteFrameHeaderSize>(In.data() + InStart, RemoteFrameHeaderSize));
      if (length == 0) return Refuse("An empty message is no request");
      if (length > Owner.Options.MaxFrameBytes)
        return Refuse("A message of " + std::to_string(length) + " bytes exceeds the limit of " +
                      std::to_string(Owner.Options.MaxFrameBytes));
      need = RemoteFrameHeaderSize + length;
      if (have >= need) return Handle(TByteSpan(In.data() + InStart + RemoteFrameHeaderSize, length), need);
    }
    // The buffer is compacted only when the frame would not fit from InStart: the unhandled bytes
    // move to the front, and the buffer grows only if need still exceeds its size.
    if (InStart + need > In.size()) {
      std::copy(In.begin() + ptrdiff_t(InStart), In.begin() + ptrdiff_t(InEnd), In.begin());
      InEnd -= InStart;
      InStart = 0;
      if (need > In.size()) In.resize(need);
    }
    // The timer is armed only while part of a frame is held, so a connection may stay idle between
    // frames indefinitely.
    if (InEnd > InStart) WatchPartialFrame();
    Socket.async_read_some(asio::buffer(In.data() + InEnd, In.size() - InEnd),
                           [self = shared_from_this()](std::error_code ec, size_t n) {
                             // Passes whether a partial frame was pending, so an EOF there is
                             // logged as ending inside a message.
                             if (ec) return self->Ended(ec, self->InEnd > self->InStart);
                             self->InEnd += n;
                             self->ReadFrame();
                           });
  }

  void WatchPartialFrame() {
    // Armed once per frame and not restarted by later partial reads. The timeout thus runs from
    // the first read that left a frame incomplete until Handle disarms it.
    if (FrameTimerArmed) return;
    if (!FrameTimer) FrameTimer = std::make_unique<asio::steady_timer>(Socket.get_executor());
    FrameTimerArmed = true;
    // Clamped to at least 1 ms.
    FrameTimer->expires_after(std::chrono::milliseconds(std::max(Owner.Options.FrameTimeoutMs, 1)));
    FrameTimer->async_wait([self = shared_from_this()](std::error_code ec) {
      // Returns on cancellation, or when Handle or Close has cleared the flag in the meantime.
      if (ec || !self->FrameTimerArmed) return;
      self->Owner.Log("Connection from " + self->Peer + " left a message unfinished for " +
                      std::to_string(self->Owner.Options.FrameTimeoutMs) + " ms");
      self->Close();
    });
  }

  void Handle(TByteSpan payload, size_t frameSize) {
    if (FrameTimerArmed) {
      FrameTimerArmed = false;
      FrameTimer->cancel();
    }
    TRemoteRequest request;
    try {
      request = DecodeRemoteRequest(payload, Owner.Options.MaxFrameBytes);
    } catch (const Exception& e) {
      return Refuse("A damaged request: " + e.Message);
    }
    if (request.Operation == roOpen) {
      // Open has already sent its refusal, and a second send must not follow.
      if (!Open(request)) return;
    } else {
      if (!Object) return Refuse("The connection must be opened with a server name first");
      Invoke(request);
    }
    // The answer is encoded: the request's bytes may go.
    InStart += frameSize;
    // When every received byte is handled, the buffer restarts at its front. It is shrunk back
    // once it exceeds 64 times 16 KiB, which is 1 MiB.
    if (InStart == InEnd) {
      InStart = InEnd = 0;
      // A large request's room is not kept for the connection's life.
      if (In.size() > InitialBuffer * 64) TVarBytes(InitialBuffer).swap(In);
    }
    // The next frame is read only after this write completes, so one connection's requests run
    // strictly one after another. Bytes of a following frame already in the buffer wait in
    // [InStart, InEnd).
    Send(false);
  }

  // Makes the connection's server object and encodes the answer; false when it refused.
  bool Open(const TRemoteRequest& request) {
    // Checked in order: already open; exactly one ordinal argument equal to RemoteProtocolVersion;
    // a registered name; then a factory that neither throws nor returns null.
    AnsiString refusal;
    if (Object) refusal = "The connection is open already";
    else if (request.Args.size() != 1 || !VarIsOrdinal(request.Args[0]) ||
             request.Args[0].AsInt64() != RemoteProtocolVersion)
      refusal = "This application server speaks version " + std::to_string(RemoteProtocolVersion) +
                " of the protocol only";
    else if (const TComObjectFactory factory = Owner.FindFactory(request.Name); !factory)
      refusal = "The application server has no object named " + request.Name;
    else
      try {
        Object = factory();
        if (!Object) refusal = "The server object " + request.Name + " could not be made";
      } catch (const std::exception& e) {
        refusal = "The server object " + request.Name + " could not be made: " + e.what();
      }
    if (!refusal.empty()) {
      Refuse(refusal);
      return false;
    }
    ServerName = request.Name;
    Owner.Log("Connection from " + Peer + " opened " + ServerName);
    // The open answer carries an empty result and no arguments.
    EncodeRemoteAnswer(Out, Variant(), {});
    return true;
  }

  void Invoke(TRemoteRequest& request) {
    TInvokeKind kind = TInvokeKind::Method;
    switch (request.Operation) {
      case roMethod: kind = TInvokeKind::Method; break;
      case roPropertyGet: kind = TInvokeKind::PropertyGet; break;
      case roPropertyPut: kind = TInvokeKind::PropertyPut; break;
      // Unreachable here because Handle sends roOpen to Open; the case only completes the switch.
      case roOpen: break;
    }
    try {
      const Variant result = Object->Invoke(request.Name, kind, request.Args);
      // The answer carries the result and the arguments as the object left them, together with the
      // request's ArgBytes.
      EncodeRemoteAnswer(Out, result, request.Args, request.ArgBytes);
    } catch (const std::exception& e) {
      Owner.Log("Request " + request.Name + " from " + Peer + " failed: " + e.what());
      // A failed call is answered with the error, and Handle then continues the connection with
      // Send(false).
      EncodeRemoteError(Out, e.what());
    } catch (...) {
      Owner.Log("Request " + request.Name + " from " + Peer + " failed");
      EncodeRemoteError(Out, "The request " + request.Name + " failed");
    }
  }

  // An answer the client cannot trust the connection after: it gets the reason, then the
  // connection is closed.
  void Refuse(const AnsiString& reason) {
    Owner.Log("Connection from " + Peer + " refused: " + reason);
    EncodeRemoteError(Out, reason);
    // After the error is written, Linger closes the connection instead of reading on.
    Send(true);
  }

  // Sends what Out holds.
  void Send(bool thenClose) {
    // Out is not touched again until this completion runs, because no other send or read is
    // started meanwhile.
    asio::async_write(Socket, asio::buffer(Out), [self = shared_from_this(), thenClose](std::error_code ec, size_t) {
      if (ec) return self->Ended(ec);
      if (thenClose) return self->Linger();
      self->ReadFrame();
    });
  }

  // Closing a socket with unread input resets the connection, which may destroy the error
  // answer before the client reads it. So the sending side is shut first and the rest of
  // the client's input is read and dropped, for a bounded number of bytes and time.
  void Linger() {
    std::error_code ignored;
    Socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    // The linger lasts at most 2 seconds, after which Close runs regardless.
    LingerTimer = std::make_unique<asio::steady_timer>(Socket.get_executor(), std::chrono::seconds(2));
    LingerTimer->async_wait([self = shared_from_this()](std::error_code) { self->Close(); });
    // Draining reads into at least 64 KiB of room, whatever the buffer shrank to.
    In.resize(std::max(In.size(), size_t(64 * 1024)));
    Drain(0);
  }

  void Drain(size_t dropped) {
    Socket.async_read_some(asio::buffer(In), [self = shared_from_this(), dropped](std::error_code ec, size_t n) {
      // Draining stops on EOF or error, or once more than 1 MiB (1 << 20 bytes) has been dropped.
      if (ec || dropped + n > (size_t(1) << 20)) return self->Close();
      self->Drain(dropped + n);
    });
  }

  void Ended(std::error_code ec, bool insideFrame = false) {
    // EOF between frames and operation_aborted, the result of Close's cancellations, are not
    // logged as failures.
    if (insideFrame && ec == asio::error::eof)
      Owner.Log("Connection from " + Peer + " ended inside a message");
    else if (ec != asio::error::eof && ec != asio::error::operation_aborted)
      Owner.Log("Connection from " + Peer + " failed: " + ec.message());
    Close();
  }

  void Close() {
    // Timers, Shutdown, Ended and Drain may each reach Close, so only the first call acts.
    if (Closed) return;
    Closed = true;
    std::error_code ignored;
    Socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    Socket.close(ignored);
    // The server object is released here on the connection's thread, not whenever the last handler
    // reference goes.
    Object.reset();
    if (LingerTimer) LingerTimer->cancel();
    FrameTimerArmed = false;
    if (FrameTimer) FrameTimer->cancel();
    TVarBytes().swap(In);
    Owner.Log("Connection from " + Peer + " closed");
  }

  TListenerState& Owner;
  asio::ip::tcp::socket Socket;
  AnsiString Peer;
  AnsiString ServerName;
  static constexpr size_t InitialBuffer = 16 * 1024;
  TVarBytes In = TVarBytes(InitialBuffer);  // received bytes: [InStart, InEnd) not yet handled
  size_t InStart = 0;
  size_t InEnd = 0;
  TVarBytes Out;
  std::shared_ptr<IAutomationObject> Object;
  std::unique_ptr<asio::steady_timer> LingerTimer;
  std::unique_ptr<asio::steady_timer> FrameTimer;
  bool FrameTimerArmed = false;
  bool Closed = false;
};

}  // namespace

void TListenerState::Accept() {
  // The target context is chosen before the accept, so the new socket is created on it.
  asio::io_context& target = *Contexts[NextContext++ % Contexts.size()];
  Acceptor.async_accept(target, [self = shared_from_this()](std::error_code ec, asio::ip::tcp::socket socket) {
    // After Stop clears Running, an accepted socket is dropped and no further accept is started.
    if (!self->Running) return;
    if (ec) {
      if (ec != asio::error::operation_aborted) self->Log("Accepting a connection failed: " + ec.message());
    } else {
      // Counted before the new session is added. With a MaxConnections of 256 and 256 live
      // sessions, the 257th is accepted but refused with a message.
      const bool full = self->ConnectionCount() >= self->Options.MaxConnections;
      auto session = std::make_shared<TSession>(*self, std::move(socket));
      {
        std::lock_guard guard(self->SessionsLock);
        // Registered before Begin so that a concurrent Stop can find it and shut it down.
        self->Sessions.emplace(session.get(), session);
      }
      session->Begin(full);
    }
    // Re-armed after every completion, errors included, so one failed accept does not end
    // listening.
    self->Accept();
  });
}

TAppServerListener::TAppServerListener(TListenerOptions options)
    : F(std::make_shared<TListenerState>(std::move(options))) {}

TAppServerListener::~TAppServerListener() { Stop(); }

void TAppServerListener::RegisterServer(const AnsiString& serverName, TComObjectFactory factory) {
  // The serving threads read Factories without a lock, so the map must not change once they run.
  if (F->Running) throw EInvalidOperation("Servers are registered before the listener starts");
  F->Factories[UpperCase(serverName)] = std::move(factory);
}

int TAppServerListener::Start() {
  if (F->Running) return F->Port;
  // After a Stop the threads have been joined but not cleared, so a second start is refused.
  if (!F->Threads.empty()) throw EInvalidOperation("A stopped listener does not start again");
  const AnsiString where = F->Options.Address + ":" + std::to_string(F->Options.Port);
  std::error_code ec;
  const asio::ip::address address = asio::ip::make_address(F->Options.Address, ec);
  if (ec) throw ESocketConnectionError("Cannot listen on " + where + ": not an IP address");
  // The range is checked before the cast to unsigned short, which would otherwise wrap a port such
  // as 70000.
  if (F->Options.Port < 0 || F->Options.Port > 65535)
    throw ESocketConnectionError("Cannot listen on " + where + ": no such port");
  const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(F->Options.Port));
  // The acceptor is closed before throwing, so nothing stays bound after a failed Start.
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
  // Read after bind, so a configured port of 0 answers the port the system actually chose.
  F->Port = F->Acceptor.local_endpoint().port();
  // Set before the first accept, because the accept handler drops connections while Running is
  // false.
  F->Running = true;
  // The guards are taken before the threads start, so no run() can return at once on an empty
  // queue.
  for (auto& context : F->Contexts) F->Work.push_back(asio::make_work_guard(*context));
  F->Accept();
  for (auto& context : F->Contexts)
    F->Threads.emplace_back([impl = F, io = context.get()] {
      for (;;) {
        try {
          // run() returns normally only after Stop has removed the guards and the queue is empty.
          // A handler's exception is logged and run() is entered again.
          io->run();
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
  // exchange lets only the first caller proceed; the destructor's call after an explicit Stop
  // returns here.
  if (!F->Running.exchange(false)) return;
  // The acceptor is closed on the thread that runs its handlers. Its pending accept then completes
  // with operation_aborted and is not renewed.
  asio::post(*F->Contexts.front(), [impl = F] {
    std::error_code ignored;
    impl->Acceptor.close(ignored);
  });
  F->Work.clear();
  std::vector<std::shared_ptr<TSession>> sessions;
  {
    std::lock_guard guard(F->SessionsLock);
    // The lock is held only while collecting, because session destructors take the same lock.
    for (auto& [raw, weak] : F->Sessions)
      if (auto s = weak.lock()) sessions.push_back(std::move(s));
  }
  for (auto& s : sessions) s->Shutdown();
  // Drops these references so that the posted Close handlers hold the last ones.
  sessions.clear();
  // Each thread ends once its context has no work, that is, after the current calls and the closes
  // have run.
  for (std::thread& t : F->Threads) t.join();
  F->Log("Stopped listening on " + F->Options.Address + ":" + std::to_string(F->Port));
}

bool TAppServerListener::IsRunning() const { return F->Running; }

int TAppServerListener::GetPort() const { return F->Port; }

int TAppServerListener::GetConnectionCount() const { return F->ConnectionCount(); }

bool ParseListenAddress(const AnsiString& text, AnsiString& address, int& port) {
  // rfind takes the last colon, so in "[::1]:8080" the host is "::1" and the port 8080. An
  // unbracketed host containing a colon is rejected.
  const size_t colon = text.rfind(':');
  if (colon == AnsiString::npos) return false;
  AnsiString host = text.substr(0, colon);
  const AnsiString portText = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  else if (host.find(':') != AnsiString::npos) return false;
  if (host.empty() || SameText(host, "localhost")) host = "127.0.0.1";
  int value = 0;
  // The digit check rejects signs or spaces that TryStrToInt might accept, such as "+80".
  if (portText.empty() || portText.size() > 5 || !TryStrToInt(portText, value) || value < 0 || value > 65535 ||
      portText.find_first_not_of("0123456789") != AnsiString::npos)
    return false;
  std::error_code ec;
  // Only validates: the address is kept as the given text.
  asio::ip::make_address(host, ec);
  if (ec) return false;
  address = host;
  port = value;
  return true;
}
