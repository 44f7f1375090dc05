/*
 * Tests TRegistry over a system.reg file, in REGEDIT4 text form, kept in the prefix. It covers
 * parsing of strings, dwords, hex and expand values, error reports for malformed files, key
 * navigation, and writes saved back and read again after ReloadPrefix. Roots map to the bracketed
 * HKEY_ names, and a registry with no root set works under HKEY_CURRENT_USER. A failed save leaves
 * both the file and the in-memory values as they were, and a file changed by another writer is
 * seen on the next read. GBK names and values must survive a write and reload byte for byte, or be
 * refused.
 */
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestPrefix.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// Joins with |, so an empty name shows as two bars in a row, as the default value does in the
// value list.
std::string Join(const TStrings& list) {
  std::string r;
  for (int i = 0; i < list.Count(); ++i) r += (i ? "|" : "") + list[i];
  return r;
}

// Covers quoting and escaping, dwords including ffffffff, and hex data continued with a trailing
// backslash. It also has hex(2) expand data ending in a zero byte, a subkey with no values, a
// comment line, and LF-only line endings mixed with CRLF.
const char* const StewardReg =
    "REGEDIT4\r\n"
    "\r\n"
    "; the client's configuration\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward]\r\n"
    "\"Path\"=\"C:\\\\KVT\\\\Client\\\\\"\r\n"
    "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"
    "@=\"default text\"\r\n"
    "\"Port\"=dword:0000000a\r\n"
    "\"Enabled\"=dword:00000001\r\n"
    "\"Negative\"=dword:ffffffff\r\n"
    "\"Blob\"=hex:01,02,\\\r\n"
    "  ff\r\n"
    "\"Expand\"=hex(2):25,54,45,4d,50,25,00\r\n"
    "\"中文\"=\"服务器\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward\\Sub1]\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward\\Sub2]\r\n"
    "\"x\"=\"\"\r\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\HelmWorkCenter.Manager\\InprocServer32]\n"
    "@=\"C:\\\\KVT\\\\Host.dll\"\n";

// ---- Reading system.reg ---------------------------------------------------------------

struct TRegRead {
  const char* Name;
  HKEY Root;
  const char* Key;
  const char* Value;
  TRegDataType Type;
  const char* Text;  // for strings
  int Number;        // for integers
};

std::ostream& operator<<(std::ostream& os, const TRegRead& c) { return os << c.Name; }

// Key and value names match regardless of case (negative, PATH), the empty value name reads @, and
// an expand value comes back without its trailing zero byte.
const TRegRead RegReads[] = {
    {"EscapedBackslashes", HKEY_LOCAL_MACHINE, "Software\\KVT\\Steward", "Path", rdString, "C:\\KVT\\Client\\", 0},
    {"EscapedQuotes", HKEY_LOCAL_MACHINE, "Software\\KVT\\Steward", "Quoted", rdString, "say \"hi\"", 0},
    {"DefaultValue", HKEY_LOCAL_MACHINE, "Software\\KVT\\Steward", "", rdString, "default text", 0},
    {"Dword", HKEY_LOCAL_MACHINE, "Software\\KVT\\Steward", "Port", rdInteger, nullptr, 10},
    {"NegativeDword", HKEY_LOCAL_MACHINE, "Software\\KVT\\Steward", "negative", rdInteger, nullptr, -1},
    {"ExpandString", HKEY_LOCAL_MACHINE, "Software\\KVT\\Steward", "Expand", rdExpandString, "%TEMP%", 0},
    {"GbText", HKEY_LOCAL_MACHINE, "Software\\KVT\\Steward", "中文", rdString, "服务器", 0},
    {"KeysIgnoreCase", HKEY_LOCAL_MACHINE, "SOFTWARE\\kvt\\STEWARD", "PATH", rdString, "C:\\KVT\\Client\\", 0},
    {"EmptyString", HKEY_LOCAL_MACHINE, "Software\\KVT\\Steward\\Sub2", "x", rdString, "", 0},
    {"ClassesRoot", HKEY_CLASSES_ROOT, "HelmWorkCenter.Manager\\InprocServer32", "", rdString, "C:\\KVT\\Host.dll", 0},
};

class RegReadTest : public testing::TestWithParam<TRegRead> {
protected:
  RegReadTest() : Prefix({{"system.reg", StewardReg}}) {}
  TTempPrefix Prefix;
};

TEST_P(RegReadTest, ReadsTheValue) {
  const TRegRead& c = GetParam();
  // KEY_READ access is enough for every read here.
  TRegistry reg(KEY_READ);
  reg.SetRootKey(c.Root);
  ASSERT_TRUE(reg.OpenKeyReadOnly(c.Key));
  ASSERT_TRUE(reg.ValueExists(c.Value));
  EXPECT_EQ(reg.GetDataType(c.Value), c.Type);
  if (c.Text) {
    EXPECT_EQ(reg.ReadString(c.Value), c.Text);
    // The size counts the terminating zero: 7 for the six-character expand value, and 1 for the
    // empty string.
    EXPECT_EQ(reg.GetDataSize(c.Value), static_cast<int>(std::string(c.Text).size() + 1));
  } else {
    EXPECT_EQ(reg.ReadInteger(c.Value), c.Number);
  }
}

INSTANTIATE_TEST_SUITE_P(Values, RegReadTest, testing::ValuesIn(RegReads),
                         CaseName);

TEST(RegBinaryTest, HexDataContinuesOverLines) {
  TTempPrefix prefix({{"system.reg", StewardReg}});
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("Software\\KVT\\Steward", false));
  unsigned char buffer[8] = {};
  EXPECT_EQ(reg.GetDataType("Blob"), rdBinary);
  // The continued line supplies the third byte, and the call returns the byte count.
  ASSERT_EQ(reg.ReadBinaryData("Blob", buffer, sizeof buffer), 3);
  EXPECT_EQ(buffer[0], 0x01);
  EXPECT_EQ(buffer[1], 0x02);
  EXPECT_EQ(buffer[2], 0xFF);
  // A buffer smaller than the data throws rather than truncating.
  EXPECT_THROW(reg.ReadBinaryData("Blob", buffer, 2), ERegistryException);
}

// ---- Malformed files ------------------------------------------------------------------

struct TBadReg {
  const char* Name;
  const char* Content;
  int Line;
};

std::ostream& operator<<(std::ostream& os, const TBadReg& c) { return os << c.Name; }

const TBadReg BadRegs[] = {
    {"NoHeader", "[HKEY_CURRENT_USER\\A]\r\n", 1},
    {"UnknownRoot", "REGEDIT4\r\n\r\n[HKEY_SOMEWHERE\\A]\r\n", 3},
    {"UnclosedKey", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A\r\n", 2},
    {"ValueOutsideAKey", "REGEDIT4\r\n\"a\"=\"b\"\r\n", 2},
    {"UnclosedString", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"a\"=\"b\r\n", 3},
    {"UnknownEscape", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"a\"=\"b\\n\"\r\n", 3},
    {"BadDword", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"ok\"=dword:1\r\n\"a\"=dword:12345678Z\r\n", 4},
    {"LongDword", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"a\"=dword:123456789\r\n", 3},
    {"BadHexByte", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"a\"=hex:01,2g\r\n", 3},
    {"NoEquals", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"a\" \"b\"\r\n", 3},
    {"BareWord", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\r\nname=value\r\n", 4},
    {"TextAfterString", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"a\"=\"b\" c\r\n", 3},
    {"EmptyKeyName", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A\\\\B]\r\n", 2},
};

class BadRegTest : public testing::TestWithParam<TBadReg> {};

TEST_P(BadRegTest, NamesTheFileAndLine) {
  const TBadReg& c = GetParam();
  TTempPrefix prefix({{"system.reg", c.Content}});
  TRegistry reg;
  try {
    // Any access loads the file, so opening a key is enough to raise the parse error.
    reg.OpenKey("A", false);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    // The message must hold the full file path as well as "line N:".
    EXPECT_NE(e.Message.find(prefix.Path("system.reg")), std::string::npos) << e.Message;
    EXPECT_NE(e.Message.find("line " + std::to_string(c.Line) + ":"), std::string::npos) << e.Message;
  }
  // The file is left as it was.
  EXPECT_EQ(prefix.ReadFile("system.reg"), c.Content);
}

INSTANTIATE_TEST_SUITE_P(Files, BadRegTest, testing::ValuesIn(BadRegs),
                         CaseName);

// ---- TRegistry ------------------------------------------------------------------------

class RegistryTest : public testing::Test {
protected:
  // Each test starts from the sample file with the machine root selected.
  RegistryTest() : Prefix({{"system.reg", StewardReg}}) { Reg.SetRootKey(HKEY_LOCAL_MACHINE); }
  TTempPrefix Prefix;
  TRegistry Reg;
};

TEST_F(RegistryTest, MissingAndMistypedValues) {
  ASSERT_TRUE(Reg.OpenKeyReadOnly("\\Software\\KVT\\Steward"));
  // A missing value reads as empty through ReadString but throws through ReadInteger, and its size
  // is -1.
  EXPECT_EQ(Reg.ReadString("Missing"), "");
  EXPECT_FALSE(Reg.ValueExists("Missing"));
  EXPECT_EQ(Reg.GetDataSize("Missing"), -1);
  try {
    // Reading a value as the wrong type throws, and each message quotes the value name.
    Reg.ReadString("Port");
    FAIL() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, "Invalid data type for 'Port'");
    EXPECT_STREQ(e.ClassName(), "ERegistryException");
  }
  try {
    Reg.ReadInteger("Missing");
    FAIL() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, "Failed to get data for 'Missing'");
  }
  EXPECT_THROW(Reg.ReadInteger("Path"), ERegistryException);
  // Enabled is the dword 1, so ReadBool accepts it, while a string value is refused.
  EXPECT_TRUE(Reg.ReadBool("Enabled"));
  EXPECT_THROW(Reg.ReadBool("Path"), ERegistryException);
}

TEST_F(RegistryTest, KeysOpenRelativeToTheOpenKey) {
  // A failed open leaves no current key.
  EXPECT_FALSE(Reg.OpenKey("Software\\KVT\\Nothing", false));
  EXPECT_FALSE(Reg.HasCurrentKey());
  ASSERT_TRUE(Reg.OpenKey("Software\\KVT", false));
  EXPECT_EQ(Reg.GetCurrentPath(), "Software\\KVT");
  // Relative names resolve under the open key regardless of case, while a leading backslash starts
  // at the root.
  EXPECT_TRUE(Reg.KeyExists("steward\\sub1"));
  EXPECT_TRUE(Reg.KeyExists("\\Software\\KVT\\Steward"));
  EXPECT_FALSE(Reg.KeyExists("Steward\\Sub3"));
  ASSERT_TRUE(Reg.OpenKey("Steward", false));
  EXPECT_EQ(Reg.GetCurrentPath(), "Software\\KVT\\Steward");
  EXPECT_EQ(Reg.ReadInteger("Port"), 10);
  // After CloseKey, reads return empty and relative lookups start at the root, where Steward is no
  // key.
  Reg.CloseKey();
  EXPECT_EQ(Reg.GetCurrentPath(), "");
  EXPECT_EQ(Reg.ReadString("Path"), "");
  EXPECT_FALSE(Reg.KeyExists("Steward"));
  // Keys belong to one root: HKEY_CURRENT_USER has none from this file.
  Reg.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_FALSE(Reg.KeyExists("Software\\KVT"));
}

TEST_F(RegistryTest, ListsKeysAndValuesInFileOrder) {
  ASSERT_TRUE(Reg.OpenKeyReadOnly("Software\\KVT\\Steward"));
  TStringList names;
  Reg.GetKeyNames(&names);
  EXPECT_EQ(Join(names), "Sub1|Sub2");
  Reg.GetValueNames(&names);
  // Names come in file order; the empty entry is the default value.
  EXPECT_EQ(Join(names), "Path|Quoted||Port|Enabled|Negative|Blob|Expand|中文");
  EXPECT_TRUE(Reg.HasSubKeys());
}

TEST_F(RegistryTest, WritesPersistToTheFile) {
  // Passing true creates the key and any missing parents.
  ASSERT_TRUE(Reg.OpenKey("Software\\KVT\\Steward\\New Key", true));
  Reg.WriteString("Folder", "D:\\Data \"quoted\"");
  Reg.WriteInteger("Count", 255);
  Reg.WriteBool("Flag", false);
  Reg.WriteString("Lines", "one\r\ntwo");
  ASSERT_TRUE(Reg.OpenKey("\\Software\\KVT\\Steward", false));
  // Writing a string over the Port dword, using a lower-case name, replaces it, as the read of
  // "now text" below shows.
  Reg.WriteString("port", "now text");
  EXPECT_TRUE(Reg.DeleteValue("Quoted"));
  // Deleting again reports false.
  EXPECT_FALSE(Reg.DeleteValue("Quoted"));

  const std::string file = Prefix.ReadFile("system.reg");
  // A new key is written as its own section, with backslashes and quotes escaped and integers as
  // eight hex digits.
  EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward\\New Key]\r\n"
                      "\"Folder\"=\"D:\\\\Data \\\"quoted\\\"\"\r\n"
                      "\"Count\"=dword:000000ff\r\n"
                      "\"Flag\"=dword:00000000\r\n"),
            std::string::npos)
      << file;
  EXPECT_EQ(file.find("Quoted"), std::string::npos);

  // A fresh TRegistry after ReloadPrefix reads the saved file. Text with line breaks must
  // round-trip, and untouched hex, expand and GBK values must survive the rewrite.
  ReloadPrefix();
  TRegistry again;
  again.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(again.OpenKeyReadOnly("software\\kvt\\steward\\new key"));
  EXPECT_EQ(again.ReadString("folder"), "D:\\Data \"quoted\"");
  EXPECT_EQ(again.ReadInteger("COUNT"), 255);
  EXPECT_FALSE(again.ReadBool("Flag"));
  EXPECT_EQ(again.ReadString("Lines"), "one\r\ntwo");
  ASSERT_TRUE(again.OpenKeyReadOnly("\\Software\\KVT\\Steward"));
  EXPECT_EQ(again.ReadString("Port"), "now text");
  EXPECT_EQ(again.ReadString("中文"), "服务器");
  EXPECT_TRUE(again.KeyExists("Sub1"));
  unsigned char blob[3] = {};
  EXPECT_EQ(again.ReadBinaryData("Blob", blob, 3), 3);
  EXPECT_EQ(blob[2], 0xFF);
  EXPECT_EQ(again.ReadString("Expand"), "%TEMP%");
}

TEST_F(RegistryTest, ReadOnlyKeysRefuseWrites) {
  ASSERT_TRUE(Reg.OpenKeyReadOnly("Software\\KVT\\Steward"));
  // A key opened read-only refuses writes with an exception, and DeleteValue returns false.
  try {
    Reg.WriteString("Path", "x");
    FAIL() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, "Failed to set data for 'Path'");
  }
  EXPECT_FALSE(Reg.DeleteValue("Path"));
  // With KEY_READ access, OpenKey cannot create a key but can open an existing one, and writes
  // through it still throw.
  TRegistry reader(KEY_READ);
  reader.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reader.OpenKey("Software\\Created", true));
  ASSERT_TRUE(reader.OpenKey("Software\\KVT\\Steward", false));
  EXPECT_THROW(reader.WriteInteger("Port", 1), ERegistryException);
  // None of the refused writes touched the file.
  EXPECT_EQ(Prefix.ReadFile("system.reg"), StewardReg);
}

TEST_F(RegistryTest, KeysAreCreatedAndDeleted) {
  EXPECT_TRUE(Reg.CreateKey("Software\\A\\B\\C"));
  EXPECT_TRUE(Reg.KeyExists("software\\a\\b\\c"));
  // Deleting a key removes its subkeys and keeps its parent, and a second delete reports false.
  EXPECT_TRUE(Reg.DeleteKey("Software\\A\\B"));
  EXPECT_FALSE(Reg.KeyExists("Software\\A\\B\\C"));
  EXPECT_TRUE(Reg.KeyExists("Software\\A"));
  EXPECT_FALSE(Reg.DeleteKey("Software\\A\\B"));
  // The deletion is in the saved file, not only in memory.
  ReloadPrefix();
  EXPECT_TRUE(Reg.KeyExists("Software\\A"));
  EXPECT_FALSE(Reg.KeyExists("Software\\A\\B"));
}

TEST_F(RegistryTest, AnotherWriterIsSeen) {
  ASSERT_TRUE(Reg.OpenKeyReadOnly("Software\\KVT\\Steward"));
  EXPECT_EQ(Reg.ReadInteger("Port"), 10);
  // The file is replaced behind the open key. The next read sees 20 (dword 14 in hex) without
  // reopening the key.
  Prefix.WriteFile("system.reg",
                   "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward]\r\n\"Port\"=dword:00000014\r\n");
  EXPECT_EQ(Reg.ReadInteger("Port"), 20);
}

TEST_F(RegistryTest, AFailedSaveLosesNothing) {
  ASSERT_TRUE(Reg.OpenKey("Software\\KVT\\Steward", false));
  bool raised = false;
  bool created = true;
  {
    // TFileSizeLimit caps file size at 64 bytes within this scope, so saving the larger registry
    // fails.
    const TFileSizeLimit limit(64);
    try {
      Reg.WriteString("Path", "D:\\Elsewhere\\");
    } catch (const ERegistryException&) {
      raised = true;
    }
    // The write above throws, and the key creation here reports false instead.
    created = Reg.CreateKey("\\Software\\Never");
  }
  EXPECT_TRUE(raised);
  EXPECT_FALSE(created);
  // After both failures the file is unchanged, the old value is still read, and no new key
  // appears.
  EXPECT_EQ(Prefix.ReadFile("system.reg"), StewardReg);
  EXPECT_EQ(Reg.ReadString("Path"), "C:\\KVT\\Client\\");
  EXPECT_FALSE(Reg.KeyExists("\\Software\\Never"));
}

// GB text as a program hands it over: any byte may follow a lead byte, and a lead byte
// may end the text. Whatever is written loads again exactly.
std::vector<AnsiString> GbEdgeTexts() {
  std::vector<AnsiString> texts;
  // The lead bytes span the GBK lead range. Each is combined with quote and backslash, the
  // characters the file format escapes, placed before, after and around the lone lead byte.
  for (int lead : {0x81, 0xA1, 0xB0, 0xD7, 0xF7, 0xFE}) {
    const AnsiString l(1, static_cast<char>(lead));
    for (const AnsiString& t : {l, "a" + l, l + "\"", l + "\\", "\"" + l, "\\" + l, l + "\\\"", l + "\"" + l})
      texts.push_back(t);
  }
  return texts;
}

TEST(RegistryFileTest, EveryStringWrittenLoadsAgainExactly) {
  // ACP=936 sets the code page whose lead bytes these texts use.
  TTempPrefix prefix({{"platform.ini", "[Platform]\r\nACP=936\r\n"}});
  const std::vector<AnsiString> texts = GbEdgeTexts();
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Edge", true));
    // Numbered value names keep the names plain, so only the data carries the edge texts.
    for (size_t i = 0; i < texts.size(); ++i) reg.WriteString("v" + IntToStr(static_cast<int>(i)), texts[i]);
  }
  // Reading after a reload checks what the saved file holds, not what was kept in memory.
  ReloadPrefix();
  TRegistry again(KEY_READ);
  ASSERT_TRUE(again.OpenKeyReadOnly("Software\\Edge"));
  for (size_t i = 0; i < texts.size(); ++i)
    ASSERT_EQ(again.ReadString("v" + IntToStr(static_cast<int>(i))), texts[i]) << "value " << i;
}

// Value names, values and key names, as one text.
std::string RegistryState(TRegistry& reg) {
  std::string state;
  TStringList names;
  // Both keys are opened from the root with a leading backslash, and a missing key adds nothing,
  // so the function works on a fresh registry.
  if (reg.OpenKeyReadOnly("\\Software\\Names")) {
    reg.GetValueNames(&names);
    for (int i = 0; i < names.Count(); ++i) state += names[i] + "=" + reg.ReadString(names[i]) + "|";
  }
  if (reg.OpenKeyReadOnly("\\Software\\Keys")) {
    reg.GetKeyNames(&names);
    state += Join(names);
  }
  return state;
}

TEST(RegistryFileTest, NamesAreStoredExactlyOrRefused) {
  TTempPrefix prefix({{"platform.ini", "[Platform]\r\nACP=936\r\n"}});
  int refused = 0;
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Names", true));
  int n = 0;
  for (const AnsiString& name : GbEdgeTexts()) {
    try {
      // A name that cannot be stored exactly must be refused with the standard message rather than
      // saved altered.
      reg.WriteString(name, IntToStr(++n));
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message, "Failed to set data for '" + name + "'");
      ++refused;
    }
    // Texts holding a backslash would split the key path, so they make no key. CreateKey's result
    // is ignored because some names may be refused.
    if (name.find('\\') == AnsiString::npos) reg.CreateKey("\\Software\\Keys\\" + name);
  }
  // Some names must be refused, and the | check below shows that some were stored.
  EXPECT_GT(refused, 0);
  const std::string before = RegistryState(reg);
  EXPECT_NE(before.find("|"), std::string::npos);
  ReloadPrefix();
  TRegistry again(KEY_READ);
  // Whatever was accepted reads back the same from the reloaded file.
  EXPECT_EQ(RegistryState(again), before);
}

TEST(RegistryFileTest, AMissingFileIsAnEmptyRegistryCreatedOnWrite) {
  TTempPrefix prefix;
  TRegistry reg;
  // A missing system.reg is an empty registry, not an error.
  EXPECT_FALSE(reg.KeyExists("Software"));
  ASSERT_TRUE(reg.OpenKey("Software\\KVT", true));
  reg.WriteString("", "x");
  // The first write creates the file with the header and a section for each key on the path, the
  // parent without values, under HKEY_CURRENT_USER since no root was set.
  EXPECT_EQ(prefix.ReadFile("system.reg"), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n\r\n"
                                           "[HKEY_CURRENT_USER\\Software\\KVT]\r\n@=\"x\"\r\n");
}

}  // namespace
