/*
 * Exercises TCompanyDatabase against files in a TScratchFolder. Opening a file creates or migrates
 * its schema, statements bind positional ?N values, and TDbValue kinds round-trip through SQLite
 * and through Variant. TDbTransaction nests and rolls back on scope exit unless committed, and
 * every failure surfaces as EDatabaseError. The schema tests parse small TDbSchema texts whose "--
 * version N: title" sections must count up from one, and hand them over through TDbOpenOptions.
 * The last two tests build a TTempPrefix holding registry and ini text, so that Open and PathOf
 * turn a company name into a file under the configured server folder.
 */
#include "companydb/CompanyDatabase.h"

#include "tests/companydb/ScratchDatabase.h"

#include "tests/support/TestPrefix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {


// Version 1 creates Item and version 2 adds Unit with a default, so a row written under version 1
// reads back with 'PCS' after migrating.
const char* const TwoVersions =
    "-- version 1: a table\n"
    "CREATE TABLE Item (Code TEXT PRIMARY KEY, Name TEXT);\n"
    "-- version 2: a column\n"
    "ALTER TABLE Item ADD COLUMN Unit TEXT NOT NULL DEFAULT 'PCS';\n";

// A fresh file must come up at the company schema's latest version, in WAL journal mode, with the
// KVTINTMA table present.
TEST(CompanyDatabase, CreatesTheSchemaOnFirstUseInWalMode) {
  TScratchFolder scratch;
  auto db = TCompanyDatabase::OpenFile(scratch.File("a.db"));
  EXPECT_EQ(db->SchemaVersion(), TDbSchema::Company().Latest());
  TDbRow row;
  ASSERT_TRUE(db->QueryRow("PRAGMA journal_mode", {}, row));
  EXPECT_EQ(row[0].AsText(), "wal");
  // Exactly one sqlite_master entry named KVTINTMA shows that the company schema was applied.
  ASSERT_TRUE(db->QueryRow("SELECT count(*) FROM sqlite_master WHERE name = 'KVTINTMA'", {}, row));
  EXPECT_EQ(row[0].AsInteger(), 1);
}

TEST(CompanyDatabase, BindsValuesAndConvertsTextsAtTheBoundary) {
  TScratchFolder scratch;
  auto db = TCompanyDatabase::OpenFile(scratch.File("a.db"));
  // The literal is GB text, as callers hold it; SQLite must see UTF-8.
  const AnsiString name = "凯维特示范公司";
  // Values bind by position: ?1 gets "Company", ?2 the empty text and ?3 the AnsiString name.
  db->Execute("INSERT INTO KVTINTMA (MA001, MA002, MA003) VALUES (?1, ?2, ?3)", {"Company", "", name});
  TDbRow row;
  ASSERT_TRUE(db->QueryRow("SELECT MA003, hex(MA003) FROM KVTINTMA WHERE MA001 = ?1 AND MA002 = ?2",
                           {"Company", ""}, row));
  EXPECT_EQ(row[0].AsText(), name);
  // hex() reports the bytes SQLite actually stored, so this checks the conversion on writing apart
  // from the conversion back done by AsText above.
  EXPECT_EQ(row[1].AsText(), "E587AFE7BBB4E789B9E7A4BAE88C83E585ACE58FB8");
  // A key is only ever a value: quotes in it find nothing and break nothing.
  EXPECT_FALSE(db->QueryRow("SELECT MA003 FROM KVTINTMA WHERE MA001 = ?1", {"' OR 1=1 --"}, row));
}

TEST(CompanyDatabase, ValueKindsRoundTrip) {
  TScratchFolder scratch;
  auto db = TCompanyDatabase::OpenFile(scratch.File("a.db"));
  // The columns have no declared type, so each one keeps the storage class of whatever value is
  // bound to it.
  db->ExecuteScript("CREATE TABLE T (A, B, C, D, E)");
  db->Execute("INSERT INTO T VALUES (?1, ?2, ?3, ?4, ?5)",
              {TDbValue(), int64_t(1) << 40, 2.5, "x", TDbValue::Blob(std::string("\0\1\2", 3))});
  const TDbResult result = db->Query("SELECT * FROM T");
  ASSERT_EQ(result.Rows.size(), 1u);
  EXPECT_EQ(result.Columns, (std::vector<AnsiString>{"A", "B", "C", "D", "E"}));
  const TDbRow& r = result.Rows[0];
  EXPECT_TRUE(r[0].IsNull());
  EXPECT_EQ(r[1].AsInteger(), int64_t(1) << 40);
  EXPECT_EQ(r[2].AsReal(), 2.5);
  EXPECT_EQ(r[3].AsText(), "x");
  EXPECT_EQ(r[4].Kind(), TDbValue::dkBlob);
  EXPECT_EQ(r[4].Bytes(), std::string("\0\1\2", 3));
  // Passing through Variant keeps all 64 bits: the literal is the full 1099511627776.
  EXPECT_EQ(VarToLiteral(r[1].ToVariant()), "1099511627776");
  EXPECT_EQ(TDbValue::FromVariant(r[4].ToVariant()), r[4]);
  // An empty blob stays a blob through Variant and does not collapse into null or empty text.
  EXPECT_EQ(TDbValue::FromVariant(TDbValue::Blob("").ToVariant()), TDbValue::Blob(""));
  // A boolean Variant becomes the integer 1.
  EXPECT_EQ(TDbValue::FromVariant(Variant(true)).AsInteger(), 1);
  EXPECT_TRUE(TDbValue::FromVariant(Unassigned()).IsNull());
  // An array Variant matches no TDbValue kind and is refused.
  EXPECT_THROW(TDbValue::FromVariant(VarArrayOf({1, 2})), EDatabaseError);
}

// Trace: outer inserts 1; the first inner scope inserts 2 without committing, so 2 is undone; the
// second inner commits 3, which survives only because outer also commits; the dropped
// transaction's 4 is rolled back. Rows 1 and 3 remain.
TEST(CompanyDatabase, TransactionsRollBackUnlessCommittedAndNest) {
  TScratchFolder scratch;
  auto db = TCompanyDatabase::OpenFile(scratch.File("a.db"));
  db->ExecuteScript("CREATE TABLE T (A INTEGER)");
  {
    TDbTransaction outer(*db);
    db->Execute("INSERT INTO T VALUES (1)");
    {
      TDbTransaction inner(*db);
      db->Execute("INSERT INTO T VALUES (2)");
    }  // the inner one is undone
    {
      TDbTransaction inner(*db);
      db->Execute("INSERT INTO T VALUES (3)");
      inner.Commit();
    }
    outer.Commit();
  }
  {
    TDbTransaction dropped(*db);
    db->Execute("INSERT INTO T VALUES (4)");
  }
  const TDbResult result = db->Query("SELECT A FROM T ORDER BY A");
  ASSERT_EQ(result.Rows.size(), 2u);
  EXPECT_EQ(result.Rows[0][0].AsInteger(), 1);
  EXPECT_EQ(result.Rows[1][0].AsInteger(), 3);
}

TEST(CompanyDatabase, TwoConnectionsShareTheFile) {
  TScratchFolder scratch;
  auto writer = TCompanyDatabase::OpenFile(scratch.File("a.db"));
  // Two separate connections on one file; the writer's open transaction must not block the reader.
  auto reader = TCompanyDatabase::OpenFile(scratch.File("a.db"));
  TDbTransaction transaction(*writer);
  writer->Execute("INSERT INTO KVTINTMA (MA001, MA003) VALUES ('K', 'V')");
  // A reader goes on reading the last committed state while the writer holds its lock.
  TDbRow row;
  EXPECT_FALSE(reader->QueryRow("SELECT MA003 FROM KVTINTMA", {}, row));
  transaction.Commit();
  // The insert becomes visible to the reader only after Commit.
  EXPECT_TRUE(reader->QueryRow("SELECT MA003 FROM KVTINTMA", {}, row));
}

// The host and the server daemon may both be the first to open a new company database.
TEST(CompanyDatabase, ConnectionsOpeningANewFileAtOnceAgreeOnItsSchema) {
  TScratchFolder scratch;
  const std::string file = scratch.File("a.db");
  // opened counts the threads that saw the latest schema. Each thread writes only its own errors
  // slot, and an empty slot means no exception.
  std::atomic<int> opened{0};
  std::vector<std::string> errors(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < errors.size(); ++t)
    threads.emplace_back([&, t] {
      try {
        auto db = TCompanyDatabase::OpenFile(file);
        if (db->SchemaVersion() == TDbSchema::Company().Latest()) ++opened;
        // Distinct keys let all four inserts succeed, and the final count of 4 shows that none was
        // lost.
        db->Execute("INSERT INTO KVTINTMA (MA001) VALUES (?1)", {static_cast<int>(t)});
      } catch (const Exception& e) {
        errors[t] = e.Message;
      }
    });
  for (std::thread& t : threads) t.join();
  for (const std::string& e : errors) EXPECT_EQ(e, "");
  EXPECT_EQ(opened, 4);
  auto db = TCompanyDatabase::OpenFile(file);
  TDbRow row;
  db->QueryRow("SELECT count(*) FROM KVTINTMA", {}, row);
  EXPECT_EQ(row[0].AsInteger(), 4);
}

TEST(CompanyDatabase, MigratesAnOlderDatabaseKeepingItsRows) {
  TScratchFolder scratch;
  const TDbSchema schema = TDbSchema::Parse(TwoVersions);
  TDbOpenOptions options;
  options.Schema = &schema;
  // The open stops after version 1 even though the schema has two versions.
  options.SchemaVersion = 1;
  {
    auto old = TCompanyDatabase::OpenFile(scratch.File("a.db"), options);
    EXPECT_EQ(old->SchemaVersion(), 1);
    old->Execute("INSERT INTO Item (Code, Name) VALUES ('A1', 'bolt')");
  }
  // With SchemaVersion 0 the open goes to version 2, the last in the schema, as the next
  // expectation shows.
  options.SchemaVersion = 0;
  auto db = TCompanyDatabase::OpenFile(scratch.File("a.db"), options);
  EXPECT_EQ(db->SchemaVersion(), 2);
  TDbRow row;
  ASSERT_TRUE(db->QueryRow("SELECT Code, Name, Unit FROM Item", {}, row));
  EXPECT_EQ(row[0].AsText(), "A1");
  // The row written under version 1 picks up the column default added by version 2.
  EXPECT_EQ(row[2].AsText(), "PCS");
}

TEST(CompanyDatabase, TheCompanySchemaBringsAFirstVersionDatabaseUpToDate) {
  TScratchFolder scratch;
  TDbOpenOptions options;
  // Without options.Schema the company schema is used, capped here at version 1.
  options.SchemaVersion = 1;
  {
    auto old = TCompanyDatabase::OpenFile(scratch.File("a.db"), options);
    ASSERT_EQ(old->SchemaVersion(), 1);
    old->Execute("INSERT INTO CMSMB (MB001, MB002) VALUES ('F01', ?1)", {"苏州一厂"});
  }
  // A default open migrates the version-1 file to the latest company version, keeping its CMSMB
  // row.
  auto db = TCompanyDatabase::OpenFile(scratch.File("a.db"));
  EXPECT_EQ(db->SchemaVersion(), TDbSchema::Company().Latest());
  TDbRow row;
  ASSERT_TRUE(db->QueryRow("SELECT MB002 FROM CMSMB WHERE MB001 = 'F01'", {}, row));
  EXPECT_EQ(row[0].AsText(), "苏州一厂");
  ASSERT_TRUE(db->QueryRow("SELECT count(*) FROM ADMMG", {}, row));
  // After the upgrade ADMMG holds more than 30 rows.
  EXPECT_GT(row[0].AsInteger(), 30);
}

TEST(CompanyDatabase, AFailingVersionLeavesTheDatabaseAtTheLastGoodOne) {
  TScratchFolder scratch;
  // Version 3 first creates Extra and then fails on a table that does not exist.
  const TDbSchema schema = TDbSchema::Parse(std::string(TwoVersions) +
                                            "-- version 3: broken\n"
                                            "CREATE TABLE Extra (A);\n"
                                            "ALTER TABLE Missing ADD COLUMN B;\n");
  TDbOpenOptions options;
  options.Schema = &schema;
  try {
    TCompanyDatabase::OpenFile(scratch.File("a.db"), options);
    FAIL() << "version 3 cannot apply";
  } catch (const EDatabaseError& e) {
    // The message names the failing version with its title, and also the missing table.
    EXPECT_NE(e.Message.find("Schema version 3 (broken)"), AnsiString::npos) << e.Message;
    EXPECT_NE(e.Message.find("Missing"), AnsiString::npos) << e.Message;
  }
  const TDbSchema good = TDbSchema::Parse(TwoVersions);
  options.Schema = &good;
  auto db = TCompanyDatabase::OpenFile(scratch.File("a.db"), options);
  EXPECT_EQ(db->SchemaVersion(), 2);
  TDbRow row;
  db->QueryRow("SELECT count(*) FROM sqlite_master WHERE name = 'Extra'", {}, row);
  // Extra is absent, so the partly applied version 3 was undone and the file stayed at version 2.
  EXPECT_EQ(row[0].AsInteger(), 0);
}

TEST(CompanyDatabase, ANewerDatabaseIsRefusedAndLeftAlone) {
  TScratchFolder scratch;
  const TDbSchema two = TDbSchema::Parse(TwoVersions);
  TDbOpenOptions options;
  options.Schema = &two;
  TCompanyDatabase::OpenFile(scratch.File("a.db"), options);
  const TDbSchema one = TDbSchema::Parse("-- version 1: a table\nCREATE TABLE Item (Code TEXT PRIMARY KEY, Name TEXT);\n");
  options.Schema = &one;
  // The file is at version 2 but this schema knows only version 1, so the open is refused.
  EXPECT_THROW(TCompanyDatabase::OpenFile(scratch.File("a.db"), options), EDatabaseError);
  options.Schema = &two;
  // Reopening with the full schema still finds version 2, so the refused open changed nothing.
  EXPECT_EQ(TCompanyDatabase::OpenFile(scratch.File("a.db"), options)->SchemaVersion(), 2);
}

TEST(CompanyDatabase, SchemaSectionsMustCountUpFromOne) {
  // The three refused texts have, in turn, no version header, a first section numbered 2, and a
  // gap from 1 to 3.
  EXPECT_THROW(TDbSchema::Parse("CREATE TABLE A (B);\n"), EDatabaseError);
  EXPECT_THROW(TDbSchema::Parse("-- version 2: x\nCREATE TABLE A (B);\n"), EDatabaseError);
  EXPECT_THROW(TDbSchema::Parse("-- version 1: x\n-- version 3: y\n"), EDatabaseError);
  const TDbSchema schema = TDbSchema::Parse(TwoVersions);
  ASSERT_EQ(schema.Versions().size(), 2u);
  // Versions()[1] is the second section, whose title is the text after the colon.
  EXPECT_EQ(schema.Versions()[1].Title, "a column");
}

TEST(CompanyDatabase, ErrorsAreClearAndNeverCrash) {
  TScratchFolder scratch;
  {
    // The file is long enough to be taken for a database, so the refusal must come from its
    // content, not its size.
    std::ofstream(scratch.File("junk.db")) << "this is no database, but it is long enough to look like one......";
  }
  EXPECT_THROW(TCompanyDatabase::OpenFile(scratch.File("junk.db")), EDatabaseError);
  // A missing folder is not created; the open fails instead.
  EXPECT_THROW(TCompanyDatabase::OpenFile(scratch.File("missing/folder/a.db")), EDatabaseError);

  auto db = TCompanyDatabase::OpenFile(scratch.File("a.db"));
  try {
    db->Query("SELECT * FROM NoSuchTable");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.find("NoSuchTable"), AnsiString::npos) << e.Message;
  }
  // Two parameters with one value is an error and not a silent null.
  EXPECT_THROW(db->Query("SELECT ?1, ?2", {"only one"}), EDatabaseError);
  // Only one statement per call is accepted.
  EXPECT_THROW(db->Query("SELECT 1; SELECT 2"), EDatabaseError);
  // MA001 may not be null.
  EXPECT_THROW(db->Execute("INSERT INTO KVTINTMA (MA001) VALUES (NULL)"), EDatabaseError);
  // The foreign keys hold: a setting of a company that does not exist is refused.
  EXPECT_THROW(db->Execute("INSERT INTO ADMMS (MS001, MS002) VALUES ('NONE', 'Sys001')"), EDatabaseError);

  // The statement is prepared before Close, to show that it cannot be used afterwards.
  TDbStatement kept = db->Prepare("SELECT count(*) FROM KVTINTMA");
  db->Close();
  // A second Close on an already closed database raises nothing.
  db->Close();
  EXPECT_FALSE(db->IsOpen());
  try {
    db->Query("SELECT 1");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.find("closed"), AnsiString::npos) << e.Message;
  }
  EXPECT_THROW(kept.Query(), EDatabaseError);
  // Starting a transaction on a closed database throws as well.
  EXPECT_THROW(TDbTransaction{*db}, EDatabaseError);
}

TEST(CompanyDatabase, OpensByNameUnderTheServerFolder) {
  // The registry text supplies ServerPath and platform.ini supplies code page 936.
  TTempPrefix prefix({{"system.reg",
                       "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward]\n\"ServerPath\"=\"C:\\\\KVT\\\\Server\"\n"},
                      {"platform.ini", "[Platform]\nACP=936\n"}});
  // The path is ServerPath, then Data, then the name with ".db" added.
  EXPECT_EQ(TCompanyDatabase::PathOf("KVTDB01"), "C:\\KVT\\Server\\Data\\KVTDB01.db");
  EXPECT_EQ(TCompanyDatabase::ConfiguredCodePage(), 936u);
  auto db = TCompanyDatabase::Open("KVTDB01");
  // Open creates the file; inside the prefix, drive C lives under drive_c.
  EXPECT_TRUE(prefix.Exists("drive_c/KVT/Server/Data/KVTDB01.db"));
  EXPECT_EQ(db->CodePage(), 936u);

  // StewardS.ini in the server folder overrides both the folder (PathOf no longer adds Data) and
  // the code page.
  prefix.WriteFile("drive_c/KVT/Server/StewardS.ini",
                   "[CodePage]\nDBCodePage=950\n[Company Database]\nFolder=D:\\Company\n");
  EXPECT_EQ(TCompanyDatabase::PathOf("KVTDB01"), "D:\\Company\\KVTDB01.db");
  EXPECT_EQ(TCompanyDatabase::ConfiguredCodePage(), 950u);
  // Refused names include the empty name, dot names, either path separator, a drive prefix, a
  // leading or trailing dot, and a space.
  for (const char* bad : {"", "..", "..\\x", "a/b", "a\\b", "C:x", ".hidden", "name.", "a b"})
    EXPECT_THROW(TCompanyDatabase::PathOf(bad), EDatabaseError) << bad;
}

TEST(CompanyDatabase, WithoutAServerFolderTheNameCannotBeOpened) {
  TTempPrefix prefix({{"system.reg", "REGEDIT4\n"}, {"platform.ini", "[Platform]\nACP=936\n"}});
  try {
    // No ServerPath value in the registry, so the message names ServerPath.
    TCompanyDatabase::Open("KVTDB01");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.find("ServerPath"), AnsiString::npos) << e.Message;
  }
}

}  // namespace
