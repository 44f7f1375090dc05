// A server installation in a temporary prefix with the demo company laid out, and the
// parameter array of a TAVO61 run built from named conditions.
#pragma once

#include "companydb/CompanyData.h"
#include "companydb/DemoData.h"
#include "module/entry/SvrController.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Prefix.h"
#include "tests/support/TestPrefix.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Reinterprets a u8 literal as plain bytes, so UTF-8 text can be compared with pdftotext output
// and with messages converted to UTF-8.
inline std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The conditions of a run, as the option form sends them.
struct TTavo61Conditions {
  AnsiString Factory;
  Variant Warehouses;     // a panel value; Unassigned: every warehouse
  Variant Codes;          // a panel value
  int Print = 3;          // 1 approved, 2 not approved, 3 all
  AnsiString DateFrom, DateTo;
  bool Summary = false, Orders = false;
  AnsiString DocumentType, OrderDate, Department, Source, Target;
  int Method = 1;
  bool FooterEveryPage = false, SignOffEveryPage = false;
  int DateType = 1;
  AnsiString PrintDate = "20261211";

  // A range condition: a three-element array of the one-character \x04 tag, then begin and end.
  static Variant Range(const AnsiString& begin, const AnsiString& end) {
    return VarArrayOf({Variant(AnsiString(1, '\x04')), Variant(begin), Variant(end)});
  }
  // A list condition: the one-character \x05 tag followed by each row; with no rows it is a
  // one-element array.
  static Variant List(std::initializer_list<const char*> rows) {
    std::vector<Variant> v{Variant(AnsiString(1, '\x05'))};
    for (const char* r : rows) v.emplace_back(r);
    return VarArrayOf(v);
  }

  Variant Array() const {
    // Elements are numbered from 1 to 18, the count the controller demands of a conditions array.
    Variant c = VarArrayCreate({1, 18}, varVariant);
    auto put = [&](int i, const Variant& v) { c.PutElement({i}, v); };
    put(1, Factory);
    // An unassigned panel value is sent as an empty range rather than left empty.
    put(2, VarIsEmpty(Warehouses) ? Range("", "") : Warehouses);
    put(3, VarIsEmpty(Codes) ? Range("", "") : Codes);
    // The print choice is sent with a caption and a "Y".
    put(4, VarArrayOf({Variant(Print), Variant("全部"), Variant("Y")}));
    put(5, Range(DateFrom, DateTo));
    // Flags go as "Y" or "N" strings, not as booleans.
    put(6, Summary ? "Y" : "N");
    put(7, Orders ? "Y" : "N");
    put(8, DocumentType);
    put(9, OrderDate);
    put(10, Department);
    put(11, Source);
    put(12, Target);
    // The method is paired with its caption; the expected-result query treats method 2 as capping
    // by the source's stock.
    put(13, VarArrayOf({Variant(Method), Variant("建议调拨量")}));
    put(14, "");
    // The two every-page flags reach the report only through these arrays: the sign-off array
    // carries its flag, a code and three labels, and the footer array carries its flag, a code and
    // its lines.
    put(15, VarArrayOf({Variant("每页打印签核"), Variant(SignOffEveryPage), Variant("S001"), Variant("制表："),
                        Variant("审核："), Variant("核准：")}));
    put(16, VarArrayOf({Variant("每页打印页脚"), Variant(FooterEveryPage), Variant("F001"),
                        Variant("凯维特示范公司 物料管理课"), Variant("本表仅供内部使用"), Variant("")}));
    // The date type, with an empty second element.
    put(17, VarArrayOf({Variant(DateType), Variant("")}));
    put(18, PrintDate);
    return c;
  }
};

class Tavo61Fixture : public ::testing::Test {
protected:
  Tavo61Fixture()
      : Prefix({{"system.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward]\r\n"
                               "\"ServerPath\"=\"C:\\\\KVT\\\\Server\\\\\"\r\n"},
                {"drive_c/KVT/Server/StewardS.ini", "[CodePage]\r\nDBCodePage=936\r\n"}}) {
    // Prefix, the first member, has just written the registry and ini files, so the process
    // re-reads them before the database is opened.
    ReloadPrefix();
    Db = TCompanyDatabase::Open("KVTDB01");
    TDemoOptions options;
    options.Today = EncodeDate(2026, 12, 11);
    // The demo data is laid out against the same fixed today that the controllers in the tests
    // use.
    Demo = LayOutDemoData(*Db, options);
  }

  // The parameter array of a run (twelve elements, or seven for a batch run), with the
  // output flags as one more element when given.
  static Variant Params(const TTavo61Conditions& c, const AnsiString& request = "20261211000001",
                        const AnsiString& sub = "202612110001", int outputFlags = -1, bool batch = false) {
    std::vector<Variant> p;
    // A batch array has seven elements with the conditions fourth; the full form has twelve, with
    // the report kind (A or B) second and the conditions sixth.
    if (batch) {
      p = {Variant(request), Variant("KVT01"), Variant("KVADMIN"), c.Array(), Variant("KVTDB01"), Variant(sub),
           Variant(1)};
    } else {
      p = {Variant(request),   Variant(c.Summary ? "A" : "B"), Variant("KVT01"), Variant("KVADMIN"), Variant("KVTDB01"),
           c.Array(),          Variant(1),                      Variant("R"),     Variant(sub),       Variant(1),
           Variant(0),         Variant("936")};
    }
    // A negative value leaves the flags out, giving 12 or 7 elements; any other value, such as 2,
    // makes 13 or 8.
    if (outputFlags >= 0) p.emplace_back(outputFlags);
    return VarArrayOf(p);
  }

  int64_t Count(const char* sql) {
    TDbRow row;
    Db->QueryRow(sql, {}, row);
    // Answers the first column of the single row, which suits count(*) queries.
    return row.at(0).AsInteger();
  }
  // Reports are read where the server writes them, inside the prefix's drive_c.
  std::string ReportFile(const std::string& name) const { return Prefix.Path("drive_c/KVT/Server/Report/" + name); }

  TTempPrefix Prefix;
  std::unique_ptr<TCompanyDatabase> Db;
  TDemoSummary Demo;
};
