// The host's lookup window filled with 10,000 rows (the users' lookup KVTMA "04": the
// lookup service's F2GetData, the query catalog, text conversion into the database code
// page, the window's list filled, one row chosen and answered) beside the bare SQLite
// query of the same rows on the same file, in one run. Counters: milliseconds per lookup
// each way and their ratio.
#include "companydb/CompanyData.h"
#include "host/HelmCompanyData.h"
#include "host/HelmLookupForm.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/UIDriver.h"
#include "platform/win/Prefix.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int Rows = 10000;

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct TBenchInstallation {
  std::filesystem::path Dir;
  sqlite3* Raw = nullptr;
  sqlite3_stmt* RawLookup = nullptr;
  Variant Lookup;
  Variant Request;
  TScriptedDriver Driver;

  TBenchInstallation() {
    char pattern[] = "/tmp/lookupwindow-XXXXXX";
    Dir = mkdtemp(pattern);
    std::filesystem::create_directories(Dir / "drive_c");
    std::ofstream(Dir / "platform.ini") << "[Platform]\r\nACP=936\r\n";
    std::ofstream(Dir / "system.reg") << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward]\r\n"
                                         "\"ServerPath\"=\"C:\\\\KVT\\\\Server\\\\\"\r\n";
    SetPrefix(Dir.string());
    auto db = TCompanyDatabase::Open("BENCHDB");
    {
      TDbTransaction transaction(*db);
      TDbStatement insert = db->Prepare("INSERT INTO KVTMA VALUES (?1, ?2, ?3, ?4, ?5)");
      for (int i = 0; i < Rows; ++i) {
        const AnsiString code = Format("U%05d", {i});
        insert.Execute({code, "用户" + IntToStr(i), Format("139%08d", {i}), LowerCase(code) + "@kvt-demo.cn", "WH001"});
      }
      transaction.Commit();
    }
    const std::string file = db->FileName();
    db.reset();
    // The baseline runs the catalog's own statement on a connection of its own.
    const TCatalogEntry* entry = TQueryCatalog::Company().Find("KVTMA", "04", qmLookup);
    if (!entry || sqlite3_open_v2(file.c_str(), &Raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(Raw, entry->Sql.c_str(), -1, &RawLookup, nullptr) != SQLITE_OK)
      std::abort();

    RegisterHelmManager({}, CompanyHelmData("BENCHDB"), std::make_shared<TSessionJournal>());
    Lookup = Get(CreateOleObject("HelmWorkCenter.Manager"), "Com_F2Window");
    Request = VarArrayOf({Variant("KVTMA"), Variant("04"), Variant(), Variant(false), Variant(""), Variant("KVT01"),
                          Variant("BENCHDB")});
  }
  ~TBenchInstallation() {
    sqlite3_finalize(RawLookup);
    sqlite3_close(Raw);
    Lookup = Variant();
    UnregisterComFactory("HelmWorkCenter.Manager");
    std::filesystem::remove_all(Dir);
  }

  // The bare query: step through every row, copying its columns out.
  size_t RawLookupRows() {
    size_t bytes = 0;
    while (sqlite3_step(RawLookup) == SQLITE_ROW) {
      const int columns = sqlite3_column_count(RawLookup);
      for (int c = 0; c < columns; ++c) {
        const std::string value(reinterpret_cast<const char*>(sqlite3_column_text(RawLookup, c)),
                                static_cast<size_t>(sqlite3_column_bytes(RawLookup, c)));
        bytes += value.size();
      }
    }
    sqlite3_reset(RawLookup);
    return bytes;
  }

  // The person chooses the last row and confirms.
  Variant WindowLookup() {
    TUIDriverScope scope(&Driver);
    Driver.OnModal("THelmLookupForm", [](TCustomForm* form) {
      auto* window = static_cast<THelmLookupForm*>(form);
      TListItems* items = window->lvRows->GetItems();
      if (items->Count() != Rows) std::abort();
      window->lvRows->ClickItem(items->GetItem(items->Count() - 1));
      window->btnOk->Click();
    });
    return Call(Lookup, "F2GetData", {Request});
  }
};

void BM_LookupWindowBesideRawSqlite(benchmark::State& state) {
  static TBenchInstallation bench;
  double raw = 0, window = 0;
  int64_t lookups = 0;
  for (auto _ : state) {
    const double t0 = Seconds();
    benchmark::DoNotOptimize(bench.RawLookupRows());
    const double t1 = Seconds();
    const Variant answer = bench.WindowLookup();
    const double t2 = Seconds();
    if (!VarIsArray(answer)) state.SkipWithError("the lookup window answered no row");
    raw += t1 - t0;
    window += t2 - t1;
    ++lookups;
    state.SetIterationTime(t2 - t1);
  }
  state.counters["raw_ms"] = raw / static_cast<double>(lookups) * 1e3;
  state.counters["window_ms"] = window / static_cast<double>(lookups) * 1e3;
  state.counters["ratio"] = raw > 0 ? window / raw : 0;
  state.SetItemsProcessed(lookups * Rows);
}

}  // namespace

// Time column: one lookup window of 10,000 rows.
BENCHMARK(BM_LookupWindowBesideRawSqlite)->UseManualTime()->Unit(benchmark::kMillisecond);
