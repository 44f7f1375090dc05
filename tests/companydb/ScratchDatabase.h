// Temporary folders for company databases, removed with the object.
#pragma once

#include "companydb/CompanyDatabase.h"

#include <filesystem>
#include <memory>
#include <string>

struct TScratchFolder {
  std::filesystem::path Dir;
  TScratchFolder() {
    char pattern[] = "/tmp/companydb-XXXXXX";
    Dir = mkdtemp(pattern);
  }
  ~TScratchFolder() { std::filesystem::remove_all(Dir); }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  std::string File(const std::string& name) const { return (Dir / name).string(); }
};

// A company database of the current schema in a folder of its own.
struct TScratchDatabase {
  TScratchFolder Folder;
  std::filesystem::path& Dir = Folder.Dir;
  std::unique_ptr<TCompanyDatabase> Db = TCompanyDatabase::OpenFile(Folder.File("a.db"));
  ~TScratchDatabase() { Db.reset(); }
};
