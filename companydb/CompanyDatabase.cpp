/*
 * Keeps one SQLite file per company database behind a TDbConnection that the database object, its
 * statements and its transactions share. Close nulls the handle, so later Prepare, Start and Run
 * calls raise through Handle. Texts enter and leave in the configured code page but are stored as
 * UTF-8: Start converts while binding and CurrentRow converts while reading. Open finds the file
 * through the registry's server folder and StewardS.ini. OpenFile then checks that the file is a
 * database, turns on WAL and foreign keys, and migrates it through the schema's numbered versions,
 * each version in its own transaction.
 */
#include "companydb/CompanyDatabase.h"

#include "companydb/EmbeddedFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Files.h"
#include "platform/win/Prefix.h"
#include "platform/win/Profile.h"
#include "platform/win/Registry.h"
#include "platform/win/Windows.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>

struct TDbConnection {
  sqlite3* Db = nullptr;
  std::string FileName;
  AnsiString ShownName;  // in messages: the Windows path when opened by name
  // OpenFile always overwrites this from its options.
  unsigned CodePage = 936;
  // Counts the TDbTransaction levels that are open. A transaction begun at depth 0 issues BEGIN
  // IMMEDIATE; deeper ones become savepoints named after their depth.
  int TransactionDepth = 0;

  ~TDbConnection() {
    if (Db) sqlite3_close_v2(Db);
  }
  // Used by Prepare, Start, Run and LastInsertRowId, so every one of them raises once Close has
  // run.
  sqlite3* Handle() const {
    if (!Db) throw EDatabaseError("The company database " + ShownName + " is closed");
    return Db;
  }
  [[noreturn]] void Fail(const std::string& what) const {
    // sqlite3_errmsg describes the most recent failed call on the handle, so Fail has to follow
    // the failure before any other call replaces the message.
    const char* message = Db ? sqlite3_errmsg(Db) : "no connection";
    throw EDatabaseError("Company database " + ShownName + ": " + what + ": " + message);
  }
  void Check(int rc, const std::string& what) const {
    // SQLITE_DONE and SQLITE_ROW count as success, so both bind and step results can pass through
    // Check.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(what);
  }
  // sqlite3_exec can run several statements separated by semicolons but binds no values. Its own
  // error text is preferred and must be released with sqlite3_free.
  void Run(const char* sql) const {
    char* error = nullptr;
    if (sqlite3_exec(Handle(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : sqlite3_errmsg(Db);
      sqlite3_free(error);
      throw EDatabaseError("Company database " + ShownName + ": " + sql + ": " + message);
    }
  }
};

const char* EDatabaseError::ClassName() const { return "EDatabaseError"; }

namespace {

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Codes and numbers are ASCII, which needs no conversion; most texts that cross are.
std::string ToUtf8(std::string_view text, unsigned codePage) {
  // ASCII bytes read the same in UTF-8 and in the supported code pages, so they are copied as they
  // are. Other text is converted through UTF-16. FromUtf8 does the reverse.
  if (codePage == CP_UTF8 || IsAscii(text)) return std::string(text);
  return WideToAnsi(AnsiToWide(AnsiString(text), codePage), CP_UTF8);
}

AnsiString FromUtf8(std::string_view utf8, unsigned codePage) {
  if (codePage == CP_UTF8 || IsAscii(utf8)) return AnsiString(utf8);
  return WideToAnsi(AnsiToWide(AnsiString(utf8), CP_UTF8), codePage);
}

// The first line of a statement, enough to say which one failed.
std::string Brief(std::string_view sql) {
  while (!sql.empty() && (sql.front() == ' ' || sql.front() == '\n')) sql.remove_prefix(1);
  // Without a newline, end is npos and the cap of 120 characters limits the text.
  const size_t end = sql.find('\n');
  std::string s(sql.substr(0, std::min<size_t>(end, 120)));
  return s;
}

}  // namespace

// ---- TDbValue -------------------------------------------------------------------------

TDbValue TDbValue::Blob(std::string bytes) {
  TDbValue v;
  v.FKind = dkBlob;
  v.FBytes = std::move(bytes);
  return v;
}

// Null gives "", integers give decimal text, and reals give the shortest text that reads back the
// same value (2.5 gives "2.5"). Text and blob values return their bytes unchanged.
AnsiString TDbValue::AsText() const {
  switch (FKind) {
    case dkNull:
      return "";
    case dkInteger:
      return std::to_string(FInteger);
    case dkReal: {
      char buffer[32];
      const auto r = std::to_chars(buffer, buffer + sizeof buffer, FReal);
      return AnsiString(buffer, r.ptr);
    }
    case dkText:
    case dkBlob:
      return FBytes;
  }
  return "";
}

namespace {

// A number of type T from a stored value: numbers convert, a text must be the whole
// number, anything else raises.
template <typename T>
T NumberOf(TDbValue::TKind kind, int64_t integer, double real, const std::string& bytes, const char* what) {
  // A real becomes an integer through llround, so 2.5 becomes 3. A text must parse completely:
  // "42" gives 42, while "42 " and "" raise. Null and blob values always raise, and only a text
  // value is quoted in the message.
  switch (kind) {
    case TDbValue::dkInteger:
      return static_cast<T>(integer);
    case TDbValue::dkReal:
      if constexpr (std::is_integral_v<T>)
        return static_cast<T>(std::llround(real));
      else
        return real;
    case TDbValue::dkText: {
      T v = 0;
      const auto r = std::from_chars(bytes.data(), bytes.data() + bytes.size(), v);
      if (r.ec == std::errc() && r.ptr == bytes.data() + bytes.size()) return v;
      break;
    }
    case TDbValue::dkNull:
    case TDbValue::dkBlob:
      break;
  }
  throw EDatabaseError("'" + (kind == TDbValue::dkText ? bytes : std::string()) + "' is not " + what);
}

}  // namespace

int64_t TDbValue::AsInteger() const { return NumberOf<int64_t>(FKind, FInteger, FReal, FBytes, "an integer"); }

double TDbValue::AsReal() const { return NumberOf<double>(FKind, FInteger, FReal, FBytes, "a number"); }

Variant TDbValue::ToVariant() const {
  switch (FKind) {
    case dkNull:
      return Null();
    case dkInteger:
      // Integers that fit 32 bits become int, and larger ones become a 64-bit variant.
      if (FInteger >= INT32_MIN && FInteger <= INT32_MAX) return Variant(static_cast<int>(FInteger));
      return Variant(static_cast<long long>(FInteger));
    case dkReal:
      return Variant(FReal);
    case dkText:
      return Variant(FBytes);
    case dkBlob: {
      // The upper bound is size minus one, so an empty blob gives bounds 0..-1.
      Variant bytes = VarArrayCreate({0, static_cast<int>(FBytes.size()) - 1}, varByte);
      for (size_t i = 0; i < FBytes.size(); ++i)
        bytes[static_cast<int>(i)] = Variant(static_cast<unsigned char>(FBytes[i]));
      return bytes;
    }
  }
  return Null();
}

TDbValue TDbValue::FromVariant(const Variant& v) {
  const TVarType type = VarType(v);
  if (type == varEmpty || type == varNull) return TDbValue();
  // Byte arrays are tested before the general array check so that a one-dimensional byte array
  // becomes a blob. A byte array of more dimensions falls through and raises as an array.
  if (type == (varArray | varByte)) {
    std::string bytes;
    if (VarArrayDimCount(v) == 1) {
      for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i)
        bytes += static_cast<char>(v.GetElement({i}).AsInteger());
      return Blob(std::move(bytes));
    }
  }
  if (VarIsArray(v) || type == varDispatch)
    throw EDatabaseError("A " + VarTypeAsText(type) + " cannot be stored in the company database");
  // Booleans are tested before VarIsOrdinal and stored as 1 or 0. Dates are stored as their double
  // value, and anything else is stored as its string.
  if (type == varBoolean) return TDbValue(v.AsBoolean() ? 1 : 0);
  if (VarIsOrdinal(v)) return TDbValue(v.AsInt64());
  if (VarIsFloat(v) || type == varDate) return TDbValue(v.AsDouble());
  return TDbValue(v.AsString());
}

// ---- TDbStatement ---------------------------------------------------------------------

TDbStatement::TDbStatement(std::shared_ptr<TDbConnection> connection, sqlite3_stmt* statement)
    : FConnection(std::move(connection)), FStatement(statement) {}

TDbStatement::TDbStatement(TDbStatement&& other) noexcept
    : FConnection(std::move(other.FConnection)), FStatement(other.FStatement) {
  // The source keeps neither statement nor connection, so Start on it raises "moved away" and its
  // destructor finalizes nothing.
  other.FStatement = nullptr;
}

TDbStatement& TDbStatement::operator=(TDbStatement&& other) noexcept {
  if (this != &other) {
    // The statement this object held is finalized before it takes over the other one.
    if (FStatement) sqlite3_finalize(FStatement);
    FConnection = std::move(other.FConnection);
    FStatement = other.FStatement;
    other.FStatement = nullptr;
  }
  return *this;
}

TDbStatement::~TDbStatement() {
  if (FStatement) sqlite3_finalize(FStatement);
}

int TDbStatement::ParameterCount() const { return FStatement ? sqlite3_bind_parameter_count(FStatement) : 0; }

void TDbStatement::Start(TDbParams params) {
  if (!FConnection || !FStatement) throw EDatabaseError("The statement was moved away");
  FConnection->Handle();
  // Resetting and clearing first lets a statement that was left part-way, or that failed earlier,
  // be run again with a clean set of values.
  sqlite3_reset(FStatement);
  sqlite3_clear_bindings(FStatement);
  const int expected = sqlite3_bind_parameter_count(FStatement);
  if (static_cast<int>(params.size()) != expected)
    throw EDatabaseError("Company database " + FConnection->ShownName + ": the statement \"" +
                         Brief(sqlite3_sql(FStatement)) + "\" takes " + std::to_string(expected) +
                         " values, " + std::to_string(params.size()) + " were given");
  for (int i = 0; i < expected; ++i) {
    const TDbValue& p = params[static_cast<size_t>(i)];
    int rc = SQLITE_OK;
    switch (p.Kind()) {
      case TDbValue::dkNull:
        rc = sqlite3_bind_null(FStatement, i + 1);
        break;
      case TDbValue::dkInteger:
        rc = sqlite3_bind_int64(FStatement, i + 1, p.AsInteger());
        break;
      case TDbValue::dkReal:
        rc = sqlite3_bind_double(FStatement, i + 1, p.AsReal());
        break;
      case TDbValue::dkText: {
        // The converted text lives only until the end of this case, so SQLITE_TRANSIENT makes
        // SQLite copy it. Parameter indexes start at 1.
        const std::string utf8 = ToUtf8(p.Bytes(), FConnection->CodePage);
        rc = sqlite3_bind_text(FStatement, i + 1, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        break;
      }
      case TDbValue::dkBlob:
        rc = sqlite3_bind_blob(FStatement, i + 1, p.Bytes().data(), static_cast<int>(p.Bytes().size()),
                               SQLITE_TRANSIENT);
        break;
    }
    FConnection->Check(rc, "binding value " + std::to_string(i + 1));
  }
}

bool TDbStatement::Step() {
  const int rc = sqlite3_step(FStatement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The SQL text is captured before the reset, and the reset leaves the statement ready for the
  // next Start. Fail never returns.
  const std::string sql = Brief(sqlite3_sql(FStatement));
  sqlite3_reset(FStatement);
  FConnection->Fail("\"" + sql + "\"");
}

TDbRow TDbStatement::CurrentRow() const {
  const int count = sqlite3_column_count(FStatement);
  TDbRow row;
  row.reserve(static_cast<size_t>(count));
  for (int c = 0; c < count; ++c) {
    switch (sqlite3_column_type(FStatement, c)) {
      case SQLITE_INTEGER:
        row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(FStatement, c)));
        break;
      case SQLITE_FLOAT:
        row.emplace_back(sqlite3_column_double(FStatement, c));
        break;
      case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(FStatement, c));
        const std::string_view utf8(text, static_cast<size_t>(sqlite3_column_bytes(FStatement, c)));
        // Stored text is converted back into the connection's code page.
        row.emplace_back(FromUtf8(utf8, FConnection->CodePage));
        break;
      }
      case SQLITE_BLOB: {
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(FStatement, c));
        // A zero-length blob can come back as a null pointer, which is replaced by an empty
        // string.
        row.push_back(TDbValue::Blob(
            std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(FStatement, c)))));
        break;
      }
      default:
        row.emplace_back();
        break;
    }
  }
  return row;
}

TDbResult TDbStatement::Query(TDbParams params) {
  Start(params);
  TDbResult result;
  const int count = sqlite3_column_count(FStatement);
  // Column names are read before stepping, so a query with no rows still reports them.
  for (int c = 0; c < count; ++c) result.Columns.emplace_back(sqlite3_column_name(FStatement, c));
  while (Step()) result.Rows.push_back(CurrentRow());
  // The reset ends the statement's read, so a statement kept in a cache does not hold the database
  // open for reading between calls.
  sqlite3_reset(FStatement);
  return result;
}

bool TDbStatement::QueryRow(TDbParams params, TDbRow& row) {
  Start(params);
  const bool found = Step();
  if (found) row = CurrentRow();
  // Any rows after the first are discarded by the reset.
  sqlite3_reset(FStatement);
  return found;
}

int64_t TDbStatement::Execute(TDbParams params) {
  Start(params);
  while (Step()) {
  }
  sqlite3_reset(FStatement);
  // sqlite3_changes64 reports the rows changed by the most recent INSERT, UPDATE or DELETE that
  // completed on the connection.
  return sqlite3_changes64(FConnection->Db);
}

// ---- TDbTransaction -------------------------------------------------------------------

TDbTransaction::TDbTransaction(TCompanyDatabase& database) : FConnection(database.FConnection) {
  FLevel = FConnection->TransactionDepth;
  // BEGIN IMMEDIATE takes the write lock at once. For example, an outer transaction begins at
  // depth 0 and an inner one issues "SAVEPOINT level1", leaving the depth at 2.
  if (FLevel == 0)
    FConnection->Run("BEGIN IMMEDIATE");
  else
    FConnection->Run(("SAVEPOINT level" + std::to_string(FLevel)).c_str());
  ++FConnection->TransactionDepth;
}

// A transaction that was neither committed nor rolled back is rolled back here. Errors are
// swallowed because a destructor must not throw.
TDbTransaction::~TDbTransaction() {
  if (FDone) return;
  try {
    Rollback();
  } catch (const Exception&) {
    // The connection was closed under the transaction; SQLite rolled it back.
  }
}

void TDbTransaction::Commit() {
  if (FDone) throw EDatabaseError("The transaction has already ended");
  // The transaction is marked ended and the depth lowered before COMMIT runs, so a failed COMMIT
  // still counts as ended and the destructor does not retry it.
  FDone = true;
  --FConnection->TransactionDepth;
  if (FLevel == 0)
    FConnection->Run("COMMIT");
  else
    FConnection->Run(("RELEASE level" + std::to_string(FLevel)).c_str());
}

void TDbTransaction::Rollback() {
  if (FDone) return;
  FDone = true;
  --FConnection->TransactionDepth;
  // A closed connection has nothing to roll back.
  if (!FConnection->Db) return;
  if (FLevel == 0) {
    // SQLite can already have rolled back after certain errors, and then ROLLBACK would fail;
    // autocommit being on shows that case.
    if (!sqlite3_get_autocommit(FConnection->Db)) FConnection->Run("ROLLBACK");
  } else {
    const std::string name = "level" + std::to_string(FLevel);
    // ROLLBACK TO keeps the savepoint open, so RELEASE is needed to remove it.
    FConnection->Run(("ROLLBACK TO " + name + "; RELEASE " + name).c_str());
  }
}

// ---- TDbSchema ------------------------------------------------------------------------

TDbSchema TDbSchema::Parse(std::string_view text) {
  // A section starts at a "-- version N" line, and N must be one more than the section before it.
  // The title follows after colons and spaces, so "-- version 2: add phrases" gives version 2 with
  // the title "add phrases". Lines before the first marker are ignored, and every later line is
  // added to the current section's SQL.
  TDbSchema schema;
  constexpr std::string_view marker = "-- version ";
  size_t pos = 0;
  int line = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view current = text.substr(pos, end - pos);
    ++line;
    if (current.starts_with(marker)) {
      std::string_view rest = current.substr(marker.size());
      int number = 0;
      const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), number);
      const int expected = schema.Latest() + 1;
      if (r.ec != std::errc() || number != expected)
        throw EDatabaseError("Schema line " + std::to_string(line) + ": version " + std::to_string(expected) +
                             " expected, found \"" + std::string(current) + "\"");
      rest = rest.substr(static_cast<size_t>(r.ptr - rest.data()));
      while (!rest.empty() && (rest.front() == ':' || rest.front() == ' ')) rest.remove_prefix(1);
      schema.FVersions.push_back({number, std::string(rest), ""});
    } else if (!schema.FVersions.empty()) {
      schema.FVersions.back().Sql.append(current).push_back('\n');
    }
    pos = end + 1;
  }
  if (schema.FVersions.empty()) throw EDatabaseError("The schema has no \"-- version 1\" section");
  return schema;
}

const TDbSchema& TDbSchema::Company() {
  // A function-local static, so the embedded schema is parsed only once, on first use.
  static const TDbSchema schema = Parse(CompanySchemaText());
  return schema;
}

// ---- TCompanyDatabase -----------------------------------------------------------------

namespace {

const char* const StewardKey = "Software\\KVT\\Steward";

// ServerPath under HKEY_LOCAL_MACHINE decides every folder below; when it is missing or empty, the
// call raises.
AnsiString ServerFolder() {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  AnsiString path;
  if (reg.OpenKeyReadOnly(StewardKey)) {
    path = reg.ReadString("ServerPath");
    reg.CloseKey();
  }
  if (path.empty())
    throw EDatabaseError(
        "The server folder is not set up: HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward has no ServerPath");
  return IncludeTrailingPathDelimiter(path);
}

AnsiString StewardSValue(const AnsiString& serverFolder, const char* section, const char* key,
                         const char* defaultValue) {
  // The buffer limits a value to what fits in 1024 bytes, and the value is trimmed.
  char buffer[1024];
  GetPrivateProfileString(section, key, defaultValue, buffer, sizeof buffer,
                          (serverFolder + "StewardS.ini").c_str());
  return Trim(AnsiString(buffer));
}

bool HasDrive(const AnsiString& folder) {
  // Accepts a drive path such as "D:\Data" or a UNC path starting with two backslashes.
  return (folder.size() >= 2 && folder[1] == ':') || folder.starts_with("\\\\");
}

// A folder StewardS.ini names (defaultFolder when it names none), under the server folder
// unless it has a drive of its own; with a trailing delimiter.
AnsiString ServerSubFolder(const char* section, const char* defaultFolder) {
  // With the server folder "C:\KVT\Server\" and no Folder entry, "Data" gives
  // "C:\KVT\Server\Data\". "\Data" loses its leading backslash and gives the same result, while
  // "D:\Data" is kept as it is.
  const AnsiString server = ServerFolder();
  AnsiString folder = StewardSValue(server, section, "Folder", defaultFolder);
  if (folder.empty()) folder = defaultFolder;
  if (!HasDrive(folder)) folder = server + (folder.front() == '\\' ? folder.substr(1) : folder);
  return IncludeTrailingPathDelimiter(folder);
}

}  // namespace

AnsiString TCompanyDatabase::PathOf(const AnsiString& databaseName) {
  // Only letters, digits, "_", "-" and dots that are neither at the ends nor doubled are allowed,
  // so the name stays a single file name inside the data folder. "BENCHDB" gives the data folder
  // plus "BENCHDB.db", while ".x", "x.", "a..b" and "a\b" raise.
  bool valid = !databaseName.empty() && databaseName.size() <= 64 && databaseName.front() != '.' &&
               databaseName.back() != '.';
  for (unsigned char c : databaseName)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) valid = false;
  if (databaseName.find("..") != AnsiString::npos) valid = false;
  if (!valid)
    throw EDatabaseError("\"" + databaseName +
                         "\" is not a company database name (letters, digits, \"_\", \"-\" and inner \".\" only)");
  return ServerSubFolder("Company Database", "Data") + databaseName + ".db";
}

AnsiString TCompanyDatabase::PackageFolder() { return ServerSubFolder("Package", "Package"); }

AnsiString TCompanyDatabase::ReportFolder() { return ServerSubFolder("Report", "Report"); }

unsigned TCompanyDatabase::ConfiguredCodePage() {
  const AnsiString value = StewardSValue(ServerFolder(), "CodePage", "DBCodePage", "936");
  unsigned codePage = 936;
  // from_chars reads the leading digits and ignores any trailing text. A value that is not a
  // number, or a code page that cannot convert "a", falls back to 936.
  const auto r = std::from_chars(value.data(), value.data() + value.size(), codePage);
  if (r.ec != std::errc() || AnsiToWide("a", codePage).empty()) return 936;
  return codePage;
}

std::unique_ptr<TCompanyDatabase> TCompanyDatabase::Open(const AnsiString& databaseName) {
  const AnsiString path = PathOf(databaseName);
  const AnsiString folder = ExtractFilePath(path);
  // The data folder is created when missing, so that SQLite can create the file in it.
  if (!DirectoryExists(folder) && !ForceDirectories(folder))
    throw EDatabaseError("Cannot create the folder " + folder + " of the company database");
  TDbOpenOptions options;
  options.CodePage = ConfiguredCodePage();
  options.ShownName = path;
  return OpenFile(WinPathToUnix(path), options);
}

std::unique_ptr<TCompanyDatabase> TCompanyDatabase::OpenFile(const std::string& unixPath,
                                                             const TDbOpenOptions& options) {
  auto connection = std::make_shared<TDbConnection>();
  connection->FileName = unixPath;
  connection->ShownName = options.ShownName.empty() ? AnsiString(unixPath) : options.ShownName;
  connection->CodePage = options.CodePage;
  // SQLITE_OPEN_CREATE creates a missing file. If opening fails after the handle was allocated,
  // the connection's destructor closes it when the exception discards the connection.
  const int rc = sqlite3_open_v2(unixPath.c_str(), &connection->Db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = connection->Db ? sqlite3_errmsg(connection->Db) : sqlite3_errstr(rc);
    throw EDatabaseError("Cannot open the company database " + connection->ShownName + ": " + message);
  }
  // The busy timeout lets a locked write wait instead of failing at once, and extended result
  // codes give more detailed error messages.
  sqlite3_busy_timeout(connection->Db, options.BusyTimeoutMs);
  sqlite3_extended_result_codes(connection->Db, 1);
  // Reading the header tells a foreign file from a database before anything is written.
  if (sqlite3_exec(connection->Db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK)
    throw EDatabaseError("Cannot open the company database " + connection->ShownName + ": " +
                         sqlite3_errmsg(connection->Db));
  // WAL mode and foreign-key enforcement must be set per connection, before migration runs.
  connection->Run("PRAGMA journal_mode=WAL");
  connection->Run("PRAGMA foreign_keys=ON");
  std::unique_ptr<TCompanyDatabase> database(new TCompanyDatabase(connection));
  database->Migrate(options.Schema ? *options.Schema : TDbSchema::Company(), options.SchemaVersion);
  return database;
}

TCompanyDatabase::TCompanyDatabase(std::shared_ptr<TDbConnection> connection)
    : FConnection(std::move(connection)) {}

TCompanyDatabase::~TCompanyDatabase() { Close(); }

void TCompanyDatabase::Close() {
  if (!FConnection->Db) return;
  // Statements still held elsewhere keep the handle as a zombie until they go; they
  // refuse to run from now on.
  sqlite3_close_v2(FConnection->Db);
  // A null Db is what IsOpen, Handle and Rollback test.
  FConnection->Db = nullptr;
}

bool TCompanyDatabase::IsOpen() const { return FConnection->Db != nullptr; }
const std::string& TCompanyDatabase::FileName() const { return FConnection->FileName; }
const AnsiString& TCompanyDatabase::ShownName() const { return FConnection->ShownName; }
unsigned TCompanyDatabase::CodePage() const { return FConnection->CodePage; }

int TCompanyDatabase::SchemaVersion() {
  TDbRow row;
  // user_version starts at 0 in a new file, and Migrate sets it after each version.
  QueryRow("PRAGMA user_version", {}, row);
  return static_cast<int>(row.at(0).AsInteger());
}

TDbStatement TCompanyDatabase::Prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused, as the catalog
  // caches do.
  const int rc = sqlite3_prepare_v3(FConnection->Handle(), sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &statement, &tail);
  if (rc != SQLITE_OK) FConnection->Fail("\"" + Brief(sql) + "\"");
  // Text holding only whitespace or comments gives no statement.
  if (!statement) throw EDatabaseError("Company database " + FConnection->ShownName + ": empty statement");
  const std::string_view rest(tail, static_cast<size_t>(sql.data() + sql.size() - tail));
  // Only whitespace and semicolons may follow the first statement, so "SELECT 1; SELECT 2" raises
  // instead of silently running only the first.
  if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
    sqlite3_finalize(statement);
    throw EDatabaseError("Company database " + FConnection->ShownName + ": one statement expected in \"" +
                         Brief(sql) + "\"");
  }
  return TDbStatement(FConnection, statement);
}

TDbResult TCompanyDatabase::Query(std::string_view sql, TDbParams params) { return Prepare(sql).Query(params); }

bool TCompanyDatabase::QueryRow(std::string_view sql, TDbParams params, TDbRow& row) {
  return Prepare(sql).QueryRow(params, row);
}

int64_t TCompanyDatabase::Execute(std::string_view sql, TDbParams params) { return Prepare(sql).Execute(params); }

// Multi-statement text runs here without values, which is how schema scripts are applied.
void TCompanyDatabase::ExecuteScript(std::string_view sql) { FConnection->Run(std::string(sql).c_str()); }

int64_t TCompanyDatabase::LastInsertRowId() { return sqlite3_last_insert_rowid(FConnection->Handle()); }

void TCompanyDatabase::Migrate(const TDbSchema& schema, int upTo) {
  CheckNotNewer(schema);
  // An upTo of zero or less means the latest version. For example, with versions 1 to 5, a file at
  // version 2 and upTo 4, versions 1 and 2 are skipped, 3 and 4 run, and 5 waits.
  const int target = upTo > 0 ? std::min(upTo, schema.Latest()) : schema.Latest();
  for (const TSchemaVersion& version : schema.Versions()) {
    if (version.Number > target) break;
    // Another process may be bringing the same file up to date: the version is read
    // again under the write lock.
    TDbTransaction transaction(*this);
    const int current = SchemaVersion();
    // Continuing destroys the transaction without a commit, which rolls back an empty transaction.
    if (current >= version.Number) continue;
    if (current != version.Number - 1)
      throw EDatabaseError("Company database " + FConnection->ShownName + " is at schema version " +
                           std::to_string(current) + "; version " + std::to_string(version.Number) +
                           " cannot follow it");
    try {
      ExecuteScript(version.Sql);
    } catch (const EDatabaseError& e) {
      throw EDatabaseError("Schema version " + std::to_string(version.Number) + " (" + version.Title +
                           "): " + e.Message);
    }
    // The version number is set in the same transaction as its script, so a failed script leaves
    // the number unchanged and the destructor rolls the script back.
    ExecuteScript("PRAGMA user_version = " + std::to_string(version.Number));
    transaction.Commit();
  }
}

void TCompanyDatabase::CheckNotNewer(const TDbSchema& schema) {
  // A file at a newer version than the schema raises before any transaction starts, so the file is
  // left unchanged.
  const int current = SchemaVersion();
  if (current > schema.Latest())
    throw EDatabaseError("Company database " + FConnection->ShownName + " has schema version " +
                         std::to_string(current) + ", newer than this program's " +
                         std::to_string(schema.Latest()) + "; it is left as it is");
}

// Converts from the connection's code page to the UTF-8 that is stored, as the catalog texts are;
// FromStored does the reverse.
std::string TCompanyDatabase::ToStored(const AnsiString& text) const { return ToUtf8(text, FConnection->CodePage); }

AnsiString TCompanyDatabase::FromStored(std::string_view utf8) const { return FromUtf8(utf8, FConnection->CodePage); }
