// The company database: one SQLite file per company database name, shared by the host's
// services and the application server (WAL journal, busy timeout, so both processes may
// hold it open at once). This library is the only place that speaks SQL.
//
// Text encoding: SQLite stores UTF-8. Callers hand in and receive texts in the
// database code page (StewardS.ini [CodePage] DBCodePage, 936 by default), as the
// client's own code expects; the conversion happens here, at the boundary, so the
// stored data stays valid UTF-8 for any other engine. SQL text itself is UTF-8 (the
// statements in code are plain ASCII; the schema and catalog files are compiled in as
// UTF-8); only bound values and results are converted.
//
// A TCompanyDatabase and the statements prepared on it belong to one thread at a time;
// each thread or connection of a server opens its own.
//
// Where the file lives: <ServerPath><Folder>\<DatabaseName>.db, with ServerPath the
// registry value under HKEY_LOCAL_MACHINE\Software\KVT\Steward and Folder the key
// "Folder" of section [Company Database] in <ServerPath>StewardS.ini ("Data" when
// missing; an absolute folder is taken as it is).
#pragma once

#include "platform/ole/Variants.h"
#include "platform/rtl/System.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Any failure of the company database: opening, SQL, constraint, closed handle, bad
// name. The message names the database file and what failed.
TAVO_EXCEPTION(EDatabaseError, Exception)

// One value bound to or read from a statement.
class TDbValue {
public:
  enum TKind { dkNull, dkInteger, dkReal, dkText, dkBlob };

  TDbValue() = default;
  TDbValue(int v) : FKind(dkInteger), FInteger(v) {}
  TDbValue(int64_t v) : FKind(dkInteger), FInteger(v) {}
  TDbValue(double v) : FKind(dkReal), FReal(v) {}
  TDbValue(const char* text) : FKind(dkText), FBytes(text ? text : "") {}
  TDbValue(AnsiString text) : FKind(dkText), FBytes(std::move(text)) {}
  // Bytes stored as they are, never converted.
  static TDbValue Blob(std::string bytes);

  TKind Kind() const { return FKind; }
  bool IsNull() const { return FKind == dkNull; }
  // Text in the database code page; numbers in their decimal form, Null as "".
  AnsiString AsText() const;
  // Integer or real as a number; text parsed; anything else raises EDatabaseError.
  int64_t AsInteger() const;
  double AsReal() const;
  // The bytes of a blob or a text.
  const std::string& Bytes() const { return FBytes; }

  // Null -> Null, integer -> varInteger (varInt64 beyond 32 bits), real -> varDouble,
  // text -> varString, blob -> a varByte array.
  Variant ToVariant() const;
  // Empty and Null -> Null, integral kinds -> integer, Boolean -> 1/0, floating and
  // currency and date -> real, texts (wide ones in the process code page) -> text, a
  // varByte array -> blob. Other arrays and objects raise EDatabaseError.
  static TDbValue FromVariant(const Variant& v);

  bool operator==(const TDbValue& other) const = default;

private:
  TKind FKind = dkNull;
  int64_t FInteger = 0;
  double FReal = 0;
  std::string FBytes;
};

using TDbRow = std::vector<TDbValue>;

struct TDbResult {
  std::vector<AnsiString> Columns;
  std::vector<TDbRow> Rows;
};

using TDbParams = std::span<const TDbValue>;

class TCompanyDatabase;
struct TDbConnection;

// A prepared statement, reused with new parameters for each run (parameters bind in
// order: ?1, ?2 …). It keeps its database's connection alive but fails with
// EDatabaseError once the database was closed.
class TDbStatement {
public:
  TDbStatement(TDbStatement&&) noexcept;
  TDbStatement& operator=(TDbStatement&&) noexcept;
  ~TDbStatement();

  TDbResult Query(TDbParams params = {});
  TDbResult Query(std::initializer_list<TDbValue> params) { return Query(TDbParams(params)); }
  // The first row only; false when there is none.
  bool QueryRow(TDbParams params, TDbRow& row);
  bool QueryRow(std::initializer_list<TDbValue> params, TDbRow& row) {
    return QueryRow(TDbParams(params), row);
  }
  // Runs to the end; answers the number of rows changed.
  int64_t Execute(TDbParams params = {});
  int64_t Execute(std::initializer_list<TDbValue> params) { return Execute(TDbParams(params)); }

  int ParameterCount() const;

private:
  friend class TCompanyDatabase;
  TDbStatement(std::shared_ptr<TDbConnection> connection, sqlite3_stmt* statement);
  void Start(TDbParams params);
  bool Step();
  TDbRow CurrentRow() const;

  std::shared_ptr<TDbConnection> FConnection;
  sqlite3_stmt* FStatement = nullptr;
};

// A transaction for the lifetime of the object: rolled back unless committed. Nested
// transactions are savepoints of the outer one.
class TDbTransaction {
public:
  explicit TDbTransaction(TCompanyDatabase& database);
  ~TDbTransaction();
  TDbTransaction(const TDbTransaction&) = delete;
  TDbTransaction& operator=(const TDbTransaction&) = delete;

  void Commit();
  void Rollback();

private:
  std::shared_ptr<TDbConnection> FConnection;
  int FLevel = 0;
  bool FDone = false;
};

// The schema file parsed into its versions: each section starts with a line
// "-- version N: what it adds", N counting up from 1 without gaps.
struct TSchemaVersion {
  int Number = 0;
  std::string Title;
  std::string Sql;  // UTF-8
};

class TDbSchema {
public:
  // Raises EDatabaseError for a section out of order or a file without sections.
  static TDbSchema Parse(std::string_view text);
  // The schema compiled into this library.
  static const TDbSchema& Company();

  const std::vector<TSchemaVersion>& Versions() const { return FVersions; }
  int Latest() const { return FVersions.empty() ? 0 : FVersions.back().Number; }

private:
  std::vector<TSchemaVersion> FVersions;
};

struct TDbOpenOptions {
  // Code page of the texts callers exchange with the database; CP_UTF8 (65001) passes
  // them through unchanged.
  unsigned CodePage = 936;
  // Brings the database up to this version of the schema (0 = the latest); tests use
  // it to lay out an older database.
  int SchemaVersion = 0;
  const TDbSchema* Schema = nullptr;  // nullptr = TDbSchema::Company()
  int BusyTimeoutMs = 10000;
  // How messages name the database ("" = the file path).
  AnsiString ShownName;
};

class TCompanyDatabase {
public:
  // Opens (creating file and folders when missing) the database of a company database
  // name in the current prefix, in the code page StewardS.ini names, and brings it up to
  // date. Raises EDatabaseError for a bad name, a missing server folder setting, a file
  // that is no database, or a database newer than this library.
  static std::unique_ptr<TCompanyDatabase> Open(const AnsiString& databaseName);
  // The same on a Linux file path, with explicit options.
  static std::unique_ptr<TCompanyDatabase> OpenFile(const std::string& unixPath,
                                                    const TDbOpenOptions& options = {});

  // The Windows path of a company database name's file (the rule above); a name that
  // is empty, too long or holds anything but letters, digits, "_", "-" and inner "."
  // raises EDatabaseError.
  static AnsiString PathOf(const AnsiString& databaseName);
  // The server's package folder, where the programs' server packages lie: the key
  // "Folder" of section [Package] in StewardS.ini ("Package" under the server folder when
  // missing), with a trailing "\\".
  static AnsiString PackageFolder();
  // The server's report folder, where the report programs write their files: [Report]
  // Folder ("Report" under the server folder when missing), with a trailing "\\".
  static AnsiString ReportFolder();
  // The database code page StewardS.ini names (936 when it names none).
  static unsigned ConfiguredCodePage();

  ~TCompanyDatabase();
  TCompanyDatabase(const TCompanyDatabase&) = delete;
  TCompanyDatabase& operator=(const TCompanyDatabase&) = delete;

  // After Close every operation raises EDatabaseError; closing twice is harmless.
  void Close();
  bool IsOpen() const;
  const std::string& FileName() const;  // the Linux path
  const AnsiString& ShownName() const;  // as messages name it
  unsigned CodePage() const;
  int SchemaVersion();

  TDbStatement Prepare(std::string_view sql);
  TDbResult Query(std::string_view sql, TDbParams params = {});
  TDbResult Query(std::string_view sql, std::initializer_list<TDbValue> params) {
    return Query(sql, TDbParams(params));
  }
  bool QueryRow(std::string_view sql, TDbParams params, TDbRow& row);
  bool QueryRow(std::string_view sql, std::initializer_list<TDbValue> params, TDbRow& row) {
    return QueryRow(sql, TDbParams(params), row);
  }
  int64_t Execute(std::string_view sql, TDbParams params = {});
  int64_t Execute(std::string_view sql, std::initializer_list<TDbValue> params) {
    return Execute(sql, TDbParams(params));
  }
  // Several statements without parameters (schema scripts).
  void ExecuteScript(std::string_view sql);
  int64_t LastInsertRowId();

  // Applies the schema's versions above the database's own, each in a transaction of
  // its own; never drops what is there.
  void Migrate(const TDbSchema& schema, int upTo = 0);

  // Texts across the boundary.
  std::string ToStored(const AnsiString& text) const;
  AnsiString FromStored(std::string_view utf8) const;

private:
  friend class TDbTransaction;
  explicit TCompanyDatabase(std::shared_ptr<TDbConnection> connection);
  void CheckNotNewer(const TDbSchema& schema);
  std::shared_ptr<TDbConnection> FConnection;
};
