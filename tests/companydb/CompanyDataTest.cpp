/*
 * Tests the company query layer on one demo database that a suite-wide setup lays out for a fixed
 * day, plus one stored scheme. A table of cases runs every catalog entry through Check, Query or
 * Lookup with keys in the client's order. A second test walks the catalog itself, so that an entry
 * without a case, or one whose statement fails to prepare, shows up. Other tests cover lookup
 * titles, refused requests, message texts, settings, the fixed setting queries of SimpleSql and
 * transfer numbering. Separate tests on their own scratch files cover variant-to-key conversion, a
 * file damaged on disk and a closed database.
 */
#include "companydb/CompanyData.h"
#include "companydb/DemoData.h"

#include "tests/companydb/ScratchDatabase.h"
#include "tests/support/CaseName.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

namespace {

// One demo database for the suite, laid out for a fixed day.
class CompanyDataTest : public ::testing::Test {
protected:
  // Runs once for all cases of the suite. The fixed day makes date-derived values such as SYS011
  // predictable.
  static void SetUpTestSuite() {
    Scratch = new TScratchFolder;
    Db = TCompanyDatabase::OpenFile(Scratch->File("KVTDB01.db")).release();
    TDemoOptions options;
    options.Today = EncodeDate(2026, 12, 11);
    LayOutDemoData(*Db, options);
    // Adds one scheme owned by KVADMIN for TAVO61, which the GENES cases look for.
    Db->Execute("INSERT INTO GENES VALUES (?1, 'KVADMIN', 'TAVO61', 'ed01.text;', ?2, '20261201')",
                {"月底方案", "F01\r\n"});
    // Data reads through Db, so teardown deletes Data first, then Db, then the folder that holds
    // the file.
    Data = new TCompanyData(*Db);
  }
  static void TearDownTestSuite() {
    delete Data;
    delete Db;
    delete Scratch;
  }

  static TScratchFolder* Scratch;
  static TCompanyDatabase* Db;
  static TCompanyData* Data;
};

TScratchFolder* CompanyDataTest::Scratch = nullptr;
TCompanyDatabase* CompanyDataTest::Db = nullptr;
TCompanyData* CompanyDataTest::Data = nullptr;

// Turns texts into key values in the given order. An empty list gives no keys.
std::vector<TDbValue> Keys(std::initializer_list<const char*> keys) {
  std::vector<TDbValue> values;
  for (const char* k : keys) values.emplace_back(k);
  return values;
}

// ---- Every catalog entry, with keys in the client's order -----------------------------

struct TCatalogCase {
  const char* Name;
  const char* Table;
  const char* Number;
  TQueryMode Mode;
  std::initializer_list<const char*> KeyList;
  int Rows;              // check: 1 found, 0 not found; lookup: the number of rows, -1 any but none
  int Column;            // of the (first) row
  const char* Expected;  // that column's text, nullptr: not compared
};

std::ostream& operator<<(std::ostream& out, const TCatalogCase& c) {
  return out << c.Table << " " << c.Number << " " << QueryModeName(c.Mode) << " (" << c.Name << ")";
}

// The KeysSwapped cases pass the same keys in another order and expect nothing found, which shows
// that key order matters.
const TCatalogCase CatalogCases[] = {
    {"ProgramName", "ADMMB", "01", qmCheck, {"TAVO61"}, 1, 0, "物料领用调拨报表"},
    {"ProgramRecordsRuns", "ADMMB", "01", qmCheck, {"TAVO61"}, 1, 4, "Y"},
    {"ProgramEnglishName", "ADMMB", "01", qmCheck, {"TAVO61"}, 1, 7, "Material Requisition Transfer Report"},
    {"ProgramMissing", "ADMMB", "01", qmCheck, {"TAVO99"}, 0, 0, nullptr},
    {"DirectQueryAllowed", "ADMMB", "11", qmCheck, {"TAVO61"}, 1, 3, "N"},
    {"DirectQueryProgramMissing", "ADMMB", "11", qmCheck, {"tavo61"}, 0, 0, nullptr},
    {"Factory", "CMSMB", "01", qmCheck, {"F01"}, 1, 0, "苏州一厂"},
    {"FactoryMissing", "CMSMB", "01", qmCheck, {"F03"}, 0, 0, nullptr},
    {"FactoriesAll", "CMSMB", "01", qmLookup, {""}, 2, 0, "F01"},
    {"FactoriesOne", "CMSMB", "01", qmLookup, {"F02"}, 1, 1, "昆山二厂"},
    {"FactoriesNone", "CMSMB", "01", qmLookup, {"F09"}, 0, 0, nullptr},
    {"MainWarehouseFlag", "CMSMC", "01", qmCheck, {"W101"}, 1, 1, "Y"},
    {"OtherWarehouseFlag", "CMSMC", "01", qmCheck, {"W205"}, 1, 1, "N"},
    {"WarehouseMissing", "CMSMC", "01", qmCheck, {"W999"}, 0, 0, nullptr},
    {"WarehousesOfFactory", "CMSMC", "01", qmLookup, {"F02"}, 6, 2, "F02"},
    {"WarehousesAll", "CMSMC", "01", qmLookup, {""}, 12, 0, "W101"},
    {"SourceWarehouses", "CMSMC", "02", qmLookup, {"F01", ""}, 6, 2, "Y"},
    {"SourceMainWarehouse", "CMSMC", "02", qmLookup, {"F01", "Y"}, 1, 0, "W101"},
    {"SourceKeysSwapped", "CMSMC", "02", qmLookup, {"Y", "F01"}, 0, 0, nullptr},
    {"TargetInFactory", "CMSMC", "04", qmCheck, {"W205", "F02", "N"}, 1, 4, "1"},
    {"TargetAfterAnotherPick", "CMSMC", "04", qmCheck, {"W205", "F02", "Y"}, 1, 4, "0"},
    {"TargetAnyFactory", "CMSMC", "04", qmCheck, {"W205", "", ""}, 1, 2, "F02"},
    {"TargetOtherFactory", "CMSMC", "04", qmCheck, {"W205", "F01", ""}, 0, 0, nullptr},
    {"TargetKeysSwapped", "CMSMC", "04", qmCheck, {"F02", "W205", ""}, 0, 0, nullptr},
    {"TargetWarehouses", "CMSMC", "05", qmLookup, {"F01"}, 6, 3, "Y"},
    {"TargetWarehousesNone", "CMSMC", "05", qmLookup, {"F09"}, 0, 0, nullptr},
    {"Requisitions", "MOCTC", "01", qmLookup, {"", ""}, -1, 0, "1101"},
    {"RequisitionsOfType", "MOCTC", "01", qmLookup, {"1102", ""}, -1, 0, "1102"},
    {"RequisitionsByNumber", "MOCTC", "01", qmLookup, {"", "20260814001"}, 2, 2, "20260814"},
    {"RequisitionByTypeAndNumber", "MOCTC", "01", qmLookup, {"1102", "20260814001"}, 1, 0, "1102"},
    {"RequisitionMissing", "MOCTC", "01", qmLookup, {"1101", "20990101001"}, 0, 0, nullptr},
    {"DocumentType", "CMSMQ", "01", qmCheck, {"1201", "12", "KVADMIN"}, 1, 0, "厂内调拨单"},
    {"DocumentTypeOfOtherKind", "CMSMQ", "01", qmCheck, {"1101", "12", "KVADMIN"}, 0, 0, nullptr},
    {"DocumentTypeWithoutRight", "CMSMQ", "01", qmCheck, {"1202", "12", "DS002"}, 0, 0, nullptr},
    {"DocumentTypeKeysSwapped", "CMSMQ", "01", qmCheck, {"12", "1201", "KVADMIN"}, 0, 0, nullptr},
    {"DocumentTypesOfAdministrator", "CMSMQ", "01", qmLookup, {"12", "KVADMIN"}, 3, 1, "厂内调拨单"},
    {"DocumentTypesOfUser", "CMSMQ", "01", qmLookup, {"12", "DS002"}, 1, 0, "1201"},
    {"DocumentTypesOfNobody", "CMSMQ", "01", qmLookup, {"12", "NOBODY"}, 0, 0, nullptr},
    {"Department", "CMSME", "01", qmCheck, {"QC001"}, 1, 0, "品管部"},
    {"DepartmentMissing", "CMSME", "01", qmCheck, {"QC009"}, 0, 0, nullptr},
    {"Departments", "CMSME", "01", qmLookup, {""}, 8, 0, "FN001"},
    {"FooterDefaults", "CMSMT", "01", qmCheck, {"TAVO61"}, 1, 0, "F001"},
    {"FooterEditable", "CMSMT", "01", qmCheck, {"TAVO61"}, 1, 1, "Y"},
    {"SignOffDefaults", "CMSMT", "01", qmCheck, {"TAVO61"}, 1, 6, "S001"},
    {"SignOffLine1", "CMSMT", "01", qmCheck, {"TAVO61"}, 1, 9, "制表："},
    {"DefaultsMissing", "CMSMT", "01", qmCheck, {"TAVO62"}, 0, 0, nullptr},
    {"SignOffText", "CMSMS", "01", qmCheck, {"2", "S001"}, 1, 1, "制表："},
    {"SignOffOfFooterKind", "CMSMS", "01", qmCheck, {"1", "S001"}, 0, 0, nullptr},
    {"Footers", "CMSMS", "01", qmLookup, {"1"}, 2, 2, "凯维特示范公司 物料管理课"},
    {"SignOffs", "CMSMS", "01", qmLookup, {"2"}, 2, 0, "S001"},
    {"WebReportSite", "CMSMA", "02", qmCheck, {""}, 1, 0, "http://127.0.0.1:8061"},
    {"SiteByCode", "CMSMA", "02", qmCheck, {"WEB01"}, 1, 1, "WEB01"},
    {"SiteMissing", "CMSMA", "02", qmCheck, {"WEB09"}, 0, 0, nullptr},
    {"Users", "KVTMA", "04", qmLookup, {}, 7, 0, "DS001"},
    {"SchemeExists", "GENES", "01", qmQuery, {"月底方案", "KVADMIN", "TAVO61"}, 1, 3, "20261201"},
    {"SchemeOfOtherUser", "GENES", "01", qmQuery, {"月底方案", "DS001", "TAVO61"}, 0, 0, nullptr},
    {"SchemeThroughCheck", "GENES", "01", qmCheck, {"月底方案", "KVADMIN", "TAVO61"}, 1, 0, "月底方案"},
};

class CatalogEntryTest : public CompanyDataTest, public ::testing::WithParamInterface<TCatalogCase> {};

// Runs the case through its mode. For lookups it also requires every row to have as many values as
// there are titles.
TEST_P(CatalogEntryTest, AnswersWithKeysInTheClientsOrder) {
  const TCatalogCase& c = GetParam();
  const std::vector<TDbValue> keys = Keys(c.KeyList);
  TDbRow row;
  int rows = 0;
  switch (c.Mode) {
    case qmCheck:
      rows = Data->Check(c.Table, c.Number, keys, row) ? 1 : 0;
      break;
    case qmQuery:
      rows = Data->Query(c.Table, c.Number, keys, row) ? 1 : 0;
      break;
    case qmLookup: {
      const TLookupResult result = Data->Lookup(c.Table, c.Number, keys);
      rows = static_cast<int>(result.Rows.size());
      if (rows) row = result.Rows[0];
      for (const TDbRow& r : result.Rows) EXPECT_EQ(r.size(), result.Titles.size());
      break;
    }
    // A simple-SQL entry takes no keys, so a case with this mode is an error in the table.
    case qmSimpleSql:
      FAIL() << "not a keyed query";
  }
  // Rows = -1 means "any but none"; the check actually demands more than one row.
  if (c.Rows < 0)
    EXPECT_GT(rows, 1);
  else
    EXPECT_EQ(rows, c.Rows);
  // The column is compared only when the case names a text and a row was found. ASSERT keeps the
  // index inside the row before it is read.
  if (c.Expected && rows > 0) {
    ASSERT_LT(static_cast<size_t>(c.Column), row.size());
    EXPECT_EQ(row[static_cast<size_t>(c.Column)].AsText(), c.Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Catalog, CatalogEntryTest, ::testing::ValuesIn(CatalogCases),
                         CaseName);

// An entry counts as covered by a case with the same table and number and the same mode. A qmQuery
// entry is covered by a case of any mode, and simple-SQL entries need no case.
TEST_F(CompanyDataTest, EveryCatalogEntryHasACaseAndRunsAgainstTheSchema) {
  for (const TCatalogEntry& e : TQueryCatalog::Company().Entries()) {
    bool covered = e.Mode == qmSimpleSql;
    for (const TCatalogCase& c : CatalogCases)
      if (e.Table == c.Table && e.Number == c.Number && (e.Mode == c.Mode || e.Mode == qmQuery))
        covered = true;
    EXPECT_TRUE(covered) << e.Name() << " has no case";
    // Statements are prepared on first use: an error in the file shows here.
    std::vector<TDbValue> keys(e.Keys.size(), TDbValue(""));
    TDbRow row;
    switch (e.Mode) {
      case qmCheck:
        EXPECT_NO_THROW(Data->Check(e.Table, e.Number, keys, row)) << e.Name();
        break;
      case qmQuery:
        EXPECT_NO_THROW(Data->Query(e.Table, e.Number, keys, row)) << e.Name();
        break;
      case qmLookup:
        EXPECT_NO_THROW(Data->Lookup(e.Table, e.Number, keys)) << e.Name();
        break;
      case qmSimpleSql: {
        TDbResult result;
        EXPECT_TRUE(Data->SimpleSql(e.Text, result)) << e.Name();
        break;
      }
    }
  }
}

// Lookup titles come in column order. The same number checks by warehouse but not by factory, and
// the table name matches regardless of case.
TEST_F(CompanyDataTest, LookupsCarryTheirTitles) {
  const TLookupResult result = Data->Lookup("CMSMC", "01", Keys({"F01"}));
  EXPECT_EQ(result.Titles, (std::vector<AnsiString>{"仓库代号", "仓库名称", "工厂代号", "主要仓库"}));
  // The same number answers a check by warehouse and a lookup by factory.
  TDbRow row;
  EXPECT_TRUE(Data->Check("CMSMC", "01", Keys({"W101"}), row));
  EXPECT_FALSE(Data->Check("CMSMC", "01", Keys({"F01"}), row));
  // Table names match in any case.
  EXPECT_TRUE(Data->Check("cmsmc", "01", Keys({"W101"}), row));
}

TEST_F(CompanyDataTest, BadRequestsRaiseClearErrors) {
  TDbRow row;
  // Returns the text of an EDatabaseError, or a marker when the call raised nothing, so each
  // expectation can search the text.
  const auto message = [&](auto call) -> std::string {
    try {
      call();
    } catch (const EDatabaseError& e) {
      return e.Message;
    }
    return "(nothing raised)";
  };
  // In order: an unknown number, too few keys, too many keys, a blob key, and a lookup with no
  // keys, each named in the message.
  EXPECT_NE(message([&] { Data->Check("CMSMC", "99", Keys({"W101"}), row); }).find("CMSMC \"99\""),
            std::string::npos);
  EXPECT_NE(message([&] { Data->Check("CMSMC", "04", Keys({"W205"}), row); }).find("takes 3 keys"),
            std::string::npos);
  EXPECT_NE(message([&] { Data->Check("CMSMC", "01", Keys({"W101", "extra"}), row); }).find("takes 1 keys"),
            std::string::npos);
  EXPECT_NE(message([&] { Data->Check("CMSMC", "01", std::vector<TDbValue>{TDbValue::Blob("x")}, row); }).find("not a text"),
            std::string::npos);
  EXPECT_NE(message([&] { Data->Lookup("CMSMB", "01", {}); }).find("takes 1 keys"), std::string::npos);
  // Padding with empty keys is what callers do; it is harmless.
  EXPECT_TRUE(Data->Check("CMSMC", "01", Keys({"W101", "", ""}), row));
  // Numbers and Null are texts like any other key.
  EXPECT_FALSE(Data->Check("CMSMB", "01", std::vector<TDbValue>{TDbValue(1)}, row));
  // A Null key becomes a text like any other and matches no factory.
  EXPECT_FALSE(Data->Check("CMSMB", "01", std::vector<TDbValue>{TDbValue()}, row));
  // A key is a value, never SQL.
  EXPECT_FALSE(Data->Check("CMSMB", "01", Keys({"F01' OR '1'='1"}), row));
  EXPECT_EQ(Data->Lookup("CMSMB", "01", Keys({"' OR 1=1 --"})).Rows.size(), 0u);
}

// Each code is a kind letter, a semicolon and digits. AnsiString(code, 1) takes the letter and
// code + 2 skips past the semicolon, so "E;000038" becomes "E" and "000038".
TEST_F(CompanyDataTest, MessagesOfEveryCodeTheClientUses) {
  const char* const codes[] = {
      "C;000001", "D;000001", "E;000001", "E;000005", "E;000006", "E;000013", "E;000015", "E;000016",
      "E;000030", "E;000032", "E;000036", "E;000037", "E;000038", "E;100007", "E;100013", "E;100051",
      "E;100082", "I;000003", "I;000004", "I;000005", "I;000008", "I;000009", "I;000010", "I;000011",
      "Q;000001", "R;100235", "R;100236", "R;200235", "W;000002", "W;000003", "W;000004", "W;000014"};
  for (const char* code : codes) {
    AnsiString text;
    EXPECT_TRUE(Data->Message(AnsiString(code, 1), AnsiString(code + 2), text)) << code;
    EXPECT_FALSE(text.empty()) << code;
    // Templates go through Format with the message's arguments.
    EXPECT_NO_THROW(Format(text, {"a", "b", "c"})) << code;
  }
  AnsiString text;
  ASSERT_TRUE(Data->Message("E", "000038", text));
  EXPECT_EQ(text, "主程序传入的参数不足，无法开启！");
  // Matching ignores the case of the kind and leading zeros of the number. "-000038" is found, but
  // "--000038", an empty number and seven digits are not.
  ASSERT_TRUE(Data->Message("e", "38", text));
  EXPECT_EQ(text, "主程序传入的参数不足，无法开启！");
  ASSERT_TRUE(Data->Message("E", "100051", text));
  EXPECT_EQ(Format(text, {"转出库"}), "转出库不存在或不属于此工厂，请重新输入！");
  EXPECT_FALSE(Data->Message("E", "999999", text));
  EXPECT_TRUE(Data->Message("E", "-000038", text));
  EXPECT_FALSE(Data->Message("E", "--000038", text));
  EXPECT_FALSE(Data->Message("E", "", text));
  EXPECT_FALSE(Data->Message("E", "1234567", text));
}

TEST_F(CompanyDataTest, SystemSettingsOfTheCompany) {
  const TSettingPairs pairs = Data->SysInfo(DemoCompanyId);
  // The map keeps one value per key, and each expected key must appear once.
  std::map<AnsiString, AnsiString> settings(pairs.begin(), pairs.end());
  for (const char* key : {"Sys001", "Sys002", "KVT002", "SYS007", "SYS008", "SYS009", "SYS010", "SYS011", "SYS026",
                          "SYS181"})
    EXPECT_EQ(settings.count(key), 1u) << key;
  EXPECT_EQ(settings["Sys001"], "1");
  EXPECT_EQ(settings["Sys002"], "/");
  EXPECT_EQ(settings["KVT002"], "凯维特示范公司");
  EXPECT_EQ(settings["SYS011"], "202611");  // the month before the layout's day
  // Setting matches keys in any case and answers empty for an unknown key. An unknown company has
  // no settings, and phrases are held per user.
  EXPECT_EQ(Data->Setting(DemoCompanyId, "sys011"), "202611");
  EXPECT_EQ(Data->Setting(DemoCompanyId, "NOPE"), "");
  EXPECT_TRUE(Data->SysInfo("KVT99").empty());
  EXPECT_EQ(Data->Phrases("KVADMIN").size(), 3u);
  EXPECT_TRUE(Data->Phrases("DS001").empty());
}

TEST_F(CompanyDataTest, SimpleSqlRunsOnlyTheFixedSettingQueries) {
  TDbResult result;
  // The fixed setting queries are accepted despite differences in whitespace.
  ASSERT_TRUE(Data->SimpleSql("SELECT MA003 FROM KVTINTMA WHERE MA001='StartupPortal' ", result));
  ASSERT_EQ(result.Rows.size(), 1u);
  EXPECT_EQ(result.Rows[0][0].AsText(), "N");
  ASSERT_TRUE(Data->SimpleSql("  SELECT MA003  FROM KVTINTMA\nWHERE MA001='Portal WS'", result));
  EXPECT_EQ(result.Rows[0][0].AsText(), "http://127.0.0.1:8062/PortalService.asmx");
  for (const char* refused :
       {"SELECT MA003 FROM KVTINTMA WHERE MA001='StartupPortal'; DELETE FROM KVTMA",
        "SELECT MA003 FROM KVTINTMA WHERE MA001='Other'", "DELETE FROM KVTMA", "select * from KVTMA", "",
        "SELECT MA003 FROM KVTINTMA WHERE MA001='StartupPortal' OR 1=1"}) {
    // result is reset before each refused text, so an empty result shows that nothing was written
    // into it.
    result = TDbResult();
    EXPECT_FALSE(Data->SimpleSql(refused, result)) << refused;
    EXPECT_TRUE(result.Rows.empty());
  }
  // Users are still answered through the catalog Lookup, not through SimpleSql.
  EXPECT_EQ(Data->Lookup("KVTMA", "04", {}).Rows.size(), 7u);
  AnsiString value;
  ASSERT_TRUE(Data->IntegrationSetting("StartupPortal", value));
  EXPECT_EQ(value, "N");
  // An unknown setting key answers false.
  EXPECT_FALSE(Data->IntegrationSetting("' OR ''='", value));
}

// Numbers are the date's digits followed by a three-digit counter: 001 first, 002 once 001 is
// stored. Types and dates count separately, and a date with dashes raises. The transaction is
// never committed.
TEST_F(CompanyDataTest, TransferNumbersRunPerTypeAndDate) {
  TDbTransaction transaction(*Db);
  EXPECT_EQ(Data->NextTransferNumber("1201", "20261211"), "20261211001");
  Db->Execute("INSERT INTO INVTA (TA001, TA002, TA003, TA005, TA006) VALUES ('1201', '20261211001', "
              "'20261211', 'W101', 'W105')");
  EXPECT_EQ(Data->NextTransferNumber("1201", "20261211"), "20261211002");
  EXPECT_EQ(Data->NextTransferNumber("1202", "20261211"), "20261211001");
  EXPECT_EQ(Data->NextTransferNumber("1201", "20261212"), "20261212001");
  EXPECT_THROW(Data->NextTransferNumber("1201", "2026-12-11"), EDatabaseError);
  // Rolled back: the suite's other cases see the demo data as laid out.
}

// Unassigned and Null give no keys, and a scalar gives one key. A one-based array gives its
// elements in order, with WideStrings and integers as text. A nested array or a two-dimensional
// array raises. VariantOfRow gives a zero-based array.
TEST(CompanyDataVariants, KeysAndRowsCrossAsTheClientSendsThem) {
  EXPECT_TRUE(DbKeysOf(Unassigned()).empty());
  EXPECT_TRUE(DbKeysOf(Null()).empty());
  EXPECT_EQ(DbKeysOf(Variant("F01")), Keys({"F01"}));
  Variant keys = VarArrayCreate({1, 3}, varVariant);
  keys.PutElement({1}, "W205");
  keys.PutElement({2}, WideString(u"F02"));
  keys.PutElement({3}, 12);
  const std::vector<TDbValue> values = DbKeysOf(keys);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[1].AsText(), "F02");
  EXPECT_EQ(values[2].AsText(), "12");
  EXPECT_THROW(DbKeysOf(VarArrayOf({VarArrayOf({1})})), EDatabaseError);
  EXPECT_THROW(DbKeysOf(VarArrayCreate({0, 1, 0, 1}, varVariant)), EDatabaseError);
  EXPECT_EQ(VarToLiteral(VariantOfRow({TDbValue("W101"), TDbValue(2.5), TDbValue()})), "[0..2: 'W101', 2.5, Null]");
}

// A company file damaged on disk: every request answers or raises EDatabaseError.
TEST(CompanyDataDamaged, RequestsOnADamagedFileRaiseInsteadOfCrashing) {
  // Lays out the demo data on a scratch file and closes it, so the data is written into the file
  // before it is damaged.
  TScratchFolder scratch;
  const std::string file = scratch.File("a.db");
  {
    auto db = TCompanyDatabase::OpenFile(file);
    TDemoOptions options;
    options.Today = EncodeDate(2026, 12, 11);
    LayOutDemoData(*db, options);
  }  // closing the last connection moves the journal into the file
  const uintmax_t size = std::filesystem::file_size(file);
  // More than 64 KiB, so all three damage runs land inside the file.
  ASSERT_GT(size, 64u * 1024);
  for (int damage = 0; damage < 3; ++damage) {
    {
      // Garbage over a run of pages past the header, a different run each time.
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      // The runs start at one quarter, one half and three quarters of the size, e.g. 100000,
      // 200000 and 300000 for 400000 bytes. The file is not restored between passes, so the damage
      // adds up.
      f.seekp(static_cast<std::streamoff>(size / 4 * static_cast<uintmax_t>(damage + 1)));
      // Writes 16384 bytes of a pattern that differs with each pass.
      for (int i = 0; i < 16384; ++i) f.put(static_cast<char>((i * 7919 + damage) & 0xFF));
    }
    int answered = 0, raised = 0;
    try {
      auto db = TCompanyDatabase::OpenFile(file);
      TCompanyData data(*db);
      for (const TCatalogEntry& e : TQueryCatalog::Company().Entries()) {
        const std::vector<TDbValue> keys(e.Keys.size(), TDbValue(""));
        try {
          TDbRow row;
          TDbResult result;
          switch (e.Mode) {
            case qmCheck:
              data.Check(e.Table, e.Number, keys, row);
              break;
            case qmQuery:
              data.Query(e.Table, e.Number, keys, row);
              break;
            case qmLookup:
              data.Lookup(e.Table, e.Number, keys);
              break;
            case qmSimpleSql:
              data.SimpleSql(e.Text, result);
              break;
          }
          // A full aggregate over MOCTD after each request makes every pass read past the damaged
          // pages.
          db->Query("SELECT count(*), sum(TD005) FROM MOCTD");
          ++answered;
        } catch (const EDatabaseError&) {
          ++raised;
        }
      }
    } catch (const EDatabaseError&) {
      // When the file cannot even be opened, every catalog entry counts as raised.
      raised = static_cast<int>(TQueryCatalog::Company().Entries().size());
    }
    // Reading every line notices the damage; every request ends in an answer or an
    // EDatabaseError, nothing else.
    EXPECT_GT(raised, 0) << "damage " << damage << " went unnoticed";
    EXPECT_EQ(answered + raised, static_cast<int>(TQueryCatalog::Company().Entries().size()));
  }
}

// An empty, never laid-out file answers "not found". After Close, Check, Lookup and Message each
// raise EDatabaseError.
TEST(CompanyDataClosed, AClosedDatabaseRaisesInsteadOfAnswering) {
  TScratchFolder scratch;
  {
    auto db = TCompanyDatabase::OpenFile(scratch.File("a.db"));
    TCompanyData data(*db);
    TDbRow row;
    EXPECT_FALSE(data.Check("CMSMB", "01", Keys({"F01"}), row));  // empty, not laid out
    db->Close();
    EXPECT_THROW(data.Check("CMSMB", "01", Keys({"F01"}), row), EDatabaseError);
    EXPECT_THROW(data.Lookup("CMSMC", "01", Keys({"F01"})), EDatabaseError);
    AnsiString text;
    EXPECT_THROW(data.Message("E", "000038", text), EDatabaseError);
  }
}

}  // namespace
