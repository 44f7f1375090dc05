// The application server's object "DaruzoVirezavI.dmReportCounter", one per connection:
// condition schemes and their provider "pvdConSave", the user's rights, job submission
// and run registration. Every change is committed before it is answered.
//
// Answers: the four scheme methods answer "" on success, else the reason; Request and
// Request1 answer the request number, or "ERROR" with the reason in ErrorDescript.
// Texts the client sends may be wide or narrow; narrow ones are in the database code page,
// and scheme texts go back narrow in that code page.
#pragma once

#include "companydb/SchemeStore.h"
#include "platform/ole/ComObj.h"

#include <mutex>
#include <vector>

class TAppServer;

class TdmReportCounter : public TAutoObject {
  TAVO_CLASS(TdmReportCounter, TAutoObject)
public:
  explicit TdmReportCounter(TAppServer& server);

  // Names longer than this many bytes in the database code page are refused.
  static constexpr size_t MaxSchemeNameBytes = 20;

  Variant LoadTable(Variant& key);
  Variant InsertConTable(Variant& record);
  Variant DeleteConTable(Variant& key);
  Variant ChangeConName(Variant& oldKey, Variant& newKey);
  // The records of a provider: [field names, records].
  Variant GetRecords(const AnsiString& provider);
  Variant GetPower(const Variant& request);
  Variant Request(const Variant& params);
  Variant Request1(const Variant& params, const Variant& computerName);
  void UpdateStatus1(const Variant& requestNumber, const Variant& messages, const Variant& when);
  AnsiString ErrorDescript() const;

private:
  AnsiString Text(const Variant& v) const;
  AnsiString Failed(const AnsiString& why);

  TAppServer& FServer;
  unsigned FCodePage = 936;  // of the server's database
  mutable std::mutex FLock;
  AnsiString FErrorDescript;
  std::vector<TSchemeRecord> FSchemes;  // what the last LoadTable prepared
};
