// The connection to the application server: the socket connection whose AppServer is the
// server's automation object, the simple object broker, and the wire both ends speak.
#pragma once

#include "platform/ole/ComObj.h"
#include "platform/ole/VarStream.h"
#include "platform/vcl/Components.h"
#include "platform/vcl/StreamableItems.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

TAVO_EXCEPTION(ESocketConnectionError, Exception)
TAVO_EXCEPTION(ERemoteProtocolError, Exception)

// ---- The wire -------------------------------------------------------------------------
//
// Every message is a frame: a four-byte little-endian length, then that many bytes
// holding one variant in the binary encoding. A request is the list
// [operation, name, [arguments]]; a connection's first request opens it:
// [roOpen, server name, [RemoteProtocolVersion]], and the server then makes that
// connection's own server object. Later requests call it: [roMethod, member, arguments]
// (roPropertyGet with the indices, roPropertyPut with the indices and the value last).
// The answer is [0, result, [[index, value] ...]] listing the arguments the call
// changed, so arguments passed by reference come back changed and the others do not
// travel twice, or [1, error text, Unassigned].

enum TRemoteOperation { roOpen, roMethod, roPropertyGet, roPropertyPut };

inline constexpr int RemoteProtocolVersion = 1;
inline constexpr size_t RemoteFrameHeaderSize = 4;
inline constexpr size_t RemoteFrameLimit = size_t(16) << 20;

using TByteSpan = std::span<const uint8_t>;

struct TRemoteRequest {
  TRemoteOperation Operation = roMethod;
  AnsiString Name;
  std::vector<Variant> Args;
  // Where each argument stands in the payload it was read from (valid as long as the
  // payload), so that the answer can tell which arguments the call changed.
  std::vector<TByteSpan> ArgBytes;
};

struct TRemoteAnswer {
  bool Failed = false;
  Variant Result;                                   // the error text when Failed
  std::vector<std::pair<size_t, Variant>> Changed;  // argument index, new value
};

// Whole frames, header included, written into out (its room is reused). Encoding raises
// EVarStreamError for a value that cannot travel (an automation object) and leaves out
// empty. An answer carries the arguments whose encoding differs from original (all of
// them when original is empty).
void EncodeRemoteRequest(TVarBytes& out, TRemoteOperation operation, const AnsiString& name,
                         std::span<const Variant> args);
void EncodeRemoteAnswer(TVarBytes& out, const Variant& result, std::span<const Variant> args,
                        std::span<const TByteSpan> original = {});
void EncodeRemoteError(TVarBytes& out, const AnsiString& text);
TVarBytes EncodeRemoteRequest(TRemoteOperation operation, const AnsiString& name,
                              std::span<const Variant> args);
TVarBytes EncodeRemoteAnswer(const Variant& result, std::span<const Variant> args);
TVarBytes EncodeRemoteError(const AnsiString& text);
// The payload length a header announces.
size_t RemoteFrameLength(std::span<const uint8_t, RemoteFrameHeaderSize> header);
// Payloads (without header); a payload that is no well-formed request or answer raises
// EVarStreamError or ERemoteProtocolError.
TRemoteRequest DecodeRemoteRequest(TByteSpan payload, size_t limit = RemoteFrameLimit);
TRemoteAnswer DecodeRemoteAnswer(TByteSpan payload, size_t limit = RemoteFrameLimit);

// ---- Remote servers -------------------------------------------------------------------

class TRemoteChannel;
class TSimpleObjectBroker;

// What a client dataset fetches its provider's records through.
class TCustomRemoteServer : public TComponent {
  TAVO_CLASS(TCustomRemoteServer, TComponent)
public:
  explicit TCustomRemoteServer(TComponent* AOwner);
  ~TCustomRemoteServer() override;

  // Opening happens once the resource is read when it sets Connected; otherwise at once.
  bool GetConnected() const;
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // The server's automation object. A local object given with SetAppServer is used as
  // it is (the server runs in process); otherwise reading it connects when necessary.
  Variant GetAppServer();
  void SetAppServer(const Variant& value);

  void Loaded() override;

protected:
  virtual bool IsRemoteOpen() const = 0;
  virtual void DoConnect() = 0;
  virtual void DoDisconnect() = 0;
  virtual Variant RemoteAppServer() = 0;

private:
  Variant FLocalServer;
  bool FStreamedConnected = false;
};

// The server's automation object over TCP: each late-bound call travels to the server
// with its arguments, and what the server left in them comes back into the caller's
// variants. A server error raises EOleException with the server's text; a lost or
// silent connection raises ESocketConnectionError and closes the connection.
class TSocketConnection : public TCustomRemoteServer {
  TAVO_CLASS(TSocketConnection, TCustomRemoteServer)
public:
  explicit TSocketConnection(TComponent* AOwner);
  ~TSocketConnection() override;

  AnsiString GetAddress() const { return FAddress; }
  void SetAddress(const AnsiString& value);
  AnsiString GetHost() const { return FHost; }
  void SetHost(const AnsiString& value);
  int GetPort() const { return FPort; }
  void SetPort(int value);
  AnsiString GetServerName() const { return FServerName; }
  void SetServerName(const AnsiString& value);
  TSimpleObjectBroker* GetObjectBroker() const { return FObjectBroker; }
  void SetObjectBroker(TSimpleObjectBroker* value);
  // Server callbacks do not travel over this connection; the setting is kept for the
  // designed forms.
  bool SupportCallbacks = false;
  // How long one call (or the connect) may take before the connection counts as lost.
  int TimeoutMs = 60000;

  void Notification(TComponent* component, TOperation operation) override;

protected:
  bool IsRemoteOpen() const override;
  void DoConnect() override;
  void DoDisconnect() override;
  Variant RemoteAppServer() override;

private:
  void CheckInactive(const char* what) const;
  AnsiString FAddress;
  AnsiString FHost;
  int FPort = 211;
  AnsiString FServerName;
  TSimpleObjectBroker* FObjectBroker = nullptr;
  std::shared_ptr<TRemoteChannel> FChannel;
};

// ---- Object broker --------------------------------------------------------------------

class TServerItem : public TPersistent {
  TAVO_CLASS(TServerItem, TPersistent)
public:
  AnsiString ComputerName;
  int Port = 211;
  bool Enabled = true;
  bool HasFailed = false;
};

class TServerCollection : public TPersistent, public TStreamableItems<TServerItem> {
  TAVO_CLASS(TServerCollection, TPersistent)
public:
  void Assign(const TPersistent* source) override;
};

// A list of servers for a connection that has no address of its own: the first enabled
// one that has not failed, or one of them at random when LoadBalanced.
class TSimpleObjectBroker : public TComponent {
  TAVO_CLASS(TSimpleObjectBroker, TComponent)
public:
  explicit TSimpleObjectBroker(TComponent* AOwner);
  ~TSimpleObjectBroker() override;

  TServerCollection* GetServers() const { return FServers.get(); }
  void SetServers(TServerCollection* value) { FServers->Assign(value); }
  bool LoadBalanced = false;

  // The server to try next, nullptr when every one is disabled or has failed.
  TServerItem* GetServer() const;
  // A failed server is passed over until every one has failed; then all are tried again.
  void SetConnectStatus(TServerItem* server, bool success);

private:
  std::unique_ptr<TServerCollection> FServers;
};
