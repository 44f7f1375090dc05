/*
 * Fills a company database with a demo company that comes out the same every time. LayOutDemoData
 * opens one transaction, refuses a database that holds another company and deletes the demo
 * tables' rows. It then calls LayOutMasterData, LayOutItems and LayOutRequisitions in that order.
 * The last two share one fixed-seed TDemoRandom, so the order of every draw decides the rows, and
 * the item codes LayOutItems returns are the pool the requisition lines pick from. Every literal
 * text passes through TText to reach the database in its code page, and the counts go into one
 * TDemoSummary.
 */
#include "companydb/DemoData.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// A fixed-seed generator, so that a layout can be made again row for row.
class TDemoRandom {
public:
  // Any seed is allowed; equal seeds give equal sequences.
  explicit TDemoRandom(uint64_t seed) : FState(seed) {}
  // Each call advances the state by a fixed odd step and scrambles it with xor-shifts and
  // multiplies; unsigned arithmetic wraps, so nothing overflows.
  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [low, high].
  int Between(int low, int high) { return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1)); }
  // Between(1, 100) yields one of 100 values, so Chance(20) holds for 20 of them; Chance(0) never
  // holds and Chance(100) always does.
  bool Chance(int percent) { return Between(1, 100) <= percent; }

private:
  // Changed by every Next, Between and Chance, so one extra draw anywhere shifts every later value
  // and every row after it.
  uint64_t FState;
};

// Main and Kind are one-character texts, and the code reads only their first character. A main
// warehouse ('Y') always gets stock and never requests, and a Kind '3' warehouse is rarely stocked
// and never requests.
struct TWarehouse {
  const char* Code;
  const char* Name;
  const char* Factory;
  const char* Main;
  const char* Kind;
};

// Factory codes must match the two factories LayOutMasterData inserts (F01, F02); each factory has
// exactly one main warehouse.
const TWarehouse Warehouses[] = {
    {"W101", "一厂原料主仓", "F01", "Y", "1"}, {"W102", "一厂电子料仓", "F01", "N", "1"},
    {"W103", "一厂五金仓", "F01", "N", "1"},   {"W104", "一厂包材仓", "F01", "N", "1"},
    {"W105", "一厂线边仓", "F01", "N", "2"},   {"W106", "一厂不良品仓", "F01", "N", "3"},
    {"W201", "二厂原料主仓", "F02", "Y", "1"}, {"W202", "二厂电子料仓", "F02", "N", "1"},
    {"W203", "二厂五金仓", "F02", "N", "1"},   {"W204", "二厂包材仓", "F02", "N", "1"},
    {"W205", "二厂线边仓", "F02", "N", "2"},   {"W206", "二厂不良品仓", "F02", "N", "3"},
};

struct TUser {
  const char* Code;
  const char* Name;
  const char* Mobile;
  const char* Mail;
  const char* Department;
};

// The codes here must match those the user rights in LayOutMasterData refer to; each Department is
// a code in Departments.
const TUser Users[] = {
    {"KVADMIN", "系统管理员", "13800138000", "admin@kvt-demo.cn", "WH001"},
    {"DS001", "张伟", "13912345601", "zhangwei@kvt-demo.cn", "WH001"},
    {"DS002", "王芳", "13912345602", "wangfang@kvt-demo.cn", "PD001"},
    {"DS003", "李娜", "13912345603", "lina@kvt-demo.cn", "PD002"},
    {"DS004", "刘洋", "13912345604", "liuyang@kvt-demo.cn", "PU001"},
    {"DS005", "陈静", "13912345605", "chenjing@kvt-demo.cn", "QC001"},
    {"DS006", "杨磊", "13912345606", "yanglei@kvt-demo.cn", "MF001"},
};

// A row's index plus 10 becomes its items' code prefix, so the 20 rows give prefixes 10 to 29,
// with 15 items each.
const char* const ItemKinds[][3] = {
    // name, unit, classification 1
    {"六角螺栓", "个", "五金"},   {"螺母", "个", "五金"},       {"平垫片", "个", "五金"},
    {"弹簧垫圈", "个", "五金"},   {"深沟球轴承", "只", "机械"}, {"压缩弹簧", "只", "机械"},
    {"直齿轮", "只", "机械"},     {"同步带", "条", "机械"},     {"步进电机", "台", "电子"},
    {"光电传感器", "只", "电子"}, {"屏蔽电缆", "米", "电子"},   {"端子接头", "个", "电子"},
    {"电磁阀", "只", "气动"},     {"气管", "米", "气动"},       {"纸箱", "个", "包材"},
    {"防静电袋", "个", "包材"},   {"铝型材", "米", "原料"},     {"冷轧钢板", "公斤", "原料"},
    {"ABS 粒料", "公斤", "原料"}, {"硅胶垫", "片", "辅料"},
};

// LayOutItems picks an entry by (kind * 7 + variant) modulo the 15 entries, so adding or removing
// one changes many items' specifications.
const char* const Sizes[] = {"M3", "M4", "M5", "M6", "M8", "M10", "M12", "6204", "6205", "20×40",
                             "30×30", "φ6", "φ8", "1.5mm", "2.0mm"};

const char* const Departments[][2] = {
    {"PD001", "生产一部"}, {"PD002", "生产二部"}, {"MF001", "制造部"}, {"QC001", "品管部"},
    {"WH001", "仓储部"},   {"PU001", "采购部"},   {"RD001", "研发部"}, {"FN001", "财务部"},
};

// Demo texts are GB literals; a database in another code page gets them converted.
class TText {
public:
  explicit TText(unsigned codePage) : FCodePage(codePage) {}
  // For 936 the bytes pass unchanged; any other code page goes through UTF-16, read as 936 and
  // written in the target.
  AnsiString operator()(const AnsiString& gb) const {
    return FCodePage == 936 ? gb : WideToAnsi(AnsiToWide(gb, 936), FCodePage);
  }

private:
  unsigned FCodePage;
};

// Tables not listed keep their rows. ExecuteScript serves because these statements take no
// parameters.
void ClearDemoTables(TCompanyDatabase& db) {
  // Children before parents, for the foreign keys.
  for (const char* table : {"INVTB", "INVTA", "MOCTD", "MOCTC", "INVMC", "INVMB", "CMSMT", "CMSMS", "CMSMU",
                            "CMSMQ", "CMSME", "CMSMC", "CMSMB", "CMSMA", "KVTINTMA", "ADMMP", "KVTMA", "ADMMB",
                            "ADMMS", "ADMMC"})
    db.ExecuteScript(std::string("DELETE FROM ") + table);
}

// Inserts the rows the items and requisitions refer to. Several INSERTs name no columns, so they
// depend on each table's column count and order in the schema.
void LayOutMasterData(TCompanyDatabase& db, const TText& T, const AnsiString& closedMonth, TDemoSummary& s) {
  db.Execute("INSERT INTO ADMMC (MC001, MC002, MC003) VALUES (?1, ?2, ?3)",
             {DemoCompanyId, T("凯维特示范公司"), T("凯维特")});
  // settings and purposes are parallel arrays read by the same index, so they must keep the same
  // length and order; the closed month goes to SYS011.
  const std::pair<const char*, AnsiString> settings[] = {
      {"Sys001", "1"},          {"Sys002", "/"},      {"KVT002", T("凯维特示范公司")},
      {"SYS007", T("大类")},    {"SYS008", T("中类")}, {"SYS009", T("小类")},
      {"SYS010", T("品牌")},    {"SYS011", closedMonth}, {"SYS026", "1"},
      {"SYS181", "Y"},
  };
  const char* const purposes[] = {"日期显示方式", "日期分隔符", "标题后缀", "商品分类方式一", "商品分类方式二",
                                  "商品分类方式三", "商品分类方式四", "关账年月", "日期类型", "Web 报表"};
  TDbStatement setting = db.Prepare("INSERT INTO ADMMS (MS001, MS002, MS003, MS004) VALUES (?1, ?2, ?3, ?4)");
  for (size_t i = 0; i < std::size(settings); ++i)
    setting.Execute({DemoCompanyId, settings[i].first, settings[i].second, T(purposes[i])});

  db.Execute("INSERT INTO ADMMB VALUES (?1, ?2, 'R', 'N', 'Y', 'TAV', 'TAVO61S', ?3)",
             {"TAVO61", T("物料领用调拨报表"), "Material Requisition Transfer Report"});

  TDbStatement user = db.Prepare("INSERT INTO KVTMA VALUES (?1, ?2, ?3, ?4, ?5)");
  for (const TUser& u : Users) user.Execute({u.Code, T(u.Name), u.Mobile, u.Mail, u.Department});
  s.Users = static_cast<int>(std::size(Users));
  TDbStatement phrase = db.Prepare("INSERT INTO ADMMP VALUES (?1, ?2, ?3)");
  int order = 0;
  // order counts 1, 2, 3 for the three phrases, all belonging to the administrator.
  for (const char* p : {"月底盘点前调拨", "紧急补货", "按生产排程备料"}) phrase.Execute({"KVADMIN", ++order, T(p)});

  db.Execute("INSERT INTO KVTINTMA VALUES ('StartupPortal', ?1, 'N'), ('Portal WS', ?2, "
             "'http://127.0.0.1:8062/PortalService.asmx')",
             {T("启用企业门户"), T("企业门户服务地址")});
  db.Execute("INSERT INTO CMSMA VALUES ('WEB01', 'http://127.0.0.1:8061', ?1, 'Y')", {T("Web 报表站点")});

  db.Execute("INSERT INTO CMSMB VALUES ('F01', ?1, ?2), ('F02', ?3, ?4)",
             {T("苏州一厂"), T("苏州工业园区星湖街 88 号"), T("昆山二厂"), T("昆山开发区前进东路 16 号")});
  // Kept by hand in step with the two rows just inserted.
  s.Factories = 2;
  TDbStatement warehouse = db.Prepare("INSERT INTO CMSMC VALUES (?1, ?2, ?3, ?4, ?5)");
  for (const TWarehouse& w : Warehouses) warehouse.Execute({w.Code, T(w.Name), w.Factory, w.Main, w.Kind});
  s.Warehouses = static_cast<int>(std::size(Warehouses));

  TDbStatement department = db.Prepare("INSERT INTO CMSME VALUES (?1, ?2, ?3)");
  for (const auto& d : Departments)
    department.Execute({d[0], T(d[1]), AnsiString(d[0]) == "PD002" ? "F02" : (AnsiString(d[0]) == "PD001" ? "F01" : "")});

  db.Execute("INSERT INTO CMSMQ VALUES ('1101', ?1, '11', '1'), ('1102', ?2, '11', '1'), "
             "('1201', ?3, '12', '1'), ('1202', ?4, '12', '1'), ('1203', ?5, '12', '1')",
             {T("一般领料单"), T("补料领料单"), T("厂内调拨单"), T("跨厂调拨单"), T("退料调拨单")});
  // The administrator may use every type; the others a few.
  TDbStatement right = db.Prepare("INSERT INTO CMSMU VALUES (?1, ?2)");
  // The requisitions laid out later use only 1101 and 1102. DS001 to DS003 get 1101 and 1201, and
  // DS001 also gets 1202.
  for (const char* type : {"1101", "1102", "1201", "1202", "1203"}) right.Execute({"KVADMIN", type});
  for (const char* u : {"DS001", "DS002", "DS003"}) {
    right.Execute({u, "1101"});
    right.Execute({u, "1201"});
  }
  right.Execute({"DS001", "1202"});

  // Parameters fill the rows in order: ?1 to ?3 the first footer, ?4 and ?5 the second, ?6 to ?9
  // the first sign-off and ?10 to ?12 the second.
  db.Execute("INSERT INTO CMSMS VALUES ('1', 'F001', ?1, ?2, ?3, ''), ('1', 'F002', ?4, ?5, '', ''), "
             "('2', 'S001', ?6, ?7, ?8, ?9), ('2', 'S002', ?10, ?11, ?12, '')",
             {T("标准页脚"), T("凯维特示范公司 物料管理课"), T("本表仅供内部使用"), T("简要页脚"),
              T("凯维特示范公司"), T("三级签核"), T("制表："), T("审核："), T("核准："), T("两级签核"),
              T("制表："), T("核准：")});
  // Links the report TAVO61 to footer F001 and sign-off S001, both laid out just above.
  db.Execute("INSERT INTO CMSMT VALUES ('TAVO61', 'F001', 'Y', 'N', ?1, ?2, '', 'S001', 'Y', 'N', ?3, ?4, ?5)",
             {T("凯维特示范公司 物料管理课"), T("本表仅供内部使用"), T("制表："), T("审核："), T("核准：")});
}

// Answers the item codes in the order they were laid out; LayOutRequisitions draws its lines from
// this list.
std::vector<AnsiString> LayOutItems(TCompanyDatabase& db, const TText& T, TDemoRandom& random, TDemoSummary& s) {
  std::vector<AnsiString> items;
  TDbStatement item = db.Prepare("INSERT INTO INVMB VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  TDbStatement stock = db.Prepare("INSERT INTO INVMC VALUES (?1, ?2, ?3, ?4)");
  int number = 0;
  for (size_t kind = 0; kind < std::size(ItemKinds); ++kind) {
    for (int variant = 0; variant < 15; ++variant) {
      char code[16];
      // number runs on across kinds, so the first item is 10-0001 and the last of 20 × 15 is
      // 29-0300.
      std::snprintf(code, sizeof code, "%02d-%04d", static_cast<int>(kind) + 10, ++number);
      const AnsiString spec = Sizes[(kind * 7 + static_cast<size_t>(variant)) % std::size(Sizes)];
      item.Execute({code, T(ItemKinds[kind][0]), T(spec), T(ItemKinds[kind][1]), T(ItemKinds[kind][2]),
                    T(variant % 3 == 0 ? "常用" : "一般")});
      items.emplace_back(code);
      for (const TWarehouse& w : Warehouses) {
        // A kind '3' warehouse passes this test 20% of the time and, not being main, the next one
        // 45% of the time, so about 9% of items get a row there. Main warehouses always get one.
        if (*w.Kind == '3' && !random.Chance(20)) continue;
        const bool main = *w.Main == 'Y';
        if (!main && !random.Chance(45)) continue;
        // Main stock is 200 to 5000 with safety 100 to 500; other stock is 0 to 400 with safety 0
        // to 50, all bounds inclusive.
        const int onHand = main ? random.Between(200, 5000) : random.Between(0, 400);
        const int safety = main ? random.Between(100, 500) : random.Between(0, 50);
        stock.Execute({code, w.Code, static_cast<double>(onHand), static_cast<double>(safety)});
        ++s.StockRows;
      }
    }
  }
  s.Items = static_cast<int>(items.size());
  return items;
}

void LayOutRequisitions(TCompanyDatabase& db, const TText& T, TDemoRandom& random, TDateTime today, int64_t lines,
                        const std::vector<AnsiString>& items, TDemoSummary& s) {
  constexpr int AverageLines = 8;
  // heads is lines divided by 8, rounded up: 2400 lines give 300 heads, and 1 line still gives 1.
  const int64_t heads = std::max<int64_t>(1, (lines + AverageLines - 1) / AverageLines);
  // Numbers are the date and three digits per type; the span grows so that no day runs
  // out of them.
  const int days = static_cast<int>(std::max<int64_t>(120, heads / 1600 + 1));
  // Only non-main warehouses whose kind is not '3' request: four per factory, eight in all.
  std::vector<const TWarehouse*> requesting;
  for (const TWarehouse& w : Warehouses)
    if (*w.Main != 'Y' && *w.Kind != '3') requesting.push_back(&w);
  const char* const departments[] = {"PD001", "PD002", "MF001", "RD001"};
  const char* const remarks[] = {"", "", "", "急件", "按排程备料", "试产用料"};

  TDbStatement head = db.Prepare("INSERT INTO MOCTC VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  TDbStatement line = db.Prepare("INSERT INTO MOCTD VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  // One counter per day and type, at index day * 2 for 1101 and day * 2 + 1 for 1102.
  std::vector<int> serial(static_cast<size_t>(days) * 2, 0);
  int64_t linesLeft = lines;
  // The span ends on today: with 120 days, first is today minus 119.
  const TDateTime first = today - (days - 1);
  s.FirstDate = FormatDateTime("yyyymmdd", first);
  s.LastDate = FormatDateTime("yyyymmdd", today);
  std::vector<AnsiString> dateTexts;
  for (int d = 0; d < days; ++d) dateTexts.push_back(FormatDateTime("yyyymmdd", first + d));

  for (int64_t h = 0; h < heads && linesLeft > 0; ++h) {
    // Heads spread evenly over the span, in date order.
    const int day = static_cast<int>((h * days) / heads);
    const int typeIndex = random.Chance(80) ? 0 : 1;
    const char* type = typeIndex == 0 ? "1101" : "1102";
    int& next = serial[static_cast<size_t>(day * 2 + typeIndex)];
    char number[16];
    // The number is the eight date digits followed by the counter, padded to at least three
    // digits, so a day's first 1101 ends in 001.
    std::snprintf(number, sizeof number, "%s%03d", dateTexts[static_cast<size_t>(day)].c_str(), ++next);
    const TWarehouse& w = *requesting[random.Next() % requesting.size()];
    // Older requisitions are mostly approved, the last fortnight's mostly not.
    const bool approved = random.Chance(day < days - 14 ? 85 : 30);
    head.Execute({type, number, dateTexts[static_cast<size_t>(day)], w.Factory, w.Code,
                  departments[random.Next() % std::size(departments)], approved ? "Y" : "N",
                  T(remarks[random.Next() % std::size(remarks)])});
    ++s.Requisitions;
    if (approved) ++s.ApprovedRequisitions;
    const int64_t remainingHeads = heads - h;
    // Between(1, 15) averages 8, matching AverageLines, and min keeps the total from passing
    // lines. The last head takes whatever is left, so the loop always lays out exactly lines
    // lines.
    int count = static_cast<int>(std::min<int64_t>(linesLeft, random.Between(1, 2 * AverageLines - 1)));
    if (remainingHeads == 1) count = static_cast<int>(linesLeft);
    for (int l = 1; l <= count; ++l) {
      const AnsiString& itemCode = items[random.Next() % items.size()];
      const int required = random.Between(1, 60) * 5;
      // Unapproved lines issue nothing. Approved ones issue the full quantity 40% of the time,
      // otherwise 0 up to required, which is a multiple of 5 from 5 to 300.
      const int issued = approved ? (random.Chance(40) ? required : random.Between(0, required)) : 0;
      line.Execute({type, number, l, itemCode, static_cast<double>(required), static_cast<double>(issued)});
    }
    linesLeft -= count;
    s.RequisitionLines += count;
  }
}

}  // namespace

TDemoSummary LayOutDemoData(TCompanyDatabase& db, const TDemoOptions& options) {
  const int64_t lines = options.RequisitionLines > 0 ? options.RequisitionLines : DefaultDemoRequisitionLines;
  // floor drops the time of day, so a reference date with a time gives the same dates.
  const TDateTime today = options.Today != 0 ? std::floor(options.Today) : Date();
  TDemoSummary summary;
  // A large layout stays in memory until it commits instead of spilling pages into the
  // journal half-way.
  TDbRow cache;
  db.QueryRow("PRAGMA cache_size", {}, cache);
  // A negative cache_size counts KiB, so this asks for 256 MiB.
  db.ExecuteScript("PRAGMA cache_size = -262144");
  // Puts the old cache size back on every exit, exceptions included; a failure there is swallowed
  // so the destructor never throws.
  struct TRestore {
    TCompanyDatabase& Db;
    int64_t Pages;
    ~TRestore() {
      try {
        Db.ExecuteScript("PRAGMA cache_size = " + std::to_string(Pages));
      } catch (const Exception&) {
      }
    }
  } restore{db, cache.at(0).AsInteger()};
  // Declared after restore, so it is destroyed first: on an exception the transaction rolls back
  // before the cache size is restored.
  TDbTransaction transaction(db);
  TDbRow other;
  // Checked inside the transaction and before anything is deleted; the throw rolls back and leaves
  // the database as it was.
  if (db.QueryRow("SELECT MC001 FROM ADMMC WHERE MC001 <> ?1", {DemoCompanyId}, other))
    throw EDatabaseError("The database " + db.ShownName() + " holds the company " + other[0].AsText() +
                         "; the demo company is only laid out in a database of its own");
  ClearDemoTables(db);
  const TText T(db.CodePage());
  // The fixed seed, with the same options and reference date, gives the same rows each time. Items
  // and requisitions draw from this one generator in turn.
  TDemoRandom random(61);
  // Months up to the last one are closed.
  LayOutMasterData(db, T, FormatDateTime("yyyymm", IncMonth(today, -1)), summary);
  const std::vector<AnsiString> items = LayOutItems(db, T, random, summary);
  LayOutRequisitions(db, T, random, today, lines, items, summary);
  transaction.Commit();
  return summary;
}
