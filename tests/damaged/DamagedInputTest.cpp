// Outside text in every state of damage: each reader returns or raises one of our
// exceptions and never crashes, hangs or reads past its input. The damaged inputs come
// from fixed seeds; inputs that once broke a reader are kept as named cases.
#include "module/services/LanguageController.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormResource.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/Mask.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "tests/support/TestPrefix.h"
#include "platform/xml/XMLDoc.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The platform.ini contents that each test's temporary prefix starts from; it names code page 936
// as the prefix's ANSI code page.
const std::string Platform936 = "[Platform]\r\nACP=936\r\n";

// ---- Form resources -------------------------------------------------------------------

const std::vector<std::string> FormTokens = {
    "'",      "''",  "#",    "#13",  "#99999999999", "#-1",   "(",    ")",        "<",   ">",
    "[",      "]",   "{",    "}",    "=",            "+",     ".",    "end",      "end\n", "object ",
    "item\n", "\n",  "\r\n", "1e999", "99999999999999999999", "-",  "$", "$FFFFFFFFFFFFFFFFFF", "inherited ",
    "\xB0",   ":",   "  ",   "0.",   "1.5e",         "#$41",  "'\n"};

// Wraps ParseFormResource with a fixed resource name so that it fits the one-argument callback
// that SurvivesDamage takes; the parsed result is thrown away, since only returning or raising
// matters here.
void ParseForm(const std::string& text) { ParseFormResource(text, "Damaged.dfm"); }

TEST(DamagedFormResource, ParsesOrRaises) {
  // The prefix must exist before FindFormResource and parsing run, and it lasts until the test
  // ends.
  TTempPrefix prefix{{"platform.ini", Platform936}};
  for (const char* cls : {"TTestBaseForm", "TTestChildForm"}) {
    // Only the two test forms are looked up; a null result ends the whole test, because ASSERT
    // returns from it.
    const TFormResource* resource = FindFormResource(cls);
    ASSERT_NE(resource, nullptr) << cls;
    // The undamaged text must parse first, so that any failure below comes from the damage and not
    // from the base text.
    ParseForm(resource->Text);  // the good text parses
    // Both forms are damaged with the same form tokens, the same seed and a count of 2500, so a
    // failing input can be reproduced from these arguments.
    SurvivesDamage(resource->Text, 0x5EED0001u, FormTokens, 2500, ParseForm);
  }
}

// Collections, binary data and lists, which the embedded forms do not hold.
const std::string FormWithEveryKind =
    "object F: TF\n"
    "  Items = <\n"
    "    item\n"
    "      Caption = 'a'\n"
    "      Width = 10\n"
    "    end\n"
    "    item\n"
    "    end>\n"
    "  Data = {\n"
    "    0102030405060708\n"
    "    FF}\n"
    "  Lines.Strings = (\n"
    "    'x'#13#10'y'\n"
    "    12\n"
    "    1.5)\n"
    "  Style = [fsBold, fsItalic]\n"
    "  Ratio = 0.25\n"
    "  Big = -2147483648\n"
    "  Hex = $7FFF\n"
    "end\n";

TEST(DamagedFormResource, EveryValueKindParsesOrRaises) {
  TTempPrefix prefix{{"platform.ini", Platform936}};
  // The full text must parse cleanly before its damaged forms are tried.
  ParseForm(FormWithEveryKind);
  // Once overflowed the stack: nesting without end.
  EXPECT_THROW(ParseForm("object F: TF\n" + std::string(40000, '(')), EReadError);
  // The value of A opens 40000 collections that never close; the reader must refuse that depth
  // with EReadError.
  EXPECT_THROW(ParseForm("object F: TF\n  A = " + std::string(40000, '<') ), EReadError);
  std::string objects;
  // There are 30000 object headers and no end, so each header opens a child of the one before it
  // and the depth grows with every line.
  for (int i = 0; i < 30000; ++i) objects += "object A: TF\n";
  EXPECT_THROW(ParseForm(objects), EReadError);
  // The damaged texts here start from a different seed than the embedded-form test.
  SurvivesDamage(FormWithEveryKind, 0x5EED0002u, FormTokens, 2500, ParseForm);
}

// ---- Registry file --------------------------------------------------------------------

const std::string GoodReg =
    "REGEDIT4\r\n"
    "\r\n"
    "; the client's configuration\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward]\r\n"
    "\"Path\"=\"C:\\\\KVT\\\\Client\\\\\"\r\n"
    "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"
    "@=\"default text\"\r\n"
    "\"Port\"=dword:0000000a\r\n"
    "\"Blob\"=hex:01,02,\\\r\n"
    "  ff\r\n"
    "\"Expand\"=hex(2):25,54,45,4d,50,25,00\r\n"
    "\"Multi\"=hex(7):61,00,62,00,00\r\n"
    "\"\xD6\xD0\xCE\xC4\"=\"\xB7\xFE\xCE\xF1\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward\\Sub1]\r\n"
    "\"x\"=\"\"\r\n"
    "[HKEY_CLASSES_ROOT\\HelmWorkCenter.Manager\\InprocServer32]\n"
    "@=\"C:\\\\KVT\\\\Host.dll\"\n";

// Pieces used to damage the text: registry syntax fragments, value-type prefixes, hex type numbers
// and counts too large for their fields, and a byte above 0x7F.
const std::vector<std::string> RegTokens = {
    "\"",        "\\",         "\\\r\n", "[",      "]",        "=",           "@",       "dword:",
    "hex:",      "hex(2):",    "hex(",   "hex(ffffffffff):", ",", ",,",  "ffffffffffffffffff", "\r\n",
    "\n",        ";",          "-",      "HKEY_",  "\\\\",     "dword:fffffffff", "\xB0", ":",
    "REGEDIT4",  "Windows Registry Editor Version 5.00\r\n", "[HKEY_LOCAL_MACHINE\\", "\"=\"", "hex:zz"};

// Loads the text as system.reg and reads everything below the keys it should hold.
void ReadRegistry(const TTempPrefix& prefix, const std::string& text) {
  // The text is written into the prefix and the prefix is reloaded, so the TRegistry below reads a
  // registry parsed from this text.
  prefix.WriteFile("system.reg", text);
  ReloadPrefix();
  TRegistry reg(KEY_READ);
  // All three paths are tried under both roots, so each path is also looked for under the wrong
  // root; there OpenKeyReadOnly fails and the path is skipped.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
    reg.SetRootKey(root);
    for (const char* key : {"Software\\KVT\\Steward", "Software\\KVT\\Steward\\Sub1", "HelmWorkCenter.Manager\\InprocServer32"}) {
      if (!reg.OpenKeyReadOnly(key)) continue;
      TStringList names;
      reg.GetValueNames(&names);
      // Value names and subkey names go into one list, so subkey names also reach GetDataType and
      // the readers below, as names that may not exist as values.
      reg.GetKeyNames(&names);
      for (int i = 0; i < names.Count(); ++i) {
        const AnsiString name = names[i];
        // The buffer holds 16 bytes and ReadBinaryData is given that size, so longer binary data
        // must go through its size check.
        char buffer[16];
        switch (reg.GetDataType(name)) {
          case rdString:
          case rdExpandString: reg.ReadString(name); break;
          case rdInteger: reg.ReadInteger(name); break;
          case rdBinary: reg.ReadBinaryData(name, buffer, sizeof buffer); break;
          // Any type not read above is only measured with GetDataSize.
          default: reg.GetDataSize(name); break;
        }
      }
      reg.CloseKey();
    }
  }
}

TEST(DamagedRegistryFile, LoadsOrRaises) {
  TTempPrefix prefix{{"platform.ini", Platform936}};
  // The good file must load and read through before any damage is tried.
  ReadRegistry(prefix, GoodReg);
  // The lambda captures the prefix, so every damaged text overwrites the same system.reg.
  SurvivesDamage(GoodReg, 0x5EED0003u, RegTokens, 1500,
                 [&](const std::string& text) { ReadRegistry(prefix, text); });
}

// ---- INI files ------------------------------------------------------------------------

const std::string GoodIni =
    "; settings\r\n"
    "[CodePage]\r\n"
    "UICodePage=936\r\n"
    "[Server Information]\r\n"
    "ComputerName = 127.0.0.1 \r\n"
    "Port=0x1F\r\n"
    "Hex=$1F\r\n"
    "Flag=1\r\n"
    "Quoted=\"a b\"\r\n"
    "\xC3\xFB\xB3\xC6=\xB7\xFE\xCE\xF1\xC6\xF7\r\n"
    "NoValue\r\n"
    "=NoName\r\n"
    "[Empty]\r\n";

// The last token is a single NUL byte, built with std::string(1, '\0') because a "\0" literal
// turned into a std::string would be empty.
const std::vector<std::string> IniTokens = {
    "[", "]", "=", "\"", "'", ";", "\r\n", "\n", "\r", " ", "\t", "0x", "$", "-", "99999999999999999999",
    "0xFFFFFFFFFFFF", "\xB0", "[]", "==", std::string(1, '\0')};

void ReadIni(const TTempPrefix& prefix, const std::string& text) {
  prefix.WriteFile("drive_c/KVT/Client/StewardC.ini", text);
  TIniFile ini("C:\\KVT\\Client\\StewardC.ini");
  TStringList sections;
  ini.ReadSections(&sections);
  // Server Information is added even when the damaged text has lost that section, so its keys are
  // still queried; a duplicate entry only reads the section twice.
  sections.Add("Server Information");
  for (int i = 0; i < sections.Count(); ++i) {
    const AnsiString section = sections[i];
    TStringList keys;
    ini.ReadSection(section, &keys);
    // The section's value lines are added to the same list, so whole name=value lines are also
    // used as keys below.
    ini.ReadSectionValues(section, &keys);
    // Port is always queried, because the good text stores it as 0x1F, which ReadInteger has to
    // handle.
    keys.Add("Port");
    for (int k = 0; k < keys.Count(); ++k) {
      // Each key goes through every typed reader with a default, and damaged values must fall back
      // to that default instead of raising.
      ini.ReadString(section, keys[k], "d");
      ini.ReadInteger(section, keys[k], -1);
      ini.ReadBool(section, keys[k], false);
      ini.ValueExists(section, keys[k]);
    }
    ini.SectionExists(section);
  }
}

TEST(DamagedIniFile, ReadsWithoutRaising) {
  TTempPrefix prefix{{"platform.ini", Platform936}};
  // Failures are counted so that both loops stop after five, rather than reporting hundreds of
  // cases of one fault.
  int failures = 0;
  auto strict = [&](const std::string& text) {
    // Reading raises nothing at all: damage gives neutral results.
    try {
      ReadIni(prefix, text);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << "\ninput: " << Printable(text);
      ++failures;
    }
  };
  // Prefixes of the good text cut at every third byte: lengths 0, 3, 6 and so on up to its size,
  // so the cuts land inside keys, values and line ends.
  for (size_t n = 0; n <= GoodIni.size() && failures < 5; n += 3) strict(GoodIni.substr(0, n));
  TMutator mutator(0x5EED0004u, IniTokens);
  // These 400 mutations are made directly here, not through SurvivesDamage, so each result goes
  // through the strict check, which allows no exception at all.
  for (int i = 0; i < 400 && failures < 5; ++i) strict(mutator.Mutate(GoodIni));
}

// ---- Edit masks -----------------------------------------------------------------------

const std::vector<std::string> MaskTokens = {
    "\\", ";", ";0", ";1", ";1;", ";0;*", "!", ">", "<", "<>", "L", "l", "A", "a", "C", "c", "0", "9",
    "#", ":", "/", "_", " ", "\xB0", "\xB0\xA1", ";;", "\\\\", ">\\"};

// Every operation of a parsed mask over text, at every position.
void UseMask(const std::string& mask, const std::string& text) {
  // Constructing the mask parses it, so a damaged mask can already raise here.
  TEditMask m(mask);
  m.BlankEditText();
  // The edit text made from the input is fed back through the converters and validators, along
  // with the raw text.
  const AnsiString edit = m.TextToEditText(text);
  m.EditTextToText(edit);
  m.EditTextToText(text);
  m.NormalizeEditText(text);
  int errorPosition = 0;
  m.Validate(text, errorPosition);
  m.Validate(edit, errorPosition);
  // Positions run from -1 to Length()+1, one step outside each end, so the bounds handling of
  // AcceptChar, NextEditable and PrevEditable is exercised.
  for (int p = -1; p <= m.Length() + 1; ++p) {
    char accepted = 0;
    // The character offered cycles through the text: position p takes text[(p+1) mod size], so p =
    // -1 gets text[0]. For an empty text 'x' is used, which avoids a modulo by zero.
    m.AcceptChar(p, text.empty() ? 'x' : text[static_cast<size_t>(p + 1) % text.size()], accepted);
    m.NextEditable(p);
    m.PrevEditable(p);
  }
  // These offsets follow the raw mask string, up to two past its end, not the parsed length.
  for (int o = 0; o <= static_cast<int>(mask.size()) + 1; ++o) MaskGetCharType(mask, o);
  MaskGetMaskSave(mask);
  MaskGetMaskBlank(mask);
  FormatMaskText(mask, text);
}

// These masks use the mask;save;blank form and escaped literals, and one of them holds non-ASCII
// bytes.
const char* const GoodMasks[] = {"!99/99/0000;1;_", "(999)000-0000;0; ", ">LL<ll\\-AAaa;1;*",
                                 "\xC7\xF8\xBA\xC5 000\\\xB0;0", "!>ccc:##;0"};

TEST(DamagedEditMask, MasksParseAndApply) {
  int index = 0;
  for (const char* good : GoodMasks) {
    // The same mixed text, non-ASCII bytes included, is applied to every damaged mask.
    const std::string text = "12ab" "\xD6\xD0" "-34 x";
    // Each good mask gets its own seed: the base plus its index.
    SurvivesDamage(good, 0x5EED0005u + static_cast<uint32_t>(index++), MaskTokens, 800,
                   [&](const std::string& mask) { UseMask(mask, text); });
  }
}

TEST(DamagedEditMask, TextsApplyToGoodMasks) {
  const std::string text = "(010)555-1234\xD6\xD0\xCE\xC4" "ab";
  int index = 0;
  for (const char* good : GoodMasks)
    SurvivesDamage(text, 0x5EED0010u + static_cast<uint32_t>(index++), MaskTokens, 400,
                   [&](const std::string& t) { UseMask(good, t); });
}

// ---- Format ---------------------------------------------------------------------------

const std::string GoodFormat = "%d|%5.3d|%-8x|%s|%.2f|%e|%g|%n|%m|%u|%1:d|%*d|%.*s|%%|%p";

const std::vector<std::string> FormatTokens = {
    "%", "%%", "*", ":", ".", "-", "d", "s", "f", "x", "p", "e", "g", "n", "m", "u",
    "99999", "2147483647", "99999999999999999999", "%99:s", "%-*.*f", "%0:", "\xB0", "%\xB0"};

// Ten arguments of mixed kinds, so that indexed, starred and damaged directives can meet an
// argument of the wrong kind; the pointer argument is the vector's own address.
const std::vector<TVarRec> FormatArgs = {42, int64_t{-9000000000}, "\xD6\xD0\xCE\xC4text", 3.25, 'c', true,
                                         static_cast<const void*>(&FormatArgs), 7, 1e300, 5};

// Format receives the argument count along with the data, so indexes and star widths can be
// checked against it.
void FormatWith(const std::string& fmt) { Format(fmt, FormatArgs.data(), FormatArgs.size()); }

TEST(DamagedFormat, FormatsOrRaises) {
  SurvivesDamage(GoodFormat, 0x5EED0020u, FormatTokens, 3000, FormatWith);
}

// A width read as a huge number once asked for gigabytes of padding.
TEST(DamagedFormat, HugeWidthRaises) {
  // Each of these widths, including the one given after an index, is too large, and Format must
  // raise EConvertError instead of padding.
  for (const char* fmt : {"%2147483647d", "%99999999999999999999s", "%1048577x", "%-2147483647.2f", "%0:2147483647s"})
    EXPECT_THROW(FormatWith(fmt), EConvertError) << fmt;
  // A width of 1048576 is still honoured and gives exactly that many characters, while 1048577
  // above raises, so the limit lies between the two.
  EXPECT_EQ(Format("%1048576d", {1}).size(), 1048576u);
}

// ---- XML documents and language files -------------------------------------------------

const std::string GoodXml =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
    "<R a=\"1\" b='&amp;&lt;&#x4E2D;&#20013;'>\r\n"
    "  <!-- note -->\r\n"
    "  <sExeVer Msg=\"\xB0\xE6\xB1\xBE\"/>\r\n"
    "  <x:y xmlns:x=\"urn:x\"><![CDATA[<raw>]]>text</x:y>\r\n"
    "  <?pi data?>\r\n"
    "</R>\r\n";

// Among the tokens are a self-referencing entity, character references that are zero or past the
// Unicode range, byte order marks, unknown encodings and a NUL byte.
const std::vector<std::string> XmlTokens = {
    "<", ">", "/>", "</", "&", ";", "&#", "&#x", "&#99999999999;", "&#x110000;", "&#0;", "&amp;", "&bogus;",
    "\"", "'", "=", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<!DOCTYPE R [", "]>",
    "<!ENTITY e \"&e;\">", "&e;", "encoding=\"UTF-8\"", "encoding=\"BIG5\"", "encoding=\"nonesuch\"",
    "xmlns:x=\"\"", "\xB0", "\xFF\xFE", "\xEF\xBB\xBF", std::string(1, '\0')};

void LoadAndWalk(const std::string& text) {
  IXMLDOMDocument doc = CoDOMDocument::Create();
  // A failed load is acceptable as long as parseError can be read; the walk is skipped because no
  // tree was built.
  if (!doc.loadXML(AnsiString(text))) {
    doc.parseError();
    return;
  }
  // What a loaded document writes, it reads again to the same markup.
  const AnsiString markup = doc.xml();
  // The markup is loaded into a fresh document, so nothing from the first load carries over.
  IXMLDOMDocument again = CoDOMDocument::Create();
  if (!again.loadXML(markup))
    ADD_FAILURE() << "xml() does not load again: " << again.parseError().reason << "\nmarkup: " << Printable(markup)
                  << "\ninput: " << Printable(text);
  else if (again.xml() != markup)
    ADD_FAILURE() << "xml() changes on reloading: " << Printable(again.xml()) << "\nmarkup: " << Printable(markup);
  // The selection covers every element, and its result is ignored.
  doc.selectNodes("//*");
  for (IXMLDOMNode n = doc.firstChild(); n; n = n.nextSibling()) {
    n.nodeName();
    // Only the top-level children are walked; for an element, text covers all of its descendants.
    n.text();
  }
}

TEST(DamagedXml, LoadsOrReportsTheError) {
  TTempPrefix prefix{{"platform.ini", Platform936}};
  LoadAndWalk(GoodXml);
  // Once read to markup that did not load again or changed when it did.
  for (const char* kept : {"<R \x94=\"1\"/>", "<?xm\x89 version=\"1.0\"?><R/>", "<R><y xmlns:\xD4=\"urn:x\"/></R>",
                           "<R><!-- n -->t\n  <A/>\n  <B/>\n  <?pi d?>\n</R>", "<R><![CDATA[\xA1\xA1]]></R>"})
    LoadAndWalk(kept);
  // Damage runs only after the good text and the kept cases have loaded.
  SurvivesDamage(GoodXml, 0x5EED0030u, XmlTokens, 2500, LoadAndWalk);
}

// A client installation whose language folder holds the damaged file.
std::map<std::string, std::string> Installation() {
  // A minimal installation: registry paths, the UI code page, and the good language file in the
  // client folder's MultiLanguage/CHS.
  return {
      {"platform.ini", Platform936},
      {"system.reg",
       "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward]\r\n"
       "\"ClientPath\"=\"C:\\\\KVT\\\\Client\\\\\"\r\n\"ServerPath\"=\"C:\\\\KVT\\\\Server\\\\\"\r\n"
       "\"ProfileType\"=\"0\"\r\n"},
      {"drive_c/KVT/Client/StewardC.ini", "[CodePage]\r\nUICodePage=936\r\n"},
      {"drive_c/KVT/Client/MultiLanguage/CHS/TfrmBaseGene.Lng", GoodXml},
  };
}

TEST(DamagedLanguageFile, LookupFallsBackWithoutRaising) {
  TTempPrefix prefix(Installation());
  // The undamaged file gives the stored message; the default "d" would come back only if the
  // lookup failed, so this shows the file is really read.
  ASSERT_EQ(LookupMessage(dtClient, "TfrmBaseGene", "sExeVer", "d"), "\xB0\xE6\xB1\xBE");
  int failures = 0;
  TMutator mutator(0x5EED0040u, XmlTokens);
  for (int i = 0; i < 400 && failures < 5; ++i) {
    const std::string text = mutator.Mutate(GoodXml);
    // Each mutation overwrites the language file in place, so the next lookup reads the damaged
    // text.
    prefix.WriteFile("drive_c/KVT/Client/MultiLanguage/CHS/TfrmBaseGene.Lng", text);
    try {
      // Any result passes, the default included; only an exception counts as a failure.
      LookupMessage(dtClient, "TfrmBaseGene", "sExeVer", "d");
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << "\ninput: " << Printable(text);
      ++failures;
    }
  }
}

}  // namespace
