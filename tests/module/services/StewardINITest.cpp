/*
 * Checks the client and server configuration classes TStewardIniC and TStewardIniS against
 * installations built on disk. Each test sets up a TTempPrefix holding a registry export,
 * platform.ini and optional ini files, constructs the class and compares its fields, so
 * construction itself must leave a loaded object. Table-driven cases run each installation through
 * construction and then an explicit Load(), which must give the same lists again. Further tests
 * cover reloading after files change, the words that turn call-back on, MakeAbsolutePath folder
 * resolution, and which members exist when TAVO_LEGACY is defined.
 */
#include "module/services/StewardINI.h"

#include "module/services/SQLSa.h"
#include "platform/rtl/Classes.h"
#include "platform/win/Prefix.h"
#include "tests/support/TestPrefix.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace {

using TFiles = std::map<std::string, std::string>;

// Keys of the prefix's file map; files under drive_c are what the classes see as C:\, as the
// expected IniFileName C:\KVT\Client\StewardC.ini shows.
const std::string RegFile = "system.reg";
const std::string PlatformFile = "platform.ini";
const std::string ClientIni = "drive_c/KVT/Client/StewardC.ini";
const std::string ServerIni = "drive_c/KVT/Server/StewardS.ini";

// The installation key with the given REGEDIT4 value lines.
std::string Reg(const std::string& values) {
  // The values must already be REGEDIT4 value lines joined by CRLF, with backslashes and quotes
  // escaped; the appended CRLF ends the key with a blank line.
  return "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward]\r\n" + values + "\r\n";
}

const std::string SharedInstallation = Reg(
    "\"ClientPath\"=\"C:\\\\KVT\\\\Client\\\\\"\r\n"
    "\"ServerPath\"=\"C:\\\\KVT\\\\Server\\\\\"\r\n"
    "\"ProfileType\"=\"0\"");

// Same folders without trailing backslashes and with ProfileType 1; ClientPath is still expected
// to end in a backslash, and the ini is looked up under Profile\<UserName>.
const std::string PerUserInstallation = Reg(
    "\"ClientPath\"=\"C:\\\\KVT\\\\Client\"\r\n"
    "\"ServerPath\"=\"C:\\\\KVT\\\\Server\"\r\n"
    "\"ProfileType\"=\"1\"");

// ACP sets the system code page the classes report (936 and 950 come back as written, 1252 as 437
// in the WesternSystem case); UserName=wang picks the per-user profile folder.
std::string Platform(int acp) {
  return "[Platform]\r\nACP=" + std::to_string(acp) + "\r\nUserName=wang\r\n";
}

// Every line, the last included, ends in CRLF.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

// Flattens a string list to one line for comparison, items joined by |; an empty list gives the
// empty string, which is what failed loads expect.
std::string Joined(const TStrings& list) {
  std::string text;
  for (int i = 0; i < list.Count(); ++i) text += (i ? "|" : "") + list[i];
  return text;
}

// ---- The client -----------------------------------------------------------------------

struct TClientCase {
  const char* Label;
  TFiles Files;
  // What the explicit Load() after construction must return; it can be false with an empty
  // ErrorCode, as for an installation with a ServerPath but no ClientPath.
  bool Loaded;
  const char* ErrorCode;
  const char* ServerList;  // VarToLiteral
  const char* ProfileType;
  const char* ProfilePath;
  const char* UserName;
  // The empty string here also means ClientPath must be empty.
  const char* IniFileName;
  const char* CodePages;  // system/interface/database
  int UIConvertMode;
  int DBConvertMode;
  const char* WorkDLLPaths;  // lines joined by "|"
};

// Lets gtest print a failing parameter by its label instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const TClientCase& c) { return os << c.Label; }

// Server list when the ini names no host: a 2-row array, names in row 0 and ports in row 1, here
// one host with the default port 211.
const char* const LocalServer = "[0..1, 0..0: ('127.0.0.1'), (211)]";
const char* const SharedIni = "C:\\KVT\\Client\\StewardC.ini";
const char* const ClientPackages = "C:\\KVT\\Client\\C_PKG\\";

// ComputerName is split at ';': blanks around names are trimmed, a trailing empty entry is
// dropped, an empty entry between two names keeps its place, and every name gets ServerPort, or
// 211 when that is missing or not a number (21x). A value with no name left, empty or ' ; ', fails
// with E;000016 and leaves ServerList Unassigned, though [WorkDLLPath] is still read.
const TClientCase ClientCases[] = {
    {"NoServerInformationSection",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)},
      {ClientIni, Lines({"[Client Components]", "LangType=CHS"})}},
     true, "", LocalServer, "0", "C:\\KVT\\Client\\", "Default", SharedIni, "936/936/936", 0, 0,
     ClientPackages},
    {"MissingIniFileGivesDefaults",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)}},
     true, "", LocalServer, "0", "C:\\KVT\\Client\\", "Default", SharedIni, "936/936/936", 0, 0,
     ClientPackages},
    {"TwoServersWithTrailingSemicolon",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)},
      {ClientIni,
       Lines({"[Server Information]", "ComputerName= 10.1.1.5;10.1.1.6; ", "ServerPort=212"})}},
     true, "", "[0..1, 0..1: ('10.1.1.5', '10.1.1.6'), (212, 212)]", "0", "C:\\KVT\\Client\\",
     "Default", SharedIni, "936/936/936", 0, 0, ClientPackages},
    {"EmptyEntryKeepsItsPlace",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)},
      {ClientIni, Lines({"[Server Information]", "ComputerName=kvtap1;;kvtap3"})}},
     true, "", "[0..1, 0..2: ('kvtap1', '', 'kvtap3'), (211, 211, 211)]", "0",
     "C:\\KVT\\Client\\", "Default", SharedIni, "936/936/936", 0, 0, ClientPackages},
    {"PortThatIsNoNumberIsTheDefault",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)},
      {ClientIni, Lines({"[Server Information]", "ComputerName=kvtap1", "ServerPort=21x"})}},
     true, "", "[0..1, 0..0: ('kvtap1'), (211)]", "0", "C:\\KVT\\Client\\", "Default",
     SharedIni, "936/936/936", 0, 0, ClientPackages},
    {"EmptyComputerName",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)},
      {ClientIni, Lines({"[Server Information]", "ComputerName=", "[WorkDLLPath]", "P1=Pkg"})}},
     false, "E;000016", "Unassigned", "0", "C:\\KVT\\Client\\", "Default", SharedIni,
     "936/936/936", 0, 0, "C:\\KVT\\Client\\Pkg\\"},
    {"SemicolonOnlyComputerName",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)},
      {ClientIni, Lines({"[Server Information]", "ComputerName= ; "})}},
     false, "E;000016", "Unassigned", "0", "C:\\KVT\\Client\\", "Default", SharedIni,
     "936/936/936", 0, 0, ClientPackages},
    {"PerUserProfileWithoutItsOwnIni",
     {{RegFile, PerUserInstallation}, {PlatformFile, Platform(936)},
      {ClientIni, Lines({"[Server Information]", "ComputerName=shared-ap"})},
      {"drive_c/KVT/Client/Profile/li/StewardC.ini",
       Lines({"[Server Information]", "ComputerName=li-ap"})}},
     true, "", "[0..1, 0..0: ('shared-ap'), (211)]", "1", "C:\\KVT\\Client\\", "wang", SharedIni,
     "936/936/936", 0, 0, ClientPackages},
    {"PerUserProfileWithItsOwnIni",
     {{RegFile, PerUserInstallation}, {PlatformFile, Platform(936)},
      {ClientIni, Lines({"[Server Information]", "ComputerName=shared-ap"})},
      {"drive_c/KVT/Client/Profile/wang/StewardC.ini",
       Lines({"[Server Information]", "ComputerName=wang-ap"})}},
     true, "", "[0..1, 0..0: ('wang-ap'), (211)]", "1", "C:\\KVT\\Client\\Profile\\wang\\", "wang",
     "C:\\KVT\\Client\\Profile\\wang\\StewardC.ini", "936/936/936", 0, 0, ClientPackages},
    {"WorkDLLPathKinds",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)},
      {ClientIni, Lines({"[WorkDLLPath]", "Path1=D:\\Packages", "Path2=\\Common",
                         "Path3=Reports\\", "Path4=", "Path5=\\\\fs01\\kvt\\pkg",
                         "Path6=Pkg淺"})}},
     true, "", LocalServer, "0", "C:\\KVT\\Client\\", "Default", SharedIni, "936/936/936", 0, 0,
     "D:\\Packages\\|C:\\KVT\\Client\\Common\\|C:\\KVT\\Client\\Reports\\|C:\\KVT\\Client\\|"
     "\\\\fs01\\kvt\\pkg\\|C:\\KVT\\Client\\Pkg淺\\"},
    {"WesternSystem",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(1252)},
      {ClientIni, Lines({"[Client Components]", "LangType=ENG"})}},
     true, "", LocalServer, "0", "C:\\KVT\\Client\\", "Default", SharedIni, "437/437/936", 0, 0,
     ClientPackages},
    {"TraditionalSystemWithSimplifiedInterface",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(950)},
      {ClientIni, Lines({"[CodePage]", "UICodePage=936", "DBCodePage=950"})}},
     true, "", LocalServer, "0", "C:\\KVT\\Client\\", "Default", SharedIni, "950/936/950", 4, 1,
     ClientPackages},
    {"TraditionalInterfaceOnSimplifiedData",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)},
      {ClientIni, Lines({"[CodePage]", "UICodePage=950", "DBCodePage=936"})}},
     true, "", LocalServer, "0", "C:\\KVT\\Client\\", "Default", SharedIni, "936/950/936", 2, 2,
     ClientPackages},
    {"TraditionalSystemDefaultsToItsOwnInterface",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(950)}},
     true, "", LocalServer, "0", "C:\\KVT\\Client\\", "Default", SharedIni, "950/950/936", 2, 2,
     ClientPackages},
    {"UnknownInterfaceCodePageIsTakenAsWritten",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)},
      {ClientIni, Lines({"[CodePage]", "UICodePage=1252", "DBCodePage=950"})}},
     true, "", LocalServer, "0", "C:\\KVT\\Client\\", "Default", SharedIni, "936/1252/950", 0, 0,
     ClientPackages},
    {"MissingRegistryKey",
     {{RegFile, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\KVT]\r\n"},
      {PlatformFile, Platform(950)},
      {ClientIni, Lines({"[Server Information]", "ComputerName=kvtap1"})}},
     false, "E;000015", "Unassigned", "0", "", "Default", "", "950/950/936", 2, 2, ""},
    {"NoRegistryAtAll",
     {{PlatformFile, Platform(936)}},
     false, "E;000015", "Unassigned", "0", "", "Default", "", "936/936/936", 0, 0, ""},
    {"ClientPathOfTheWrongType",
     {{RegFile, Reg("\"ClientPath\"=dword:00000001")}, {PlatformFile, Platform(936)}},
     false, "E;000015", "Unassigned", "0", "", "Default", "", "936/936/936", 0, 0, ""},
    {"MalformedRegistryFile",
     {{RegFile, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward\r\n\"ClientPath\"=\r\n"},
      {PlatformFile, Platform(936)}},
     false, "E;000015", "Unassigned", "0", "", "Default", "", "936/936/936", 0, 0, ""},
    {"ServerOnlyInstallation",
     {{RegFile, Reg("\"ServerPath\"=\"C:\\\\KVT\\\\Server\\\\\"\r\n\"ProfileType\"=\"1\"")},
      {PlatformFile, Platform(936)}},
     false, "", "Unassigned", "1", "", "Default", "", "936/936/936", 0, 0, ""},
};

class ClientConfig : public testing::TestWithParam<TClientCase> {};

TEST_P(ClientConfig, LoadsTheInstallation) {
  const TClientCase& c = GetParam();
  TTempPrefix prefix(c.Files);
  TStewardIniC ini;
  // Code pages joined as system/interface/database. The database page defaults to 936 and the
  // interface page to the system page. Expected convert modes follow the pair: 950 system with 936
  // interface and 950 data gives 4 and 1; 950 interface over 936 data gives 2 and 2 in both cases
  // where it occurs; equal pages, or a 1252 interface page, give 0 and 0.
  const std::string codePages = ini.SystemCodePage + "/" + ini.UICodePage + "/" + ini.DBCodePage;

  // A missing key, no registry file, a ClientPath stored as a DWORD or a key header without its
  // closing bracket all fail with E;000015, leaving ServerList Unassigned and the paths and work
  // list empty; code pages and convert modes are still set, as the 950 case shows.
  EXPECT_EQ(ini.ErrorCode, c.ErrorCode);
  EXPECT_EQ(VarToLiteral(ini.ServerList), c.ServerList);
  // ClientPath gets a trailing backslash even when the registry value has none, as in the per-user
  // installation.
  EXPECT_EQ(ini.ClientPath, *c.IniFileName ? "C:\\KVT\\Client\\" : "");
  EXPECT_EQ(ini.ProfileType, c.ProfileType);
  // With ProfileType 1 the folder Profile\<UserName> under the client folder becomes ProfilePath
  // and supplies the ini only when a StewardC.ini exists there; a file for another user (li) is
  // ignored and the shared ini is read instead.
  EXPECT_EQ(ini.ProfilePath, c.ProfilePath);
  EXPECT_EQ(ini.UserName, c.UserName);
  EXPECT_EQ(ini.IniFileName, c.IniFileName);
  EXPECT_EQ(codePages, c.CodePages);
  EXPECT_EQ(ini.UIConvertMode, c.UIConvertMode);
  EXPECT_EQ(ini.DBConvertMode, c.DBConvertMode);
  // Each [WorkDLLPath] value, in file order and whatever its key, is resolved against the client
  // folder and given a trailing backslash: a drive path or network share is kept, a leading
  // backslash or relative name is appended, an empty value gives the client folder itself. Any
  // such section replaces the default C_PKG folder.
  EXPECT_EQ(Joined(*ini.WorkDLLPaths), c.WorkDLLPaths);
  // Loading again reads the same installation the same way.
  EXPECT_EQ(ini.Load(), c.Loaded);
  EXPECT_EQ(VarToLiteral(ini.ServerList), c.ServerList);
  EXPECT_EQ(Joined(*ini.WorkDLLPaths), c.WorkDLLPaths);
}

// Names each instance after its Label, so labels must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Installations, ClientConfig, testing::ValuesIn(ClientCases),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(ClientConfig, ReadsEveryKeyOfTheFile) {
  TTempPrefix prefix({{RegFile, SharedInstallation},
                      {PlatformFile, Platform(936)},
                      {ClientIni, Lines({"[Client Components]", "LangType=CHT",
                                         "[ProductVersion]", "Version=9.0.2",
                                         "[UserDefine]", "CreateGifBeforeSendEF=N",
                                         "[Server Information]", "SupportCallBack=Yes",
                                         "ComputerName=kvtap1", "ServerPort=2110",
                                         "[TaskMessageCenter Setting]", "AutoCheckNewMsg=0",
                                         "CheckInterval=5", "PopupMsg=0", "LoginCheck=1"})}});
  TStewardIniC ini;
  EXPECT_EQ(ini.ErrorCode, "");
  EXPECT_EQ(ini.LangType, "CHT");
  EXPECT_EQ(ini.Version, "9.0.2");
  EXPECT_TRUE(ini.SupportCallBack);
  EXPECT_EQ(VarToLiteral(ini.ServerList), "[0..1, 0..0: ('kvtap1'), (2110)]");
#ifndef TAVO_LEGACY
  EXPECT_EQ(ini.CreateGifBeforeSendEF, "N");
  EXPECT_EQ(ini.AutoCheckNewMsg, "0");
  EXPECT_EQ(ini.CheckInterval, "5");
  EXPECT_EQ(ini.PopupMsg, "0");
  EXPECT_EQ(ini.LoginCheck, "1");
#endif
}

// An ini that exists but is empty gives LangType ENG, no version, call-back off, and the
// message-center values Y, 1, 1, 1 and 0.
TEST(ClientConfig, DefaultsOfAnEmptyFile) {
  TTempPrefix prefix(
      {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)}, {ClientIni, ""}});
  TStewardIniC ini;
  EXPECT_EQ(ini.LangType, "ENG");
  EXPECT_EQ(ini.Version, "");
  EXPECT_FALSE(ini.SupportCallBack);
#ifndef TAVO_LEGACY
  EXPECT_EQ(ini.CreateGifBeforeSendEF, "Y");
  EXPECT_EQ(ini.AutoCheckNewMsg, "1");
  EXPECT_EQ(ini.CheckInterval, "1");
  EXPECT_EQ(ini.PopupMsg, "1");
  EXPECT_EQ(ini.LoginCheck, "0");
#endif
}

// One object is reused across loads, so Load must re-read the files rather than keep what an
// earlier load found.
TEST(ClientConfig, EveryLoadSeesTheInstallationAsItIsNow) {
  TTempPrefix prefix({{RegFile, SharedInstallation},
                      {PlatformFile, Platform(936)},
                      {ClientIni, Lines({"[Server Information]", "ComputerName=kvtap1"})}});
  TStewardIniC ini;
  ASSERT_EQ(VarToLiteral(ini.ServerList), "[0..1, 0..0: ('kvtap1'), (211)]");

  // Rewriting only the client ini is picked up by the next Load with no other step.
  prefix.WriteFile(ClientIni, Lines({"[Server Information]", "ComputerName=kvtap2;kvtap3"}));
  EXPECT_TRUE(ini.Load());
  EXPECT_EQ(VarToLiteral(ini.ServerList), "[0..1, 0..1: ('kvtap2', 'kvtap3'), (211, 211)]");

  // Nothing of the earlier installation may survive a load that fails.
  prefix.WriteFile(RegFile, "REGEDIT4\r\n");
  // The registry rewrite is followed by ReloadPrefix before Load, which the ini rewrite did
  // without; the file now holds no key at all.
  ReloadPrefix();
  EXPECT_FALSE(ini.Load());
  EXPECT_EQ(ini.ErrorCode, "E;000015");
  // A failed load resets the server list, ClientPath and work list instead of keeping the values
  // loaded before it.
  EXPECT_EQ(VarToLiteral(ini.ServerList), "Unassigned");
  EXPECT_EQ(ini.ClientPath, "");
  EXPECT_EQ(ini.WorkDLLPaths->Count(), 0);
}

// ---- The call-back switch on both sides ---------------------------------------------

struct TCallBackCase {
  // Value written after SupportCallBack=; On is the flag both classes must report for it.
  const char* Word;
  bool On;
};

std::ostream& operator<<(std::ostream& os, const TCallBackCase& c) {
  return os << "SupportCallBack=" << c.Word;
}

// Matching ignores case (yes and YES both turn it on), while ON, 2 and the empty value leave it
// off.
const TCallBackCase CallBackCases[] = {
    {"yes", true}, {"YES", true}, {"1", true}, {"y", true}, {"True", true},
    {"ON", false}, {"0", false}, {"no", false}, {"2", false}, {"", false},
};

class CallBackSwitch : public testing::TestWithParam<TCallBackCase> {};

TEST_P(CallBackSwitch, OnlyTheFourWordsTurnItOn) {
  const TCallBackCase& c = GetParam();
  const std::string line = std::string("SupportCallBack=") + c.Word;
  // Each side's file puts the tested word in the section that side reads, Server Information for
  // the client and DBPasswordCtrl for the server, and 1 in the other section, so a class reading
  // the wrong section would report on for every word.
  TTempPrefix prefix(
      {{RegFile, SharedInstallation},
       {PlatformFile, Platform(936)},
       {ClientIni, Lines({"[Server Information]", line.c_str(), "[DBPasswordCtrl]",
                          "SupportCallBack=1"})},
       {ServerIni, Lines({"[DBPasswordCtrl]", line.c_str(), "[Server Information]",
                          "SupportCallBack=1"})}});
  // Temporaries are enough, since construction loads the installation.
  EXPECT_EQ(TStewardIniC().SupportCallBack, c.On);
  EXPECT_EQ(TStewardIniS().SupportCallBack, c.On);
}

INSTANTIATE_TEST_SUITE_P(Words, CallBackSwitch, testing::ValuesIn(CallBackCases),
                         [](const auto& info) {
                           const std::string word = info.param.Word;
                           // gtest rejects an empty test name, so the empty word is named Empty.
                           return word.empty() ? std::string("Empty") : word;
                         });

// ---- The server -----------------------------------------------------------------------

const char* const DefaultDBSettings =
    "[0..3, 0..7: ('Helm', 'sa', '', 'MSSQL', '', '', 300, 3000), "
    "('HelmTemp', 'sa', '', 'PARADOX', '', 'PostgreSQL', 300, 3000), "
    "('', 211, 1024, 'Chinese_Taiwan_Stroke_BIN', Unassigned, Unassigned, Unassigned, "
    "Unassigned), "
    "('EDIDATA', 'sa', '', Unassigned, Unassigned, Unassigned, Unassigned, Unassigned)]";

struct TServerCase {
  const char* Label;
  TFiles Files;
  bool Loaded;
  const char* ErrorCode;
  // A 4 by 8 array: row 0 the main database (alias, user, password, type, name, server, connection
  // and command time-outs), row 1 the temporary database with its driver in the server's place,
  // row 2 server name, server port, client socket port and collation, row 3 alias, user and
  // password of the Ect connection; cells no row uses are Unassigned.
  const char* DBSettings;  // VarToLiteral
  // 0 for MSSQL or no type, 1 for ORACLE, 2 for DB2, matched without regard to case.
  int DBKind;
  // Falls back to MainServerName when blank or missing, and so is empty when that is missing too.
  const char* SystemControlAddress;
  const char* OtherSystemControlAddress;
  const char* IniFileName;
  const char* WorkDLLPaths;
};

std::ostream& operator<<(std::ostream& os, const TServerCase& c) { return os << c.Label; }

// The main password is written under the key XXXXXX through EncodeSQLSa and must come back decoded
// as Ma1n#Pwd; TempPassword holds the encoded empty string; EctPassword is plain text and appears
// as written. ComputerName keeps surrounding blanks that the load must trim.
std::string FullServerIni() {
  return Lines({"[ProductVersion]", "Version=9.0",
                "[CodePage]", "UICodePage=950", "DBCodePage=936",
                "[DBE Setting]", "MainUserName=helmadm"})
         + "XXXXXX=" + EncodeSQLSa("Ma1n#Pwd") + "\r\n"
         + Lines({"MainAlias=HelmERP", "MainDBType=ORACLE", "MainDBName=HELM90",
                  "MainServerName=dbsrv01", "SystemControlAddress=ctl01",
                  "OtherSystemControlAddress=ctl02", "MainConnectionTimeOut=60",
                  "MainCommandTimeOut=600", "TempAlias=HelmTmp", "TempUserName=tmpadm"})
         + "TempPassword=" + EncodeSQLSa("") + "\r\n"
         + Lines({"TempDBType=MSSQL", "TempDBName=HELMTMP", "TempDriverName=SQLOLEDB",
                  "TempConnectionTimeOut=30", "TempCommandTimeOut=90",
                  "DataBaseCodeOrder=Chinese_PRC_BIN", "EctAlias=EDI", "EctUserName=edi",
                  "EctPassword=6A6B", "[DBPasswordCtrl]", "ComputerName=  kvtap1  ",
                  "ServerPort=2110", "ClientSocketPort=4096", "[WorkDLLPath]",
                  "Path1=S_PKG", "Path2=\\\\fs01\\kvt\\S_PKG\\"});
}

// A time-out that is not a number (soon) keeps its default of 300, and a lower-case MainDBType is
// kept as written in DBSettings while still counting as ORACLE for DBKind. A main password with a
// non-hex character gives the text KV_Say_Password_Error. A per-user ini replaces the shared one
// entirely: its MSSQL wins over the shared DB2, and its one work folder replaces the default
// S_PKG.
const TServerCase ServerCases[] = {
    {"MissingIniFileGivesDefaults",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)}},
     true, "", DefaultDBSettings, 0, "", "", "C:\\KVT\\Server\\StewardS.ini",
     "C:\\KVT\\Server\\S_PKG\\"},
    {"EveryKeyRead",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)}, {ServerIni, FullServerIni()}},
     true, "",
     "[0..3, 0..7: ('HelmERP', 'helmadm', 'Ma1n#Pwd', 'ORACLE', 'HELM90', 'dbsrv01', 60, 600), "
     "('HelmTmp', 'tmpadm', '', 'MSSQL', 'HELMTMP', 'SQLOLEDB', 30, 90), "
     "('kvtap1', 2110, 4096, 'Chinese_PRC_BIN', Unassigned, Unassigned, Unassigned, "
     "Unassigned), "
     "('EDI', 'edi', '6A6B', Unassigned, Unassigned, Unassigned, Unassigned, Unassigned)]",
     1, "ctl01", "ctl02", "C:\\KVT\\Server\\StewardS.ini",
     "C:\\KVT\\Server\\S_PKG\\|\\\\fs01\\kvt\\S_PKG\\"},
    {"LowerCaseOracleAndBlankControlAddresses",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)},
      {ServerIni, Lines({"[DBE Setting]", "MainDBType=oracle", "MainServerName=dbsrv02",
                         "SystemControlAddress=   ", "MainConnectionTimeOut=soon"})}},
     true, "",
     "[0..3, 0..7: ('Helm', 'sa', '', 'oracle', '', 'dbsrv02', 300, 3000), "
     "('HelmTemp', 'sa', '', 'PARADOX', '', 'PostgreSQL', 300, 3000), "
     "('', 211, 1024, 'Chinese_Taiwan_Stroke_BIN', Unassigned, Unassigned, Unassigned, "
     "Unassigned), "
     "('EDIDATA', 'sa', '', Unassigned, Unassigned, Unassigned, Unassigned, Unassigned)]",
     1, "dbsrv02", "dbsrv02", "C:\\KVT\\Server\\StewardS.ini", "C:\\KVT\\Server\\S_PKG\\"},
    {"DB2AndAPasswordThatIsNoHex",
     {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)},
      {ServerIni, Lines({"[DBE Setting]", "MainDBType=Db2", "XXXXXX=4G41"})}},
     true, "",
     "[0..3, 0..7: ('Helm', 'sa', 'KV_Say_Password_Error', 'Db2', '', '', 300, 3000), "
     "('HelmTemp', 'sa', '', 'PARADOX', '', 'PostgreSQL', 300, 3000), "
     "('', 211, 1024, 'Chinese_Taiwan_Stroke_BIN', Unassigned, Unassigned, Unassigned, "
     "Unassigned), "
     "('EDIDATA', 'sa', '', Unassigned, Unassigned, Unassigned, Unassigned, Unassigned)]",
     2, "", "", "C:\\KVT\\Server\\StewardS.ini", "C:\\KVT\\Server\\S_PKG\\"},
    {"PerUserProfileWithItsOwnIni",
     {{RegFile, PerUserInstallation}, {PlatformFile, Platform(936)},
      {ServerIni, Lines({"[DBE Setting]", "MainDBType=DB2"})},
      {"drive_c/KVT/Server/Profile/wang/StewardS.ini",
       Lines({"[DBE Setting]", "MainDBType=MSSQL", "[WorkDLLPath]", "Mine=\\Mine"})}},
     true, "", DefaultDBSettings, 0, "", "", "C:\\KVT\\Server\\Profile\\wang\\StewardS.ini",
     "C:\\KVT\\Server\\Mine\\"},
    {"MissingRegistryKey",
     {{RegFile, "REGEDIT4\r\n"}, {PlatformFile, Platform(936)}, {ServerIni, FullServerIni()}},
     false, "E;000015", "Unassigned", 0, "", "", "", ""},
    {"ClientOnlyInstallation",
     {{RegFile, Reg("\"ClientPath\"=\"C:\\\\KVT\\\\Client\\\\\"")}, {PlatformFile, Platform(936)}},
     false, "", "Unassigned", 0, "", "", "", ""},
};

class ServerConfig : public testing::TestWithParam<TServerCase> {};

TEST_P(ServerConfig, LoadsTheInstallation) {
  const TServerCase& c = GetParam();
  TTempPrefix prefix(c.Files);
  TStewardIniS ini;
  // The server needs ServerPath: with only ClientPath registered the load fails with no error
  // code, and with no key at all it fails with E;000015.
  EXPECT_EQ(ini.ErrorCode, c.ErrorCode);
  EXPECT_EQ(VarToLiteral(ini.DBSettings), c.DBSettings);
  EXPECT_EQ(ini.DBKind, c.DBKind);
#ifndef TAVO_LEGACY
  EXPECT_EQ(ini.SystemControlAddress, c.SystemControlAddress);
  EXPECT_EQ(ini.OtherSystemControlAddress, c.OtherSystemControlAddress);
#endif
  EXPECT_EQ(ini.IniFileName, c.IniFileName);
  EXPECT_EQ(Joined(*ini.WorkDLLPaths), c.WorkDLLPaths);
  EXPECT_EQ(ini.Load(), c.Loaded);
  EXPECT_EQ(VarToLiteral(ini.DBSettings), c.DBSettings);
}

INSTANTIATE_TEST_SUITE_P(Installations, ServerConfig, testing::ValuesIn(ServerCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// Code pages come from the server ini here; 950 interface over 936 data gives convert modes 2 and
// 2, as on the client.
TEST(ServerConfig, CodePagesAndVersionOfTheServerFile) {
  TTempPrefix prefix(
      {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)}, {ServerIni, FullServerIni()}});
  TStewardIniS ini;
  EXPECT_EQ(ini.ServerPath, "C:\\KVT\\Server\\");
  EXPECT_EQ(ini.Version, "9.0");
  EXPECT_EQ(ini.SystemCodePage, "936");
  EXPECT_EQ(ini.UICodePage, "950");
  EXPECT_EQ(ini.DBCodePage, "936");
  EXPECT_EQ(ini.UIConvertMode, 2);
  EXPECT_EQ(ini.DBConvertMode, 2);
}

TEST(ServerConfig, GetWorkDLLPathsReplacesTheCallersList) {
  TTempPrefix prefix(
      {{RegFile, SharedInstallation}, {PlatformFile, Platform(936)}, {ServerIni, FullServerIni()}});
  TStewardIniS ini;
  TStringList list;
  list.Add("C:\\Stale\\");
  // The stale entry must be gone afterwards, so the list is cleared before it is filled; the
  // following null list must be accepted.
  ini.GetWorkDLLPaths(&list);
  EXPECT_EQ(Joined(list), "C:\\KVT\\Server\\S_PKG\\|\\\\fs01\\kvt\\S_PKG\\");
  ini.GetWorkDLLPaths(nullptr);
}

// ---- Folders --------------------------------------------------------------------------

struct TFolderCase {
  const char* Label;
  const char* Folder;
  const char* Absolute;  // against the client folder
};

std::ostream& operator<<(std::ostream& os, const TFolderCase& c) { return os << c.Folder; }

const TFolderCase FolderCases[] = {
    {"DriveLetter", "D:\\Packages\\", "D:\\Packages\\"},
    {"LowerCaseDriveLetter", "d:\\pkg\\", "d:\\pkg\\"},
    {"DriveRelative", "E:pkg\\", "E:pkg\\"},
    {"NetworkShare", "\\\\fs01\\kvt\\", "\\\\fs01\\kvt\\"},
    {"ServerWithoutShare", "\\\\fs01\\", "C:\\KVT\\Client\\\\fs01\\"},
    {"LeadingBackslash", "\\Common\\", "C:\\KVT\\Client\\Common\\"},
    {"Relative", "Reports\\", "C:\\KVT\\Client\\Reports\\"},
    {"BackslashOnly", "\\", "C:\\KVT\\Client\\"},
    {"Empty", "", "C:\\KVT\\Client\\"},
    {"DigitIsNoDrive", "1:\\x\\", "C:\\KVT\\Client\\1:\\x\\"},
};

class AbsolutePath : public testing::TestWithParam<TFolderCase> {};

TEST_P(AbsolutePath, ResolvesAgainstTheBase) {
  // The base is passed with its trailing backslash; an empty or lone-backslash folder returns it
  // unchanged.
  EXPECT_EQ(MakeAbsolutePath(GetParam().Folder, "C:\\KVT\\Client\\"), GetParam().Absolute);
}

INSTANTIATE_TEST_SUITE_P(Folders, AbsolutePath, testing::ValuesIn(FolderCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// ---- Editions -------------------------------------------------------------------------

template <class T>
concept HasMessageCenterSettings = requires(T ini) {
  // Each line only has to compile for the concept to hold, so the concept tests whether the member
  // exists, not its value.
  ini.CreateGifBeforeSendEF;
  ini.AutoCheckNewMsg;
  ini.LoginCheck;
};

// Same test for the two control-address members of the server class.
template <class T>
concept HasSystemControlAddresses = requires(T ini) {
  ini.SystemControlAddress;
  ini.OtherSystemControlAddress;
};

#ifdef TAVO_LEGACY
// Legacy builds must lack these members and other builds must have them, so the checks kept under
// #ifndef TAVO_LEGACY match the classes.
static_assert(!HasMessageCenterSettings<TStewardIniC>);
static_assert(!HasSystemControlAddresses<TStewardIniS>);
#else
static_assert(HasMessageCenterSettings<TStewardIniC>);
static_assert(HasSystemControlAddresses<TStewardIniS>);
#endif

TEST(Configuration, ClassesAreKnownByName) {
  // Only platform.ini is present, so both constructors run a load that fails for lack of a
  // registry; the class names must still come back.
  TTempPrefix prefix({{PlatformFile, Platform(936)}});
  EXPECT_EQ(TStewardIniC().ClassName(), "TStewardIniC");
  // The direct parent of the server class is TObject.
  EXPECT_EQ(TStewardIniS().ClassParent()->ClassName(), "TObject");
}

}  // namespace
