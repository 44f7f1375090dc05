// The scheme store: nothing is overwritten unless asked.
#include "companydb/SchemeStore.h"

#include "tests/companydb/ScratchDatabase.h"

#include <gtest/gtest.h>


namespace {

// Schemes are keyed by name, user and program, and the fifth field holds the values; index 1 of
// List is the 月报 scheme here.
TEST(SchemeStoreTest, ADuplicateIsRefusedUnlessReplacedAndRenamesKeepNamesUnique) {
  TScratchDatabase s;
  TSchemeStore store(*s.Db);
  EXPECT_EQ(store.Insert({"月报", "U1", "TAVO61", "ed01.text;", "A\r\n", "20240301"}, false), TSchemeChange::Done);
  EXPECT_EQ(store.Insert({"其他", "U1", "TAVO61", "ed01.text;", "B\r\n", "20240301"}, false), TSchemeChange::Done);
  // Without replace, a duplicate returns Exists and the stored values stay "A".
  EXPECT_EQ(store.Insert({"月报", "U1", "TAVO61", "ed01.text;", "X\r\n", "20240302"}, false), TSchemeChange::Exists);
  EXPECT_EQ(store.List("U1", "TAVO61")[1].Values, "A\r\n");
  // With replace, the same key is overwritten.
  EXPECT_EQ(store.Insert({"月报", "U1", "TAVO61", "ed01.text;", "Y\r\n", "20240302"}, true), TSchemeChange::Done);
  EXPECT_EQ(store.List("U1", "TAVO61")[1].Values, "Y\r\n");
  // Another user's scheme of the same name is another scheme.
  EXPECT_EQ(store.Insert({"月报", "U2", "TAVO61", "", "", "20240302"}, false), TSchemeChange::Done);

  // A rename onto an existing name is refused, and so is a rename of a missing scheme.
  EXPECT_EQ(store.Rename("月报", "其他", "U1", "TAVO61"), TSchemeChange::Exists);
  EXPECT_EQ(store.Rename("无此", "新", "U1", "TAVO61"), TSchemeChange::NotFound);
  EXPECT_EQ(store.Rename("月报", "年报", "U1", "TAVO61"), TSchemeChange::Done);
  EXPECT_FALSE(store.Exists("月报", "U1", "TAVO61"));
  EXPECT_EQ(store.Delete("年报", "U1", "TAVO61"), TSchemeChange::Done);
  // A second delete finds nothing, and U2's scheme is untouched.
  EXPECT_EQ(store.Delete("年报", "U1", "TAVO61"), TSchemeChange::NotFound);
  ASSERT_EQ(store.List("U1", "TAVO61").size(), 1u);
  EXPECT_EQ(store.List("U2", "TAVO61").size(), 1u);
}

}  // namespace
