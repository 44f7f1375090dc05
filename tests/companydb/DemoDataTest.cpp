/*
 * Tests LayOutDemoData on fresh scratch databases with a fixed Today. The summary it returns is
 * checked against the table contents, along with the date window and the foreign keys. Further
 * tests cover identical output on repeated runs, a re-layout over existing data, a scaled line
 * count, refusal on another company's database, and text conversion by code page. Count reads one
 * integer and Dump flattens the demo tables so that two layouts can be compared as text.
 */
#include "companydb/DemoData.h"

#include "tests/companydb/ScratchDatabase.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>


namespace {

class DemoDataTest : public ::testing::Test {
protected:
  // A fixed Today keeps dates, and so whole layouts, reproducible; it is the LastDate expected
  // below.
  DemoDataTest() { Options.Today = EncodeDate(2026, 12, 11); }

  std::unique_ptr<TCompanyDatabase> Open(const char* name = "KVTDB01.db") {
    return TCompanyDatabase::OpenFile(Scratch.File(name));
  }
  static int64_t Count(TCompanyDatabase& db, const char* sql) {
    TDbRow row;
    db.QueryRow(sql, {}, row);
    // at(0) throws rather than reading past an empty row.
    return row.at(0).AsInteger();
  }
  // Everything laid out, as one text, to compare two layouts.
  static std::string Dump(TCompanyDatabase& db) {
    std::string dump;
    // Sorting on the first two columns makes the dump independent of insertion order.
    for (const char* table : {"ADMMC", "ADMMS", "CMSMB", "CMSMC", "INVMB", "INVMC", "MOCTC", "MOCTD", "CMSMQ",
                              "CMSMU", "KVTMA"})
      for (const TDbRow& row : db.Query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2").Rows) {
        // Every value, null included, is written as text with a "|" after it.
        for (const TDbValue& v : row) dump += v.AsText() + "|";
        dump += "\n";
      }
    return dump;
  }

  TScratchFolder Scratch;
  TDemoOptions Options;
};

TEST_F(DemoDataTest, LaysOutTheCompanyWithItsMasterData) {
  auto db = Open();
  const TDemoSummary s = LayOutDemoData(*db, Options);
  EXPECT_EQ(s.Factories, 2);
  EXPECT_EQ(s.Warehouses, 12);
  EXPECT_GE(s.Items, 200);
  EXPECT_EQ(s.RequisitionLines, DefaultDemoRequisitionLines);
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM MOCTD"), DefaultDemoRequisitionLines);
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM MOCTC"), s.Requisitions);
  // One main warehouse per factory.
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM (SELECT MC003 FROM CMSMC WHERE MC004 = 'Y' GROUP BY MC003 "
                       "HAVING count(*) = 1)"),
            2);
  // Approved and unapproved requisitions, every one with lines, over the last months.
  EXPECT_GT(s.ApprovedRequisitions, 0);
  // At least one requisition is left unapproved.
  EXPECT_LT(s.ApprovedRequisitions, s.Requisitions);
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM MOCTC WHERE NOT EXISTS (SELECT 1 FROM MOCTD WHERE TD001 = TC001 "
                       "AND TD002 = TC002)"),
            0);
  EXPECT_EQ(s.LastDate, "20261211");
  EXPECT_LE(s.FirstDate, "20260901");
  // Dates are yyyymmdd text, so string comparison orders them; every requisition falls between
  // 20260801 and Today.
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM MOCTC WHERE TC003 > '20261211' OR TC003 < '20260801'"), 0);
  // Requisitions come from warehouses of their factory; issued never exceeds required.
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM MOCTC JOIN CMSMC ON MC001 = TC005 WHERE MC003 <> TC004"), 0);
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM MOCTD WHERE TD006 > TD005"), 0);
  // INVMC has more rows than there are items.
  EXPECT_GT(Count(*db, "SELECT count(*) FROM INVMC"), s.Items);
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM CMSMQ WHERE MQ003 = '12'"), 3);
  TDbRow violation;
  // foreign_key_check returns rows only for violations, so no row means none.
  EXPECT_FALSE(db->QueryRow("PRAGMA foreign_key_check", {}, violation));
}

TEST_F(DemoDataTest, TheSameDayGivesTheSameRows) {
  auto a = Open("a.db");
  auto b = Open("b.db");
  LayOutDemoData(*a, Options);
  LayOutDemoData(*b, Options);
  EXPECT_EQ(Dump(*a), Dump(*b));
  // Laid out again over itself: the same rows, not twice as many.
  LayOutDemoData(*a, Options);
  EXPECT_EQ(Dump(*a), Dump(*b));
}

TEST_F(DemoDataTest, RequisitionLinesScale) {
  auto db = Open();
  // An odd count that is not a round number checks that the requested line total is met exactly.
  Options.RequisitionLines = 20001;
  const TDemoSummary s = LayOutDemoData(*db, Options);
  EXPECT_EQ(s.RequisitionLines, 20001);
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM MOCTD"), 20001);
  // Numbers are unique per type (the primary key holds) and eleven characters long.
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM MOCTC WHERE length(TC002) <> 11"), 0);
}

TEST_F(DemoDataTest, KeepsSchemesAndRefusesAnotherCompany) {
  auto db = Open();
  LayOutDemoData(*db, Options);
  // A scheme added after the first layout must survive the second.
  db->Execute("INSERT INTO GENES (NCONDITION, CREATOR, PROGRAMME) VALUES ('A', 'KVADMIN', 'TAVO61')");
  LayOutDemoData(*db, Options);
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM GENES"), 1);

  auto other = Open("other.db");
  other->Execute("INSERT INTO ADMMC (MC001, MC002) VALUES ('ACME', 'Acme')");
  // A database already holding another company is refused, and the counts below show that nothing
  // was written to it.
  EXPECT_THROW(LayOutDemoData(*other, Options), EDatabaseError);
  EXPECT_EQ(Count(*other, "SELECT count(*) FROM ADMMC"), 1);
  EXPECT_EQ(Count(*other, "SELECT count(*) FROM CMSMB"), 0);
}

TEST_F(DemoDataTest, TextsFollowTheDatabaseCodePage) {
  TDbOpenOptions big5;
  // The database is opened with code page 950 instead of the configured default.
  big5.CodePage = 950;
  auto db = TCompanyDatabase::OpenFile(Scratch.File("big5.db"), big5);
  LayOutDemoData(*db, Options);
  TDbRow row;
  ASSERT_TRUE(db->QueryRow("SELECT MB002, hex(MB002) FROM CMSMB WHERE MB001 = 'F02'", {}, row));
  // Stored as UTF-8 whatever the code page; handed out in BIG5.
  EXPECT_EQ(row[1].AsText(), "E69886E5B1B1E4BA8CE58E82");  // 昆山二厂
  // The expected BIG5 text is built by converting the literal from 936 to wide and then to 950.
  EXPECT_EQ(row[0].AsText(), WideToAnsi(AnsiToWide("昆山二厂", 936), 950));
}

}  // namespace
