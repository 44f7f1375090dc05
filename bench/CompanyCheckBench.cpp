// A master-data check on a table of 100,000 warehouses through the query catalog
// (CMSMC "01" by warehouse: catalog entry, key binding, text conversion into the
// database code page) beside the bare SQLite query of the same row on the same file, in
// one run. Counters: microseconds per check each way and their ratio.
#include "companydb/CompanyData.h"

#include "platform/rtl/SysUtils.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int TableRows = 100000;
constexpr int ChecksPerBatch = 1000;

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

AnsiString WarehouseCode(int i) {
  char code[16];
  std::snprintf(code, sizeof code, "W%06d", i);
  return code;
}

struct TBenchDatabase {
  std::string Dir;
  std::unique_ptr<TCompanyDatabase> Db;
  std::unique_ptr<TCompanyData> Data;
  sqlite3* Raw = nullptr;
  sqlite3_stmt* RawCheck = nullptr;
  std::vector<AnsiString> Keys;

  TBenchDatabase() {
    char pattern[] = "/tmp/companycheck-XXXXXX";
    Dir = mkdtemp(pattern);
    Db = TCompanyDatabase::OpenFile(Dir + "/bench.db");
    {
      TDbTransaction transaction(*Db);
      Db->Execute("INSERT INTO CMSMB (MB001, MB002) VALUES ('F01', ?1)", {"苏州一厂"});
      TDbStatement insert = Db->Prepare("INSERT INTO CMSMC VALUES (?1, ?2, 'F01', ?3, '1')");
      for (int i = 0; i < TableRows; ++i)
        insert.Execute({WarehouseCode(i), "仓库" + IntToStr(i), i % 1000 == 0 ? "Y" : "N"});
      transaction.Commit();
    }
    Data = std::make_unique<TCompanyData>(*Db);
    // The baseline runs the catalog's own statement on a connection of its own.
    const TCatalogEntry* entry = TQueryCatalog::Company().Find("CMSMC", "01", qmCheck);
    if (!entry || sqlite3_open_v2((Dir + "/bench.db").c_str(), &Raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(Raw, entry->Sql.c_str(), -1, &RawCheck, nullptr) != SQLITE_OK)
      std::abort();
    // Scattered keys, the same sequence both ways.
    uint32_t x = 12345;
    for (int i = 0; i < ChecksPerBatch; ++i) {
      x = x * 1103515245u + 12345u;
      Keys.push_back(WarehouseCode(static_cast<int>((x >> 8) % TableRows)));
    }
  }
  ~TBenchDatabase() {
    sqlite3_finalize(RawCheck);
    sqlite3_close(Raw);
    Data.reset();
    Db.reset();
    std::filesystem::remove_all(Dir);
  }

  // The bare query: bind, step, copy the row's columns out.
  size_t RawBatch() {
    size_t bytes = 0;
    for (const AnsiString& key : Keys) {
      sqlite3_bind_text(RawCheck, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (sqlite3_step(RawCheck) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(RawCheck);
        for (int c = 0; c < columns; ++c) {
          const std::string value(reinterpret_cast<const char*>(sqlite3_column_text(RawCheck, c)),
                                  static_cast<size_t>(sqlite3_column_bytes(RawCheck, c)));
          bytes += value.size();
        }
      }
      sqlite3_reset(RawCheck);
    }
    return bytes;
  }

  size_t CatalogBatch() {
    size_t bytes = 0;
    TDbRow row;
    std::vector<TDbValue> keys(1);
    for (const AnsiString& key : Keys) {
      keys[0] = TDbValue(key);
      if (Data->Check("CMSMC", "01", keys, row))
        for (const TDbValue& v : row) bytes += v.Bytes().size();
    }
    return bytes;
  }
};

void BM_CheckBesideRawSqlite(benchmark::State& state) {
  static TBenchDatabase bench;
  double raw = 0, catalog = 0;
  int64_t batches = 0;
  for (auto _ : state) {
    const double t0 = Seconds();
    benchmark::DoNotOptimize(bench.RawBatch());
    const double t1 = Seconds();
    benchmark::DoNotOptimize(bench.CatalogBatch());
    const double t2 = Seconds();
    raw += t1 - t0;
    catalog += t2 - t1;
    ++batches;
    state.SetIterationTime(t2 - t1);
  }
  const double checks = static_cast<double>(batches) * ChecksPerBatch;
  state.counters["raw_us"] = raw / checks * 1e6;
  state.counters["catalog_us"] = catalog / checks * 1e6;
  state.counters["ratio"] = raw > 0 ? catalog / raw : 0;
  state.SetItemsProcessed(static_cast<int64_t>(checks));
}

}  // namespace

// Time column: the catalog's batch of 1000 checks.
BENCHMARK(BM_CheckBesideRawSqlite)->UseManualTime()->Unit(benchmark::kMillisecond);
