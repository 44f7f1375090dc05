// A company database in a temporary folder of its own, removed with the object.
#pragma once

#include "companydb/CompanyDatabase.h"

#include <filesystem>
#include <memory>

struct TScratchDatabase {
  std::filesystem::path Dir;
  std::unique_ptr<TCompanyDatabase> Db;
  TScratchDatabase() {
    char pattern[] = "/tmp/companydb-store-XXXXXX";
    Dir = mkdtemp(pattern);
    Db = TCompanyDatabase::OpenFile((Dir / "a.db").string());
  }
  ~TScratchDatabase() {
    Db.reset();
    std::filesystem::remove_all(Dir);
  }
};
