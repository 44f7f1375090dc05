// The application server's TCP side: accepts client connections, gives each its own
// server object (made by the factory registered under the server name the client asks
// for), and answers each request frame with the object's result, the arguments as the
// object left them, or the error it raised.
//
// A frame longer than the limit, one that is not a request, or a call before the
// connection was opened is answered with an error and the connection is closed; an
// unknown member or a failing call is answered with the error and the connection goes
// on. Either way the other connections are served on.
//
// Threads: connections are served by a small pool; the calls of one connection run one
// after another, so a server object needs no lock for its own state, but objects of
// different connections run at the same time.
#pragma once

#include "platform/ole/ComObj.h"

#include <cstddef>
#include <functional>
#include <memory>

struct TListenerOptions {
  AnsiString Address = "127.0.0.1";  // loopback unless told otherwise
  int Port = 0;                       // 0: a free port, which Start answers
  size_t MaxFrameBytes = size_t(16) << 20;
  int Threads = 4;
  int MaxConnections = 256;
  // A message begun must be complete within this time, or the connection is closed, so
  // that clients which stop halfway do not hold connections; a connection may stay idle
  // between messages as long as it likes.
  int FrameTimeoutMs = 30000;
  // Each connection opened and closed, and each failed request; called one at a time.
  std::function<void(const AnsiString& line)> Log;
};

struct TListenerState;

class TAppServerListener {
public:
  explicit TAppServerListener(TListenerOptions options = {});
  // Stops first.
  ~TAppServerListener();
  TAppServerListener(const TAppServerListener&) = delete;
  TAppServerListener& operator=(const TAppServerListener&) = delete;

  // Server names match case-insensitively. Register before Start.
  void RegisterServer(const AnsiString& serverName, TComObjectFactory factory);

  // Binds, listens and starts serving; answers the port. Raises ESocketConnectionError
  // when the address cannot be bound.
  int Start();
  // Stops accepting, closes every connection once its current call has returned, and
  // waits for the serving threads. Safe to call more than once.
  void Stop();

  bool IsRunning() const;
  int GetPort() const;
  int GetConnectionCount() const;

private:
  std::shared_ptr<TListenerState> F;
};

// "ADDRESS:PORT", "[IPv6]:PORT" or ":PORT" (loopback); false for anything else.
bool ParseListenAddress(const AnsiString& text, AnsiString& address, int& port);
