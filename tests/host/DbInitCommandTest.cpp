// "TavoHost db init" run as a person runs it: the real program on a throw-away prefix.
#include "companydb/CompanyDatabase.h"

#include "tests/support/TestPrefix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

// Status stays -1 when the pipe cannot be opened or the program did not exit normally; Output
// holds both streams because the command adds 2>&1.
struct TCommandResult {
  int Status = -1;
  std::string Output;  // standard output and error
};

// The binary comes from TAVO_BIN_DIR when it is set, else from build/bin relative to the working
// directory; the prefix folder is single-quoted, while the arguments are pasted in as they are, so
// the shell splits them into words.
TCommandResult RunHost(const TTempPrefix& prefix, const std::string& arguments) {
  const char* bin = std::getenv("TAVO_BIN_DIR");
  const std::string command = std::string(bin ? bin : "build/bin") + "/TavoHost --prefix '" + prefix.Dir() +
                              "' " + arguments + " 2>&1";
  TCommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  // fread returns 0 at the end of the output, which ends the loop; appending exactly n bytes keeps
  // the output whole whatever the chunk boundaries.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.Output.append(buffer, n);
  // pclose answers a wait status: a normal exit gives its code, and anything else, such as a
  // signal, gives -1.
  const int status = pclose(pipe);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The registry file points the server path at C:\KVT\Server\, which is why the tests look for
// databases under drive_c/KVT/Server/Data; each backslash is doubled once for C++ and once for the
// .reg format.
TTempPrefix ServerPrefix() {
  return TTempPrefix({{"platform.ini", "[Platform]\r\nACP=936\r\n"},
                      {"system.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\KVT\\Steward]\r\n"
                                     "\"ServerPath\"=\"C:\\\\KVT\\\\Server\\\\\"\r\n"}});
}

// Opens the database file directly, not through the host, and reads the first column of the first
// row as an integer.
int64_t Count(const std::string& file, const char* sql) {
  auto db = TCompanyDatabase::OpenFile(file);
  TDbRow row;
  db->QueryRow(sql, {}, row);
  return row.at(0).AsInteger();
}

TEST(DbInitCommand, CreatesTheDatabaseAndLaysOutTheDemoCompany) {
  TTempPrefix prefix = ServerPrefix();
  const std::string file = prefix.Path("drive_c/KVT/Server/Data/KVTDB01.db");

  TCommandResult result = RunHost(prefix, "db init");
  EXPECT_EQ(result.Status, 0) << result.Output;
  EXPECT_NE(result.Output.find("Company database KVTDB01: C:\\KVT\\Server\\Data\\KVTDB01.db"), std::string::npos)
      << result.Output;
  // CMSMB exists and holds no rows after a plain init.
  EXPECT_EQ(Count(file, "SELECT count(*) FROM CMSMB"), 0);

  // Runs again on the same prefix, so the demo is laid into the file the first run created; MOCTD
  // gets one row per requested line, 5000 here.
  result = RunHost(prefix, "db init --demo --requisitions 5000");
  EXPECT_EQ(result.Status, 0) << result.Output;
  // Printed in UTF-8 whatever the prefix's code page.
  EXPECT_NE(result.Output.find(reinterpret_cast<const char*>(u8"KVT01 凯维特示范公司")), std::string::npos)
      << result.Output;
  EXPECT_NE(result.Output.find("with 5000 lines"), std::string::npos) << result.Output;
  EXPECT_EQ(Count(file, "SELECT count(*) FROM MOCTD"), 5000);
  EXPECT_EQ(Count(file, "SELECT count(*) FROM CMSMC"), 12);

  result = RunHost(prefix, "db init --database OTHER01");
  EXPECT_EQ(result.Status, 0) << result.Output;
  EXPECT_TRUE(prefix.Exists("drive_c/KVT/Server/Data/OTHER01.db"));
}

// Option errors exit with 2; the loop covers a zero count, a count that is no number, a missing
// value, an unknown option, no subcommand and an unknown subcommand.
TEST(DbInitCommand, RefusesBadOptionsWithoutTouchingTheDatabase) {
  TTempPrefix prefix = ServerPrefix();
  for (const char* bad : {"db init --requisitions 0", "db init --requisitions many", "db init --requisitions",
                          "db init --frobnicate", "db", "db drop"}) {
    const TCommandResult result = RunHost(prefix, bad);
    EXPECT_EQ(result.Status, 2) << bad << ": " << result.Output;
  }
  // A name with a path in it fails with 1, and no default database file is created as a side
  // effect.
  TCommandResult result = RunHost(prefix, "db init --database ../KVTDB01");
  EXPECT_EQ(result.Status, 1);
  EXPECT_NE(result.Output.find("is not a company database name"), std::string::npos) << result.Output;
  EXPECT_FALSE(prefix.Exists("drive_c/KVT/Server/Data/KVTDB01.db"));
  // A file that is no database is reported and left as it was.
  prefix.WriteFile("drive_c/KVT/Server/Data/KVTDB01.db", std::string(4096, 'x'));
  result = RunHost(prefix, "db init --demo");
  EXPECT_EQ(result.Status, 1) << result.Output;
  EXPECT_NE(result.Output.find("C:\\KVT\\Server\\Data\\KVTDB01.db: file is not a database"), std::string::npos)
      << result.Output;
  EXPECT_EQ(prefix.ReadFile("drive_c/KVT/Server/Data/KVTDB01.db"), std::string(4096, 'x'));
}

}  // namespace
