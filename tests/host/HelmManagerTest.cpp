// The host object answers the plug-in's members from the company database, writes every
// call to the journal, and lets a person (a scripted user-interface driver) pick in its
// windows.
#include "host/HelmManager.h"

#include "host/HelmCompanyData.h"
#include "host/HelmDatePickForm.h"
#include "tests/host/DemoInstallation.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/UIDriver.h"
#include "platform/win/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <tuple>
#include <memory>

namespace {

// Turns a u8 literal, which is char8_t in C++20, into a std::string of the same bytes.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class HelmManagerTest : public ::testing::Test {
protected:
  // DemoInstallation must come first so the prefix and the demo database exist before the manager
  // is registered and then created by its name.
  void SetUp() override {
    DemoInstallation();
    Journal = std::make_shared<TSessionJournal>();
    RegisterHelmManager({}, CompanyHelmData("KVTDB01"), Journal);
    Manager = CreateOleObject("HelmWorkCenter.Manager");
  }
  // Unregistering lets the next test register a fresh manager with a fresh journal under the same
  // name.
  void TearDown() override { UnregisterComFactory("HelmWorkCenter.Manager"); }

  // The validator's master-data call with its five by-reference arguments.
  bool MasterData(const char* member, const char* table, const char* query, const char* database, Variant keys,
                  Variant& row) {
    // The row goes in as the fifth argument and is read back from the array after the call, since
    // the member writes its by-reference arguments there.
    std::array<Variant, 5> args{Variant(table), Variant(query), Variant(database), std::move(keys), row};
    const bool found = Call(Get(Manager, "Com_Validator"), member, args).AsBoolean();
    row = args[4];
    return found;
  }
  Variant Counter(const char* function, Variant value) {
    // GetCounter takes the function name, its value, and a pair of company and database.
    std::array<Variant, 3> args{Variant(function), std::move(value), VarArrayOf({Variant("KVT01"), Variant("KVTDB01")})};
    return Call(Get(Manager, "Com_Counter"), "GetCounter", args);
  }

  std::shared_ptr<TSessionJournal> Journal;
  Variant Manager;
  TScriptedDriver Driver;
  TUIDriverScope Scope{&Driver};
};

TEST_F(HelmManagerTest, AnswersTheHostMembers) {
  EXPECT_EQ(Get(Manager, "VersionType").AsInteger(), 1);
  EXPECT_EQ(Get(Manager, "ProductID").AsInteger(), 1);
  EXPECT_EQ(VarType(Get(Manager, "Com_Counter")), varDispatch);
  EXPECT_EQ(VarType(Get(Manager, "Com_Validator")), varDispatch);
  EXPECT_EQ(VarType(Get(Manager, "Com_F2Window")), varDispatch);
  // The message kind matches in either case: e finds the same message that the journal test asks
  // for with E.
  EXPECT_EQ(Call(Manager, "GetMessage", {Variant("e"), Variant("000038")}).AsString(), "主程序传入的参数不足，无法开启！");
  // An unknown code answers a fallback text instead of raising, while a missing argument raises.
  EXPECT_EQ(Call(Manager, "GetMessage", {Variant("E"), Variant("999999")}).AsString(), "讯息 E;999999 未定义");
  EXPECT_THROW(Call(Manager, "GetMessage", {Variant("E")}), EOleException);
}

TEST_F(HelmManagerTest, TheFileListDescribesAFileOfThePackageFolder) {
  // The client asks with the name in lower case, which Windows paths do not mind.
  const AnsiString entry = Call(Manager, "GetFileList", {VarArrayOf({Variant("tavo61s.dll")})}).AsString();
  // The path keeps the case the client asked with, and the time is fourteen digits.
  EXPECT_THAT(entry, ::testing::MatchesRegex("<Modify>20[0-9]{12}</Modify><Path>C:\\\\KVT\\\\Server\\\\Package\\\\tavo61s\\.dll</Path>"));
  TDateTime modified = 0;
  ASSERT_TRUE(FileAge("C:\\KVT\\Server\\Package\\TAVO61S.DLL", modified));
  // substr(8, 14) skips the eight characters of <Modify> and takes the yyyymmddhhnnss time, which
  // must match the file's own age.
  EXPECT_EQ(entry.substr(8, 14), FormatDateTime("yyyymmddhhnnss", modified));
  // Only a bare name of a file in the package folder answers; another name, an empty one, a parent
  // path and a subfolder path each answer an empty text.
  for (const char* missing : {"other.dll", "", "..\\Data\\KVTDB01.db", "Package\\TAVO61S.DLL"})
    EXPECT_EQ(Call(Manager, "GetFileList", {VarArrayOf({Variant(missing)})}).AsString(), "") << missing;
}

TEST_F(HelmManagerTest, TheCounterGivesACompanysSettingsInTwoRows) {
  const Variant info = Call(Get(Manager, "Com_Counter"), "GetSysInfo", {Variant("KVT01")});
  // The answer is two-dimensional: the first dimension, 0..1, holds the names row and the values
  // row, and the second, 0..9, holds the ten settings, paired by index below.
  ASSERT_EQ(VarArrayDimCount(info), 2);
  EXPECT_EQ(VarArrayHighBound(info, 1), 1);
  ASSERT_EQ(VarArrayHighBound(info, 2), 9);
  std::map<AnsiString, AnsiString> settings;
  for (int i = 0; i <= 9; ++i) settings[VarToStr(info.GetElement({0, i}))] = VarToStr(info.GetElement({1, i}));
  EXPECT_EQ(settings["Sys001"], "1");
  EXPECT_EQ(settings["Sys002"], "/");
  EXPECT_EQ(settings["KVT002"], "凯维特示范公司");
  EXPECT_EQ(settings.count("SYS181"), 1u);
  try {
    Call(Get(Manager, "Com_Counter"), "GetSysInfo", {Variant("NOPE")});
    FAIL() << "no exception";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message, "Company NOPE does not exist in KVTDB01");
  }
}

TEST_F(HelmManagerTest, SimpleSqlAnswersOnlyTheTwoSettingsQueries) {
  // The function name matches in any case, and spaces before, between and after the words are
  // tolerated; the answer is a one-by-one array of rows.
  const Variant portal =
      Counter("SIMPLESQL", VarArrayOf({Variant("SELECT MA003 FROM KVTINTMA WHERE MA001='StartupPortal' "), Variant("MA003")}));
  EXPECT_EQ(VarToLiteral(portal), "[0..0: [0..0: 'N']]");
  EXPECT_EQ(VarToLiteral(Counter("SimpleSQL", VarArrayOf({Variant("  SELECT MA003 FROM  KVTINTMA WHERE MA001='Portal WS'"),
                                                              Variant("MA003")}))),
            "[0..0: [0..0: 'http://127.0.0.1:8062/PortalService.asmx']]");
  // Everything else is refused, never run.
  for (const char* sql : {"SELECT MA003 FROM KVTINTMA WHERE MA001='StartupPortal'; DELETE FROM KVTINTMA",
                          "SELECT MA002 FROM KVTINTMA WHERE MA001='StartupPortal'",
                          "SELECT MA003 FROM KVTINTMA WHERE MA001='startupportal'",
                          "SELECT MA003 FROM KVTINTMA WHERE MA001='StartupPortal' OR 1=1", "DROP TABLE KVTINTMA",
                          "DELETE FROM KVTINTMA", ""}) {
    // Only the two exact statements are accepted: a key in other case, another column, an appended
    // statement or condition, other statements and the empty text all raise.
    try {
      Counter("SIMPLESQL", VarArrayOf({Variant(sql), Variant("MA003")}));
      ADD_FAILURE() << sql << " was not refused";
    } catch (const EOleException& e) {
      EXPECT_THAT(e.Message, ::testing::StartsWith("SimpleSQL refuses the statement")) << sql;
    }
  }
  // Nothing was run: the settings are all still there.
  EXPECT_EQ(VarToLiteral(portal), VarToLiteral(Counter("SIMPLESQL", VarArrayOf({Variant("SELECT MA003 FROM KVTINTMA "
                                                                                         "WHERE MA001='StartupPortal'"),
                                                                                 Variant("MA003")}))));
  try {
    Counter("NEXTNUMBER", Variant());
    FAIL() << "no exception";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message, "The counter function NEXTNUMBER is not provided");
  }
}

TEST_F(HelmManagerTest, TheValidatorFindsMasterRowsByKey) {
  Variant row = Variant("before");
  // QueryData fills all eight columns of the matching ADMMB row, overwriting the text the row
  // held.
  EXPECT_TRUE(MasterData("QueryData", "ADMMB", "01", "KVTDB01", VarArrayOf({Variant("TAVO61")}), row));
  EXPECT_EQ(VarToLiteral(row), U8(u8"[0..7: '物料领用调拨报表', 'TAVO61', 'R', 'N', 'Y', 'TAV', 'TAVO61S', "
                                  u8"'Material Requisition Transfer Report']"));
  // Table and database names match in any case, and a wide-string key works like a narrow one.
  EXPECT_TRUE(MasterData("CheckValue", "admmb", "01", "kvtdb01", VarArrayOf({Variant(u"TAVO61")}), row));
  EXPECT_FALSE(MasterData("CheckValue", "ADMMB", "01", "KVTDB01", VarArrayOf({Variant("TAVO62")}), row));
  // A miss answers false and leaves the row unassigned, not as it was.
  EXPECT_TRUE(VarIsEmpty(row));
  // Keys in the catalog's order: warehouse, factory, main-warehouse flag.
  EXPECT_TRUE(MasterData("CheckValue", "CMSMC", "04", "KVTDB01",
                         VarArrayOf({Variant("W201"), Variant("F02"), Variant("Y")}), row));
  EXPECT_EQ(VarToStr(row.GetElement({1})), "二厂原料主仓");
  // The same warehouse under another factory is not found, so all three keys take part.
  EXPECT_FALSE(MasterData("CheckValue", "CMSMC", "04", "KVTDB01",
                          VarArrayOf({Variant("W201"), Variant("F01"), Variant("Y")}), row));
  // Unknown queries, missing keys, keys that are no texts and databases that cannot be
  // opened raise, naming what is wrong.
  for (auto [table, query, database] : {std::tuple{"ADMMB", "99", "KVTDB01"}, std::tuple{"ADMMB", "01", "../KVTDB01"},
                                        std::tuple{"ADMMB", "01", ""}}) {
    // An unknown query, a database name holding a path, and an empty database name each raise.
    EXPECT_THROW(MasterData("QueryData", table, query, database, VarArrayOf({Variant("TAVO61")}), row), EOleException)
        << table << " " << query << " " << database;
  }
  EXPECT_THROW(MasterData("CheckValue", "CMSMQ", "01", "KVTDB01", VarArrayOf({Variant("1101")}), row), EOleException);
  // A key that is itself an array, not a text, raises.
  EXPECT_THROW(MasterData("QueryData", "ADMMB", "01", "KVTDB01", VarArrayOf({VarArrayOf({Variant("A")})}), row),
               EOleException);

  const Variant validator = Get(Manager, "Com_Validator");
  Put(validator, "ProductID", Variant(3));
  Put(validator, "BaseLimited", Variant(u"A01"));
  EXPECT_EQ(Get(validator, "ProductID").AsInteger(), 3);
  // The wide-string type of BaseLimited survives the round trip, and VarToLiteral marks it with a
  // W before the quotes.
  EXPECT_EQ(VarToLiteral(Get(validator, "BaseLimited")), "W'A01'");
}

TEST_F(HelmManagerTest, ADatabaseThatIsNoDatabaseRaisesAndStaysAsItWas) {
  const std::string junk = "this is no database, and it stays as it is";
  // The installation is shared by the whole program, so BROKEN.db stays in the Data folder for
  // every later test.
  DemoInstallation().WriteFile("drive_c/KVT/Server/Data/BROKEN.db", junk);
  Variant row;
  try {
    MasterData("CheckValue", "CMSMC", "01", "BROKEN", VarArrayOf({Variant("W101")}), row);
    FAIL() << "no exception";
  } catch (const EOleException& e) {
    // The error names the file; its bytes are compared afterwards to show that nothing was
    // written.
    EXPECT_THAT(e.Message, ::testing::HasSubstr("BROKEN.db"));
  }
  EXPECT_EQ(DemoInstallation().ReadFile("drive_c/KVT/Server/Data/BROKEN.db"), junk);
  // The session's own database is not disturbed by it.
  EXPECT_TRUE(MasterData("CheckValue", "CMSMC", "01", "KVTDB01", VarArrayOf({Variant("W101")}), row));
}

TEST_F(HelmManagerTest, TheLookupWindowAnswersAnArrayOfTheChosenRows) {
  const Variant lookup = Get(Manager, "Com_F2Window");
  // The request holds table, query, an array of keys, a flag, a text, company and database; the
  // key F02 limits the rows to that factory.
  const Variant request = VarArrayOf({Variant("CMSMC"), Variant("01"), VarArrayOf({Variant("F02")}), Variant(false),
                                      Variant(""), Variant("KVT01"), Variant("KVTDB01")});
  // Nobody picks: the window closes without a choice.
  EXPECT_TRUE(VarIsEmpty(Call(lookup, "F2GetData", {request})));

  // The handler is matched by the form's class name; the caption carries the table and the query.
  Driver.OnModal("THelmLookupForm", [](TCustomForm* form) {
    auto* window = static_cast<THelmLookupForm*>(form);
    EXPECT_EQ(window->GetCaption(), "资料查询 [CMSMC 01]");
    ASSERT_EQ(window->lvRows->GetColumns()->Count(), 4);
    EXPECT_EQ(window->lvRows->Column(1)->GetCaption(), "仓库名称");
    // The factory's six warehouses; the first stands selected.
    ASSERT_EQ(window->lvRows->GetItems()->Count(), 6);
    window->btnOk->Click();
  });
  // One row chosen is still an array of rows.
  const Variant one = Call(lookup, "F2GetData", {request});
  // One chosen row still answers an outer array with high bound 0, whose element is the row's four
  // cells.
  ASSERT_TRUE(VarIsArray(one));
  ASSERT_EQ(VarArrayHighBound(one, 1), 0);
  EXPECT_EQ(VarToLiteral(one.GetElement({0})), U8(u8"[0..3: 'W201', '二厂原料主仓', 'F02', 'Y']"));

  // A request that is not an array raises, and so does an unknown table.
  EXPECT_THROW(Call(lookup, "F2GetData", {Variant("ADMMB")}), EOleException);
  EXPECT_THROW(Call(lookup, "F2GetData", {VarArrayOf({Variant("NOSUCH"), Variant("01"), Variant(), Variant(false),
                                                      Variant(""), Variant("KVT01"), Variant("KVTDB01")})}),
               EOleException);
}

TEST_F(HelmManagerTest, PhrasesAndDatesArePickedInTheirWindows) {
  const Variant lookup = Get(Manager, "Com_F2Window");
  Driver.OnModal("THelmLookupForm", [](TCustomForm* form) {
    auto* window = static_cast<THelmLookupForm*>(form);
    window->lvRows->ClickItem(window->lvRows->GetItems()->GetItem(1));
    window->btnOk->Click();
  });
  // GetPhrase opens a lookup window, and the phrase of the second row is the answer.
  EXPECT_EQ(Call(lookup, "GetPhrase", {Variant("KVADMIN"), Variant("KVTDB01"), Variant(0)}).AsString(), "紧急补货");

  Driver.OnModal("THelmDatePickForm", [](TCustomForm* form) {
    auto* picker = static_cast<THelmDatePickForm*>(form);
    EXPECT_EQ(picker->GetDateText(), "20240506");
    EXPECT_EQ(picker->edDate->GetText(), "113/05/06");
    // Page Down moves one month forward, from 6 May to 6 June 2024, and the answer is Gregorian
    // yyyymmdd although the picker shows era years.
    PressKey(picker->grdDays, VK_NEXT);
    picker->btnOk->Click();
  });
  const Variant era = VarArrayOf({Variant(true), Variant("20240506"), Variant("KVTDB01")});
  EXPECT_EQ(Call(lookup, "ShowInputDay", {era}).AsString(), "20240606");
  // No handler is left for the second call, so the picker closes without a choice and the answer
  // is empty; PendingModals 0 confirms that each handler was used.
  EXPECT_EQ(Call(lookup, "ShowInputDay", {era}).AsString(), "");
  EXPECT_EQ(Driver.PendingModals(), 0);
}

TEST_F(HelmManagerTest, CallHelpOpensTheSystemsHelpAtTheTopic) {
  // The argument is an array of system code and topic: the shell opens that system's .chm under a
  // Help folder, with the topic as its parameters.
  Call(Manager, "CallHelp", {VarArrayOf({Variant("TAV"), Variant("12610000")})});
  const auto opened = Driver.EventsOf(ueShellExecute);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Verb, "open");
  EXPECT_TRUE(opened[0].Text.ends_with("\\Help\\TAV.chm")) << opened[0].Text;
  EXPECT_EQ(opened[0].Parameters, "12610000");
  // An empty system code raises, and so does a shell that fails.
  EXPECT_THROW(Call(Manager, "CallHelp", {VarArrayOf({Variant(""), Variant("1")})}), EOleException);
  Driver.ShellSucceeds = false;
  EXPECT_THROW(Call(Manager, "CallHelp", {VarArrayOf({Variant("TAV"), Variant("12610000")})}), EOleException);
}

TEST_F(HelmManagerTest, EveryCallIsJournalledWithItsAnswerAndWriteBacks) {
  Call(Manager, "GetMessage", {Variant("E"), Variant("000038")});
  Variant row;
  MasterData("CheckValue", "CMSME", "01", "KVTDB01", VarArrayOf({Variant("QC001")}), row);
  EXPECT_THROW(Call(Get(Manager, "Com_Counter"), "GetSysInfo", {Variant("NOPE")}), EOleException);

  std::vector<std::string> lines;
  for (const TJournalEntry& e : Journal->Entries()) lines.push_back(ReadableLine(e));
  // Each call journals a call line and then an answer line or a raised line; reading a sub-object
  // journals as a call answering Dispatch; by-reference arguments follow the result as they were
  // after the call.
  EXPECT_THAT(lines, ::testing::ElementsAre(
                         "  call Manager.GetMessage('E', '000038')", U8(u8"    -> '主程序传入的参数不足，无法开启！'"),
                         "  call Manager.Com_Validator", "    -> Dispatch",
                         "  call Validator.CheckValue('CMSME', '01', 'KVTDB01', [0..0: 'QC001'], Unassigned)",
                         U8(u8"    -> True; by reference 'CMSME', '01', 'KVTDB01', [0..0: 'QC001'], [0..2: '品管部', "
                            u8"'QC001', '']"),
                         "  call Manager.Com_Counter", "    -> Dispatch", "  call Counter.GetSysInfo('NOPE')",
                         "    raised Company NOPE does not exist in KVTDB01"));
  // Entries 0 and 1 are the GetMessage call and its answer, so entry 2 is the Com_Validator read,
  // whose kind is get.
  EXPECT_EQ(Journal->Entries()[2].value("kind", ""), "get");
}

}  // namespace
