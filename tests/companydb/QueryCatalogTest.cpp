/*
 * Tests TQueryCatalog::Parse on an ini-like text: "#" comments, [TABLE NUMBER MODE] headers,
 * "field = value" lines and indented continuation lines. Entries are then looked up with Find,
 * Resolve and FindSimpleSql. A table of malformed texts drives a parameterized test, and each must
 * be refused with an EDatabaseError whose message contains the expected complaint, usually naming
 * the line.
 */
#include "companydb/QueryCatalog.h"

#include "companydb/CompanyDatabase.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

TEST(QueryCatalog, ReadsEntriesWithContinuedStatements) {
  const TQueryCatalog catalog = TQueryCatalog::Parse(
      "# a comment\n"
      "[cmsmc 01 lookup]\n"
      "keys = factory\n"
      "titles = 代号 | 名称\n"
      "sql = SELECT MC001, MC002\n"
      "      FROM CMSMC WHERE MC003 = ?1\n"
      "\n"
      "[CMSMC 01 check]\n"
      "keys = warehouse\n"
      "sql = SELECT MC001 FROM CMSMC WHERE MC001 = ?1\n"
      "[X 1 simplesql]\n"
      "text =   SELECT  A FROM X  \n"
      "sql = SELECT 1\n");
  ASSERT_EQ(catalog.Entries().size(), 3u);
  // The header said "cmsmc", yet the lookup uses "CMSMC" and the stored Table is upper case.
  const TCatalogEntry* lookup = catalog.Find("CMSMC", "01", qmLookup);
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup->Table, "CMSMC");
  EXPECT_EQ(lookup->Keys, (std::vector<std::string>{"factory"}));
  // Titles split on "|" with the surrounding spaces trimmed.
  EXPECT_EQ(lookup->Titles, (std::vector<std::string>{"代号", "名称"}));
  // The indented continuation is joined to the sql with one space, and its leading spaces are
  // dropped.
  EXPECT_EQ(lookup->Sql, "SELECT MC001, MC002 FROM CMSMC WHERE MC003 = ?1");
  EXPECT_EQ(catalog.Find("CMSMC", "01", qmCheck)->Keys.size(), 1u);
  // A query stands in for a check and the other way round, a lookup for neither.
  EXPECT_EQ(catalog.Resolve("CMSMC", "01", qmQuery), catalog.Find("CMSMC", "01", qmCheck));
  EXPECT_EQ(catalog.Find("CMSMC", "02", qmCheck), nullptr);
  // Simple-SQL matching ignores how the whitespace differs: a tab matches the stored runs of
  // spaces, and the trimmed ends.
  EXPECT_NE(catalog.FindSimpleSql("SELECT A\tFROM X"), nullptr);
  EXPECT_EQ(catalog.FindSimpleSql("SELECT A FROM Y"), nullptr);
}

struct TBadCatalog {
  const char* Name;
  const char* Text;
  const char* Complaint;
};

// Prints a case by its Name in gtest messages.
std::ostream& operator<<(std::ostream& out, const TBadCatalog& c) { return out << c.Name; }

// Each Complaint only needs to appear somewhere in the message. "Twice" shows that table names
// compare without regard to case.
const TBadCatalog BadCatalogs[] = {
    {"UnknownMode", "[A 01 fetch]\nkeys =\nsql = SELECT 1\n", "line 1: unknown mode"},
    {"ShortHeader", "[A 01]\n", "line 1: [TABLE NUMBER MODE]"},
    {"Twice", "[A 01 check]\nkeys =\nsql = SELECT 1\n[a 01 check]\nkeys =\nsql = SELECT 1\n", "line 4: A 01 check appears twice"},
    {"NoSql", "[A 01 check]\nkeys = a\n", "A 01 check has no sql"},
    {"NoKeys", "[A 01 check]\nsql = SELECT 1\n", "has no keys line"},
    {"LookupWithoutTitles", "[A 01 lookup]\nkeys =\nsql = SELECT 1\n", "has no titles"},
    {"TitlesOnCheck", "[A 01 check]\nkeys =\ntitles = x\nsql = SELECT 1\n", "only a lookup has titles"},
    {"TextOutsideSimpleSql", "[A 01 check]\nkeys =\ntext = x\nsql = SELECT 1\n", "a text belongs"},
    {"SimpleSqlWithoutText", "[A 01 simplesql]\nsql = SELECT 1\n", "a text belongs"},
    {"UnknownField", "[A 01 check]\nkey = a\n", "line 2: unknown field"},
    {"FieldBeforeEntry", "keys = a\n", "line 1: a field before"},
    {"StrayIndent", "[A 01 check]\n   SELECT 1\n", "line 2: an indented line"},
    {"NoEquals", "[A 01 check]\nkeys\n", "line 2: \"field = value\""},
};

class BadCatalogTest : public ::testing::TestWithParam<TBadCatalog> {};

TEST_P(BadCatalogTest, IsRefusedNamingTheLine) {
  try {
    TQueryCatalog::Parse(GetParam().Text);
    FAIL() << "accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.find(GetParam().Complaint), AnsiString::npos) << e.Message;
  }
}

// CaseName supplies the name of each instantiated case.
INSTANTIATE_TEST_SUITE_P(Catalog, BadCatalogTest, ::testing::ValuesIn(BadCatalogs),
                         CaseName);

}  // namespace
